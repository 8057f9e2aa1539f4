#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

// A row that presents one permission or background choice: an icon, a title, a body text, a "Why it’s
// needed" disclosure that reveals an explanation, and an accessory control at the trailing edge (a
// switch in first-run setup). The explanation starts hidden each time a row is built. Main thread only.
namespace zav {

class NativeLabel;

// The disclosure: "Why it’s needed" in 12 pt medium with a chevron after it (right while hidden, down
// while shown); screen readers read "Hidden" or "Shown" as its value.
class NativeSetupWhyButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit NativeSetupWhyButton(QWidget* parent = nullptr);
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QString chevronSymbol() const;
    QString accessibleValue() const { return open_ ? QStringLiteral("Shown") : QStringLiteral("Hidden"); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool open_ = false;
};

class NativeSetupPermissionRow final : public QWidget {
    Q_OBJECT

public:
    // The row takes `accessory` as its child; a control among its children gets the title as its
    // accessible name.
    NativeSetupPermissionRow(const QString& symbolName, const QString& title, const QString& body,
                             const QString& explanation, QWidget* accessory, QWidget* parent = nullptr);
    ~NativeSetupPermissionRow() override;

    QWidget& accessory() const { return *accessory_; }
    NativeLabel& body() const { return *body_; }
    NativeLabel& whyLabel() const { return *whyLabel_; }
    NativeSetupWhyButton& whyButton() const { return *whyButton_; }
    NativeLabel& titleLabel() const { return *title_; }
    QWidget& icon() const { return *icon_; }

    // Shows or hides the explanation.
    void toggleWhy();
    // The disclosure's chevron and value for the present state.
    void updateWhyButton();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The column of texts: 46 in from the leading edge, 148 in from the trailing one.
    static constexpr int kColumnLeading = 46;
    static constexpr int kColumnTrailing = 148;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnHeight(int width) const;
    void place();

    QWidget* accessory_;
    NativeLabel* body_;
    NativeLabel* whyLabel_;
    NativeSetupWhyButton* whyButton_;
    NativeLabel* title_;
    QWidget* icon_;
};

} // namespace zav
