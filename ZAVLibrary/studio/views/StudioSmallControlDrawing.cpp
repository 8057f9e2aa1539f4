/*
 * Paints the status chip and the play button straight onto a caller's painter, with positions
 * worked out from the bounds passed in. Each drawing function saves the painter first and restores
 * it last, so pen, brush and render hints do not leak to the caller. Colours are resolved on each
 * call, so a repaint picks up the current appearance.
 */
#include "studio/views/StudioSmallControlDrawing.h"

#include "design/DynamicColour.h"
#include "design/NativePalette.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zav {

QString studioStatusChipText(bool complete) {
    return complete ? QStringLiteral("Complete") : QStringLiteral("In progress");
}

void drawStudioStatusChip(QPainter& painter, const QRectF& bounds, bool complete) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = complete ? studio_tokens::successColour().resolve() : studio_tokens::accentColour().resolve();
    // Half the height as corner radius makes the ends full semicircles.
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(c, 0.12));
    painter.drawRoundedRect(bounds, radius, radius);

    const double midY = bounds.center().y();
    // The mark's box is 10 wide and starts 8 from the left, so it ends at 18; the text at 23
    // leaves a gap of 5.
    const QRectF mark(bounds.x() + 8, midY - 5, 10, 10);
    if (complete) {
        painter.setBrush(studio_tokens::successColour().resolve());
        painter.drawEllipse(mark.adjusted(2.5, 2.5, -2.5, -2.5));
    } else {
        // With this 1.8 pen the pattern gives dashes of 2.2 and gaps of 2.0. The ring is 8 across,
        // about 25.1 around, so 25.1 / 4.2 fits almost exactly six dashes and the seam does not
        // show.
        QPen pen(c, 1.8, Qt::CustomDashLine, Qt::FlatCap);
        pen.setDashPattern({2.2 / 1.8, 2.0 / 1.8}); // Qt's dashes count in pen widths
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    // Only the dark appearance mixes in white, 35 % of it; otherwise the text has the mark's own
    // colour.
    const QColor text = NativePalette::currentAppearance().dark ? blendColours(c.toRgb(), Qt::white, 0.35) : c;
    const QFont font = studioFont(11, QFont::DemiBold);
    drawStudioText(painter, studioStatusChipText(complete), font, text, bounds.x() + 23, textTopForMiddle(font, midY));
    painter.restore();
}

QSizeF studioPlayButtonSize() {
    const QFont font = studioFont(12, QFont::DemiBold);
    // Measuring both titles keeps the size the same when the button switches between playing and
    // stopped.
    const double text = std::max(studioTextWidth(font, QStringLiteral("Play")), studioTextWidth(font, QStringLiteral("Stop")));
    return {std::ceil(text) + 12 + 5 + 22, 26};
}

void drawStudioPlayButton(QPainter& painter, const QRectF& bounds, const StudioPlayButtonLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 6, 6);
    painter.setPen(Qt::NoPen);
    if (look.enabled) {
        const QColor accent = studio_tokens::accentColour().resolve();
        painter.setBrush(look.hovering ? blendColours(accent, Qt::white, 0.1) : accent);
        painter.drawPath(shape);
        if (look.pressed) {
            // Black at 12 %, as an 8-bit alpha: 0.12 × 255 = 30.6, rounded to 31. It lies over the
            // fill already drawn, so a hovered button keeps its lighter tone beneath.
            painter.setBrush(QColor(0, 0, 0, int(std::round(0.12 * 255))));
            painter.drawPath(shape);
        }
    } else {
        painter.setBrush(NativePalette::controlFill().resolve());
        painter.drawPath(shape);
    }
    const QColor foreground = look.enabled ? QColor(Qt::white) : studio_tokens::mutedTextColour().resolve();
    const QFont font = studioFont(12, QFont::DemiBold);
    const QString title = look.playing ? QStringLiteral("Stop") : QStringLiteral("Play");
    const double tw = studioTextWidth(font, title);
    // The group is the title plus 17: a 12-wide glyph box and a gap of 5. Doubling, rounding and
    // halving snaps its left edge to half points: with a centre of 40 and a title of 25.3, 18.85
    // becomes 19.
    const double gx = std::round(2 * (bounds.center().x() - (tw + 17) / 2)) / 2;
    const double gy = std::round(2 * (bounds.center().y() - 6)) / 2;
    // The pen is still Qt::NoPen from above, so the glyph is filled without an outline.
    painter.setBrush(foreground);
    if (look.playing) {
        painter.drawRoundedRect(QRectF(gx + 2, gy + 2, 8, 8), 1.5, 1.5);
    } else {
        QPainterPath triangle;
        triangle.moveTo(gx + 2.5, gy + 1);
        triangle.lineTo(gx + 11, gy + 6);
        triangle.lineTo(gx + 2.5, gy + 11);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
    drawStudioText(painter, title, font, foreground, gx + 17, textTopForMiddle(font, bounds.center().y()));
    painter.restore();
}

} // namespace zav
