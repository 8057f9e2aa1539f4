#pragma once

#include <QObject>
#include <QProxyStyle>

class QEvent;
class QWidget;

// Keyboard or pointer: how a control or menu was reached, and whether focus rings show. After a click
// the clicked view's focus ring is hidden; after Tab (or Shift-Tab) the view that receives focus shows
// it again. The application's own controls never draw the standard ring: they draw their own only in
// keyboard focus mode. Main thread only.
namespace zav {

enum class NativeInputOrigin { pointer, keyboard };

// True after Tab or Shift-Tab, false after any mouse press; false at start.
bool keyboardFocusMode();

// Whether a widget shows the standard focus ring. `none` set by the widget itself (or by its owner) is
// never changed here; a ring this mechanism turned off comes back in keyboard mode.
enum class FocusRingType { standard, none };
FocusRingType focusRingType(const QWidget& widget);
void setFocusRingType(QWidget& widget, FocusRingType type);
bool isFocusRingSuppressed(const QWidget& widget); // turned off by this mechanism

// Follows one input event (the application event filter below calls it): Tab or Backtab sets keyboard
// mode, any other key changes nothing; a mouse press of any button clears keyboard mode and hides the
// ring of the widget under the press that takes focus by click (or its nearest such ancestor). After
// either, a step is queued for the next turn that treats the window's focus widget the same way.
void trackInputOrigin(const QEvent& event, QWidget* receiver);

// Keyboard mode: gives back a ring this mechanism hid. Pointer mode: hides the ring (remembering that it
// did) unless the widget has none already.
void applyFocusRingMode(QWidget& widget);

// The same for the focus widget of `window`; nothing without a window or a focus widget.
void applyFocusRingModeToFirstResponder(QWidget* window);

// The application-wide monitor of mouse presses and key presses, which also treats the focus widget of
// a window that becomes active. Install once, when the application has finished launching; it never
// consumes an event.
class NativeInputOriginMonitor final : public QObject {
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

// The style wrapper that makes the standard widgets honour `FocusRingType::none`: their focus frame is
// not drawn and they are drawn as if unfocused. The shell sets it as the application style.
class NativeFocusRingStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace zav
