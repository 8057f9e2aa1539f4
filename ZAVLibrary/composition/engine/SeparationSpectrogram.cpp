/*
 * Cuts a segment into windowed frequency frames and joins such frames back into samples by
 * overlap-adding. Both directions use the window from tables() and the same frame positions, so a
 * frame returns to the place it was cut from. An instance reuses its transform buffers and
 * accumulator, but each call refills or clears what it uses, so forward and inverse can be called
 * in any order.
 */
#include "composition/engine/SeparationSpectrogram.h"

#include "composition/engine/SeparationModel.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <numbers>

namespace zav::separation {
namespace {

// The segment is padded by 1,536 samples in front and 1,620 behind (so that 336 hops fit after the front
// padding), then by half a window on both sides.
constexpr std::size_t kFrontPad = 1'536;
// 1,536 + 336 × 1,024 − 343,980 = 1,620; the assertion stops a change of one size from silently
// moving the frames.
constexpr std::size_t kBackPad = kFrontPad + kFrames * kSpectrogramHop - kSegmentLength;
static_assert(kBackPad == 1'620);
constexpr std::size_t kHalfWindow = kFFTSize / 2;
// The inverse overlap-adds 340 frames (the 336 with two silent ones on either side) and reads the segment
// from sample 3,584 on.
constexpr std::size_t kInverseFrames = kFrames + 4;
constexpr std::size_t kAccumulatorLength = (kInverseFrames - 1) * kSpectrogramHop + kFFTSize;
constexpr std::size_t kInverseOffset = kHalfWindow + kFrontPad;

struct Tables {
    std::vector<double> window;
    // The squared window summed over every inverse frame, silent ones included: the same for every segment.
    std::vector<double> windowSum;

    Tables()
        : window(kFFTSize)
        , windowSum(kAccumulatorLength) {
        for (std::size_t j = 0; j < kFFTSize; ++j) {
            window[j] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(j) / kFFTSize);
        }
        // Needs the finished window from the loop above. Where four windows overlap, the squares
        // add up to about 1.5.
        for (std::size_t frame = 0; frame < kInverseFrames; ++frame) {
            for (std::size_t j = 0; j < kFFTSize; ++j) {
                windowSum[frame * kSpectrogramHop + j] += window[j] * window[j];
            }
        }
    }
};

// The first caller builds the tables, and the language makes other threads wait until they are
// complete.
const Tables& tables() {
    static const Tables made;
    return made;
}

} // namespace

std::vector<float> reflectPad(std::span<const float> x, std::size_t front, std::size_t back) {
    const std::size_t m = x.size();
    std::vector<float> padded(front + m + back, m == 0 ? 0.0f : x[0]);
    // A single sample would make the period 0, and the remainder below would divide by it.
    if (m < 2) {
        return padded;
    }
    const auto period = static_cast<std::ptrdiff_t>(2 * m - 2);
    for (std::size_t i = 0; i < padded.size(); ++i) {
        // Folds the position relative to x into one there-and-back period. For x = a b c d the
        // period is 6: two places ahead of a, k = −2 becomes 4 and then 6 − 4 = 2, which is c. The
        // remainder lets a pad be longer than x.
        std::ptrdiff_t k = (static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(front)) % period;
        if (k < 0) {
            k += period;
        }
        if (k >= static_cast<std::ptrdiff_t>(m)) {
            k = period - k;
        }
        padded[i] = x[static_cast<std::size_t>(k)];
    }
    return padded;
}

std::span<const double> spectrogramWindow() {
    return tables().window;
}

SeparationSpectrogram::SeparationSpectrogram()
    : fft_(kFFTSize)
    , accumulator_(kAccumulatorLength) {}

void SeparationSpectrogram::forward(std::span<const float> segment, std::span<float> real,
                                    std::span<float> imag) {
    assert(segment.size() == kSegmentLength && real.size() == kBins * kFrames && imag.size() == real.size());
    const std::vector<float> padded =
        reflectPad(reflectPad(segment, kFrontPad, kBackPad), kHalfWindow, kHalfWindow);
    const std::span<const double> g = tables().window;
    const std::span<float> input = fft_.real();
    const std::span<const std::complex<float>> spectrum = fft_.spectrum();
    for (std::size_t frame = 0; frame < kFrames; ++frame) {
        // The segment begins at 2,048 + 1,536 = 3,584 in the padded signal, so frame 0 starts
        // 1,536 samples ahead of it and frame 335 ends 1,620 past its end.
        const float* source = padded.data() + kHalfWindow + frame * kSpectrogramHop;
        for (std::size_t j = 0; j < kFFTSize; ++j) {
            input[j] = static_cast<float>(source[j] * g[j]);
        }
        fft_.forward();
        for (std::size_t k = 0; k < kBins; ++k) {
            real[k * kFrames + frame] = static_cast<float>(spectrum[k].real() * kSpectrogramScale);
            imag[k * kFrames + frame] = static_cast<float>(spectrum[k].imag() * kSpectrogramScale);
        }
    }
}

void SeparationSpectrogram::inverse(std::span<const float> real, std::span<const float> imag,
                                    std::span<double> out) {
    assert(real.size() == kBins * kFrames && imag.size() == real.size() && out.size() == kSegmentLength);
    const Tables& shared = tables();
    std::fill(accumulator_.begin(), accumulator_.end(), 0.0);
    const std::span<std::complex<float>> spectrum = fft_.spectrum();
    const std::span<const float> samples = fft_.real();
    // The real transform takes bins 0 … 2,048 and mirrors the rest; the Nyquist bin and the imaginary
    // part of bin 0 are zero.
    constexpr double kGain = 1.0 / (kFFTSize * kSpectrogramScale);
    for (std::size_t column = 0; column < kFrames; ++column) {
        for (std::size_t k = 0; k < kBins; ++k) {
            spectrum[k] = {real[k * kFrames + column], imag[k * kFrames + column]};
        }
        spectrum[0].imag(0);
        spectrum[kBins] = {0, 0};
        fft_.inverse();
        // Two hops equal the 2,048 samples that forward skips, so column 0 again starts 1,536
        // samples ahead of the segment.
        double* target = accumulator_.data() + (column + 2) * kSpectrogramHop;
        for (std::size_t j = 0; j < kFFTSize; ++j) {
            // kGain comes to 1/64, which covers the transform length of 4,096 and the forward
            // scale of 1/64. Windowing a second time is why the divisor below sums squared
            // windows.
            target[j] += samples[j] * kGain * shared.window[j];
        }
    }
    for (std::size_t i = 0; i < kSegmentLength; ++i) {
        const double sum = shared.windowSum[kInverseOffset + i];
        out[i] = sum > 1e-11 ? accumulator_[kInverseOffset + i] / sum : 0.0;
    }
}

} // namespace zav::separation
