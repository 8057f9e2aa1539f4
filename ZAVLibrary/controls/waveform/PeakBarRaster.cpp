#include "controls/waveform/PeakBarRaster.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zav {

namespace {

// A half circle covers this share of the square around it: the coverage of a round cap's band.
// A round cap is worked out in up to this many bands, each as wide as the cap's chord at its middle.
constexpr int kCapBands = 4;
// No picture is made larger than this many pixels a side (a wider area is cut to it).
constexpr int kLargestSide = 16384;

// Premultiplied red, green, blue and alpha, worked on as one vector.
using Rgba = float __attribute__((vector_size(16)));

struct DeviceBar {
    double left = 0;
    double right = 0;
    double half = 0;
};

struct DeviceLayer {
    std::vector<DeviceBar> bars;
    double middle = 0;
    double cap = 0; // how far a cap reaches beyond the bar's end, in device rows
    Rgba colour{0, 0, 0, 0};
};

struct Touch {
    double cover = 0; // share of the pixel column's width the bar covers
    double half = 0;
    double capEnd = 0;
    int bands = 0;                            // bands of the cap between `half` and `capEnd`
    std::array<double, kCapBands> capCover{}; // share of the column each band covers
};

// `over` (premultiplied) composited over `under`.
std::uint32_t blendPixel(std::uint32_t over, std::uint32_t under) {
    const std::uint32_t keep = 255 - (over >> 24);
    if (keep == 255 || under == 0) {
        return keep == 255 ? under : over;
    }
    std::uint32_t out = 0;
    for (const int shift : {0, 8, 16, 24}) {
        const std::uint32_t lower = (under >> shift) & 0xff;
        const std::uint32_t mixed = ((over >> shift) & 0xff) + (lower * keep + 127) / 255;
        out |= std::min<std::uint32_t>(mixed, 255) << shift;
    }
    return out;
}

// One pixel column as runs of constant colour over the distance from the middle line, [bound i, bound
// i + 1); the last run reaches to infinity.
class ColumnRuns {
public:
    void reset() {
        bounds_.assign(1, 0.0);
        colours_.assign(1, Rgba{0, 0, 0, 0});
    }

    void split(double d) {
        const auto at = std::upper_bound(bounds_.begin(), bounds_.end(), d) - 1;
        if (*at == d) {
            return;
        }
        const auto index = at - bounds_.begin();
        bounds_.insert(at + 1, d);
        colours_.insert(colours_.begin() + index + 1, colours_[static_cast<std::size_t>(index)]);
    }

    // Composites one layer's bars over the runs they reach.
    void composite(const std::vector<Touch>& touches, double reach, const Rgba& colour) {
        double full = reach;
        double whole = 0;
        for (const Touch& touch : touches) {
            full = std::min(full, touch.half);
            whole += touch.cover;
        }
        const std::size_t count = bounds_.size();
        std::size_t i = 0;
        // Nearer the middle than every bar's end, the layer covers as much as it ever does.
        const auto k = static_cast<float>(std::min(whole, 1.0));
        const Rgba inside = colour * k;
        const float keep = 1 - colour[3] * k;
        for (; i < count && bounds_[i] < full; ++i) {
            colours_[i] = inside + colours_[i] * keep;
        }
        for (; i < count && bounds_[i] < reach; ++i) {
            const double d = bounds_[i];
            double cover = 0;
            for (const Touch& touch : touches) {
                if (d < touch.half) {
                    cover += touch.cover;
                } else if (d < touch.capEnd) {
                    const int band = std::min(
                        touch.bands - 1,
                        static_cast<int>((d - touch.half) / (touch.capEnd - touch.half) * touch.bands));
                    cover += touch.capCover[static_cast<std::size_t>(band)];
                }
            }
            if (!(cover > 0)) {
                continue;
            }
            const auto part = static_cast<float>(std::min(cover, 1.0));
            colours_[i] = colour * part + colours_[i] * (1 - colour[3] * part);
        }
    }

    // Prepares the running integral and the packed pixel of every run that the reads below use.
    void integrate() {
        sums_.resize(bounds_.size());
        packed_.resize(bounds_.size());
        sums_[0] = Rgba{0, 0, 0, 0};
        for (std::size_t i = 0; i < bounds_.size(); ++i) {
            if (i > 0) {
                sums_[i] = sums_[i - 1] + colours_[i - 1] * static_cast<float>(bounds_[i] - bounds_[i - 1]);
            }
            packed_[i] = packPixel(colours_[i]);
        }
    }

