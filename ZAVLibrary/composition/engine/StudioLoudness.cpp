#include "composition/engine/StudioLoudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zav {
namespace {

constexpr std::size_t kBlockFrames = 19200; // 400 ms
constexpr std::size_t kHopFrames = 4800;    // 100 ms
constexpr std::size_t kHopsPerBlock = kBlockFrames / kHopFrames;
constexpr double kLoudnessOffset = -0.691;
constexpr double kAbsoluteGate = -70.0;
constexpr double kRelativeGate = -10.0;

constexpr std::size_t kLookAheadFrames = 240; // 5 ms
constexpr double kAttackKeep = 0.9862071167439163;
constexpr double kAttackTake = 0.013792883256083743;
constexpr double kReleaseKeep = 0.9997396172388102;
constexpr double kReleaseTake = 0.0002603827611897813;

// One biquad section over a channel, computed in double precision from a silent history; every output is
// rounded to a 32-bit float, which is what the next section reads.
struct Section {
    explicit Section(const StudioKWeighting::Section& c)
        : c_(c) {}

    float run(float input) {
        const double x = input;
        const double y = c_.b0 * x + c_.b1 * x1_ + c_.b2 * x2_ - c_.a1 * y1_ - c_.a2 * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return static_cast<float>(y);
    }

private:
    StudioKWeighting::Section c_;
    double x1_ = 0;
    double x2_ = 0;
    double y1_ = 0;
    double y2_ = 0;
};

double loudnessOf(double power) {
    return 10.0 * std::log10(power) + kLoudnessOffset;
}

// Adds the K-weighted squares of both channels into `hops` (one sum per 100 ms hop, only whole hops)
// and answers the sum over the whole signal. The two channels run side by side, which lets their
// filters overlap in the processor; each channel's arithmetic is the same as on its own.
double addWeightedSquares(std::span<const float> left, std::span<const float> right,
                          const StudioKWeighting& weighting, std::vector<double>& hops) {
    Section preLeft(weighting.pre);
    Section preRight(weighting.pre);
    Section highLeft(weighting.highPass);
    Section highRight(weighting.highPass);
    double total = 0;
    std::size_t i = 0;
    const auto run = [&](std::size_t end) {
        double sumLeft = 0;
        double sumRight = 0;
        for (; i < end; ++i) {
            const double l = highLeft.run(preLeft.run(left[i]));
            const double r = highRight.run(preRight.run(right[i]));
            sumLeft += l * l;
            sumRight += r * r;
        }
        return sumLeft + sumRight;
    };
    for (double& hop : hops) {
        const double sum = run(i + kHopFrames);
        hop = sum;
        total += sum;
    }
    return total + run(left.size());
}

} // namespace

const StudioKWeighting& StudioKWeighting::studio() {
    static const StudioKWeighting weighting{
        {1.529326582084807, -2.636132584115498, 1.1584720036863814, -1.6537537357456706, 0.7054197374013611},
        {0.9950313042795086, -1.9900626085590172, 0.9950313042795086, -1.990050233828158, 0.9900749832898765},
    };
    return weighting;
}

double peakLevel(std::span<const float> left, std::span<const float> right) {
    float peak = 0;
    for (const float x : left) {
        peak = std::max(peak, std::abs(x));
    }
    for (const float x : right) {
        peak = std::max(peak, std::abs(x));
    }
    return peak;
}

double measureLoudness(std::span<const float> left, std::span<const float> right) {
    return measureLoudness(left, right, StudioKWeighting::studio());
}

