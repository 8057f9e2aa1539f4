/*
 * Measures and paints the status chip and the play button. The size functions and the drawing
 * functions take their fonts from the same helpers, so a view sized by the former has room for
 * what the latter draw. The offsets inside the drawings repeat the sums in the sizes and must
 * change together with them. Painter state is saved and restored around each drawing.
 */
#include "studio/views/StudioStatusAndPlayDrawing.h"

#include "design/NativePalette.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zav {

QString studioStatusText(bool complete) {
    return complete ? QStringLiteral("Complete") : QStringLiteral("In progress");
}

QFont studioStatusChipFont() {
    return studioFont(11, QFont::DemiBold);
}

QSizeF studioStatusChipSize(bool complete) {
    // The 23 is where drawStudioStatusChip starts the text, and 10 is the margin after it. A text
    // 50.3 wide gives 23 + 51 + 10 = 84; rounding up keeps the text from losing its last fraction
    // of a point.
    return {23 + std::ceil(studioTextWidth(studioStatusChipFont(), studioStatusText(complete))) + 10, 22};
}

void drawStudioStatusChip(QPainter& painter, const QRectF& bounds, bool complete) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = (complete ? studio_tokens::successColour() : studio_tokens::accentColour()).resolve();
    const double radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    // fillPath ignores the painter's pen, so the capsule has no outline whatever pen the caller
    // had set.
    painter.fillPath(capsule, withAlpha(tint, 0.12));

    // The box spans 8 to 18 from the left edge. The dot is inset by 2.5 on each side, leaving 5
    // across; the ring by 1, leaving 8.
    const QRectF mark(bounds.left() + 8, bounds.center().y() - 5, 10, 10);
    if (complete) {
        QPainterPath dot;
        dot.addEllipse(mark.adjusted(2.5, 2.5, -2.5, -2.5));
        painter.fillPath(dot, studio_tokens::successColour().resolve());
    } else {
        // Dashes of 2.2 and gaps of 2.0 repeat every 4.2 points. The ring's circumference is about
        // 25.1, so close to six whole repeats fit and the join is not visible.
        QPen ring(tint, 1.8, Qt::CustomDashLine, Qt::FlatCap);
        ring.setDashPattern({2.2 / 1.8, 2.0 / 1.8}); // Qt measures dashes in pen widths
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    // The tint itself reads under 4.5:1 on its light capsule, so light text is taken 20 % toward black.
    const QColor ink = NativePalette::currentAppearance().dark ? blendColours(tint.toRgb(), Qt::white, 0.35)
                                                               : blendColours(tint.toRgb(), Qt::black, 0.2);
    const QFont font = studioStatusChipFont();
    drawStudioText(painter, studioStatusText(complete), font, ink, bounds.left() + 23,
                   textTopForMiddle(font, bounds.center().y()));
    painter.restore();
}

QFont studioPlayButtonFont() {
    return studioFont(12, QFont::DemiBold);
}

QSizeF studioPlayButtonSize() {
    const QFont font = studioPlayButtonFont();
    // The wider title counts whichever is showing, so toggling playback does not resize the
    // button.
    const double text = std::max(studioTextWidth(font, QStringLiteral("Play")), studioTextWidth(font, QStringLiteral("Stop")));
    return {std::ceil(text) + 12 + 5 + 22, 26};
}

void drawStudioPlayButton(QPainter& painter, const QRectF& bounds, const StudioPlayButtonLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 6, 6);
    QColor foreground = Qt::white;
    if (look.enabled) {
        // The fixed accent in both appearances and a hover 5 % toward white keep white text at 4.5:1
        // (the dark accent, or 10 %, would not).
        const QColor accent = studio_tokens::solidAccentColour().resolve();
        painter.fillPath(shape, look.hovering ? blendColours(accent, Qt::white, 0.05) : accent);
        if (look.pressed) {
            // Laid over the fill instead of replacing it, so pressing a hovered button darkens the
            // hover colour.
            painter.fillPath(shape, withAlpha(Qt::black, 0.12));
        }
    } else {
        painter.fillPath(shape, studio_tokens::subtleFillColour().resolve());
        foreground = studio_tokens::mutedTextColour().resolve();
    }
    const QFont font = studioPlayButtonFont();
    const QString title = look.playing ? QStringLiteral("Stop") : QStringLiteral("Play");
    const double textWidth = studioTextWidth(font, title);
    // 17 is the 12-wide glyph box plus the gap of 5 before the title. The glyph and the title are
    // centred as one group, and the title is drawn at gx + 17 to match.
    const double gx = halfPoint(bounds.center().x() - (textWidth + 17) / 2);
    const double gy = halfPoint(bounds.center().y() - 6);
    // The fills above used fillPath and left the caller's pen in place. Without this the glyph
    // would be outlined with that pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    if (look.playing) {
        painter.drawRoundedRect(QRectF(gx + 2, gy + 2, 8, 8), 1.5, 1.5);
    } else {
        // The triangle is 8.5 wide and 10 high, inside the 12-point box that starts at gx, gy.
        const QPointF triangle[] = {{gx + 2.5, gy + 1}, {gx + 11, gy + 6}, {gx + 2.5, gy + 11}};
        painter.drawPolygon(triangle, 3);
    }
    drawStudioText(painter, title, font, foreground, gx + 17, textTopForMiddle(font, bounds.center().y()));
    painter.restore();
}

} // namespace zav
