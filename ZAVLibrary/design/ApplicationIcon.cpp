/*
 * Renders the icon into a transparent image from the SVG, or from a drawn gradient tile when the
 * SVG does not load. The SVG is read again on each call that has pixels to fill.
 */
#include "design/ApplicationIcon.h"

#include "design/NativeIcons.h"
#include "design/ShapeGeometry.h"
#include "platform/BundleInfo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace zav {

std::filesystem::path applicationIconFile() {
    return resourcesFolder() / "zav-library.svg";
}

QImage applicationIconImage(const QSizeF& size, qreal devicePixelRatio) {
    // Rounded up so a fractional size is not cut off: 16.5 points at ratio 1 gives 17 pixels. A
    // negative side counts as 0, and an empty size returns a null image.
    const QSize pixels(int(std::ceil(std::max<qreal>(size.width(), 0) * devicePixelRatio)),
                       int(std::ceil(std::max<qreal>(size.height(), 0) * devicePixelRatio)));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so the drawing below is in points.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target(QPointF(0, 0), size);
    QSvgRenderer renderer(QString::fromStdString(applicationIconFile().string()));
    if (renderer.isValid()) {
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, target);
        return image;
    }
    const qreal side = std::min(size.width(), size.height());
    // 0.4375 is half of 0.875, which centres the tile: a side of 100 gives a tile of 87.5 with
    // 6.25 free around it.
    const QRectF tile(target.center() - QPointF(side, side) * 0.4375, QSizeF(side, side) * 0.875);
    QLinearGradient gradient(tile.bottomLeft(), tile.topRight());
    const std::vector<QColor>& colours = brandGradientColours();
    for (std::size_t index = 0; index < colours.size(); ++index)
        gradient.setColorAt(qreal(index) / qreal(colours.size() - 1), colours[index]);
    painter.fillPath(continuousCornerPath(tile, side * 0.21), gradient);
    return image;
}

} // namespace zav
