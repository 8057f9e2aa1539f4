/*
 * Turns pointer, wheel, key, typed and assistive input into one fraction, and paints it as a
 * filled track with a name and a value. User input ends in `store`, which clamps, repaints, tells
 * assistive technology and then calls the owner, while `setValue` does the same without the call.
 * A press picks a drag mode that the move and release handlers follow until the release clears it.
 * Wheel input has no release, so a timer restarted by each event sends its final report. Typing
 * goes through an inline editor, and a press on the slider is ignored while that is open.
 */
#include "studio/views/NativeStudioSlider.h"

#include "controls/events/NativeInputOrigin.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"
#include "studio/viewcore/StudioViewRules.h"
#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/StudioInlineEditor.h"
#include "studio/views/StudioViewUtilities.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace zav {
namespace {

using namespace studio_slider;

// Presents the slider to assistive technology with a range of 0 to 1. Its actions go through
// `step`, so they report to the owner just as the arrow keys do.
class StudioSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StudioSliderAccessible(NativeStudioSlider& slider)
        : QAccessibleWidget(&slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The cast matters: with two base classes the value interface lies at a different
            // address from the object's start, and a plain `this` turned into `void*` would point
            // to the wrong part.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return slider().name();
        }
        if (kind == QAccessible::Value) {
            return slider().valueText();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) {
            slider().step(kKeyStep);
        } else if (name == decreaseAction()) {
            slider().step(-kKeyStep);
        }
    }

    QVariant currentValue() const override { return slider().value(); }
    void setCurrentValue(const QVariant&) override {} // changed through the increment and decrement actions
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return kKeyStep; }

private:
    NativeStudioSlider& slider() const { return *static_cast<NativeStudioSlider*>(widget()); }
};

QFont sliderValueFont() {
    return studioDigitsFont(12, QFont::DemiBold);
}

QFont sliderNameFont() {
    return studioFont(12, QFont::Normal);
}

} // namespace

NativeStudioSlider::NativeStudioSlider(const QString& name, double value, Format format, MainQueue& queue,
                                       QWidget* parent)
    : QWidget(parent)
    , name_(name)
    , value_(clampFraction(value))
    , format_(std::move(format))
    , ticks_(defaultSliderTicks())
    , tint_(NativePalette::accent())
    , queue_(queue) {
    installStudioAccessible<NativeStudioSlider, StudioSliderAccessible>();
    setObjectName("studioSlider-" + name);
    setAccessibleName(name);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFocusRingType(*this, FocusRingType::none);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

NativeStudioSlider::~NativeStudioSlider() {
    // A pending final report must not outlive the slider; its closure also checks a QPointer.
    if (scrollFinish_) {
        scrollFinish_->cancel();
    }
}

QString NativeStudioSlider::valueText() const {
    return format_ ? format_(value_) : QString();
}

void NativeStudioSlider::setName(const QString& name) {
    if (name == name_) {
        return;
    }
    name_ = name;
    setAccessibleName(name);
    update();
}

void NativeStudioSlider::setValue(double value) {
    const double stored = clampFraction(value);
    // Compared after clamping, so setting 1.7 on a slider already at 1 does nothing.
    if (stored == value_) {
        return;
    }
    value_ = stored;
    update();
    valueChangedForAccessibility();
}

void NativeStudioSlider::setTicks(std::vector<double> ticks) {
    ticks_ = std::move(ticks);
    update();
}

void NativeStudioSlider::setTint(const DynamicColour& tint) {
    tint_ = tint;
    update();
}

void NativeStudioSlider::valueChangedForAccessibility() {
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}

// The single path for changes that are reported. The owner is called last, when `value_` already
// holds the new fraction, and also when clamping left it unchanged: a step to the right at 1 still
// reports 1 as final.
void NativeStudioSlider::store(double value, bool final) {
    value_ = clampFraction(value);
    update();
    valueChangedForAccessibility();
    callStored(onChange_, value_, final);
}

void NativeStudioSlider::setFromPosition(double x, bool final, bool alt) {
    double fraction = fractionAt(x, width());
    if (alt) {
        // Forgetting the tick lets the next move without Alt snap afresh.
        snapped_.reset();
    } else {
        // The previous snap goes in and the new one is kept, so the rule can tell a new tick from
        // one already held and does not repeat the haptic at each move.
        const TickSnap snap = snapToTicks(fraction, ticks_, width(), snapped_);
        if (snap.haptic) {
            StudioHaptics::performAlignment();
        }
        snapped_ = snap.snapped;
        fraction = snap.value;
    }
    store(fraction, final);
}

void NativeStudioSlider::step(double delta) {
    store(value_ + delta, true);
}

QRectF NativeStudioSlider::valueHitRect() const {
    // With a width of 300 and a text 30 wide, the text spans 258 to 288 and the hit box 252 to
    // 294. It follows the present text, so it changes with the value.
    const double textWidth = studioTextWidth(sliderValueFont(), valueText());
    return {width() - 12 - textWidth - 6, 2, textWidth + 12, height() - 4.0};
}

QSize NativeStudioSlider::sizeHint() const {
    return {160, 30};
}

QSize NativeStudioSlider::minimumSizeHint() const {
    return {0, 30};
}

void NativeStudioSlider::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void NativeStudioSlider::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    unsetCursor();
    QWidget::leaveEvent(event);
}

