/*
 * Draws peak bars as pixel pictures and holds the result against a reference. For the first test
 * that reference is QPainter's own stroke of the same bars, for the others it is pixel values
 * worked out by hand. wavyBars supplies repeatable input, canvas gives both sides an equal
 * starting image, and compare reduces two images to a largest and a mean gap. Images are read back
 * only once their painter has gone, since painting must end first.
 */
#include "controls/waveform/PeakBarRaster.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zav {
namespace {

std::vector<PeakBar> wavyBars(int count, double left, double slot, double tallest) {
    std::vector<PeakBar> bars;
    for (int j = 0; j < count; ++j) {
        const double value = 0.5 + 0.45 * std::sin(j * 0.7) * std::exp(-j / 80.0);
        bars.push_back({left + slot * (j + 0.5), std::max(value * tallest, 0.5)});
    }
    return bars;
}

// The bars as the painter strokes them: one path of vertical lines with the layer's pen.
void strokeLayer(QPainter& painter, const PeakBarLayer& layer) {
    QPainterPath path;
    for (const PeakBar& bar : layer.bars) {
        path.moveTo(bar.x, layer.middle - bar.halfHeight);
        path.lineTo(bar.x, layer.middle + bar.halfHeight);
    }
    // The pen width is in logical units and grows with the canvas scale: 1.3 at 2× is 2.6 device
    // pixels. A round cap reaches half the line width beyond each end of the bar, a flat cap stops
    // at it.
    painter.strokePath(path, QPen(layer.colour, layer.lineWidth, Qt::SolidLine,
                                  layer.cap == PeakBarCap::round ? Qt::RoundCap : Qt::FlatCap));
}

QImage canvas(QSize size, double scale) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // An opaque ground keeps alpha at 255 whatever is drawn over it, so compare can leave alpha
    // out.
    image.fill(Qt::white);
    return image;
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

// Takes the widest of the three channel gaps per pixel: (40, 90, 220) against (44, 90, 210) counts
// as 10. Both images must have the same size and at least one pixel, as b is read at a's
// coordinates and the mean divides by the pixel count.
Difference compare(const QImage& a, const QImage& b) {
    Difference difference;
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            const int d = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                    std::abs(p.blue() - q.blue())});
            difference.largest = std::max(difference.largest, d);
            total += d;
        }
    }
    difference.mean = total / (a.width() * a.height());
    return difference;
}

// The picture's pixels against the painter's own strokes of the same bars, for both caps, at 1× and
// 2×, on and off the pixel grid: antialiased edges may differ by a few levels, nothing more.
TEST(PeakBarRaster, matchesThePaintersOwnStrokes) {
    struct Case {
        PeakBarCap cap;
        double scale;
        double middle;
        double lineWidth;
        double slot;
    };
    const Case cases[] = {
        {PeakBarCap::round, 1, 40, 1.116, 1.8}, {PeakBarCap::flat, 1, 40, 1.116, 1.8},
        {PeakBarCap::round, 2, 40.25, 1.3, 1.8}, {PeakBarCap::flat, 2, 39.5, 1.6, 2.6},
        {PeakBarCap::round, 1, 40.5, 0.8, 1.35}, {PeakBarCap::flat, 1.5, 40.3, 1.2, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cap " << int(c.cap) << " at " << c.scale << "×, middle " << c.middle);
        const std::vector<PeakBar> bars = wavyBars(120, 3.3, c.slot, 30);
        const PeakBarLayer layer{bars, c.middle, c.lineWidth, c.cap, QColor(40, 90, 220, 170)};
        QImage stroked = canvas(QSize(260, 80), c.scale);
        QImage pictured = canvas(QSize(260, 80), c.scale);
        {
            QPainter painter(&stroked);
            painter.setRenderHint(QPainter::Antialiasing);
            strokeLayer(painter, layer);
        }
        {
            QPainter painter(&pictured);
            painter.setRenderHint(QPainter::Antialiasing);
            // The area spans y 5 to 75, while the tallest bars with their caps stay between about
            // 10 and 70 in these cases. It must not cut them, because strokeLayer draws without
            // such a limit.
            paintPeakBars(painter, std::span(&layer, 1), QRectF(0, 5, 260, 70));
        }
        const Difference difference = compare(stroked, pictured);
        // The largest gap catches a single misplaced edge. The mean catches a slight shift over
        // many pixels, and counts the untouched white ones as zero.
        EXPECT_LE(difference.largest, 32);
        EXPECT_LT(difference.mean, 2.0);
    }
}

// A bar one pixel wide on the grid covers exactly its column and its rows, in its own colour.
TEST(PeakBarRaster, barsLandWhereTheirGeometrySays) {
    const std::vector<PeakBar> bars = {{10.5, 5}, {20.5, 2}};
    const PeakBarLayer layer{bars, 20, 1, PeakBarCap::flat, QColor(255, 0, 0)};
    const PixelPicture picture = PixelPicture::ofBars(std::span(&layer, 1), QRectF(0, 0, 40, 40), QTransform());
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        picture.paint(painter);
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Centre 10.5 with width 1 fills x 10 to 11, and half-height 5 around 20 fills y 15 to
            // 25, hence rows 15 to 24. Full coverage leaves no antialiased edge, so exact equality
            // can be asked for.
            const bool inFirst = x == 10 && y >= 15 && y < 25;
            const bool inSecond = x == 20 && y >= 18 && y < 22;
            EXPECT_EQ(image.pixel(x, y), inFirst || inSecond ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0))
                << "at " << x << ", " << y;
        }
    }
}

