#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace zav {

// Tables of the engine's radix-2 transform for one size n (a power of two): cos(2πi/n) and sin(2πi/n)
// for i < n/2 and the bit-reversed index of every entry.
struct FFTTables {
    std::size_t n = 0;
    std::vector<float> cos;
    std::vector<float> sin;
    std::vector<std::size_t> bitReverse;
};

// For n ≤ 1 the trigonometric tables are empty; the bit count is trunc(log2 n).
FFTTables makeFFTTables(std::size_t n);

// In-place complex transform of the first n entries of `re` and `im` (both at least n long). sign −1 is the
// forward transform, +1 the inverse without the 1/n factor. n = 0 does nothing. Allocates nothing.
void fftInPlace(std::span<float> re, std::span<float> im, std::size_t n, const FFTTables& tables, int sign);

} // namespace zav