void NativeStudioSlider::beginPress(QMouseEvent* event) {
    const double x = event->position().x();
    pressX_ = x;
    previousX_ = x;
    moved_ = false;
    dragging_ = true;
    // Without a parser the value text is no special area, and a press there sets the position like
    // any other. A fine press changes nothing yet, since it may turn out to be a click.
    if (parse_ && valueHitRect().contains(event->position())) {
        mode_ = DragMode::fine;
        update();
        return;
    }
    mode_ = DragMode::position;
    update();
    setFromPosition(x, false, event->modifiers() & Qt::AltModifier);
}

void NativeStudioSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled() || editor_) {
        return;
    }
    swallowRelease_ = false;
    beginPress(event);
}

void NativeStudioSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled() || editor_) {
        return;
    }
    if (resetValue_) {
        // The first click of the pair has already set a value from the pointer; the reset replaces
        // it. An empty result falls through to an ordinary press.
        if (const std::optional<double> reset = resetValue_()) {
            mode_ = DragMode::none;
            dragging_ = false;
            snapped_.reset();
            // The double-click's own release is still to come and must not be handled as the end
            // of a drag.
            swallowRelease_ = true;
            store(*reset, true);
            return;
        }
    }
    swallowRelease_ = false;
    beginPress(event);
}

void NativeStudioSlider::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    if (mode_ == DragMode::none) {
        setCursor(parse_ && valueHitRect().contains(event->position()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // Once set, this stays set for the whole press, so dragging away and back to the start is
    // still a drag and does not open the editor.
    if (std::fabs(x - pressX_) > kMoveThreshold) {
        moved_ = true;
    }
    if (mode_ == DragMode::position) {
        setFromPosition(x, false, event->modifiers() & Qt::AltModifier);
        return;
    }
    // `previousX_` stays at the press point until the threshold is passed, so the first fine
    // change covers the whole distance and none of it is lost.
    if (!moved_) {
        return;
    }
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Each move adds only the distance since the last one, so pressing or letting go of a modifier
    // in mid-drag changes the rate from there on without a jump.
    const double delta = (x - previousX_) * fineDragRate(alt, shift);
    previousX_ = x;
    store(value_ + delta, false);
}

void NativeStudioSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (swallowRelease_) {
        swallowRelease_ = false;
        return;
    }
    // Kept before clearing, because the branches below still need to know which kind of drag has
    // ended.
    const DragMode mode = mode_;
    mode_ = DragMode::none;
    const double x = event->position().x();
    if (std::fabs(x - pressX_) > kMoveThreshold) {
        moved_ = true;
    }
    bool openEditor = false;
    if (mode == DragMode::position) {
        setFromPosition(x, true, event->modifiers() & Qt::AltModifier);
    } else if (mode == DragMode::fine) {
        if (moved_) {
            // The moves have already stored the value, so only the final report is due.
            callStored(onChange_, value_, true);
        } else {
            openEditor = true;
        }
    }
    dragging_ = false;
    snapped_.reset();
    update();
    // Opened last, when the press state is cleared and the slider no longer counts as dragging.
    if (openEditor) {
        beginEditing();
    }
}

void NativeStudioSlider::wheelEvent(QWheelEvent* event) {
    const StudioWheelDeltas deltas = studioWheelDeltas(*event);
    // Horizontal movement must be strictly larger: deltas of 3 and 3 go to the enclosing view, 4
    // and 3 move the slider.
    if (!(std::fabs(deltas.x) > std::fabs(deltas.y)) || deltas.x == 0) {
        event->ignore(); // the enclosing view scrolls
        return;
    }
    event->accept();
    store(value_ - deltas.x * (deltas.precise ? kPreciseScrollRate : kLineScrollRate), false);
    // Cancelling the earlier timer leaves one final report for a whole run of events, counted from
    // the last.
    if (scrollFinish_) {
        scrollFinish_->cancel();
    }
    QPointer<NativeStudioSlider> self(this);
    scrollFinish_ = queue_.after(MainQueue::Seconds(kScrollFinishSeconds), [self] {
        if (self) {
            // Cleared before the call, so `scrollPending` is already false when the owner hears of
            // the final value.
            self->scrollFinish_.reset();
            callStored(self->onChange_, self->value_, true);
        }
    });
}

void NativeStudioSlider::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Right) {
        step(kKeyStep);
        return;
    }
    if (event->key() == Qt::Key_Left) {
        step(-kKeyStep);
        return;
    }
    QWidget::keyPressEvent(event);
}

