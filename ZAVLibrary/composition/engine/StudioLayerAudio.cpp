/*
 * Trims a layer's rendered sound by its clip and cuts, repeats it on a step grid, and adds
 * finished parts into one stereo mix. applyClipAndPattern cuts first, so the pattern repeats the
 * sound already trimmed. StudioMixSum needs its calls in order: the constructor fixes the length,
 * add accumulates into the single buffer and moves the end mark, and finish hands the buffer away.
 * mixStereoParts measures the parts first and then drives that class. Pattern and mix share one
 * peak limit, applied as a single gain over both channels.
 */
#include "composition/engine/StudioLayerAudio.h"

#include "composition/engine/StudioLoudness.h"
#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zav {
namespace {

using Output = StudioRenderer::Output;

constexpr double kSoftPeak = 0.89;
constexpr std::size_t kLongestRamp = 192;

// trunc(fraction × n), with fractions outside 0 … 1 held at the ends.
std::size_t fractionIndex(double fraction, std::size_t n) {
    // Written as a negated comparison so that NaN also gives 0 and never reaches the cast below.
    if (!(fraction > 0)) {
        return 0;
    }
    if (fraction >= 1) {
        return n;
    }
    return std::min(static_cast<std::size_t>(fraction * static_cast<double>(n)), n);
}

void scaleDownToSoftPeak(std::vector<float>& left, std::vector<float>& right) {
    // One peak for both channels keeps the stereo balance: a peak of 1.78 gives scale 0.5 for left
    // and right alike.
    const double peak = peakLevel(left, right);
    if (peak > kSoftPeak) {
        const double scale = kSoftPeak / peak;
        for (std::vector<float>* channel : {&left, &right}) {
            for (float& x : *channel) {
                x = static_cast<float>(x * scale);
            }
        }
    }
}

// target[k] += source[k] × gain; the two never overlap (the mix owns its buffer).
void addScaled(float* __restrict target, const float* __restrict source, std::size_t count, float gain) {
    for (std::size_t k = 0; k < count; ++k) {
        target[k] += source[k] * gain;
    }
}

bool needsClipShaping(const StudioLayer& layer) {
    return layer.clipIn > 0.0001 || layer.clipOut < 0.9999 || !layer.cuts.empty();
}

// Joins the played ranges of the body. With n = 1000 and ranges 0 … 0.25 and 0.5 … 1, the pieces
// are frames 0–249 and 500–999, so the new body is 750 frames. The first piece gets only a ramp
// out (125 frames) and the second only a ramp in (192 frames).
Output shapeClip(const StudioLayer& layer, Output rendered) {
    const std::size_t n = rendered.bodyFrames();
    const std::vector<StudioLayer::Range> ranges = layer.playedRanges();
    Output shaped;
    shaped.left.reserve(n);
    shaped.right.reserve(n);
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const std::size_t e = fractionIndex(ranges[r].lo, n);
        const std::size_t f = fractionIndex(ranges[r].hi, n);
        const std::size_t end = std::min(n, f);
        if (end <= e) {
            continue;
        }
        const std::size_t pieceStart = shaped.left.size();
        const std::size_t length = end - e;
        const auto appendPiece = [&](std::vector<float>& to, const std::vector<float>& from) {
            const std::size_t stop = std::min(end, from.size());
            const std::size_t begin = std::min(e, stop);
            to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
                      from.begin() + static_cast<std::ptrdiff_t>(stop));
            to.resize(pieceStart + length, 0.0f); // a right channel shorter than the body reads silence
        };
        appendPiece(shaped.left, rendered.left);
        appendPiece(shaped.right, rendered.right);
        if (length < 2) {
            continue;
        }
        // Half the piece at most, so that the ramp in and the ramp out never touch the same
        // sample.
        const std::size_t ramp = std::min(length / 2, kLongestRamp);
        // The sound's own start and end are not joins, so a range that begins at frame 0 or
        // reaches the body's end keeps its edge there unramped.
        const bool rampIn = !(r == 0 && e == 0);
        const bool rampOut = !(r + 1 == ranges.size() && f >= n);
        for (std::size_t j = 0; j < ramp; ++j) {
            const double gain = static_cast<double>(j) / static_cast<double>(ramp);
            for (std::vector<float>* channel : {&shaped.left, &shaped.right}) {
                auto& c = *channel;
                if (rampIn) {
                    c[pieceStart + j] = static_cast<float>(c[pieceStart + j] * gain);
                }
                if (rampOut) {
                    c[pieceStart + length - 1 - j] =
                        static_cast<float>(c[pieceStart + length - 1 - j] * gain);
                }
            }
        }
    }
    // Taken before the tail is appended, so that the tail stays outside the body.
    shaped.body = static_cast<std::int64_t>(shaped.left.size());

    if (!ranges.empty() && ranges.back().hi >= 0.9999) {
        for (auto [to, from] :
             {std::pair{&shaped.left, &rendered.left}, std::pair{&shaped.right, &rendered.right}}) {
            if (n < from->size()) {
                to->insert(to->end(), from->begin() + static_cast<std::ptrdiff_t>(n), from->end());
            }
        }
    }
    // Later steps get at least one frame even when every range was empty.
    if (shaped.left.empty() && shaped.right.empty()) {
        shaped.left.assign(1, 0.0f);
        shaped.right.assign(1, 0.0f);
        shaped.body = 1;
    }
    return shaped;
}