    // Writes one side of the middle line into a pixel column: row k covers distances
    // [offset + k, offset + k + 1] and lies at `first` + k × `step` bytes. A row within one run gets that
    // run's colour, a row across runs their colours averaged by how much of the row each covers.
    void writeSide(unsigned char* first, std::ptrdiff_t step, int rows, double offset) {
        const double reach = bounds_.back();
        std::size_t i = 0;
        int k = 0;
        while (k < rows && offset + k < reach) {
            const double a = offset + k;
            while (i + 1 < bounds_.size() && bounds_[i + 1] <= a) {
                ++i;
            }
            if (i + 1 == bounds_.size() || bounds_[i + 1] >= a + 1) {
                // Every row up to the run's end takes its colour.
                const int end = i + 1 == bounds_.size()
                                    ? rows
                                    : std::min(rows, static_cast<int>(std::floor(bounds_[i + 1] - offset)));
                const std::uint32_t colour = packed_[i];
                for (const int stop = std::max(end, k + 1); k < stop; ++k) {
                    auto* pixel = reinterpret_cast<std::uint32_t*>(first + step * k);
                    *pixel = blendPixel(colour, *pixel);
                }
                continue;
            }
            const Rgba value = integral(a + 1, i) - integral(a, i);
            auto* pixel = reinterpret_cast<std::uint32_t*>(first + step * k);
            *pixel = blendPixel(packPixel(value), *pixel);
            ++k;
        }
    }

    // The row that holds the middle line: distances [0, a] on one side and [0, b] on the other.
    std::uint32_t across(double a, double b) const { return packPixel(integral(a, 0) + integral(b, 0)); }

    static std::uint32_t packPixel(const Rgba& value) {
        const float alpha = std::clamp(value[3], 0.0f, 1.0f);
        const auto channel = [&](float v, int shift) {
            return static_cast<std::uint32_t>(std::clamp(v, 0.0f, alpha) * 255.0f + 0.5f) << shift;
        };
        return channel(alpha, 24) | channel(value[0], 16) | channel(value[1], 8) | channel(value[2], 0);
    }

private:
    // The colour integrated from the middle line out to distance d, searching from run `from` on.
    Rgba integral(double d, std::size_t from) const {
        std::size_t i = from;
        while (i + 1 < bounds_.size() && bounds_[i + 1] <= d) {
            ++i;
        }
        return sums_[i] + colours_[i] * static_cast<float>(d - bounds_[i]);
    }

