/*
 * Edits one number in two ways that share `value_`: a drag recomputes it from the value at the
 * press, and a click that never moved far enough opens an inline text editor. Press records the
 * start, move and release feed dragTo(), and release chooses between a final report and editing.
 * User changes go through setValue(), which resizes, redraws and tells accessibility, and are then
 * reported separately, so a value set by the owner does not come back to it as a change.
 */
#include "studio/views/NativeStudioValueField.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "platform/StoredCallback.h"
#include "studio/viewcore/StudioViewRules.h"
#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/StudioInlineEditor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace zav {
namespace {

// Asks the field at each query instead of holding a copy, so assistive tools read the present
// value as formatted text.
class StudioValueFieldAccessible final : public QAccessibleWidget {
public:
    explicit StudioValueFieldAccessible(NativeStudioValueField& field)
        : QAccessibleWidget(&field, QAccessible::SpinBox) {}

    QString text(QAccessible::Text kind) const override {
        const auto& field = *static_cast<NativeStudioValueField*>(widget());
        if (kind == QAccessible::Name) {
            return field.name();
        }
        if (kind == QAccessible::Value) {
            return field.valueText();
        }
        return QAccessibleWidget::text(kind);
    }
};

QFont fieldNameFont() {
    return studioFont(11, QFont::Normal);
}

QFont fieldValueFont() {
    return studioDigitsFont(11, QFont::Medium);
}

// Keeps NaN out of `value_`, where it would make every comparison with a drag's candidate unequal.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

} // namespace

NativeStudioValueField::NativeStudioValueField(const QString& name, double value, Format format, Parse parse,
                                               QWidget* parent)
    : QWidget(parent)
    , name_(name)
    , value_(finiteOrZero(value))
    , format_(std::move(format))
    , parse_(std::move(parse)) {
    installStudioAccessible<NativeStudioValueField, StudioValueFieldAccessible>();
    setAccessibleName(name);
    setMouseTracking(true);
    setCursor(Qt::SizeHorCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString NativeStudioValueField::valueText() const {
    return format_ ? format_(value_) : QString();
}

// Does not clamp: commit() brings a typed value into the range before it calls this. The size hint
// follows the text's width, hence updateGeometry().
void NativeStudioValueField::setValue(double value) {
    value_ = finiteOrZero(value);
    updateGeometry();
    update();
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}

void NativeStudioValueField::setRange(double lower, double upper) {
    lower_ = std::isfinite(lower) ? lower : 0;
    // An upper bound below the lower one is raised to it, so (5, 2) becomes 5…5 and the range is
    // never inverted. The present value is left alone.
    upper_ = std::isfinite(upper) ? std::max(upper, lower_) : lower_;
}

QSize NativeStudioValueField::sizeHint() const {
    // The value takes at least 34 points, so short numbers do not make the field shrink. A value
    // 41.2 wide beside a name 30 wide gives 42 + 30 + 5 + 4 = 81; the 5 is the gap paintEvent()
    // leaves between them.
    const double valueWidth = std::max(std::ceil(studioTextWidth(fieldValueFont(), valueText())), 34.0);
    return {int(valueWidth + std::ceil(studioTextWidth(fieldNameFont(), name_)) + 5 + 4), 26};
}

void NativeStudioValueField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::SizeHorCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::changeEvent(event);
}

void NativeStudioValueField::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void NativeStudioValueField::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

void NativeStudioValueField::mousePressEvent(QMouseEvent* event) {
    // An open editor blocks the press, so a drag cannot change the value while text is being
    // typed.
    if (event->button() != Qt::LeftButton || !isEnabled() || editor_) {
        return;
    }
    tracking_ = true;
    moved_ = false;
    pressX_ = event->position().x();
    startValue_ = value_;
}

void NativeStudioValueField::dragTo(double x, Qt::KeyboardModifiers modifiers) {
    // Once set, `moved_` stays set until the next press. Coming back to the starting point
    // therefore still counts as a drag and does not open the editor.
    if (std::fabs(x - pressX_) > studio_slider::kMoveThreshold) {
        moved_ = true;
    }
    if (!moved_) {
        return;
    }
    // Works from the whole distance since the press, not from the last move, so rounding does not
    // add up and moving back returns the old value. From 1.00 with a step of 0.01, 40 points to
    // the right give 1.10, or 1.05 with Alt.
    const double candidate = valueFieldDragValue(startValue_, x - pressX_, step_(), modifiers & Qt::AltModifier,
                                                 modifiers & Qt::ShiftModifier, lower_, upper_);
    if (candidate == value_) {
        return;
    }
    setValue(candidate);
    StudioHaptics::performAlignment();
    callStored(onChange_, value_, false);
}

void NativeStudioValueField::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking is on, so moves also arrive with no button held; those must not change the
    // value.
    if (tracking_ && (event->buttons() & Qt::LeftButton)) {
        dragTo(event->position().x(), event->modifiers());
    }
}

