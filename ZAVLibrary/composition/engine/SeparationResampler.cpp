/*
 * Builds a row of filter weights for each fractional position an output can fall on, then makes
 * outputs as weighted sums of input samples. A caller working in pieces asks firstTap and endTap
 * which samples a run of outputs needs, and passes that window to resample. Outputs whose taps all
 * exist take a short loop with a stored weight sum; those near the ends of the signal go tap by
 * tap through edgeSample.
 */
#include "composition/engine/SeparationResampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <numeric>

namespace zav {
namespace {

constexpr std::size_t kTapsBefore = 15;

} // namespace

SeparationResampler::SeparationResampler(int fromRate, int toRate) {
    assert(fromRate > 0 && toRate > 0);
    identity_ = fromRate == toRate;
    const int common = std::gcd(fromRate, toRate);
    // From 44,100 to 48,000 Hz the common factor is 300, so up is 160 and down is 147: the weights
    // repeat after 160 outputs, which span 147 inputs.
    up_ = static_cast<std::size_t>(toRate / common);
    down_ = static_cast<std::size_t>(fromRate / common);
    const double ratio = static_cast<double>(toRate) / fromRate;
    // The cutoff is a share of the input's Nyquist frequency. From 48,000 down to 44,100 Hz it is
    // 0.91875 × 0.97 ≈ 0.891, which limits what the lower rate would fold back; going up it is
    // 0.97.
    const double cutoff = std::min(ratio, 1.0) * 0.97;
    weights_.resize(up_ * kTaps);
    weightSums_.resize(up_);
    for (std::size_t phase = 0; phase < up_; ++phase) {
        const double fraction = static_cast<double>(phase) / static_cast<double>(up_);
        double sum = 0;
        for (std::size_t j = 0; j < kTaps; ++j) {
            // Tap j is input sample ⌊t⌋ − 15 + j, at distance u = t − k from the output's time.
            const double u = fraction + static_cast<double>(kTapsBefore) - static_cast<double>(j);
            const double x = std::numbers::pi * cutoff * u;
            const double sinc = u == 0 ? 1.0 : std::sin(x) / x;
            const double weight = (0.5 + 0.5 * std::cos(std::numbers::pi * u / 16)) * sinc;
            weights_[phase * kTaps + j] = weight;
            sum += weight;
        }
        weightSums_[phase] = sum;
    }
}

std::size_t SeparationResampler::outputLength(std::size_t m) const {
    if (identity_ || m == 0) {
        return m;
    }
    // round(m × up ÷ down), halves away from zero.
    return (2 * m * up_ + down_) / (2 * down_);
}

std::size_t SeparationResampler::firstTap(std::size_t i) const {
    if (identity_) {
        return i;
    }
    // With up 160 and down 147, output 100 has ⌊14,700 / 160⌋ = 91 and reads samples 76 … 107.
    // Near the start the result is held at 0, because the unsigned subtraction would wrap.
    const std::size_t whole = i * down_ / up_;
    return whole > kTapsBefore ? whole - kTapsBefore : 0;
}

std::size_t SeparationResampler::endTap(std::size_t i, std::size_t m) const {
    if (identity_) {
        return std::min(i + 1, m);
    }
    return std::min(i * down_ / up_ + kTaps - kTapsBefore, m);
}

double SeparationResampler::edgeSample(std::span<const float> window, std::size_t windowStart, std::size_t m,
                                       std::size_t i, bool finiteOnly) const {
    const std::size_t position = i * down_;
    const std::size_t whole = position / up_;
    const double* weights = weights_.data() + (position % up_) * kTaps;
    double total = 0;
    double weightSum = 0;
    for (std::size_t j = 0; j < kTaps; ++j) {
        // Compares before subtracting 15, as the unsigned index would wrap for taps ahead of the
        // signal.
        if (whole + j < kTapsBefore || whole + j - kTapsBefore >= m) {
            continue;
        }
        const float x = window[whole + j - kTapsBefore - windowStart];
        // A replaced sample still adds its weight below, so it counts as silence; a tap outside
        // the signal adds neither value nor weight.
        total += weights[j] * (finiteOnly && !std::isfinite(x) ? 0.0 : static_cast<double>(x));
        weightSum += weights[j];
    }
    return weightSum == 0 ? 0.0 : total / weightSum;
}

double SeparationResampler::sample(std::span<const float> window, std::size_t windowStart, std::size_t m,
                                   std::size_t i) const {
    if (identity_) {
        const float x = window[i - windowStart];
        return std::isfinite(x) ? x : 0.0;
    }
    const std::size_t position = i * down_;
    const std::size_t whole = position / up_;
    double value = 0;
    if (whole >= kTapsBefore && whole + kTaps - kTapsBefore <= m) {
        const std::size_t phase = position % up_;
        const double* weights = weights_.data() + phase * kTaps;
        const float* x = window.data() + (whole - kTapsBefore - windowStart);
        // Four running sums need kTaps to be a multiple of 4. Adding them in another order can
        // change the last bits of the result.
        double sums[4] = {0, 0, 0, 0};
        for (std::size_t j = 0; j < kTaps; j += 4) {
            sums[0] += weights[j] * x[j];
            sums[1] += weights[j + 1] * x[j + 1];
            sums[2] += weights[j + 2] * x[j + 2];
            sums[3] += weights[j + 3] * x[j + 3];
        }
        value = (sums[0] + sums[1] + (sums[2] + sums[3])) / weightSums_[phase];
    } else {
        value = edgeSample(window, windowStart, m, i, false);
    }
    // A NaN or infinite sample among the taps: the same output with those samples as silence.
    return std::isfinite(value) ? value : edgeSample(window, windowStart, m, i, true);
}

void SeparationResampler::resample(std::span<const float> window, std::size_t windowStart, std::size_t m,
                                   std::size_t first, std::span<float> out) const {
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::size_t i = first + k;
        // The index arithmetic in sample relies on this and does not check the window again.
        assert(firstTap(i) >= windowStart && endTap(i, m) <= windowStart + window.size());
        out[k] = static_cast<float>(sample(window, windowStart, m, i));
    }
}

std::vector<float> SeparationResampler::resample(std::span<const float> x) const {
    std::vector<float> out(outputLength(x.size()));
    resample(x, 0, x.size(), 0, out);
    return out;
}

} // namespace zav
