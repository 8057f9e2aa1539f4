#include "composition/engine/StudioDelayEffects.h"

#include "composition/engine/StudioBiquad.h"
#include "composition/engine/StudioEngineSupport.h"
#include "composition/engine/StudioLoudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace zav {
namespace {

constexpr std::ptrdiff_t kMaxFrames = 1'440'000;

// The classic comb and all-pass tunings at 44.1 kHz, rescaled to 48 kHz.
constexpr std::array<std::size_t, 8> kCombs{1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760};
constexpr std::array<std::size_t, 4> kAllpasses{605, 480, 371, 244};
constexpr std::size_t kRightSpread = 25;

// Seconds to whole frames, held within ±30 s so that no stored number overflows or asks for a huge line.
std::ptrdiff_t framesOf(double seconds) {
    const double frames = std::trunc(seconds * kRate);
    if (!(std::abs(frames) < static_cast<double>(kMaxFrames))) {
        return std::isnan(frames) ? 0 : (frames < 0 ? -kMaxFrames : kMaxFrames);
    }
    return static_cast<std::ptrdiff_t>(frames);
}

// A depth held within 0 … 1 (0 for NaN): the delay lines below are sized for that sweep.
double unitDepth(double depth) {
    return std::isnan(depth) ? 0.0 : std::clamp(depth, 0.0, 1.0);
}

// The most recent samples of a channel, enough for reads a bounded distance back. Reads interpolate
// exactly as readInterpolated does on the whole channel, for positions already written.
class History {
public:
    explicit History(std::size_t reach) {
        std::size_t size = 1;
        while (size < reach + 2) {
            size *= 2;
        }
        samples_.assign(size, 0.0f);
        mask_ = size - 1;
    }

    void put(std::size_t index, float sample) { samples_[index & mask_] = sample; }

    float read(double position) const {
        if (position < 0) {
            return 0;
        }
        const auto k = static_cast<std::size_t>(position);
        const float a = samples_[k & mask_];
        const float b = samples_[(k + 1) & mask_];
        return a + static_cast<float>(position - static_cast<double>(k)) * (b - a);
    }

private:
    std::vector<float> samples_;
    std::size_t mask_ = 0;
};

} // namespace

StudioRenderer::Output extendOutput(StudioRenderer::Output output, std::ptrdiff_t frames) {
    const auto length = static_cast<std::ptrdiff_t>(output.left.size());
    const std::ptrdiff_t added = std::min(frames, kMaxFrames - length);
    if (added <= 0) {
        return output;
    }
    if (output.body == 0) {
        output.body = static_cast<decltype(output.body)>(length);
    }
    output.left.resize(output.left.size() + static_cast<std::size_t>(added), 0.0f);
    output.right.resize(output.right.size() + static_cast<std::size_t>(added), 0.0f);
    return output;
}

float readInterpolated(std::span<const float> channel, double position) {
    if (position < 0 || !(position < static_cast<double>(channel.size()))) {
        return 0;
    }
    const auto k = static_cast<std::size_t>(position);
    if (k + 1 < channel.size()) {
        const auto fraction = static_cast<float>(position - static_cast<double>(k));
        return channel[k] + fraction * (channel[k + 1] - channel[k]);
    }
    return channel[k];
}

namespace {

// The reverb's bank, one sample at a time: parallel damped combs summed in their listed order, then the
// all-passes in series. Each stage only ever reads its own past, so running all of them per sample gives
// the same numbers as running each over the whole signal in turn, with small lines that stay in cache and
// no signal-long buffer in between.
class ReverbBank {
public:
    ReverbBank(std::size_t spread, std::span<const std::size_t> combs, std::span<const std::size_t> allpasses,
               float damping, float feedback)
        : damping_(damping)
        , feedback_(feedback) {
        for (const std::size_t delay : combs) {
            if (delay + spread > 0) {
                combs_.push_back({std::vector<float>(delay + spread, 0.0f)});
            }
        }
        for (const std::size_t delay : allpasses) {
            if (delay + spread > 0) {
                allpasses_.push_back({std::vector<float>(delay + spread, 0.0f)});
            }
        }
    }

    float next(float input) {
        const float fed = input * 0.015f;
        float sample = 0.0f;
        for (Line& comb : combs_) {
            const float y = comb.samples[comb.index];
            comb.state = damping_ * comb.state + (1.0f - damping_) * y;
            comb.samples[comb.index] = fed + feedback_ * comb.state;
            sample += y;
            comb.advance();
        }
        for (Line& line : allpasses_) {
            const float b = line.samples[line.index];
            line.samples[line.index] = sample + 0.5f * b;
            sample = b - sample;
            line.advance();
        }
        return sample;
    }

private:
    struct Line {
        std::vector<float> samples;
        float state = 0;
        std::size_t index = 0;
        void advance() {
            if (++index == samples.size()) {
                index = 0;
            }
        }
    };

