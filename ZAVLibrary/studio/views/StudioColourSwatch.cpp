/*
 * Paints the swatch's circle straight into a painter, and builds the menu icon by running that
 * same drawing into one pixmap for each pixel ratio.
 */
#include "studio/views/StudioColourSwatch.h"

#include "studio/viewcore/StudioColourSwatch.h"

#include <QPainter>
#include <QPixmap>

namespace zav {

bool drawColourSwatch(QPainter& painter, const QColor& colour, const QRectF& image) {
    const StudioRect oval = studioSwatchOval({image.x(), image.y(), image.width(), image.height()});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(oval.x, oval.y, oval.width, oval.height));
    painter.restore();
    return true;
}

QIcon colourSwatchIcon(const QColor& colour) {
    QIcon icon;
    for (const int ratio : {1, 2}) {
        const int side = static_cast<int>(kStudioSwatchSide) * ratio;
        QPixmap pixmap(side, side);
        // Set before the painter opens, so both sizes are drawn in the same 12-point coordinates:
        // 12 pixels at ratio 1, 24 at ratio 2.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawColourSwatch(painter, colour, QRectF(0, 0, kStudioSwatchSide, kStudioSwatchSide));
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace zav
