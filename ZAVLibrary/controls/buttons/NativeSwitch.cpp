/*
 * Implements a two-state control that paints itself and reports its value to assistive technology.
 * Clicks, keys and accessible actions all meet in `toggle`, which flips `on_`, announces the
 * change and then calls the owner's callback. `setOn` shares the announcement but leaves the
 * callback out, so an owner can write its own state back without starting a loop. Painting takes
 * its shapes from `switchDrawing`, which needs no widget.
 */
#include "controls/buttons/NativeSwitch.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zav {
namespace {

// The switch for assistive technology: a check box whose value is "1" or "0"; pressing it toggles.
class SwitchAccessible final : public QAccessibleWidget {
public:
    explicit SwitchAccessible(NativeSwitch& control)
        : QAccessibleWidget(&control, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return control().isOn() ? QStringLiteral("1") : QStringLiteral("0");
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = control().isOn();
        return state;
    }

    // Both actions lead to the same flip, so a client that knows just one of them can still work
    // the switch.
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            // Going through `toggle` instead of `setOn` keeps the disabled check and the owner's
            // callback in play, as for a click.
            control().toggle();
        }
    }

private:
    NativeSwitch& control() const { return *static_cast<NativeSwitch*>(widget()); }
};

QAccessibleInterface* switchAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeSwitch")) {
        return nullptr;
    }
    auto* control = qobject_cast<NativeSwitch*>(object);
    return control != nullptr ? new SwitchAccessible(*control) : nullptr;
}

void installSwitchAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(&switchAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

// Bounds of 38 × 22 give a track of 36 × 20 with radius 10, half its height, so the ends are
// round. The knob is 16 across and sits at x 3 when off and at 38 - 16 - 3 = 19 when on, which
// leaves 3 free at either end.
SwitchDrawing switchDrawing(const QRectF& bounds, bool on) {
    SwitchDrawing drawing;
    drawing.track = continuousCornerPath(bounds.adjusted(1, 1, -1, -1), bounds.height() / 2 - 1);
    drawing.border = !on;
    const double diameter = bounds.height() - 6;
    const double x = on ? bounds.right() - diameter - 3 : bounds.left() + 3;
    drawing.knob = QRectF(x, bounds.top() + 3, diameter, diameter);
    return drawing;
}

NativeSwitch::NativeSwitch(bool on, std::function<void(bool)> changedHandler, QWidget* parent)
    : QWidget(parent)
    , changed(std::move(changedHandler))
    , on_(on) {
    installSwitchAccessible();
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then paints no background of its own, and what lies behind the switch shows around the
    // capsule's round ends.
    setAttribute(Qt::WA_NoSystemBackground);
}

NativeSwitch::~NativeSwitch() = default;

void NativeSwitch::setOn(bool on) {
    if (on_ == on) {
        return;
    }
    on_ = on;
    valueChanged();
}

void NativeSwitch::toggle() {
    if (!isEnabled()) {
        return;
    }
    on_ = !on_;
    valueChanged();
    // The callback comes last, so an owner that asks `isOn()` inside it gets the new value.
    callStored(changed, on_);
}

void NativeSwitch::valueChanged() {
    QAccessibleValueChangeEvent value(this, on_ ? 1 : 0);
    QAccessible::updateAccessibility(&value);
    QAccessible::State state;
    // In a state change event a set flag means that this state changed, not that it is now on. It
    // is therefore true when switching off as well, and the client reads the present value from
    // the accessible object.
    state.checked = true;
    QAccessibleStateChangeEvent checked(this, state);
    QAccessible::updateAccessibility(&checked);
    update();
}

void NativeSwitch::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, which leaves the press for a parent widget to handle.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    toggle();
    event->accept();
}

void NativeSwitch::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        toggle();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NativeSwitch::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        QAccessible::State state;
        // As in `valueChanged`, the flag names what changed, so it is set for enabling too.
        state.disabled = true;
        QAccessibleStateChangeEvent enabled(this, state);
        QAccessible::updateAccessibility(&enabled);
        update();
    }
    QWidget::changeEvent(event);
}

bool NativeSwitch::event(QEvent* event) {
    // Colours are resolved during painting, so a new appearance needs no more than a repaint.
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        update();
    }
    return QWidget::event(event);
}

void NativeSwitch::paintEvent(QPaintEvent*) {
    ++redraws_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha());
    const SwitchDrawing drawing = switchDrawing(QRectF(rect()), on_);
    painter.fillPath(drawing.track, (on_ ? NativePalette::accent() : NativePalette::controlFill()).resolve());
    if (drawing.border) {
        painter.strokePath(drawing.track, QPen(NativePalette::hairline().resolve(), 1));
    }
    // The knob's soft shadow (2 blur, 1 down), then the white knob.
    painter.setPen(Qt::NoPen);
    // The wider, fainter ellipse goes first: ring 2 grows the knob by 1 on each side at alpha
    // 0.0625, ring 1 by 0.5 at 0.125. Where they overlap the shadow darkens toward the knob.
    for (int ring = 2; ring >= 1; --ring) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.25F / (ring * 2.0F)));
        painter.drawEllipse(
            drawing.knob.translated(0, 1).adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5));
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(drawing.knob);
}

} // namespace zav
