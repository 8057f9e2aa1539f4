/*
 * Remembers whether Tab or a mouse press came last and shows or hides focus rings to match. The
 * event filter passes input to `trackInputOrigin`, which switches the mode at once and queues a
 * step for the widget that ends up with focus. The ring's state lives in two dynamic properties on
 * each widget, and the style wrapper reads it when drawing.
 */
#include "controls/events/NativeInputOrigin.h"

#include "controls/events/NativeHoverTracker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

namespace zav {
namespace {

// The first property says the ring is off, the second that `applyFocusRingMode` turned it off. Off
// without the second mark is the owner's choice and is kept. A widget with neither property set
// reads as false for both: a standard ring, not suppressed.
const char* const kRingNoneProperty = "zavFocusRingNone";
const char* const kRingSuppressedProperty = "zavFocusRingSuppressed";

// Written only by `trackInputOrigin`.
bool focusMode = false;

// Draws a widget whose ring is off as unfocused: the focus flag of the caller's option is taken off for
// the call and put back after. The option is the caller's own (styles receive subclasses of
// QStyleOption, so a copy of the base would lose them); widgets build their options on the stack.
class HiddenFocus {
public:
    HiddenFocus(const QStyleOption* option, const QWidget* widget)
        : option_(const_cast<QStyleOption*>(option)) {
        // `option_` stays set only when the flag was really taken off. The destructor therefore
        // never gives focus to an option that came without it.
        if (option_ == nullptr || widget == nullptr || !(option_->state & QStyle::State_HasFocus) ||
            focusRingType(*widget) != FocusRingType::none) {
            option_ = nullptr;
            return;
        }
        option_->state &= ~QStyle::State_HasFocus;
    }
    ~HiddenFocus() {
        if (option_ != nullptr) {
            option_->state |= QStyle::State_HasFocus;
        }
    }
    HiddenFocus(const HiddenFocus&) = delete;
    HiddenFocus& operator=(const HiddenFocus&) = delete;

private:
    QStyleOption* option_;
};

// The event filter runs before the widget handles the event, so focus has not moved yet; a step
// taken now would treat the old focus widget. The guarded pointer turns null if the window is
// destroyed first, and the step then does nothing.
void queueFocusStep(QWidget* window) {
    QPointer<QWidget> target(window);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [target] { applyFocusRingModeToFirstResponder(target.data()); },
        Qt::QueuedConnection);
}

} // namespace

bool keyboardFocusMode() {
    return focusMode;
}

FocusRingType focusRingType(const QWidget& widget) {
    return widget.property(kRingNoneProperty).toBool() ? FocusRingType::none : FocusRingType::standard;
}

void setFocusRingType(QWidget& widget, FocusRingType type) {
    widget.setProperty(kRingNoneProperty, type == FocusRingType::none);
    // An explicit choice drops the mark. If the owner sets `none` on a widget whose ring a click
    // had hidden, a later Tab does not bring the ring back.
    widget.setProperty(kRingSuppressedProperty, false);
    widget.update();
}

bool isFocusRingSuppressed(const QWidget& widget) {
    return widget.property(kRingSuppressedProperty).toBool();
}

// Example: a click on a standard widget sets both properties to true, and Tab sets both back to
// false. For a widget whose owner chose `none` they are true and false, so neither branch changes
// it. A second click finds the ring already off and leaves the mark in place.
void applyFocusRingMode(QWidget& widget) {
    if (focusMode) {
        if (isFocusRingSuppressed(widget) && focusRingType(widget) == FocusRingType::none) {
            widget.setProperty(kRingNoneProperty, false);
            widget.setProperty(kRingSuppressedProperty, false);
            widget.update();
        }
        return;
    }
    if (focusRingType(widget) == FocusRingType::none) {
        return; // a widget that has no ring of its own is never remembered
    }
    widget.setProperty(kRingNoneProperty, true);
    widget.setProperty(kRingSuppressedProperty, true);
    widget.update();
}

