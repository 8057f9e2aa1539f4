/*
 * Paints a small fixed-size key as either a smooth rising curve or a zigzag. The stored colour
 * affects only the curve; the zigzag takes the neutral colour whatever setColour() was given.
 */
#include "studio/views/NativeStudioLegendKey.h"

#include "studio/views/StudioColours.h"

#include <QPainter>
#include <QPainterPath>

namespace zav {

NativeStudioLegendKey::NativeStudioLegendKey(bool line, QWidget* parent)
    : QWidget(parent)
    , line_(line)
    , colour_(studio_tokens::accentColour()) {
    setFixedSize(18, 12);
}

void NativeStudioLegendKey::setColour(const DynamicColour& colour) {
    colour_ = colour;
    update();
}

void NativeStudioLegendKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (line_) {
        // Widget y grows downwards, so going from 9 to 3 makes the curve rise to the right.
        path.moveTo(1, 9);
        path.cubicTo(6, 9, 8, 3, 17, 3);
        painter.setPen(QPen(colour_.resolve(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        path.moveTo(1, 8);
        for (int i = 1; i <= 4; ++i) {
            // Odd steps go up to y 4 and even ones back to 8, giving (5,4), (9,8), (13,4) and
            // (17,8): two peaks with a point to spare at each side.
            path.lineTo(1 + 4 * i, i % 2 == 1 ? 4 : 8);
        }
        painter.setPen(QPen(studioNeutralColour().resolve(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.drawPath(path);
}

} // namespace zav