    std::vector<double> bounds_;
    std::vector<Rgba> colours_;
    std::vector<Rgba> sums_;
    std::vector<std::uint32_t> packed_;
};

// Composites layers that share one middle line into the image, column by column.
void rasterizePass(QImage& image, std::span<const DeviceLayer> layers) {
    const int width = image.width();
    const int height = image.height();
    const double middle = layers.front().middle;
    std::vector<std::size_t> cursors(layers.size(), 0);
    std::vector<Touch> touches;
    ColumnRuns runs;
    auto* const bits = image.bits();
    const auto stride = static_cast<std::ptrdiff_t>(image.bytesPerLine());
    for (int column = 0; column < width; ++column) {
        runs.reset();
        double reach = 0;
        for (std::size_t l = 0; l < layers.size(); ++l) {
            const DeviceLayer& layer = layers[l];
            std::size_t& first = cursors[l];
            while (first < layer.bars.size() && layer.bars[first].right <= column) {
                ++first;
            }
            touches.clear();
            double layerReach = 0;
            for (std::size_t j = first; j < layer.bars.size() && layer.bars[j].left < column + 1; ++j) {
                const DeviceBar& bar = layer.bars[j];
                const double cover =
                    std::min<double>(column + 1, bar.right) - std::max<double>(column, bar.left);
                if (!(cover > 0) || !(bar.half > 0)) {
                    continue;
                }
                Touch touch{cover, bar.half, bar.half + layer.cap, 0, {}};
                if (layer.cap > 0) {
                    // Each band of the half circle covers the column as far as its chord reaches.
                    touch.bands = std::clamp(static_cast<int>(std::ceil(layer.cap * 2)), 1, kCapBands);
                    const double centre = (bar.left + bar.right) / 2;
                    const double radius = (bar.right - bar.left) / 2;
                    for (int band = 0; band < touch.bands; ++band) {
                        const double u = (band + 0.5) / touch.bands;
                        const double chord = radius * std::sqrt(1 - u * u);
                        touch.capCover[static_cast<std::size_t>(band)] =
                            std::max(0.0, std::min<double>(column + 1, centre + chord) -
                                              std::max<double>(column, centre - chord));
                    }
                }
                touches.push_back(touch);
                layerReach = std::max(layerReach, bar.half + layer.cap);
            }
            if (touches.empty()) {
                continue;
            }
            for (const Touch& touch : touches) {
                runs.split(touch.half);
                for (int band = 1; band <= touch.bands; ++band) {
                    runs.split(touch.half + (touch.capEnd - touch.half) * band / touch.bands);
                }
            }
            runs.composite(touches, layerReach, layer.colour);
            reach = std::max(reach, layerReach);
        }
        if (!(reach > 0)) {
            continue;
        }
        runs.integrate();
        // Rows below the middle line run downward from the first whole row, rows above it upward
        // from the last whole one; a row the line crosses takes from both sides.
        auto* const columnBits = bits + 4 * static_cast<std::ptrdiff_t>(column);
        const double floorMiddle = std::floor(middle);
        const int firstBelow = static_cast<int>(std::ceil(middle));
        const int lastAbove = static_cast<int>(floorMiddle) - 1;
        const auto rowsFrom = [&](int row, int step) {
            const int skipped = step > 0 ? std::max(0, -row) : std::max(0, row - (height - 1));
            const int rows = step > 0 ? height - row - skipped : row + 1 - skipped;
            return std::pair{skipped, rows};
        };
        if (const auto [skipped, rows] = rowsFrom(firstBelow, 1); rows > 0) {
            runs.writeSide(columnBits + stride * (firstBelow + skipped), stride, rows,
                           firstBelow - middle + skipped);
        }
        if (const auto [skipped, rows] = rowsFrom(lastAbove, -1); rows > 0) {
            runs.writeSide(columnBits + stride * (lastAbove - skipped), -stride, rows,
                           middle - lastAbove - 1 + skipped);
        }
        if (floorMiddle != middle && floorMiddle >= 0 && floorMiddle < height) {
            auto* pixel = reinterpret_cast<std::uint32_t*>(columnBits +
                                                           stride * static_cast<std::ptrdiff_t>(floorMiddle));
            *pixel = blendPixel(runs.across(middle - floorMiddle, firstBelow - middle), *pixel);
        }
    }
}

bool isSimple(const QTransform& transform) {
    return transform.type() <= QTransform::TxScale && transform.m11() > 0 && transform.m22() > 0;
}

double fraction(double value) {
    return value - std::floor(value);
}

} // namespace

PixelPicture PixelPicture::blank(const QRectF& logical, const QTransform& deviceTransform) {
    PixelPicture picture;
    if (!(logical.width() > 0) || !(logical.height() > 0)) {
        return picture;
    }
    // A rotated or sheared painter gets a picture at one pixel a point, drawn through its transform.
    const QTransform device = isSimple(deviceTransform) ? deviceTransform : QTransform();
    const QRectF deviceRect = device.mapRect(logical);
    const int left = static_cast<int>(std::floor(deviceRect.left()));
    const int top = static_cast<int>(std::floor(deviceRect.top()));
    const int width = std::min(static_cast<int>(std::ceil(deviceRect.right())) - left, kLargestSide);
    const int height = std::min(static_cast<int>(std::ceil(deviceRect.bottom())) - top, kLargestSide);
    if (width <= 0 || height <= 0) {
        return picture;
    }
    picture.image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.image_.isNull()) {
        return picture;
    }
    picture.image_.fill(Qt::transparent);
    picture.transform_ = deviceTransform;
    picture.pixelOrigin_ = QPoint(left, top);
    const QTransform back = device.inverted();
    picture.origin_ = back.map(QPointF(left, top));
    const QPointF end = back.map(QPointF(left + width, top + height));
    picture.size_ = QSizeF(end.x() - picture.origin_.x(), end.y() - picture.origin_.y());
    return picture;
}

