#include "composition/engine/StudioLayerMixPart.h"

#include "composition/engine/StudioLoudness.h"
#include "composition/model/StudioKey.h"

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
constexpr double kDuckAttackStep = 0.001387924829091669;
constexpr double kDuckReleaseStep = 0.00006944203323477893;

// The duck's gain frame by frame: a one-pole follower of the source's envelope, falling toward the ducked
// gain in 15 ms while the source sounds and rising back in 300 ms after it stops.
class StudioDuckFollower {
public:
    StudioDuckFollower(const StudioLayer& layer, const StudioLayer& sourceLayer, const StudioRenderer::Output& source,
                       double peak, std::size_t count)
        : peak_(peak)
        , ducked_(std::pow(10.0, std::min(layer.duckAmount, 1.0) * kDeepestDuckDecibels / 20.0))
        , sourceLeft_(source.left.data())
        , sourceRight_(source.right.data()) {
        const double shiftFrames = (sourceLayer.offset - layer.offset) * StudioRenderer::kSampleRate;
        // Offsets are held to the mix by its readers; a shift beyond any signal simply never overlaps.
        const double limit = 4.0 * static_cast<double>(StudioRenderer::kMaxMixFrames);
        shift_ = static_cast<std::int64_t>(
            std::isfinite(shiftFrames) ? std::clamp(std::round(shiftFrames), -limit, limit) : limit);
        const auto sourceCount = static_cast<std::int64_t>(std::min(source.left.size(), source.right.size()));
        // The frames j where the source has a frame j − shift: [heard, unheard).
        const auto frame = [&](std::int64_t j) {
            return static_cast<std::size_t>(std::clamp<std::int64_t>(j, 0, static_cast<std::int64_t>(count)));
        };
        heard_ = frame(shift_);
        unheard_ = frame(shift_ + sourceCount);
    }

    // The gain of frame j; frames are asked for in order from 0.
    float next(std::size_t j) {
        double e = 0;
        if (j >= heard_ && j < unheard_) {
            const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(j) - shift_);
            e = std::max(std::abs(sourceLeft_[at]), std::abs(sourceRight_[at])) / peak_;
        }
        if (!(e > envelope_)) {
            e = envelope_ * kDuckEnvelopeFall;
        }
        if (e > kDuckTrigger) {
            gain_ = ducked_ < gain_ ? gain_ * kDuckAttack + ducked_ * kDuckAttackStep
                                    : gain_ * kDuckRelease + ducked_ * kDuckReleaseStep;
        } else {
            gain_ = gain_ > 1 ? gain_ * kDuckAttack + kDuckAttackStep : gain_ * kDuckRelease + kDuckReleaseStep;
        }
        envelope_ = e;
        return static_cast<float>(gain_);
    }

private:
    double peak_;
    double ducked_;
    const float* sourceLeft_;
    const float* sourceRight_;
    std::int64_t shift_ = 0;
    std::size_t heard_ = 0;
    std::size_t unheard_ = 0;
    double gain_ = 1;
    double envelope_ = 0;
};

// The part's own audio in one pass over the processed audio: each frame ducked, then shaped by the level
// curve over the body (a curve position past the body holds the last key's value).
std::shared_ptr<const StudioRenderer::Output> shapedAudio(const StudioRenderer::Output& own,
                                                          std::optional<StudioDuckFollower> duck,
                                                          std::span<const StudioKey> keys, bool curved) {
    auto shaped = std::make_shared<StudioRenderer::Output>();
    shaped->body = own.body;
    const std::size_t count = own.left.size();
    shaped->left.resize(count);
    shaped->right.resize(own.right.size());
    const std::size_t both = std::min(count, own.right.size());
    const std::size_t span = own.body > 0 ? static_cast<std::size_t>(own.body) : count;
    const double divisor = span < 2 ? 1.0 : static_cast<double>(span);
    StudioKeyCurveWalk curve(keys);
    const float* inLeft = own.left.data();
    const float* inRight = own.right.data();
    float* outLeft = shaped->left.data();
    float* outRight = shaped->right.data();
    for (std::size_t i = 0; i < count; ++i) {
        const float ducked = duck ? duck->next(i) : 1.0f;
        const float g = curved ? static_cast<float>(std::clamp(curve(std::min(static_cast<double>(i) / divisor, 1.0)),
                                                               0.0, 1.0))
                               : 1.0f;
        outLeft[i] = inLeft[i] * ducked * g;
        if (i < both) {
            outRight[i] = inRight[i] * ducked * g;
        }
    }
    // A right channel longer than the left (only a hand-made render has one) keeps its extra frames.
    std::copy(own.right.begin() + static_cast<std::ptrdiff_t>(both), own.right.end(),
              shaped->right.begin() + static_cast<std::ptrdiff_t>(both));
    return shaped;
}

} // namespace

std::optional<StudioLayerPart> layerMixPart(const StudioLayer& layer, const StudioProcessedLookup& processed,
                                            std::span<const StudioLayer> layers) {
    auto own = processed ? processed(layer.id) : nullptr;
    if (!own) {
        return std::nullopt;
    }
    std::optional<StudioDuckFollower> duck;
    std::shared_ptr<const StudioRenderer::Output> source; // read by the follower; kept until the part is made
    if (layer.duckUnder && layer.duckAmount > kDuckAmountFloor) {
        const auto found = std::find_if(layers.begin(), layers.end(), [&](const StudioLayer& other) {
            return other.id == *layer.duckUnder;
        });
        source = found != layers.end() ? processed(*layer.duckUnder) : nullptr;
        const double peak = source ? peakLevel(source->left, source->right) : 0;
        // A quiet source ducks nothing.
        if (peak > kDuckSourceFloor) {
            duck.emplace(layer, *found, *source, peak, own->left.size());
        }
    }
    const auto keys = layer.boundedLevelKeys();
    const bool curved = keys && !keys->empty();
    StudioLayerPart part{own, layer.offset, curved ? 1.0 : layer.boundedLevel()};
    if (duck || curved) {
        part.output = shapedAudio(*own, std::move(duck), curved ? std::span<const StudioKey>(*keys)
                                                                : std::span<const StudioKey>(), curved);
    }
    return part;
}

} // namespace zav
