#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <span>

class QPainter;

// Peak bars (the thin vertical bars of every waveform picture) turned into pixels without the painter.
// The painter strokes each bar as its own shape, and the raster engine hands every tall, translucent
// shape to its thread pool, a round trip per bar that makes a picture of thousands of bars cost
// seconds on a busy machine. Here every pixel column is worked out once for all layers and written
// once; the picture is then one image the painter blits.
namespace zav {

enum class PeakBarCap { flat, round };

// One bar: its centre x and how far it reaches above and below the layer's middle line (points).
struct PeakBar {
    double x = 0;
    double halfHeight = 0;
};

// Bars of one colour around one middle line, in ascending x and not overlapping one another.
// Round caps add a half circle of the line's width at both ends, as a round-capped pen does.
struct PeakBarLayer {
    std::span<const PeakBar> bars;
    double middle = 0;
    double lineWidth = 1;
    PeakBarCap cap = PeakBarCap::flat;
    QColor colour;
};

// A picture for painters of one device transform: an image placed on whole device pixels, so that
// painting it is a plain blit.
class PixelPicture {
public:
    PixelPicture() = default;

    // Bar layers over `area` (points, grown by the widest line so that caps are kept) at the
    // resolution and pixel grid of `deviceTransform`; only the part inside `limit` when given. Layers
    // are composited in order (source-over) with edges antialiased by their coverage of each pixel.
    static PixelPicture ofBars(std::span<const PeakBarLayer> layers, const QRectF& area,
                               const QTransform& deviceTransform, const QRectF& limit = QRectF());

    // Whatever `draw` paints inside `area` (points), with an antialiased painter in the same points.
    static PixelPicture drawn(const QRectF& area, const QTransform& deviceTransform,
                              const std::function<void(QPainter&)>& draw);

    // Whether painters with this device transform land on the picture's pixel grid.
    bool fits(const QTransform& deviceTransform) const;
    bool isNull() const { return image_.isNull(); }
    const QImage& image() const { return image_; }

    // Draws the picture where it was made for, at `opacity`; the painter's clip applies.
    void paint(QPainter& painter, double opacity = 1) const;

private:
    // An empty transparent image over `logical` on the pixel grid of `deviceTransform`.
    static PixelPicture blank(const QRectF& logical, const QTransform& deviceTransform);

    QImage image_;
    QPoint pixelOrigin_; // device pixel of the image's top-left
    QPointF origin_;     // logical top-left of the image
    QSizeF size_;        // logical size of the image
    QTransform transform_;
};

// Draws layers of bars at once through a picture of the part of `area` the painter's clip lets through.
void paintPeakBars(QPainter& painter, std::span<const PeakBarLayer> layers, const QRectF& area);

} // namespace zav
