/*
 * Draws a three-state check box on top of Qt's abstract button and keeps the state itself in
 * `state_`. A click travels through Qt's `click` to `nextCheckState`, which stores the new state,
 * and then through the `clicked` signal to `invoke`, which runs the handler; that order is why the
 * handler sees the new value. `setState` is the shared path for code and clicks: it stores, tells
 * assistive technology and schedules a repaint. Painting takes its geometry from
 * `checkBoxDrawing`, a free function that needs no widget.
 */
#include "controls/buttons/NativeCheck.h"

#include "controls/buttons/NativeButton.h"
#include "controls/events/NativeInputOrigin.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zav {
namespace {

constexpr qreal kBoxSize = 16;
constexpr qreal kTitleGap = 6;

// A check box for assistive technology: checked when on, mixed when mixed; its action toggles.
class CheckAccessible final : public QAccessibleWidget {
public:
    explicit CheckAccessible(NativeCheck& check)
        : QAccessibleWidget(&check, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override {
        // The base class knows nothing of a button's text, so without this a check box with no
        // explicit accessible name would be announced unnamed.
        if (kind == QAccessible::Name && check().accessibleName().isEmpty())
            return check().text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = check().state() == CheckState::on;
        state.checkStateMixed = check().state() == CheckState::mixed;
        return state;
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    // Toggle is the only action listed, but press is accepted too. Both go through `click`, so the
    // handler runs just as for the mouse and a disabled box does nothing.
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction())
            check().click();
    }

private:
    NativeCheck& check() const { return *static_cast<NativeCheck*>(widget()); }
};

// Qt offers each installed factory the object's class names, most derived first; null means "not
// mine" and lets the search go on. The string must match the qualified class name exactly.
QAccessibleInterface* checkAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeCheck"))
        return nullptr;
    auto* check = qobject_cast<NativeCheck*>(object);
    return check != nullptr ? new CheckAccessible(*check) : nullptr;
}

} // namespace

CheckBoxDrawing checkBoxDrawing(const QRectF& frame, CheckState state, bool enabled, bool flipped) {
    CheckBoxDrawing drawing;
    // The inset leaves room for half of the 1.5 wide outline. A 16 × 16 frame at the origin gives
    // a 14 × 14 box from 1 to 15, and a mixed dash from x 4.36 to 11.64 at y 8.
    drawing.box = frame.adjusted(1, 1, -1, -1);
    drawing.outline = continuousCornerPath(drawing.box, 3);
    drawing.filled = state != CheckState::off;
    drawing.alpha = enabled ? 1 : 0.4;
    const QRectF& b = drawing.box;
    if (state == CheckState::mixed) {
        QPainterPath dash;
        dash.moveTo(b.left() + 0.24 * b.width(), b.center().y());
        dash.lineTo(b.right() - 0.24 * b.width(), b.center().y());
        drawing.mark = dash;
    } else if (state == CheckState::on) {
        // Drawn y-up the tick rises to the right; in a flipped view the same shape needs the signs turned.
        const qreal d = flipped ? 1 : -1;
        QPainterPath tick;
        // With that same box and `flipped` true, the tick runs (4.08, 8), (7.02, 11.22), (12.06,
        // 4.5): down to the low point, then up to the right.
        tick.moveTo(b.left() + 0.22 * b.width(), b.center().y());
        tick.lineTo(b.left() + 0.43 * b.width(), b.center().y() + d * 0.23 * b.height());
        tick.lineTo(b.left() + 0.79 * b.width(), b.center().y() - d * 0.25 * b.height());
        drawing.mark = tick;
    }
    return drawing;
}

NativeCheck::NativeCheck(const QString& title, CheckState state, Handler handler, QWidget* parent)
    : QAbstractButton(parent)
    , state_(state)
    , handler_(std::move(handler)) {
    // The static's initialiser runs once per process, when the first check box is built.
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&checkAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    setText(title);
    setFont(systemFont(13));
    setFocusPolicy(Qt::StrongFocus);
    setFocusRingType(*this, FocusRingType::none);
    // Checkable, so a click asks `nextCheckState`, which keeps the three states here.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { invoke(); });
}

NativeCheck::~NativeCheck() = default;

// Setting the present state again does nothing: no event, no repaint. The new state is stored
// before the event goes out, because a listener may read it back at once.
void NativeCheck::setState(CheckState state) {
    if (state == state_)
        return;
    state_ = state;
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // These flags name which states may have changed, not their new values, so both are set
        // even when going from off to on.
        changed.checked = true;
        changed.checkStateMixed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

// Calling this directly runs the handler without toggling; only a click changes the state first.
void NativeCheck::invoke() {
    if (!isEnabled())
        return;
    setLastInvokedControl(this);
    callStored(handler_, state_ == CheckState::on);
}

// Qt's own checked flag is not touched here, so `isChecked` does not follow the box; read `state`
// instead.
void NativeCheck::nextCheckState() {
    setState(state_ == CheckState::on ? CheckState::off : CheckState::on);
}

QRectF NativeCheck::imageFrame() const {
    return {0, (height() - kBoxSize) / 2, kBoxSize, kBoxSize};
}

QRectF NativeCheck::titleFrame() const {
    const qreal left = kBoxSize + kTitleGap;
    // A widget narrower than 22 gets an empty title rectangle rather than a negative width.
    return {left, 0, std::max<qreal>(width() - left, 0), qreal(height())};
}

QSize NativeCheck::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounding up keeps a title from being elided for a fraction of a pixel: an advance of 40.3
    // gives 41 + 6, a hint 63 wide, and `titleFrame` then has 41 to draw in.
    const qreal titleWidth = text().isEmpty() ? 0 : std::ceil(metrics.horizontalAdvance(text())) + kTitleGap;
    return {static_cast<int>(kBoxSize + titleWidth),
            static_cast<int>(std::max<qreal>(kBoxSize + 2, std::ceil(metrics.height())))};
}

void NativeCheck::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const CheckBoxDrawing box = checkBoxDrawing(imageFrame(), state_, isEnabled(), true);
    // Multiplies the token's own alpha instead of replacing it: a colour at 0.5 in a disabled box
    // ends at 0.2.
    const auto faded = [&](const DynamicColour& token, qreal alpha) {
        const QColor colour = token.resolve(appearance);
        return withAlpha(colour, colour.alphaF() * alpha);
    };
    painter.fillPath(
        box.outline,
        faded(box.filled ? NativePalette::primaryFill() : NativePalette::inputFill(), box.alpha));
    painter.strokePath(box.outline, QPen(faded(NativePalette::separator(), box.alpha), 1.5));
    if (box.mark) {
        QPen pen(faded(NativePalette::textOnPrimary(), box.alpha), 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(*box.mark, pen);
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(faded(NativePalette::textPrimary(), isEnabled() ? 1 : 0.4));
        const QRectF title = titleFrame();
        // Only the drawn string is shortened; `text` stays whole for the accessible name.
        const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, title.width());
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    if (hasFocus() && focusFromKeyboard_ && keyboardFocusMode())
        painter.strokePath(continuousCornerPath(imageFrame().adjusted(-1, -1, 1, 1), 4),
                           QPen(NativePalette::focusRing().resolve(appearance), 2));
}

void NativeCheck::focusInEvent(QFocusEvent* event) {
    // The flag is read only while the box has focus and is set anew on each focus-in, so focus-out
    // need not clear it. Getting focus back by window activation counts as not from the keyboard.
    focusFromKeyboard_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

// The title and the empty space around it toggle as well as the box.
bool NativeCheck::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

} // namespace zav
