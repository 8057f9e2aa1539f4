/*
 * Gives clickable views shared keyboard, hover, click and accessibility handling, with each path
 * ending in the subclass's performPress(). Keys arrive through keyPressEvent(), mouse clicks
 * through beginClick() and finishClick() when a subclass forwards its events to them, and
 * assistive presses through the accessible object's doAction(). The focus policy follows the
 * desktop's full keyboard access setting, both at construction and whenever SystemAccessibility
 * reports a change. The hover and pressed flags are kept here and trigger a repaint, while the
 * drawing itself is left to the subclass.
 */
#include "studio/views/NativeStudioKeyControl.h"

#include "controls/events/NativeInputOrigin.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "studio/views/StudioAccessible.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zav {
namespace {

// Reads role, value and states from the control through its virtual methods, so a subclass changes
// what is reported by overriding those, without an accessible class of its own.
class StudioKeyControlAccessible final : public QAccessibleWidget {
public:
    explicit StudioKeyControlAccessible(NativeStudioKeyControl& control)
        : QAccessibleWidget(&control, control.accessibleRole()) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return control().accessibleValueText();
        }
        return QAccessibleWidget::text(kind);
    }

    // An empty optional means the control has no such state at all, which differs from false: a
    // closed disclosure returns false and is reported as expandable and collapsed, while a plain
    // button reports neither.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const std::optional<bool> expanded = control().accessibleExpanded()) {
            state.expandable = true;
            state.expanded = *expanded;
            state.collapsed = !*expanded;
        }
        if (const std::optional<bool> checked = control().accessibleChecked()) {
            state.checkable = true;
            state.checked = *checked;
        }
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            control().performPress();
        }
    }

private:
    // The cast holds because the constructor takes nothing but a NativeStudioKeyControl.
    NativeStudioKeyControl& control() const { return *static_cast<NativeStudioKeyControl*>(widget()); }
};

} // namespace

NativeStudioKeyControl::NativeStudioKeyControl(QAccessible::Role role, QWidget* parent)
    : QWidget(parent)
    , role_(role) {
    installStudioAccessible<NativeStudioKeyControl, StudioKeyControlAccessible>();
    setFocusRingType(*this, FocusRingType::none);
    updateFocusPolicy();
    // Passing this as the context ends the connection when the control is destroyed, so the lambda
    // cannot run on a dead object.
    connect(&SystemAccessibility::shared(), &SystemAccessibility::changed, this,
            [this] { updateFocusPolicy(); });
}

NativeStudioKeyControl::~NativeStudioKeyControl() = default;

// The walk stops at the window without testing it. A control inside a hidden panel is refused,
// even though the control itself was never hidden.
bool NativeStudioKeyControl::acceptsFirstResponder() const {
    if (!isEnabled() || !SystemAccessibility::shared().fullKeyboardAccess()) {
        return false;
    }
    // Hidden views, not windows: a window that is not on screen yet keeps its controls reachable.
    for (const QWidget* view = this; view != nullptr && !view->isWindow(); view = view->parentWidget()) {
        if (view->isHidden()) {
            return false;
        }
    }
    return true;
}

void NativeStudioKeyControl::updateFocusPolicy() {
    // Qt itself never focuses a disabled or hidden widget; the desktop switch is ours to follow.
    setFocusPolicy(SystemAccessibility::shared().fullKeyboardAccess() ? Qt::TabFocus : Qt::NoFocus);
    // Changing the policy does not take away focus the control already has, so it is dropped
    // explicitly.
    if (!SystemAccessibility::shared().fullKeyboardAccess() && hasFocus()) {
        clearFocus();
    }
}

void NativeStudioKeyControl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool activates = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Shift and the keypad flag are left out of the mask, since keypad Enter arrives with the
    // keypad modifier set. Keys that do not activate go to the base class, which lets them pass on
    // to the parent.
    const bool modified = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (activates && !modified) {
        performPress();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NativeStudioKeyControl::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void NativeStudioKeyControl::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void NativeStudioKeyControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void NativeStudioKeyControl::setHovering(bool hovering) {
    if (hovering_ == hovering) {
        return;
    }
    hovering_ = hovering;
    update();
}

// Subclasses call this from their press handler and finishClick() from their release handler; a
// release without a recorded press is ignored.
void NativeStudioKeyControl::beginClick(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton || !isEnabled()) {
        return;
    }
    clickPressed_ = true;
    update();
}

void NativeStudioKeyControl::finishClick(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton || !isEnabled() || !clickPressed_) {
        return;
    }
    // The flag is cleared before the pointer test, so a release outside also ends the press.
    // performPress() comes last, so its handler already sees the control unpressed.
    clickPressed_ = false;
    update();
    if (rect().contains(event.position().toPoint())) {
        performPress();
    }
}

void NativeStudioKeyControl::drawFocusRing(QPainter& painter) const {
    if (!hasFocus() || !keyboardFocusMode()) {
        return;
    }
    // A pen 2 wide reaches 1 point to each side of its path, so the inset of 1 keeps the stroke
    // within the bounds.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A height of 16 gives radius 8 and fully round ends; a height of 22 would give 11 and is held
    // at 10.
    const qreal radius = std::min<qreal>(height() / 2.0, 10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(NativePalette::focusRing().resolve(), 2));
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

} // namespace zav
