#include "controls/motion/EdgeFadeEffect.h"

#include <QBackingStore>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zav {

EdgeFadeEffect::EdgeFadeEffect(QWidget& viewport)
    : viewport_(&viewport) {}

std::optional<std::vector<QRect>> EdgeFadeEffect::translucentBands(const QBrush& mask, QSize size) {
    const QGradient* gradient = mask.gradient();
    if (gradient == nullptr || gradient->type() != QGradient::LinearGradient ||
        gradient->coordinateMode() != QGradient::LogicalMode || gradient->spread() != QGradient::PadSpread ||
        !mask.transform().isIdentity()) {
        return std::nullopt;
    }
    const auto* linear = static_cast<const QLinearGradient*>(gradient);
    const bool vertical = linear->start().x() == linear->finalStop().x();
    const bool horizontal = linear->start().y() == linear->finalStop().y();
    if (vertical == horizontal) {
        return std::nullopt;
    }
    const double from = vertical ? linear->start().y() : linear->start().x();
    const double to = vertical ? linear->finalStop().y() : linear->finalStop().x();
    const int length = vertical ? size.height() : size.width();
    const QGradientStops stops = linear->stops();
    if (stops.isEmpty() || to <= from) {
        return std::nullopt;
    }
    // The mask pads with its end stops beyond its ends.
    std::vector<std::pair<double, double>> spans; // along the axis, where the mask lets something through
    const auto translucent = [](const QGradientStop& stop) { return stop.second.alpha() < 255; };
    if (translucent(stops.front())) {
        spans.emplace_back(-1e9, from + stops.front().first * (to - from));
    }
    for (qsizetype index = 0; index + 1 < stops.size(); ++index) {
        if (translucent(stops[index]) || translucent(stops[index + 1])) {
            spans.emplace_back(from + stops[index].first * (to - from),
                               from + stops[index + 1].first * (to - from));
        }
    }
    if (translucent(stops.back())) {
        spans.emplace_back(from + stops.back().first * (to - from), 1e9);
    }
    std::vector<QRect> bands;
    for (const auto& [start, end] : spans) {
        const int first = std::max(0, static_cast<int>(std::floor(start)));
        const int last = std::min(length, static_cast<int>(std::ceil(end)));
        if (last <= first) {
            continue;
        }
        const QRect band = vertical ? QRect(0, first, size.width(), last - first)
                                    : QRect(first, 0, last - first, size.height());
        if (!bands.empty() &&
            (vertical ? bands.back().bottom() + 1 >= band.top() : bands.back().right() + 1 >= band.left())) {
            bands.back() = bands.back().united(band);
        } else {
            bands.push_back(band);
        }
    }
    return bands;
}

namespace {

// The mask's alpha (0…1) at `position` along its axis, as the gradient pads and interpolates it.
double maskAlphaAt(const QGradientStops& stops, double from, double to, double position) {
    const double t = std::clamp((position - from) / (to - from), 0.0, 1.0);
    if (t <= stops.front().first) {
        return stops.front().second.alphaF();
    }
    for (qsizetype index = 0; index + 1 < stops.size(); ++index) {
        const QGradientStop& low = stops[index];
        const QGradientStop& high = stops[index + 1];
        if (t <= high.first) {
            const double span = high.first - low.first;
            const double within = span > 0 ? (t - low.first) / span : 1.0;
            return low.second.alphaF() + (high.second.alphaF() - low.second.alphaF()) * within;
        }
    }
    return stops.back().second.alphaF();
}

// Each channel is (drawn × weight + under × (256 − weight) + 128) / 256, worked out for red and blue
// together and for green: no sum passes 16 bits, so the channels never carry into each other.
inline QRgb mixPixel(QRgb top, QRgb bottom, quint32 weight) {
    const quint32 rest = 256 - weight;
    const quint32 redBlue =
        (((top & 0xff00ffu) * weight + (bottom & 0xff00ffu) * rest + 0x800080u) >> 8) & 0xff00ffu;
    const quint32 green = (((top & 0xff00u) * weight + (bottom & 0xff00u) * rest + 0x8000u) >> 8) & 0xff00u;
    return QRgb(0xff000000u | redBlue | green);
}

} // namespace

#if defined(__SSE2__)
namespace {

// Four pixels mixed with the vector unit, `lowWeight` holding the first two pixels' weights (each four
// times, one per channel) and `highWeight` the last two's: each channel widened to 16 bits, where the
// same sums fit (at most 255 × 256 + 128).
inline __m128i mixFour(__m128i top, __m128i bottom, __m128i lowWeight, __m128i highWeight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i full = _mm_set1_epi16(256);
    const auto mixHalf = [&](__m128i topHalf, __m128i bottomHalf, __m128i weight) {
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(topHalf, weight),
                                        _mm_mullo_epi16(bottomHalf, _mm_sub_epi16(full, weight))),
                          half);
        return _mm_srli_epi16(sum, 8);
    };
    const __m128i low = mixHalf(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), lowWeight);
    const __m128i high = mixHalf(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero), highWeight);
    return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(0xff000000u)));
}

} // namespace
#endif

void EdgeFadeEffect::mixPixels(QRgb* drawn, const QRgb* under, const int* weights, int count) {
    int index = 0;
#if defined(__SSE2__)
    const __m128i opaqueWeight = _mm_set1_epi32(255);
    for (; index + 4 <= count; index += 4) {
        const __m128i weight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + index));
        const __m128i keep = _mm_cmpgt_epi32(weight, opaqueWeight); // a weight of 256 keeps the pixel
        if (_mm_movemask_epi8(keep) == 0xffff) {
            continue;
        }
        // Each weight (at most 256) for the four channels of its pixel.
        const __m128i narrow = _mm_min_epi16(_mm_packs_epi32(weight, weight), _mm_set1_epi16(256));
        const __m128i pairs = _mm_unpacklo_epi16(narrow, narrow);
        auto* target = reinterpret_cast<__m128i*>(drawn + index);
        const __m128i top = _mm_loadu_si128(target);
        const __m128i mixed = mixFour(top, _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + index)),
                                      _mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs));
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(keep, top), _mm_andnot_si128(keep, mixed)));
    }
