/*
 * Carries a layer's sound through its processing in a fixed order: fades, effects, then pan.
 * applyLayerChain passes one Output by move from step to step, so each step works on what the last
 * one produced, including any change of length. applyEffect picks the kernel for an effect's kind
 * and feeds it bounded parameters, and holdChainLevel limits the level after each effect. The
 * constant pan, the pan curve and the motion path share Panner for their stereo placement.
 * Positions along curves and paths are measured over the body, and frames after it hold the final
 * position.
 */
#include "composition/engine/StudioLayerChain.h"

#include "composition/engine/StudioBiquad.h"
#include "composition/engine/StudioDelayEffects.h"
#include "composition/engine/StudioDynamicsEffects.h"
#include "composition/engine/StudioEngineSupport.h"
#include "composition/engine/StudioLoudness.h"
#include "composition/engine/StudioSpectralEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

namespace zav {
namespace {

using Kind = StudioEffect::Kind;
using Output = StudioRenderer::Output;

// Whole frames of a fade length, held within the longest mix so that no stored number overflows.
std::size_t fadeFrames(double seconds) {
    // The negated comparison also sends NaN to 0, before it could reach the cast.
    if (!(seconds > 0)) {
        return 0;
    }
    return static_cast<std::size_t>(std::trunc(std::min(seconds, 600.0) * kRate));
}

// Gains for one pan position e, which must lie within -1 … 1. At e = 0 both gains are 1 and
// narrowing is 1, so mid plus side gives back the left sample and mid minus side the right. At e =
// -1 they are about 1.414 and 0 with no side left, so only the left channel sounds. The squares of
// the two gains add up to 2 at every position.
struct Panner {
    double cosine;
    double sine;
    double narrowing;

    explicit Panner(double e)
        : cosine(std::cos((e + 1) * std::numbers::pi / 4) * std::numbers::sqrt2)
        , sine(std::sin((e + 1) * std::numbers::pi / 4) * std::numbers::sqrt2)
        , narrowing(1 - std::abs(e)) {}

    void apply(float& left, float& right) const {
        // Both values are worked out before either sample is written, because each output needs
        // both inputs.
        const double mid = (static_cast<double>(left) + right) / 2;
        const double side = (static_cast<double>(left) - right) / 2 * narrowing;
        left = static_cast<float>(mid * cosine + side);
        right = static_cast<float>(mid * sine - side);
    }
};

// Each effect keeps its output bounded, but a chain of boosts (64 EQ effects at +60 dB) multiplies them;
// above kLoudestChainSample the chain's output is scaled down to it, so that it stays a number all the way
// to the mix (which scales every peak down to 0.89 anyway).
constexpr double kLoudestChainSample = 1e6;

void holdChainLevel(Output& output) {
    const double peak = peakLevel(output.left, output.right);
    // An infinite peak is left alone: its scale would be 0, which would silence the finite samples
    // and turn the infinite ones into NaN. A peak of 4e6 gives scale 0.25.
    if (peak > kLoudestChainSample && std::isfinite(peak)) {
        const double scale = kLoudestChainSample / peak;
        for (std::vector<float>* channel : {&output.left, &output.right}) {
            for (float& x : *channel) {
                x = static_cast<float>(x * scale);
            }
        }
    }
}

double clampPan(double e) {
    return std::clamp(e, -1.0, 1.0);
}

} // namespace

// Both fades lie inside the body, each held to its length. If they overlap, a frame is multiplied
// by both gains.
StudioRenderer::Output applyFades(Output output, double fadeIn, double fadeOut) {
    const std::size_t d = output.bodyFrames();
    const std::size_t frames = frameCount(output);
    const std::size_t a = std::min(d, fadeFrames(fadeIn));
    for (std::size_t i = 0; i < a && i < frames; ++i) {
        // A fade of 4 frames has gains of about 0, 0.15, 0.5 and 0.85; full level comes on the
        // frame after it. `a` cannot be 0 here, since the loop would not run.
        const double s = std::sin(std::numbers::pi / 2 * static_cast<double>(i) / static_cast<double>(a));
        const auto gain = static_cast<float>(s * s);
        output.left[i] *= gain;
        output.right[i] *= gain;
    }
    const std::size_t b = std::min(d, fadeFrames(fadeOut));
    if (b > 0) {
        for (std::size_t k = 0; k < b; ++k) {
            // Counts back from the last body frame, which gets gain 0, so the sound ends in
            // silence. `b` is at most `d`, so the index cannot go below 0.
            const std::size_t i = d - 1 - k;
            if (i >= frames) {
                continue;
            }
            const double s = std::sin(std::numbers::pi / 2 * static_cast<double>(k) / static_cast<double>(b));
            const auto gain = static_cast<float>(s * s);
            output.left[i] *= gain;
            output.right[i] *= gain;
        }
        // Without this cut, the tail would sound again at full level after the fade had reached
        // silence.
        output.left.resize(std::min(output.left.size(), d));
        output.right.resize(std::min(output.right.size(), d));
    }
    return output;
}

StudioRenderer::Output applyPan(Output output, double pan) {
    const Panner panner(clampPan(pan));
    const std::size_t frames = frameCount(output);
    for (std::size_t i = 0; i < frames; ++i) {
        panner.apply(output.left[i], output.right[i]);
    }
    return output;
}

StudioRenderer::Output applyPanCurve(Output output, std::span<const StudioKey> panKeys) {
    // The curve is stretched over the body, or over the whole left channel when no body is set.
    const double c =
        static_cast<double>(output.body > 0 ? static_cast<std::size_t>(output.body) : output.left.size());
    const std::size_t frames = frameCount(output);
    StudioKeyCurveWalk curve(panKeys);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = std::min(static_cast<double>(i) / std::max(c, 1.0), 1.0);
        // Keys hold 0 … 1 and Panner takes -1 … 1, so a key value of 0.75 becomes pan 0.5. The
        // gains are worked out anew for each frame because the curve can move between any two.
        const Panner panner(clampPan(2 * curve(t) - 1));
        panner.apply(output.left[i], output.right[i]);
    }
    return output;
}