void NativeStudioSlider::beginEditing() {
    if (editor_) {
        return;
    }
    editor_ = StudioInlineEditor::open(*this, valueText(), sliderValueFont(),
                                       QRect(width() - 96, (height() - 20) / 2, 88, 20), [this] { commitEditing(); },
                                       [this] { cancelEditing(); });
    update();
}

void NativeStudioSlider::commitEditing() {
    if (!editor_) {
        return;
    }
    // Read first, since `endEditing` dismisses the editor and drops the pointer.
    const QString text = editor_->text();
    // NaN stands for both a missing parser and a text that does not parse, so the one finite test
    // below covers these as well as an infinite result.
    const double parsed = parse_ ? parse_(text).value_or(std::nan("")) : std::nan("");
    endEditing(true);
    if (std::isfinite(parsed)) {
        store(parsed, true);
    } else {
        StudioHaptics::beep();
    }
}

void NativeStudioSlider::cancelEditing() {
    endEditing(true);
}

void NativeStudioSlider::endEditing(bool refocus) {
    if (!editor_) {
        return;
    }
    editor_->dismiss();
    // Cleared before the focus moves, so a commit or cancel set off by the focus change finds no
    // editor and returns.
    editor_ = nullptr;
    if (refocus) {
        setFocus(Qt::OtherFocusReason);
    }
    update();
}

void NativeStudioSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor primary = NativePalette::textPrimary().resolve(appearance);
    const QColor secondary = NativePalette::textSecondary().resolve(appearance);
    const double w = width();
    const double h = height();
    const double middle = h / 2;

    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, w, h), 8, 8);
    painter.fillPath(track, NativePalette::controlFill().resolve(appearance));
    const double fill = w * value_;
    painter.save();
    // The clip gives the fill and the marks the track's rounded corners; it is lifted before the
    // texts are drawn.
    painter.setClipPath(track);
    const double fillAlpha = appearance.increaseContrast ? 0.28 : (hovering_ || dragging_ ? 0.11 : 0.08);
    painter.fillRect(QRectF(0, 0, fill, h), withAlpha(primary, fillAlpha));

    const QFont valueFont = sliderValueFont();
    const QFont nameFont = sliderNameFont();
    const QString text = valueText();
    const double valueWidth = studioTextWidth(valueFont, text);
    const double valueLeft = w - 12 - valueWidth;
    const double nameWidth = studioTextWidth(nameFont, name_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(secondary, 0.45));
    for (const double tick : ticks_) {
        // Ticks at the very ends are not drawn, though they stay in the list used for snapping.
        if (!(tick > 0.001 && tick < 0.999)) {
            continue;
        }
        const double x = tick * w;
        // A dot shows only on the unfilled part and clear of both texts. At width 300 and value
        // 0.5 the fill ends at 150: the tick at 0.5 is hidden, while the one at 0.75 lies at 225
        // and shows if the name is under 203 wide and the value starts after 235.
        if (x > fill + 8 && x > nameWidth + 22 && x < valueLeft - 10) {
            painter.drawEllipse(QPointF(x, middle), 1.5, 1.5);
        }
    }
    // The handle sits just inside the fill's end and is left out where it would touch the name or
    // the value. With the fill at 150 it spans 144 to 146.5.
    if (value_ > 0.02 && nameWidth + 16 < fill - 6 && fill < valueLeft - 6) {
        QPainterPath handle;
        handle.addRoundedRect(QRectF(fill - 6, middle - 6, 2.5, 12), 1.25, 1.25);
        painter.fillPath(handle, tint_.resolve(appearance));
    }
    painter.restore();

    const double nameTop = textTopForMiddle(nameFont, middle);
    // The name may run to 8 before the value; the lower limit of 1 keeps the width positive on a
    // very narrow slider.
    drawStudioText(painter, name_, nameFont, secondary, 12, nameTop, std::max(1.0, valueLeft - 12 - 8));
    // While the editor is open it covers this place, so neither the value nor its well is drawn
    // under it.
    if (!editor_) {
        if (hovering_ && parse_) {
            // The well has the same left and right edges as `valueHitRect`, so it shows where a
            // press drags finely or types.
            QPainterPath well;
            well.addRoundedRect(QRectF(w - 18 - valueWidth, 5, valueWidth + 12, h - 10), 5, 5);
            painter.fillPath(well, withAlpha(NativePalette::surfaceFill().resolve(appearance), 0.7));
        }
        drawStudioText(painter, text, valueFont, primary, valueLeft, nameTop);
    }
    if (hasFocus() && keyboardFocusMode()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(NativePalette::focusRing().resolve(appearance), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace zav
