/*
 * Draws the tip bulb straight into a painter or into a transparent image of 24 × 24 points. The
 * plain bulb and the tile share `drawBulb`, which fits the glyph into a rectangle, and the two
 * image functions pass their drawing function to `drawnImage`.
 */
#include "design/InfoBulb.h"

#include "design/NativePalette.h"
#include "design/NativeSymbols.h"
#include "design/ShapeGeometry.h"

#include <QPainter>

#include <cmath>

namespace zav {
namespace {

// The ink of the bulb on its 24 × 24 canvas (see `lightbulbGlyphPath`).
const QRectF kBulbInk(5.5, 3, 13, 19);

void drawBulb(QPainter& painter, const QRectF& rect, const QColor& colour) {
    const QRectF box = rect.adjusted(5, 4, -5, -4);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // The smaller factor keeps the bulb's proportions: a 24 × 24 rectangle leaves a box of 14 ×
    // 16, so the factors are 14/13 and 16/19, and the height decides with about 0.84.
    const qreal scale = std::min(box.width() / kBulbInk.width(), box.height() / kBulbInk.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // These apply to the path in reverse order: the ink's centre moves to the origin, is scaled
    // there, and then lands on the centre of the box.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-kBulbInk.center());
    painter.fillPath(lightbulbGlyphPath(), colour);
    painter.restore();
}

QImage drawnImage(qreal devicePixelRatio, void (*draw)(QPainter&, const QRectF&)) {
    // Rounded up so a fractional ratio still covers the canvas: 24 points at 1.1 need 26.4 pixels
    // and get 27.
    const int pixels = int(std::ceil(24 * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, 24, 24));
    return image;
}

} // namespace

QColor tipLampAmber() {
    return QColor::fromRgbF(1, 0.74f, 0.02f);
}

void drawInfoBulb(QPainter& painter, const QRectF& rect) {
    drawBulb(painter, rect, NativePalette::textSecondary().resolve());
}

void drawTipLampTile(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousCornerPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6), tipLampAmber());
    painter.restore();
    drawBulb(painter, rect, Qt::white);
}

QImage infoBulbImage(qreal devicePixelRatio) {
    return drawnImage(devicePixelRatio, &drawInfoBulb);
}

QImage tipLampTileImage(qreal devicePixelRatio) {
    return drawnImage(devicePixelRatio, &drawTipLampTile);
}

} // namespace zav
