#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// The round corner button that opens and folds the AI panel's card: the AI's initials (a chevron while
// the card is open), a spinning arc while the AI works with the card folded, and an orange dot while a
// question waits. A click, Return, Space, keypad Enter or the accessibility press runs `onClick`.
// Main thread only.
namespace zav {

class NativeAILauncher final : public QWidget {
public:
    static constexpr int kSize = 52;

    explicit NativeAILauncher(QWidget* parent = nullptr);

    void setInitials(const QString& initials);
    const QString& initials() const { return initials_; }
    // Open shows the chevron and reads "Fold the AI panel".
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    void setAttention(bool attention);
    bool attention() const { return attention_; }
    void setWorking(bool working);
    bool working() const { return working_; }
    std::function<void()> onClick;

    // The arc shows while working and folded; it turns only on screen without Reduce Motion.
    bool ringShown() const { return working_ && !open_; }
    bool spinning() const;
    void updateSpin();

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void press();

    QString initials_ = QStringLiteral("AI");
    bool open_ = false;
    bool attention_ = false;
    bool working_ = false;
    qreal angle_ = 0;
    QPointer<QVariantAnimation> spin_;
};

} // namespace zav