void NativeStudioValueField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tracking_) {
        return;
    }
    tracking_ = false;
    // Takes in the release position before the report, so the final value is the one under the
    // pointer.
    dragTo(event->position().x(), event->modifiers());
    if (moved_) {
        // Sent even when the last position changed nothing, because the owner still needs to hear
        // that the gesture ended.
        callStored(onChange_, value_, true);
        return;
    }
    beginEditing();
}

void NativeStudioValueField::beginEditing() {
    if (editor_) {
        return;
    }
    const double nameWidth = std::ceil(studioTextWidth(fieldNameFont(), name_));
    // Starts 3 points after the name and is at least 60 wide: in a field of 81 with a name of 30,
    // the remaining 48 is raised to 60.
    editor_ = StudioInlineEditor::open(*this, valueText(), fieldValueFont(),
                                       QRect(int(nameWidth + 3), (height() - 18) / 2,
                                             int(std::max(width() - nameWidth - 3, 60.0)), 18),
                                       [this] { commit(); }, [this] { cancelEditing(); });
    editor_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    update();
}

void NativeStudioValueField::commit() {
    if (!editor_) {
        return;
    }
    // Text that does not parse and a field without a parser both become NaN, so one finite check
    // below covers them. The text has to be read before endEditing() lets go of the editor.
    const double parsed = parse_ ? parse_(editor_->text()).value_or(std::nan("")) : std::nan("");
    endEditing();
    if (std::isfinite(parsed)) {
        setValue(clampToRange(parsed, lower_, upper_));
        callStored(onChange_, value_, true);
    } else {
        StudioHaptics::beep();
    }
}

void NativeStudioValueField::cancelEditing() {
    // The typed text is never read, so the value stays and nothing is reported.
    endEditing();
}

void NativeStudioValueField::endEditing() {
    // Let go of the editor first: losing the focus may commit it again, which then finds nothing to end.
    StudioInlineEditor* editor = std::exchange(editor_, nullptr);
    if (editor == nullptr) {
        return;
    }
    editor->clearFocus();
    editor->dismiss();
    update();
}

void NativeStudioValueField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor secondary = NativePalette::textSecondary().resolve(appearance);
    const double middle = height() / 2.0;
    const QFont nameFont = fieldNameFont();
    drawStudioText(painter, name_, nameFont, secondary, 0, textTopForMiddle(nameFont, middle));
    // The editor takes the value's place, so only the name is painted while it is open.
    if (editor_) {
        return;
    }
    const QColor colour = isEnabled() ? NativePalette::accent().resolve(appearance) : secondary;
    const QFont valueFont = fieldValueFont();
    const double x = std::ceil(studioTextWidth(nameFont, name_)) + 5;
    const double top = textTopForMiddle(valueFont, middle);
    const QString text = valueText();
    drawStudioText(painter, text, valueFont, colour, x, top);
    if (hovering_ && isEnabled()) {
        // The top plus the ascender is the baseline, so the dashes run just below the digits.
        const double y = halfPoint(top + fontLineMetrics(valueFont).ascender + 2) + 0.5;
        QPen pen(withAlpha(colour, 0.7), 1);
        pen.setDashPattern({1.5, 1.5});
        painter.setPen(pen);
        painter.drawLine(QPointF(x, y), QPointF(x + studioTextWidth(valueFont, text), y));
    }
}

} // namespace zav