void applyFocusRingModeToFirstResponder(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    if (QWidget* focused = window->focusWidget()) {
        applyFocusRingMode(*focused);
    }
}

void trackInputOrigin(const QEvent& event, QWidget* receiver) {
    switch (event.type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent&>(event).key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab) {
            return;
        }
        focusMode = true;
        if (receiver != nullptr) {
            queueFocusStep(receiver->window());
        }
        return;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        focusMode = false;
        if (receiver == nullptr) {
            return;
        }
        QWidget* window = receiver->window();
        const QPoint global = static_cast<const QMouseEvent&>(event).globalPosition().toPoint();
        // Searches from the widget under the pointer, which need not be the receiver.
        // `Qt::StrongFocus` contains the click bit and matches, `Qt::TabFocus` does not. The ring
        // is hidden before the press is delivered, so the widget does not first appear with it.
        for (QWidget* widget = widgetAt(*window, window->mapFromGlobal(global)); widget != nullptr;
             widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
            if (widget->focusPolicy() & Qt::ClickFocus) {
                applyFocusRingMode(*widget);
                break;
            }
        }
        // Still needed after the loop: focus may end up on another widget than the one found
        // there, or stay where it was.
        queueFocusStep(window);
        return;
    }
    default:
        return;
    }
}

void NativeInputOriginMonitor::install() {
    static QPointer<NativeInputOriginMonitor> monitor;
    QCoreApplication* application = QCoreApplication::instance();
    // Repeated calls keep the first monitor. The guarded pointer turns null with the application
    // object, so a new application gets its own.
    if (monitor.isNull() && application != nullptr) {
        monitor = new NativeInputOriginMonitor(application); // owned by the application object
        application->installEventFilter(monitor);
    }
}

bool NativeInputOriginMonitor::eventFilter(QObject* watched, QEvent* event) {
    // A press reaches the window first, then the widget, then (when ignored) each parent with the same
    // time stamp: follow it once, at the first widget that receives it.
    static QEvent::Type lastType = QEvent::None;
    static quint64 lastStamp = 0;
    static QPointF lastPosition;
    const QEvent::Type type = event->type();
    // Qt also sends this event to the widgets inside the window; testing for the window itself
    // queues one step, not one for each child.
    if (type == QEvent::WindowActivate && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        // A window that becomes active shows its focus widget as the present mode says.
        queueFocusStep(static_cast<QWidget*>(watched));
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) {
        return false;
    }
    // Skips the native window object, which sees the press first, and events that the program sent
    // itself rather than the window system.
    if (!watched->isWidgetType() || !event->spontaneous()) {
        return false;
    }
    const auto* input = static_cast<const QInputEvent*>(event);
    // Only presses are compared. A key press passed on to a parent just sets the same mode again
    // and queues one more step with the same result.
    if (type != QEvent::KeyPress) {
        const QPointF position = static_cast<const QMouseEvent*>(event)->globalPosition();
        // Example: a press with stamp 5000 on a label that ignores it reaches the parent with the
        // same type, stamp and position, and is skipped. The next click has a new stamp and is
        // followed.
        if (type == lastType && input->timestamp() == lastStamp && position == lastPosition) {
            return false;
        }
        lastPosition = position;
    }
    lastType = type;
    lastStamp = input->timestamp();
    trackInputOrigin(*event, static_cast<QWidget*>(watched));
    return false;
}

void NativeFocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                         QPainter* painter, const QWidget* widget) const {
    // This element is the focus frame itself, so it is left out entirely; other elements are drawn
    // with the focus flag removed.
    if (element == PE_FrameFocusRect && widget != nullptr && focusRingType(*widget) == FocusRingType::none) {
        return;
    }
    const HiddenFocus hidden(option, widget);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void NativeFocusRingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    // Must be a named object: it lives until the base call has returned, and only then puts the
    // flag back.
    const HiddenFocus hidden(option, widget);
    QProxyStyle::drawControl(element, option, painter, widget);
}

void NativeFocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
    const HiddenFocus hidden(option, widget);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace zav