    float damping_;
    float feedback_;
    std::vector<Line> combs_;
    std::vector<Line> allpasses_;
};

} // namespace

std::vector<float> reverbBank(std::span<const float> input, std::size_t spread,
                              std::span<const std::size_t> combs, std::span<const std::size_t> allpasses,
                              float damping, float feedback) {
    ReverbBank bank(spread, combs, allpasses, damping, feedback);
    std::vector<float> out;
    out.reserve(input.size());
    for (const float x : input) {
        out.push_back(bank.next(x));
    }
    return out;
}

std::vector<BouncePoint> bounceSchedule(double drop, double bounciness) {
    std::vector<BouncePoint> points{{0, 1}};
    double time = 0;
    double gain = 1;
    double interval = drop;
    while (points.size() < 40) {
        const double next = bounciness * interval;
        gain *= bounciness;
        if (!(next > 0.012 && gain > 0.03)) {
            break;
        }
        time += interval;
        points.push_back({time, gain});
        interval = next;
    }
    return points;
}

StudioRenderer::Output applyReverb(StudioRenderer::Output output, double size, double mix) {
    // Above 1 the combs' feedback would reach 0.98 and more and the tail would grow without end.
    size = std::isnan(size) ? 0.5 : std::clamp(size, 0.0, 1.0);
    output = extendOutput(std::move(output), framesOf(2.4 * size + 0.6));
    const auto damping = static_cast<float>((1 - size) * 0.2 + 0.2);
    const auto feedback = static_cast<float>(0.7 + 0.28 * size);
    // Each channel's bank reads a sample before it is overwritten with the mix of dry and wet.
    const auto dry = static_cast<float>(1 - 0.5 * mix);
    const auto wet = static_cast<float>(3 * mix);
    ReverbBank left(0, kCombs, kAllpasses, damping, feedback);
    for (float& x : output.left) {
        x = x * dry + wet * left.next(x);
    }
    ReverbBank right(kRightSpread, kCombs, kAllpasses, damping, feedback);
    for (float& x : output.right) {
        x = x * dry + wet * right.next(x);
    }
    return output;
}

