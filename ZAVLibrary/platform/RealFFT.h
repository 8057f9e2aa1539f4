#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

// FFTW3 (single precision) real transforms of one length, with buffers of their own. FFTW's planner is
// not thread-safe, so plans are made once per length and direction under one lock and kept for the
// process; running them is safe from any number of threads, each with its own `RealFFT`.
namespace zav {

class RealFFT {
public:
    // `size` is the transform length (even, at least 2).
    explicit RealFFT(std::size_t size);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    std::size_t size() const { return size_; }

    // The real input of `forward` and the output of `inverse`: `size` values.
    std::span<float> real();
    // The output of `forward` and the input of `inverse`: size ÷ 2 + 1 bins, unscaled (X[k] =
    // Σ x[j]·e^(−2πi·jk/n)).
    std::span<std::complex<float>> spectrum();

    // real() → spectrum().
    void forward();
    // spectrum() → real(), unscaled (the round trip multiplies by `size`). Overwrites spectrum().
    void inverse();

private:
    struct Buffers;
    std::size_t size_;
    std::unique_ptr<Buffers> buffers_;
};

} // namespace zav
