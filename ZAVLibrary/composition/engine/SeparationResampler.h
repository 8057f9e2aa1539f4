#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace zav {

// Resampling between two whole-number rates for voice separation, in double precision: output i sits at
// input time t = i × from/to and weighs the 32 input samples ⌊t⌋ − 15 … ⌊t⌋ + 16 that exist by a Hann
// window of half-width 16 times a sinc cut off at 97 % of the lower Nyquist frequency; the sum is divided
// by the sum of the weights used, so the level of a steady signal is kept up to the edges. A signal of m
// samples becomes round(m × to/from) samples (m when the rates are equal).
//
// Outputs can be made in any order from any window of the input that holds their taps, which lets a long
// signal be resampled a piece at a time. Non-finite input samples count as 0. Immutable after
// construction; safe to share between threads.
class SeparationResampler {
public:
    SeparationResampler(int fromRate, int toRate);

    std::size_t outputLength(std::size_t m) const;

    // The input samples output i reads, first … end − 1, within a signal of m samples.
    std::size_t firstTap(std::size_t i) const;
    std::size_t endTap(std::size_t i, std::size_t m) const;

    // Outputs first … first + out.size() − 1 of a signal of m samples, of which `window` holds samples
    // windowStart … windowStart + window.size() − 1; every tap of those outputs must lie in the window.
    void resample(std::span<const float> window, std::size_t windowStart, std::size_t m, std::size_t first,
                  std::span<float> out) const;

    // The whole signal.
    std::vector<float> resample(std::span<const float> x) const;

private:
    static constexpr std::size_t kTaps = 32;

    double sample(std::span<const float> window, std::size_t windowStart, std::size_t m, std::size_t i) const;
    double edgeSample(std::span<const float> window, std::size_t windowStart, std::size_t m, std::size_t i,
                      bool finiteOnly) const;

    bool identity_ = false;
    // The rate ratio to/from in lowest terms: output i sits at input time i × down ÷ up, so its weights
    // depend only on (i × down) mod up.
    std::size_t up_ = 1;
    std::size_t down_ = 1;
    std::vector<double> weights_;    // up × 32, tap order
    std::vector<double> weightSums_; // up
};

} // namespace zav
