/*
 * Draws a filter chip and reports clicks on it, but does not select itself: a release inside goes
 * through performPress() to the handler, and the look changes when the owner calls setSelected().
 * sizeHint() and paintEvent() share one set of horizontal measures, which have to be changed
 * together.
 */
#include "studio/views/NativeStudioChip.h"

#include "design/NativePalette.h"
#include "platform/StoredCallback.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioGlyphs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace zav {

NativeStudioChip::NativeStudioChip(const QString& icon, const QString& title, const DynamicColour& colour,
                                   Callback handler, QWidget* parent)
    : NativeStudioKeyControl(QAccessible::RadioButton, parent)
    , icon_(icon)
    , title_(title)
    , colour_(colour)
    , handler_(std::move(handler)) {
    setAccessibleName(title);
    // The title "All" is matched literally, so renaming that chip also changes which tip it gets.
    setToolTip(title == "All" ? QStringLiteral("Show every kind of sound")
                              : "Show only " + title + " (click others to add them)");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NativeStudioChip::setSelected(bool selected) {
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    update();
}

void NativeStudioChip::performPress() {
    callStored(handler_);
}

QSize NativeStudioChip::sizeHint() const {
    // 14 for the glyph, 5 between glyph and title, and 10 of padding at either end. A title 40.3
    // wide gives 41 + 39 = 80, which leaves 80 - 29 - 10 = 41 for the text when painted.
    return {int(std::ceil(studioTextWidth(studioFont(12, QFont::Medium), title_))) + 14 + 5 + 20, 26};
}

void NativeStudioChip::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the chip before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        performPress();
    }
}

void NativeStudioChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor accent = NativePalette::accent().resolve(appearance);
    QPainterPath shape;
    // The half-point inset centres the 1-point outline inside the widget's edge, where it is not
    // cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // Selection wins over hovering, so a selected chip looks the same under the pointer.
    if (selected_) {
        painter.fillPath(shape, withAlpha(accent, 0.1));
    } else if (hovering()) {
        painter.fillPath(shape, NativePalette::rowHoverFill().resolve(appearance));
    } else {
        painter.fillPath(shape, NativePalette::surfaceFill().resolve(appearance));
    }
    painter.strokePath(shape, QPen(selected_ ? withAlpha(accent, 0.5) : NativePalette::hairline().resolve(appearance), 1));
    const double middle = height() / 2.0;
    drawSectionGlyph(painter, icon_, selected_ ? accent : NativePalette::textSecondary().resolve(appearance),
                     QRectF(10, halfPoint(middle - 7), 14, 14));
    const QFont font = studioFont(12, QFont::Medium);
    // The title starts at 29 = 10 + 14 + 5, and its room stays at least 1 however narrow the chip
    // is made.
    drawStudioText(painter, title_, font, selected_ ? accent : NativePalette::textPrimary().resolve(appearance), 29,
                   textTopForMiddle(font, middle), std::max(1.0, width() - 29.0 - 10));
    drawFocusRing(painter);
}

} // namespace zav