// Layers are laid over one another in order, and layers around other middle lines keep to their own.
TEST(PeakBarRaster, layersCompositeInOrderAroundTheirOwnLines) {
    const std::vector<PeakBar> bars = {{5.5, 3}};
    const PeakBarLayer layers[] = {
        {bars, 10, 1, PeakBarCap::flat, QColor(255, 0, 0)},
        {bars, 10, 1, PeakBarCap::flat, QColor(0, 0, 255, 128)},
        {bars, 30, 1, PeakBarCap::flat, QColor(0, 255, 0)},
    };
    QImage image(20, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PixelPicture::ofBars(layers, QRectF(0, 0, 20, 40), QTransform()).paint(painter);
    }
    // Blue at alpha 128 over opaque red leaves 255 - 128 = 127 of the red and adds 128 of blue. In
    // the reverse order the opaque red would hide the blue altogether.
    const QColor blended = image.pixelColor(5, 10);
    EXPECT_NEAR(blended.red(), 127, 2);
    EXPECT_NEAR(blended.blue(), 128, 2);
    EXPECT_EQ(blended.alpha(), 255);
    EXPECT_EQ(image.pixel(5, 30), qRgba(0, 255, 0, 255));
    EXPECT_EQ(image.pixel(5, 20), qRgba(0, 0, 0, 0)) << "between the two lines nothing is drawn";
}

// A picture serves painters whose pixels line up with its own: whole-pixel moves, not half pixels or
// another scale. Made for a clip, it covers only that.
TEST(PeakBarRaster, aPictureFitsOnlyItsPixelGridAndKeepsToItsLimit) {
    const std::vector<PeakBar> bars = wavyBars(100, 0, 2, 20);
    const PeakBarLayer layer{bars, 25, 1.2, PeakBarCap::round, QColor(0, 0, 0)};
    const QTransform at = QTransform::fromTranslate(3, 7);
    const PixelPicture picture = PixelPicture::ofBars(std::span(&layer, 1), QRectF(0, 0, 200, 50), at);
    EXPECT_TRUE(picture.fits(at));
    EXPECT_TRUE(picture.fits(QTransform::fromTranslate(10, -4)));
    EXPECT_FALSE(picture.fits(QTransform::fromTranslate(3.5, 7)));
    // The offset becomes (6, 14), still whole pixels, so it is the scale alone that rules this one
    // out.
    EXPECT_FALSE(picture.fits(QTransform::fromScale(2, 2).translate(3, 7)));

    const PixelPicture strip =
        PixelPicture::ofBars(std::span(&layer, 1), QRectF(0, 0, 200, 50), QTransform(), QRectF(40, 0, 10, 50));
    EXPECT_EQ(strip.image().width(), 10);
    // The limit begins at x 300, beyond the area's right edge at 200, so nothing is left to
    // picture and the image has no width.
    EXPECT_FALSE(PixelPicture::ofBars(std::span(&layer, 1), QRectF(0, 0, 200, 50), QTransform(),
                                      QRectF(300, 0, 10, 50))
                     .image()
                     .width() > 0);
}

} // namespace
} // namespace zav
