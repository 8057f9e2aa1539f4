#pragma once

#include "controls/buttons/NativeButton.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

// The search box of pages and dialogs: a frameless line edit drawn by us on a rounded fill with a
// hairline, its text 48 pt from the leading edge, its own placeholder (shown only while it is empty and
// not being edited), a clear button while it holds text, and a magnifier that is a real button: it
// focuses the field and submits the search, and is an element of its own for assistive technology.
// Return, the magnifier and the clear button run the field's action; the owner reads the text. Main
// thread, except `accessibilityHitTest`.
namespace zav {

// The field's geometry for bounds `bounds` and a text line of `font`.
QRectF searchButtonRect(const QRectF& bounds);
QRectF searchCancelButtonRect(const QRectF& bounds);
QRectF searchTextRect(const QRectF& bounds, const QFont& font);

// The magnifier: 32 × 32, an accessibility element while neither it nor an ancestor is hidden.
class NativeSearchSubmitButton final : public NativeButton {
    Q_OBJECT

public:
    using NativeButton::NativeButton;

    QSize sizeHint() const override { return {32, 32}; }
    bool isAccessibilityElement() const;
    // Presses the button when it is enabled and visible, and says whether it did.
    bool accessibilityPerformPress();
};

class NativeSearchField final : public QLineEdit {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    explicit NativeSearchField(QWidget* parent = nullptr);
    ~NativeSearchField() override;

    NativeSearchSubmitButton& submitButton() const { return *submitButton_; }
    QAbstractButton& clearButton() const { return *clearButton_; }

    const QString& placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& text);
    // Whether the placeholder is drawn now: the field is empty, not being edited, and has one.
    bool showsPlaceholder() const;

    void setAction(Action action) { action_ = std::move(action); }
    // Runs the action, when set.
    void sendAction();

    // The view assistive technology finds at `screenPoint`: the magnifier over it, else the field's own
    // answer. May be called from any thread; the test runs on the main thread.
    struct AccessibilityHit {
        QPointer<QObject> value;
    };
    QObject* accessibilityHitTest(const QPoint& screenPoint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    QObject* hitTestOnMainThread(const QPoint& screenPoint);
    void applyColours();
    void placeButtons();

    NativeSearchSubmitButton* submitButton_; // a child widget
    QAbstractButton* clearButton_;           // a child widget
    QString placeholder_;
    Action action_;
};

} // namespace zav