// Points are spaced evenly in time, whatever the distance between them. With 3 points, a frame at
// 0.75 of the body has e = 1.5, which is halfway between the second and the third. A single point
// gives e = 0 throughout, so the sound stays there.
StudioRenderer::Output applyMotionPath(Output output, std::span<const StudioEffect::Point> points,
                                       double depth) {
    std::vector<std::array<double, 2>> path;
    for (const StudioEffect::Point& point : points) {
        // A point without both coordinates is dropped, and the remaining ones share the time
        // between them.
        if (point.size() >= 2) {
            path.push_back({point[0], point[1]});
        }
    }
    const std::size_t frames = frameCount(output);
    if (path.empty() || frames == 0) {
        return output;
    }
    const std::size_t c = path.size();
    const double span = std::max(
        static_cast<double>(output.body > 0 ? static_cast<std::size_t>(output.body) : output.left.size()),
        1.0);
    // Low-pass memory, one value per channel, carried from frame to frame so that the moving
    // cutoff causes no jumps.
    double stateLeft = 0;
    double stateRight = 0;
    for (std::size_t j = 0; j < frames; ++j) {
        const double e = std::min(static_cast<double>(j) / span, 1.0) * static_cast<double>(c - 1);
        const auto k = static_cast<std::size_t>(e);
        const double f = e - static_cast<double>(k);
        const auto& p = path[k];
        // At the end of the path k is already the last point, so its neighbour is held to the same
        // index.
        const auto& q = path[std::min(k + 1, c - 1)];
        const double x = p[0] + f * (q[0] - p[0]);
        const double y = p[1] + f * (q[1] - p[1]);
        // Distance scaled by depth: 0 at y = 1 (near) and the full `depth` at y = 0 (far).
        const double r = depth * (y <= 0 ? 1.0 : 1.0 - std::min(y, 1.0));
        // The cutoff falls geometrically with distance: 20,000 Hz at r = 0 and 1500 Hz at r = 1.
        // The level below falls in a straight line over the same range, from 1 to 0.25.
        const double cutoff = 20000.0 * std::pow(0.075, r);
        const double o = std::exp(-2.0 * std::numbers::pi * cutoff / kRate);
        stateLeft += (output.left[j] - stateLeft) * (1 - o);
        stateRight += (output.right[j] - stateRight) * (1 - o);
        auto left = static_cast<float>(stateLeft);
        auto right = static_cast<float>(stateRight);
        // Panning works on copies after the filter, so the filter memory stays unpanned and a move
        // across the stereo field does not leak into later frames.
        Panner(x <= 0 ? -1.0 : std::min(x, 1.0) * 2 - 1).apply(left, right);
        const auto level = static_cast<float>(1 - 0.75 * r);
        output.left[j] = left * level;
        output.right[j] = right * level;
    }
    return output;
}

// Treats the sound as voice v plus the rest, x - v, and turns one of the two down by `amount`.
// With x = 0.8, v = 0.5 and amount 0.5, isolateVoice gives 0.5 + 0.15 = 0.65 and isolateSounds
// gives 0.25 + 0.3 = 0.55. Amount 0 leaves the sound as it was, up to rounding.
StudioRenderer::Output applyIsolation(Output output, const Output& voice, Kind kind, double amount) {
    const auto a = static_cast<float>(amount);
    const auto mixIn = [&](std::vector<float>& channel, const std::vector<float>& v) {
        const std::size_t frames = std::min(channel.size(), v.size());
        for (std::size_t i = 0; i < frames; ++i) {
            const float x = channel[i];
            channel[i] =
                kind == Kind::isolateVoice ? v[i] + (1 - a) * (x - v[i]) : (1 - a) * v[i] + (x - v[i]);
        }
    };
    mixIn(output.left, voice.left);
    mixIn(output.right, voice.right);
    return output;
}