Output layOnSteps(const std::vector<bool>& pattern, const Output& shaped, std::int64_t bars, double tempo) {
    const double beatsPerMinute = tempo >= 30 ? tempo : 30.0; // also a tempo that is not a number
    const double stepSeconds = 60.0 / beatsPerMinute * 0.25;
    // Truncated to whole frames, so each hit sits at an exact multiple of this length. At 120
    // beats per minute a step is 0.125 s, or 6000 frames, and 2 bars make 32 steps and 192,000
    // frames.
    const auto step = static_cast<std::size_t>(stepSeconds * StudioRenderer::kSampleRate);
    const auto steps = static_cast<std::size_t>(std::clamp(bars, kStudioMinBars, kStudioMaxBars)) * 16;
    const std::size_t patternFrames = step * steps;
    // The extra length of one sound lets a hit on the last step ring out past the grid.
    const std::size_t total = std::min(patternFrames + shaped.left.size(), StudioRenderer::kMaxSoundFrames);

    Output output;
    output.left.assign(total, 0.0f);
    output.right.assign(total, 0.0f);
    if (!pattern.empty()) {
        for (std::size_t j = 0; j < steps; ++j) {
            const std::size_t at = j * step;
            // A pattern shorter than the grid repeats through the modulo. The check of `at` must
            // come before `total - at` below, which is unsigned and would wrap.
            if (!pattern[j % pattern.size()] || at >= total) {
                continue;
            }
            for (auto [to, from] :
                 {std::pair{&output.left, &shaped.left}, std::pair{&output.right, &shaped.right}}) {
                const std::size_t count = std::min(from->size(), total - at);
                float* const target = to->data() + at;
                const float* const source = from->data();
                for (std::size_t k = 0; k < count; ++k) {
                    // Hits are added, not overwritten, so a sound longer than a step overlaps the
                    // next one. That can raise the peak, which is why scaling comes after all hits
                    // are laid.
                    target[k] += source[k];
                }
            }
        }
    }
    output.body = static_cast<std::int64_t>(std::min(total, patternFrames));
    scaleDownToSoftPeak(output.left, output.right);
    return output;
}

} // namespace

StudioRenderer::Output applyClipAndPattern(const StudioLayer& layer, StudioRenderer::Output rendered,
                                           std::int64_t bars, double tempo) {
    // `rendered` is moved on either path, so an unshaped layer passes through without copying its
    // samples.
    Output shaped = needsClipShaping(layer) ? shapeClip(layer, std::move(rendered)) : std::move(rendered);
    if (!layer.pattern) {
        return shaped;
    }
    return layOnSteps(*layer.pattern, shaped, bars, tempo);
}

