#pragma once

#include "platform/RealFFT.h"

#include <cstddef>
#include <span>
#include <vector>

// The short-time transforms of voice separation: one segment of L samples to 336 frames of 2,048 bins
// and back, with 4,096-point periodic Hann windows every 1,024 samples.
namespace zav::separation {

// x extended by `front` samples before and `back` after, mirrored about its first and last samples
// (which are not repeated). A one-sample x is repeated; an empty one gives zeros.
std::vector<float> reflectPad(std::span<const float> x, std::size_t front, std::size_t back);

// The periodic Hann window g[j] = 0.5 − 0.5·cos(2πj / 4,096), made once per process.
std::span<const double> spectrogramWindow();

// Transforms of one segment. Holds its own buffers, so one instance serves one thread; several instances
// run at once.
class SeparationSpectrogram {
public:
    SeparationSpectrogram();

    // The spectrogram of `segment` (L samples): frame f windows the segment, reflect-padded by 1,536 in
    // front and 1,620 behind and then by 2,048 on both sides, from 1,024·f on; bin k of frame f, divided
    // by 64, goes to real[k·336 + f] and imag[k·336 + f].
    void forward(std::span<const float> segment, std::span<float> real, std::span<float> imag);

    // L samples from a spectrogram laid out as `forward` writes it: the 336 frames are overlap-added as
    // frames 2 … 337 between two silent frames on either side, and divided by the window's squared sum.
    void inverse(std::span<const float> real, std::span<const float> imag, std::span<double> out);

private:
    RealFFT fft_;
    std::vector<double> accumulator_;
};

} // namespace zav::separation