StudioRenderer::Output applyEcho(StudioRenderer::Output output, double time, double feedback, double mix) {
    const auto delay = static_cast<std::size_t>(std::max<std::ptrdiff_t>(framesOf(time), 1));
    // Repeats until they have fallen by 60 dB; a feedback at or above 1 would never fall, so it is held
    // below that (and the tail at 4 s) whatever reaches this function.
    const double f = std::isnan(feedback) ? 0.0 : std::clamp(feedback, 0.0, 0.99);
    const double echoes = f > 0.01 ? std::min(-6.907755278982137 / std::log(f), 40.0) : 1.0;
    output = extendOutput(
        std::move(output),
        std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(echoes * static_cast<double>(delay)), 192'000));
    std::vector<float> lineA(delay, 0.0f);
    std::vector<float> lineB(delay, 0.0f);
    const auto fb = static_cast<float>(f);
    const auto m = static_cast<float>(mix);
    std::size_t index = 0;
    const std::size_t frames = frameCount(output);
    for (std::size_t i = 0; i < frames; ++i) {
        const float a = lineA[index];
        const float b = lineB[index];
        const float left = output.left[i];
        const float right = output.right[i];
        lineA[index] = left + b * fb;
        lineB[index] = a * fb + right;
        output.left[i] = left + a * m;
        output.right[i] = right + b * m;
        if (++index == delay) {
            index = 0;
        }
    }
    return output;
}

StudioRenderer::Output applyChorus(StudioRenderer::Output output, double depth, double mix) {
    depth = unitDepth(depth);
    const double sweep = (0.008 * depth + 0.002) * kRate;
    const double step = 2.0 * std::numbers::pi * 0.8 / kRate;
    const auto dry = static_cast<float>(1 - 0.5 * mix);
    const auto m = static_cast<float>(mix);
    // Copies lag at most 720 + sweep frames (1,200 within the depth's range); the input's recent past is
    // kept apart from the channels being written.
    const auto reach = static_cast<std::size_t>(720.0 + sweep);
    History left(reach);
    History right(reach);
    const std::size_t frames = frameCount(output);
    for (std::size_t i = 0; i < frames; ++i) {
        const float inLeft = output.left[i];
        const float inRight = output.right[i];
        left.put(i, inLeft);
        right.put(i, inRight);
        const double phase = step * static_cast<double>(i);
        const double at = static_cast<double>(i) - 720.0;
        const float delayedLeft = left.read(at - sweep * (std::sin(phase) + 1) / 2);
        const float delayedRight = right.read(at - sweep * (std::cos(phase) + 1) / 2);
        output.left[i] = dry * inLeft + m * delayedLeft;
        output.right[i] = dry * inRight + m * delayedRight;
    }
    return output;
}

StudioRenderer::Output applyFlanger(StudioRenderer::Output output, double rate, double depth, double mix) {
    depth = unitDepth(depth);
    const std::size_t frames = frameCount(output);
    const double step = 2.0 * std::numbers::pi * rate / kRate;
    const auto m = static_cast<float>(mix);
    // Reads reach at most 38.4 + 240 × depth frames back into the input as it came in and into the
    // fed-back copies; both are kept apart from the channels being written.
    const auto reach = static_cast<std::size_t>(38.4 + 240.0 * depth);
    History inLeft(reach);
    History inRight(reach);
    History feedLeft(reach);
    History feedRight(reach);
    for (std::size_t i = 0; i < frames; ++i) {
        const float dryLeft = output.left[i];
        const float dryRight = output.right[i];
        inLeft.put(i, dryLeft);
        inRight.put(i, dryRight);
        const double phase = step * static_cast<double>(i);
        // The right sweep runs a quarter turn ahead: cos(φ + π/2) = −sin φ.
        const double delayLeft = 38.4 + 240.0 * depth * (0.5 - 0.5 * std::cos(phase));
        const double delayRight = 38.4 + 240.0 * depth * (0.5 + 0.5 * std::sin(phase));
        const double at = static_cast<double>(i);
        const float vLeft = 0.5f * feedLeft.read(at - delayLeft) + inLeft.read(at - delayLeft);
        const float vRight = 0.5f * feedRight.read(at - delayRight) + inRight.read(at - delayRight);
        feedLeft.put(i, vLeft);
        feedRight.put(i, vRight);
        output.left[i] = (vLeft * m + dryLeft) / (m + 1.0f);
        output.right[i] = (vRight * m + dryRight) / (m + 1.0f);
    }
    return output;
}

StudioRenderer::Output applyStutter(StudioRenderer::Output output, double slice, double repeats, double mix) {
    const auto e = static_cast<std::size_t>(std::max<std::ptrdiff_t>(framesOf(slice), 64));
    // At least two plays per slice; more than a 30 s sound has frames would only repeat the first slice.
    const auto c = static_cast<std::size_t>(
        std::clamp(std::isnan(repeats) ? 2.0 : std::round(repeats), 2.0, static_cast<double>(kMaxFrames)));
    const std::size_t group = e * c;
    const auto ramp = static_cast<double>(std::min<std::size_t>(e / 4, 144));
    const std::vector<float> left = output.left;
    const std::vector<float> right = output.right;
    const auto m = static_cast<double>(mix);
    const auto write = [&](std::vector<float>& channel, const std::vector<float>& input, std::size_t i,
                           std::size_t j, double edge) {
        if (i < channel.size() && j < input.size()) {
            channel[i] = static_cast<float>((1 - m) * input[i] + m * input[j] * edge);
        }
    };
    const std::size_t frames = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t v = (i % group) % e;
        const std::size_t j = group * (i / group) + v;
        const double edge = std::min(static_cast<double>(std::min(e - 1 - v, v)) / ramp, 1.0);
        write(output.left, left, i, j, edge);
        write(output.right, right, i, j, edge);
    }
    return output;
}

StudioRenderer::Output applyBounce(StudioRenderer::Output output, double drop, double bounciness) {
    const std::vector<BouncePoint> points = bounceSchedule(drop, bounciness);
    const double before = peakLevel(output.left, output.right);
    const std::vector<float> left = output.left;
    const std::vector<float> right = output.right;
    output = extendOutput(std::move(output), framesOf(points.back().time));
    std::fill(output.left.begin(), output.left.end(), 0.0f);
    std::fill(output.right.begin(), output.right.end(), 0.0f);
    const auto addFrom = [](std::vector<float>& channel, const std::vector<float>& input, std::size_t start,
                            float gain) {
        for (std::size_t k = 0; k < input.size() && start + k < channel.size(); ++k) {
            channel[start + k] += input[k] * gain;
        }
    };
    for (const BouncePoint& point : points) {
        const auto start = static_cast<std::size_t>(framesOf(point.time));
        addFrom(output.left, left, start, static_cast<float>(point.gain));
        addFrom(output.right, right, start, static_cast<float>(point.gain));
    }
    capPeak(before, output);
    return output;
}

} // namespace zav
