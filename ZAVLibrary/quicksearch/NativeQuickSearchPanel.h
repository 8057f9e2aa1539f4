#pragma once

#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The quick search panel's window and the views on its card. The window floats over other programs:
// a frameless tool window, on top and translucent. On X11 a window must be active to hold the keyboard,
// so the panel is activated when shown. Main thread only.
namespace zav {

class NativeQuickRoot;

// The panel window. It routes Escape, Ctrl+Return, the Direct Drop chooser's keys and the loss of the
// keyboard to its owner's callbacks; callbacks that are not set are skipped.
class NativeQuickSearchPanel final : public QWidget {
    Q_OBJECT

public:
    NativeQuickSearchPanel();
    ~NativeQuickSearchPanel() override;

    // Escape reached the panel.
    std::function<void()> onCancel;
    // The panel stopped being the active window while no mouse button was held.
    std::function<void()> onResign;
    // Ctrl+Return or Ctrl+Enter (Shift allowed, not Alt or Super); swallowed also when not set.
    std::function<void()> onCommandReturn;
    // Sees every key press in the panel first while set; true consumes it.
    std::function<bool(const QKeyEvent&)> onDropChooserKey;
    // Whether a mouse button is held now, anywhere on the desktop (tests replace it).
    std::function<bool()> buttonsHeld;

    // Whether a key press is the Direct Drop command.
    static bool isCommandReturn(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool routeKey(QKeyEvent& event);
};

// The card: a rounded veil (white at 60 % in light appearance, #1C1C1F at 70 % in dark) with the
// hairline border; `setContent` pins a view to its four edges.
class NativeQuickRoot final : public QWidget {
    Q_OBJECT

public:
    explicit NativeQuickRoot(QWidget* parent = nullptr);
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // A solid card instead of the veil, where nothing shows through it (no compositor).
    void setSolid(bool solid);
    bool isSolid() const { return solid_; }

    static constexpr double kRadius = 20;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_ = nullptr;
    bool solid_ = false;
};

// The panel's content view: the card inset 84 on every side, its soft shadow in the margin, and clicks:
// in the margin they are reported, on an empty part of the card they move the window.
class NativeQuickHalo final : public QWidget {
    Q_OBJECT

public:
    explicit NativeQuickHalo(NativeQuickRoot& root, QWidget* parent = nullptr);

    NativeQuickRoot& root() const { return *root_; }
    QRect cardRect() const;
    std::function<void()> onMarginClick;
    bool isLit() const { return lit_; }
    void setLit(bool lit);
    // Whether a voice line is being made.
    bool isActive() const { return active_; }
    void setActive(bool active);
    // How far the card sits below its place while it settles or sinks (the opening and closing motion).
    double cardDrop() const { return drop_; }
    void setCardDrop(double drop);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintShadow(QPainter& painter, bool dark) const;

    NativeQuickRoot* root_;
    QImage shadow_;
    double shadowDrop_ = 0;
    bool shadowDark_ = false;
    bool lit_ = false;
    bool active_ = false;
    double drop_ = 0;
};

// A key on the footer or the header: 20 high, at least 22 wide, the text inset 6 at each side.
class NativeQuickKeycap final : public QWidget {
    Q_OBJECT

public:
    explicit NativeQuickKeycap(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The borderless 22 px search field.
class NativeQuickField final : public QLineEdit {
    Q_OBJECT

public:
    NativeQuickField();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zav