StudioRenderer::Output applyEffect(const StudioEffect& effect, Output output,
                                   const StudioSeparationLookup& lookup) {
    const auto v = [&effect](std::string_view key) { return effect.boundedValue(key); };
    switch (effect.kind) {
    case Kind::eq:
        return applyEQ(std::move(output), v("low"), v("mid"), v("high"));
    case Kind::filter:
        return applyFilter(std::move(output), v("lowCut"), v("highCut"));
    case Kind::compressor:
        return applyCompressor(std::move(output), v("amount"), v("speed"));
    case Kind::reverb:
        return applyReverb(std::move(output), v("size"), v("mix"));
    case Kind::echo:
        return applyEcho(std::move(output), v("time"), v("feedback"), v("mix"));
    case Kind::distortion:
        return applyDistortion(std::move(output), v("drive"), v("mix"));
    case Kind::pitch:
        return applyPitch(std::move(output), v("semitones"));
    case Kind::chorus:
        return applyChorus(std::move(output), v("depth"), v("mix"));
    case Kind::denoise:
        return applyDenoise(std::move(output), v("amount"));
    case Kind::isolateVoice:
    case Kind::isolateSounds: {
        if (!lookup) {
            return output;
        }
        // The voice is looked up for the sound as it stands at this point of the chain, so
        // changing or reordering earlier effects changes what is asked for.
        const StudioSeparation::Voice voice = lookup(output.left, output.right, output.body);
        if (!voice) {
            return output;
        }
        return applyIsolation(std::move(output), *voice, effect.kind, v("amount"));
    }
    case Kind::tremolo:
        return applyTremolo(std::move(output), v("rate"), v("depth"));
    case Kind::lofi:
        return applyLoFi(std::move(output), v("bits"), v("crush"), v("mix"));
    case Kind::stutter:
        return applyStutter(std::move(output), v("slice"), v("repeats"), v("mix"));
    case Kind::flanger:
        return applyFlanger(std::move(output), v("rate"), v("depth"), v("mix"));
    case Kind::width:
        return applyWidth(std::move(output), v("width"));
    case Kind::stretch:
        return applyStretch(std::move(output), v("speed"));
    case Kind::filterPad:
        return applyFilterPad(std::move(output), v("x"), v("y"));
    case Kind::motionPath: {
        // Kept in a local because applyMotionPath takes only a span, which must not outlive the
        // points.
        const std::vector<StudioEffect::Point> points = effect.boundedPath();
        return applyMotionPath(std::move(output), points, v("depth"));
    }
    case Kind::bounce:
        return applyBounce(std::move(output), v("drop"), v("bounciness"));
    }
    return output;
}

StudioRenderer::Output applyLayerEffects(const StudioLayer& layer, Output output,
                                         const StudioSeparationLookup& lookup) {
    for (const StudioEffect& effect : layer.effects) {
        if (!effect.bypassed) {
            output = applyEffect(effect, std::move(output), lookup);
            // Held after each effect rather than once at the end, so that the next effect starts
            // from a bounded level. Once the peak had become infinite, holdChainLevel could no
            // longer bring it back.
            holdChainLevel(output);
        }
    }
    return output;
}

StudioRenderer::Output applyLayerChain(const StudioLayer& layer, Output output,
                                       const StudioSeparationLookup& lookup) {
    if (layer.fadeIn > 0 || layer.fadeOut > 0) {
        // Fades come before the effects, so a fade-out cuts the rendered tail but not one that an
        // effect adds afterwards.
        output = applyFades(std::move(output), layer.fadeIn, layer.fadeOut);
    }
    output = applyLayerEffects(layer, std::move(output), lookup);
    // The pan curve and pan are read through the layer's bounded views: a key at t = 1e308 or a pan that
    // is not a number would otherwise make every sample NaN.
    const std::optional<std::vector<StudioKey>> panKeys = layer.boundedPanKeys();
    const double pan = layer.boundedPan();
    // A pan curve with keys replaces the constant pan. An empty list falls through to the
    // constant, and a pan within 0.001 of the centre is skipped as no change.
    if (panKeys && !panKeys->empty()) {
        output = applyPanCurve(std::move(output), *panKeys);
    } else if (std::abs(pan) > 0.001) {
        output = applyPan(std::move(output), pan);
    }
    return output;
}

} // namespace zav