double measureLoudness(std::span<const float> left, std::span<const float> right,
                       const StudioKWeighting& weighting) {
    const std::size_t n = std::min(left.size(), right.size());
    left = left.first(n);
    right = right.first(n);
    const std::size_t wholeHops = n < kBlockFrames ? 0 : n / kHopFrames;
    std::vector<double> hops(wholeHops, 0.0);
    const double total = addWeightedSquares(left, right, weighting, hops);

    if (n < kBlockFrames) {
        const double z = total / static_cast<double>(std::max<std::size_t>(n, 1));
        return z > 0 ? loudnessOf(z) : kStudioSilentLoudness;
    }

    // Blocks start every hop while the whole block lies inside the signal.
    const std::size_t blockCount = (n - kBlockFrames) / kHopFrames + 1;
    std::vector<double> blocks;
    blocks.reserve(blockCount);
    double keptSum = 0;
    for (std::size_t j = 0; j < blockCount; ++j) {
        double sum = 0;
        for (std::size_t k = 0; k < kHopsPerBlock; ++k) {
            sum += hops[j + k];
        }
        const double z = sum / static_cast<double>(kBlockFrames);
        if (loudnessOf(std::max(z, 1e-12)) > kAbsoluteGate) {
            blocks.push_back(z);
            keptSum += z;
        }
    }
    if (blocks.empty()) {
        return kStudioSilentLoudness;
    }
    const double gate = loudnessOf(keptSum / static_cast<double>(blocks.size())) + kRelativeGate;
    double gatedSum = 0;
    std::size_t gatedCount = 0;
    for (const double z : blocks) {
        if (loudnessOf(z) > gate) {
            gatedSum += z;
            ++gatedCount;
        }
    }
    if (gatedCount == 0) {
        return kStudioSilentLoudness;
    }
    return loudnessOf(gatedSum / static_cast<double>(gatedCount));
}

std::size_t silenceNonFinite(std::span<float> left, std::span<float> right) {
    std::size_t replaced = 0;
    for (const std::span<float> channel : {left, right}) {
        for (float& x : channel) {
            if (!std::isfinite(x)) {
                x = 0.0f;
                ++replaced;
            }
        }
    }
    return replaced;
}

void limitPeaks(StudioRenderer::Output& output, double ceiling) {
    silenceNonFinite(output.left, output.right);
    const std::size_t n = std::min(output.left.size(), output.right.size());
    if (n == 0) {
        return;
    }
    const float* const left = output.left.data();
    const float* const right = output.right.data();
    const auto need = [&](std::size_t i) {
        const double peak = std::max(std::abs(left[i]), std::abs(right[i]));
        return peak > ceiling ? ceiling / peak : 1.0;
    };

    // A monotonic queue over the look-ahead window: needs rise from front to back, so the front holds the
    // window's minimum. At most 241 entries live at once, so a ring of 256 holds them.
    constexpr std::size_t kRing = 256;
    static_assert(kRing > kLookAheadFrames + 1 && (kRing & (kRing - 1)) == 0);
    std::array<std::size_t, kRing> index{};
    std::array<double, kRing> value{};
    std::size_t front = 0;
    std::size_t back = 0; // one past the last entry; both count up and wrap through the mask
    const auto push = [&](std::size_t j) {
        const double v = need(j);
        while (back != front && value[(back - 1) & (kRing - 1)] >= v) {
            --back;
        }
        index[back & (kRing - 1)] = j;
        value[back & (kRing - 1)] = v;
        ++back;
    };

    for (std::size_t j = 0; j <= std::min(kLookAheadFrames, n - 1); ++j) {
        push(j);
    }
    const float high = static_cast<float>(ceiling);
    double gain = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && i + kLookAheadFrames < n) {
            push(i + kLookAheadFrames);
        }
        while (index[front & (kRing - 1)] < i) {
            ++front;
        }
        const double target = value[front & (kRing - 1)];
        gain = target < gain ? kAttackKeep * gain + kAttackTake * target
                             : kReleaseKeep * gain + kReleaseTake * target;
        output.left[i] = std::clamp(static_cast<float>(output.left[i] * gain), -high, high);
        output.right[i] = std::clamp(static_cast<float>(output.right[i] * gain), -high, high);
    }
}

double matchLoudness(StudioRenderer::Output& output, double targetLufs) {
    // One sample that is not a number would make the measure, the gain and so every sample NaN, and the
    // export would then write silence: such samples are silence before anything is measured.
    silenceNonFinite(output.left, output.right);
    const double measured = measureLoudness(output.left, output.right);
    if (!std::isfinite(targetLufs)) {
        return measured; // no target to match
    }
    targetLufs = std::clamp(targetLufs, kStudioSilentLoudness, kStudioLoudestTarget);
    if (measured > -69.0) {
        const float gain = static_cast<float>(std::pow(10.0, (targetLufs - measured) / 20.0));
        for (float& x : output.left) {
            x *= gain;
        }
        for (float& x : output.right) {
            x *= gain;
        }
        limitPeaks(output, kStudioLimiterCeiling);
    }
    return measured;
}

} // namespace zav