PixelPicture PixelPicture::drawn(const QRectF& area, const QTransform& deviceTransform,
                                 const std::function<void(QPainter&)>& draw) {
    PixelPicture picture = blank(area, deviceTransform);
    if (picture.image_.isNull()) {
        return picture;
    }
    const QTransform device = isSimple(deviceTransform) ? deviceTransform : QTransform();
    QPainter painter(&picture.image_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(device *
                         QTransform::fromTranslate(-picture.pixelOrigin_.x(), -picture.pixelOrigin_.y()));
    draw(painter);
    return picture;
}

PixelPicture PixelPicture::ofBars(std::span<const PeakBarLayer> layers, const QRectF& area,
                                  const QTransform& deviceTransform, const QRectF& limit) {
    double grow = 0;
    for (const PeakBarLayer& layer : layers) {
        grow = std::max(grow, std::isfinite(layer.lineWidth) ? layer.lineWidth : 0.0);
    }
    QRectF logical = area.adjusted(-grow, -grow, grow, grow);
    if (!limit.isNull()) {
        logical = logical.intersected(limit);
    }
    if (layers.empty()) {
        return {};
    }
    PixelPicture picture = blank(logical, deviceTransform);
    if (picture.image_.isNull()) {
        return picture;
    }
    const QTransform device = isSimple(deviceTransform) ? deviceTransform : QTransform();
    const int left = picture.pixelOrigin_.x();
    const int top = picture.pixelOrigin_.y();
    const int width = picture.image_.width();
    const double sx = device.m11();
    const double sy = device.m22();
    const double dx = device.dx() - left;
    const double dy = device.dy() - top;
    std::vector<DeviceLayer> converted;
    converted.reserve(layers.size());
    for (const PeakBarLayer& layer : layers) {
        const QColor rgb = layer.colour.toRgb();
        const auto alpha = static_cast<float>(rgb.alphaF());
        if (!(alpha > 0) || !(layer.lineWidth > 0) || !std::isfinite(layer.middle)) {
            continue;
        }
        DeviceLayer out;
        out.middle = sy * layer.middle + dy;
        out.cap = layer.cap == PeakBarCap::round ? sy * layer.lineWidth / 2 : 0.0;
        out.colour = Rgba{static_cast<float>(rgb.redF()) * alpha, static_cast<float>(rgb.greenF()) * alpha,
                          static_cast<float>(rgb.blueF()) * alpha, alpha};
        out.bars.reserve(layer.bars.size());
        const double half = sx * layer.lineWidth / 2;
        for (const PeakBar& bar : layer.bars) {
            if (!std::isfinite(bar.x) || !std::isfinite(bar.halfHeight)) {
                continue;
            }
            const double x = sx * bar.x + dx;
            if (x + half <= 0 || x - half >= width) {
                continue;
            }
            out.bars.push_back({x - half, x + half, sy * std::max(bar.halfHeight, 0.0)});
        }
        // The columns are walked left to right: bars must come in ascending x.
        std::sort(out.bars.begin(), out.bars.end(),
                  [](const DeviceBar& a, const DeviceBar& b) { return a.left < b.left; });
        if (!out.bars.empty()) {
            converted.push_back(std::move(out));
        }
    }
    // Layers around one middle line are worked out together; another line starts a pass of its own.
    std::size_t from = 0;
    while (from < converted.size()) {
        std::size_t to = from + 1;
        while (to < converted.size() && converted[to].middle == converted[from].middle) {
            ++to;
        }
        rasterizePass(picture.image_, std::span<const DeviceLayer>(converted).subspan(from, to - from));
        from = to;
    }
    return picture;
}

bool PixelPicture::fits(const QTransform& deviceTransform) const {
    if (image_.isNull()) {
        return false;
    }
    if (!isSimple(transform_) || !isSimple(deviceTransform)) {
        return deviceTransform == transform_;
    }
    constexpr double tolerance = 1e-6;
    return std::abs(deviceTransform.m11() - transform_.m11()) < tolerance &&
           std::abs(deviceTransform.m22() - transform_.m22()) < tolerance &&
           std::abs(fraction(deviceTransform.dx()) - fraction(transform_.dx())) < tolerance &&
           std::abs(fraction(deviceTransform.dy()) - fraction(transform_.dy())) < tolerance;
}

void PixelPicture::paint(QPainter& painter, double opacity) const {
    if (image_.isNull()) {
        return;
    }
    if (opacity < 1) {
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        painter.drawImage(QRectF(origin_, size_), image_, QRectF(image_.rect()));
        painter.restore();
        return;
    }
    painter.drawImage(QRectF(origin_, size_), image_, QRectF(image_.rect()));
}

void paintPeakBars(QPainter& painter, std::span<const PeakBarLayer> layers, const QRectF& area) {
    const QRectF limit = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    if (painter.hasClipping() && limit.isEmpty()) {
        return;
    }
    PixelPicture::ofBars(layers, area, painter.deviceTransform(), limit).paint(painter);
}

} // namespace zav
