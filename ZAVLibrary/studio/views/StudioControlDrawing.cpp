/*
 * Places and draws single text lines for small controls: a caller picks a font, works out the
 * line's top, and passes both on to be drawn.
 */
#include "studio/views/StudioControlDrawing.h"

#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zav {

double halfPoint(double value) {
    // 3.3 becomes 6.6, rounds to 7 and gives 3.5; ties go away from zero, so 0.25 gives 0.5.
    return std::round(value * 2) / 2;
}

double textTopForMiddle(const QFont& font, double middle) {
    const FontLineMetrics metrics = fontLineMetrics(font);
    // With middle 10, cap height 7 and ascender 9.5 this is 10 − 3.5 − 2.5 = 4.
    return halfPoint(middle - metrics.capHeight / 2 - (metrics.ascender - metrics.capHeight));
}

QFont studioFont(int pixelSize, QFont::Weight weight) {
    return systemFont(pixelSize, weight);
}

QFont studioDigitsFont(int pixelSize, QFont::Weight weight) {
    return systemFont(pixelSize, weight);
}

double studioTextWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

void drawStudioText(QPainter& painter, const QString& text, const QFont& font, const QColor& colour, double x,
                    double top, double width) {
    if (text.isEmpty()) {
        return;
    }
    const QFontMetricsF metrics(font);
    // Only a negative width means uncut; 0 is a real limit.
    const QString shown = width >= 0 ? metrics.elidedText(text, Qt::ElideRight, width) : text;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // `drawText` takes the baseline, hence the ascent added to the top.
    painter.drawText(QPointF(x, top + metrics.ascent()), shown);
    painter.restore();
}

} // namespace zav