// Rounds to the nearest frame, so 1.5 s is frame 72,000. A negative start gives a negative frame,
// which add uses to skip the samples before the mix begins.
std::int64_t StudioMixSum::startFrame(double start) {
    const auto longest = static_cast<double>(StudioRenderer::kMaxMixFrames);
    const double seconds = std::isfinite(start) ? start : 0.0;
    // Held far outside the mix either way, so that the sums below cannot overflow.
    return static_cast<std::int64_t>(
        std::clamp(std::round(seconds * StudioRenderer::kSampleRate), -2.0 * longest, 2.0 * longest));
}

std::int64_t StudioMixSum::partEnd(double start, std::size_t frames) {
    return std::min(startFrame(start) + static_cast<std::int64_t>(frames),
                    static_cast<std::int64_t>(StudioRenderer::kMaxMixFrames));
}

StudioMixSum::StudioMixSum(std::int64_t frames)
    : total_(std::clamp<std::int64_t>(frames, 0, static_cast<std::int64_t>(StudioRenderer::kMaxMixFrames))) {
    // The buffer has one frame even when total_ is 0. add limits its writes by total_, so that
    // frame then stays silent.
    mix_.left.assign(static_cast<std::size_t>(std::max<std::int64_t>(total_, 1)), 0.0f);
    mix_.right.assign(mix_.left.size(), 0.0f);
}

void StudioMixSum::add(const StudioMixPart& part) {
    const std::int64_t s = startFrame(part.start);
    // A gain that is not a number plays the part as it is; a huge one is held where the sum stays a
    // number (as a 32-bit float, 1e308 would be infinite and the whole mix would be lost).
    const auto gain = static_cast<float>(
        std::isnan(part.gain) ? 1.0 : std::clamp(part.gain, -kStudioLoudestLevel, kStudioLoudestLevel));
    for (auto [to, from] : {std::pair{&mix_.left, part.left}, std::pair{&mix_.right, part.right}}) {
        // Source indices that land inside the mix. A part starting at -0.5 s has s = -24,000, so
        // its first 24,000 samples are skipped and sample 24,000 goes to mix frame 0. A part
        // beyond the end gets last <= first and writes nothing.
        const std::int64_t first = std::max<std::int64_t>(0, -s);
        const std::int64_t last = std::min(static_cast<std::int64_t>(from.size()), total_ - s);
        if (last > first) {
            addScaled(to->data() + (s + first), from.data() + first, static_cast<std::size_t>(last - first),
                      gain);
        }
    }
    const std::int64_t body = part.body > 0 ? part.body : static_cast<std::int64_t>(part.left.size());
    // Only the body moves the end, so a tail can sound past it. Starting from 0, end_ stays there
    // for a part that lies wholly before the mix.
    end_ = std::max(end_, std::min(total_, s + body));
}

StudioRenderer::Output StudioMixSum::finish() && {
    mix_.body = end_;
    // Must run before the scaling: an infinite peak would make the scale 0, and infinity times 0
    // is NaN.
    silenceNonFinite(mix_.left, mix_.right);
    scaleDownToSoftPeak(mix_.left, mix_.right);
    return std::move(mix_);
}

// Goes over the parts twice because the buffer's length is fixed at construction. The length comes
// from whole left channels, tails included, not from the bodies.
StudioRenderer::Output mixStereoParts(std::span<const StudioMixPart> parts) {
    std::int64_t total = 0;
    for (const StudioMixPart& part : parts) {
        total = std::max(total, StudioMixSum::partEnd(part.start, part.left.size()));
    }
    StudioMixSum sum(total);
    for (const StudioMixPart& part : parts) {
        sum.add(part);
    }
    return std::move(sum).finish();
}

} // namespace zav
