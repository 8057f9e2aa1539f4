/*
 * Paints one antialiased ellipse whose geometry is set at construction; only the colour can be
 * replaced later, which schedules a repaint.
 */
#include "controls/buttons/NativeColourDot.h"

#include <QPainter>

namespace zav {

NativeColourDot::NativeColourDot(DynamicColour colour, QSize size, QRectF dot, QWidget* parent)
    : QWidget(parent)
    , colour_(std::move(colour))
    , dot_(dot) {
    setFixedSize(size);
    // Mouse events go to whatever lies beneath the mark.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NativeColourDot::setColour(const DynamicColour& colour) {
    colour_ = colour;
    update();
}

void NativeColourDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_.resolve());
    painter.drawEllipse(dot_);
}

} // namespace zav
