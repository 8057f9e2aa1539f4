/*
 * Turns a layer's processed output into its part of the mix, with ducking under another layer and
 * a level curve where the layer has them. layerMixPart looks up the outputs, decides which steps
 * apply and runs them on a copy, ducking first. With neither step the part keeps the looked-up
 * output and carries its level as a plain number.
 */
#include "studio/engine/StudioLayerMixPart.h"

#include "studio/engine/StudioLoudness.h"
#include "studio/model/StudioKey.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zav {

namespace {

constexpr double kDeepestDuckDecibels = -24.0;
constexpr double kDuckSourceFloor = 0.0001;
constexpr double kDuckAmountFloor = 0.001;
constexpr double kDuckTrigger = 0.05;
constexpr double kDuckAttack = 0.9986120751709083;       // exp(−1 / 720): 15 ms
constexpr double kDuckRelease = 0.9999305579667652;      // exp(−1 / 14,400): 300 ms
constexpr double kDuckEnvelopeFall = 0.9995834201268338; // exp(−1 / 2,400): 50 ms
// Each step is 1 minus its factor above, so the gain settles on its target; change the two
// together.
constexpr double kDuckAttackStep = 0.001387924829091669;
constexpr double kDuckReleaseStep = 0.00006944203323477893;

// Whether the source is loud enough and the amount large enough for the layer to duck at all.
bool layerDucksUnder(const StudioLayer& layer, const StudioRenderer::Output& source) {
    // duckUnderSource divides by this peak, so the floor also keeps a silent source away from that
    // division.
    return peakLevel(source.left, source.right) > kDuckSourceFloor && layer.duckAmount > kDuckAmountFloor;
}

void duckUnderSource(StudioRenderer::Output& part, const StudioLayer& layer, const StudioLayer& sourceLayer,
                     const StudioRenderer::Output& source) {
    const double peak = peakLevel(source.left, source.right);
    const double amount = layer.duckAmount;
    // An amount of 0.5 gives −12 dB, a gain of about 0.251; 1 or more gives −24 dB, about 0.063.
    const double ducked = std::pow(10.0, std::min(amount, 1.0) * kDeepestDuckDecibels / 20.0);
    // The product is a number of frames, positive when the source starts later. If it starts half
    // a second later, k is negative for the part's first half second and the source counts as
    // silent there.
    const double shiftSeconds = (sourceLayer.offset - layer.offset) * StudioRenderer::kSampleRate;
    // Offsets are held to the mix by its readers; a shift beyond any signal simply never overlaps.
    const double limit = 4.0 * static_cast<double>(StudioRenderer::kMaxMixFrames);
    const auto shift = static_cast<std::int64_t>(
        std::isfinite(shiftSeconds) ? std::clamp(std::round(shiftSeconds), -limit, limit) : limit);
    const auto sourceCount = static_cast<std::int64_t>(std::min(source.left.size(), source.right.size()));
    double gain = 1;
    double envelope = 0;
    const std::size_t count = part.left.size();
    for (std::size_t j = 0; j < count; ++j) {
        const std::int64_t k = static_cast<std::int64_t>(j) - shift;
        double e = 0;
        if (k >= 0 && k < sourceCount) {
            const auto at = static_cast<std::size_t>(k);
            e = std::max(std::abs(source.left[at]), std::abs(source.right[at])) / peak;
        }
        // The envelope jumps up at once and falls slowly, which bridges the source's zero
        // crossings. After one sample at full peak, about 7,190 silent frames pass before it sinks
        // to 0.05 and the gain recovers. A NaN sample fails the comparison and counts as a fall.
        if (!(e > envelope)) {
            e = envelope * kDuckEnvelopeFall;
        }
        if (e > kDuckTrigger) {
            gain = ducked < gain ? gain * kDuckAttack + ducked * kDuckAttackStep
                                 : gain * kDuckRelease + ducked * kDuckReleaseStep;
        } else {
            gain = gain > 1 ? gain * kDuckAttack + kDuckAttackStep : gain * kDuckRelease + kDuckReleaseStep;
        }
        const auto scale = static_cast<float>(gain);
        part.left[j] *= scale;
        if (j < part.right.size()) {
            part.right[j] *= scale;
        }
        envelope = e;
    }
}

void applyLevelCurve(StudioRenderer::Output& part, std::span<const StudioKey> keys) {
    // The curve spans the body, and later frames hold its end value: a body of 4 frames reads
    // positions 0, 0.25, 0.5 and 0.75, then 1 for the tail.
    const std::size_t span = part.body > 0 ? static_cast<std::size_t>(part.body) : part.left.size();
    const double divisor = span < 2 ? 1.0 : static_cast<double>(span);
    for (std::size_t i = 0; i < part.left.size(); ++i) {
        const double at = std::min(static_cast<double>(i) / divisor, 1.0);
        const auto g = static_cast<float>(std::clamp(evaluateKeyCurve(keys, at), 0.0, 1.0));
        part.left[i] *= g;
        if (i < part.right.size()) {
            part.right[i] *= g;
        }
    }
}

} // namespace

std::optional<StudioLayerPart> layerMixPart(const StudioLayer& layer, const StudioProcessedLookup& processed,
                                            std::span<const StudioLayer> layers) {
    auto own = processed ? processed(layer.id) : nullptr;
    if (!own) {
        return std::nullopt;
    }
    const StudioLayer* sourceLayer = nullptr;
    std::shared_ptr<const StudioRenderer::Output> source;
    if (layer.duckUnder) {
        const auto found = std::find_if(layers.begin(), layers.end(), [&](const StudioLayer& other) {
            return other.id == *layer.duckUnder;
        });
        // A missing layer, a missing output or too quiet a source leaves sourceLayer null, and the
        // layer stays unducked.
        source = processed(*layer.duckUnder);
        if (found != layers.end() && source && layerDucksUnder(layer, *source)) {
            sourceLayer = &*found;
        }
    }
    const auto keys = layer.boundedLevelKeys();
    const bool curved = keys && !keys->empty();
    // A curve is multiplied into the samples below, so it takes the place of the fixed level and
    // the part's own level becomes 1.
    StudioLayerPart part{own, layer.offset, curved ? 1.0 : layer.boundedLevel()};
    if (sourceLayer == nullptr && !curved) {
        return part;
    }
    auto shaped = std::make_shared<StudioRenderer::Output>(*own);
    if (sourceLayer != nullptr) {
        duckUnderSource(*shaped, layer, *sourceLayer, *source);
    }
    if (curved) {
        applyLevelCurve(*shaped, *keys);
    }
    part.output = std::move(shaped);
    return part;
}

} // namespace zav