#endif
    for (; index < count; ++index) {
        if (weights[index] < 256) {
            drawn[index] = mixPixel(drawn[index], under[index], quint32(weights[index]));
        }
    }
}

void EdgeFadeEffect::mixPixels(QRgb* drawn, const QRgb* under, int weight, int count) {
    if (weight >= 256) {
        return;
    }
    int index = 0;
#if defined(__SSE2__)
    const __m128i weights = _mm_set1_epi16(static_cast<short>(weight));
    for (; index + 4 <= count; index += 4) {
        auto* target = reinterpret_cast<__m128i*>(drawn + index);
        _mm_storeu_si128(target, mixFour(_mm_loadu_si128(target),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + index)),
                                         weights, weights));
    }
#endif
    for (; index < count; ++index) {
        drawn[index] = mixPixel(drawn[index], under[index], quint32(weight));
    }
}

void EdgeFadeEffect::drawMaskedPicture(QPainter* painter) {
    if (!viewport_ || opacity() <= 0) {
        return;
    }
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (QSizeF(viewport_->size()) * ratio).toSize();
    if (picture_.size() != pixels) {
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    QImage& picture = picture_;
    if (picture.isNull()) {
        return;
    }
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // Inside the effect's draw the viewport renders without its effect, as the source's picture does.
    viewport_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    {
        // Where the mask is opaque it keeps the picture as it is: only its translucent bands are applied
        // (a whole-viewport gradient pass was most of a large list's frame).
        QPainter masking(&picture);
        masking.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const QRect whole(QPoint(0, 0), viewport_->size());
        const std::optional<std::vector<QRect>> bands = translucentBands(opacityMask(), viewport_->size());
        if (bands) {
            for (const QRect& band : *bands) {
                masking.fillRect(band & whole, opacityMask());
            }
        } else {
            masking.fillRect(whole, opacityMask());
        }
    }
    painter->save();
    painter->setOpacity(painter->opacity() * opacity());
    painter->drawImage(QPoint(0, 0), picture);
    painter->restore();
}

void EdgeFadeEffect::draw(QPainter* painter) {
    QBackingStore* store = viewport_ ? viewport_->window()->backingStore() : nullptr;
    const auto* frame = store != nullptr ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    const QTransform world = painter->worldTransform();
    std::optional<std::vector<QRect>> bands;
    if (frame != nullptr && painter->device() == store->paintDevice() &&
        frame->format() == QImage::Format_RGB32 && opacity() >= 1 &&
        world.type() <= QTransform::TxTranslate) {
        bands = translucentBands(opacityMask(), viewport_->size());
    }
    if (!bands) {
        drawMaskedPicture(painter);
        return;
    }
    // What lies under each band now, before the viewport paints over it, in the frame's pixels.
    const qreal ratio = frame->devicePixelRatio();
    std::vector<std::pair<QRect, QImage>> under;
    under.reserve(bands->size());
    for (const QRect& band : *bands) {
        const QRect onFrame = world.mapRect(band);
        const QRect pixels =
            QRectF(QPointF(onFrame.topLeft()) * ratio, QSizeF(onFrame.size()) * ratio).toAlignedRect() &
            frame->rect();
        if (!pixels.isEmpty()) {
            under.emplace_back(pixels, frame->copy(pixels));
        }
    }
    ++directFrames_;
    // The source paints into the frame with painters of its own (an effect inside it opens one on the
    // frame too), so this one ends first: a device takes one painter at a time.
    painter->end();
    drawSource(painter);
    // Mixed back where the mask takes opacity away: drawn × mask + under × (1 − mask), over an opaque
    // frame what the masked picture gave. The pixels are mixed in place (no second painter may open on
    // the frame while the effect's painter is active); outside the repainted region drawn equals under.
    const auto* linear = static_cast<const QLinearGradient*>(opacityMask().gradient());
    const bool vertical = linear->start().x() == linear->finalStop().x();
    const double from = vertical ? linear->start().y() : linear->start().x();
    const double to = vertical ? linear->finalStop().y() : linear->finalStop().x();
    const QGradientStops stops = linear->stops();
    const QPointF origin = world.map(QPointF(0, 0)); // the viewport's corner on the frame
    for (const auto& [pixels, kept] : under) {
        const int count = vertical ? pixels.height() : pixels.width();
        std::vector<int> weights(
            static_cast<std::size_t>(count)); // the mask's alpha per row or column, of 256
        for (int index = 0; index < count; ++index) {
            const double centre = ((vertical ? pixels.top() : pixels.left()) + index + 0.5) / ratio -
                                  (vertical ? origin.y() : origin.x());
            weights[std::size_t(index)] =
                static_cast<int>(std::lround(maskAlphaAt(stops, from, to, centre) * 256));
        }
        for (int row = 0; row < pixels.height(); ++row) {
            auto* drawn =
                reinterpret_cast<QRgb*>(const_cast<uchar*>(frame->constScanLine(pixels.top() + row))) +
                pixels.left();
            const auto* lying = reinterpret_cast<const QRgb*>(kept.constScanLine(row));
            if (vertical) {
                // An opaque row of the mask keeps what was drawn.
                mixPixels(drawn, lying, weights[std::size_t(row)], pixels.width());
            } else {
                mixPixels(drawn, lying, weights.data(), pixels.width());
            }
        }
    }
}

} // namespace zav
