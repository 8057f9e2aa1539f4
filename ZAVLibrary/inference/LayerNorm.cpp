/*
 * Normalizes rows to zero mean and unit variance, then applies a learned gain and bias to each
 * column. The in-place and residual forms both end in the two-buffer apply, which picks the AVX2
 * or the portable routine once per call and runs it row by row. Both routines take the variance
 * from centred values and read an element before writing its place, so input and output may be the
 * same buffer.
 */
#include "inference/LayerNorm.h"

#include "inference/VectorLanes.h"
#include "inference/VectorMath.h"

#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <stdexcept>

namespace zav::inference {
namespace {

#if defined(__x86_64__) || defined(__i386__)

// Enables the instructions for a single function, so the rest of the file needs no such build
// setting. A function marked this way may run only after hasVectorUnits() has said yes.
#define ZAV_AVX2 __attribute__((target("avx2,fma")))

// One row in three passes: the mean, the variance of the centred values, the scaled values.
ZAV_AVX2 void normRowAvx2(const float* x, float* out, std::size_t n, const float* gain, const float* bias,
                          float epsilon) {
    __m256 s0 = _mm256_setzero_ps();
    __m256 s1 = _mm256_setzero_ps();
    std::size_t i = 0;
    // A row of 28 values takes one step of 16, one of 8 and four single ones; the later passes
    // cover their tails in the same manner.
    for (; i + 16 <= n; i += 16) {
        s0 = _mm256_add_ps(s0, _mm256_loadu_ps(x + i));
        s1 = _mm256_add_ps(s1, _mm256_loadu_ps(x + i + 8));
    }
    for (; i + 8 <= n; i += 8) {
        s0 = _mm256_add_ps(s0, _mm256_loadu_ps(x + i));
    }
    float total = horizontalSum(_mm256_add_ps(s0, s1));
    for (; i < n; ++i) {
        total += x[i];
    }
    const float mean = total / static_cast<float>(n);
    const __m256 m = _mm256_set1_ps(mean);
    s0 = _mm256_setzero_ps();
    s1 = _mm256_setzero_ps();
    for (i = 0; i + 16 <= n; i += 16) {
        const __m256 a = _mm256_sub_ps(_mm256_loadu_ps(x + i), m);
        const __m256 b = _mm256_sub_ps(_mm256_loadu_ps(x + i + 8), m);
        s0 = _mm256_fmadd_ps(a, a, s0);
        s1 = _mm256_fmadd_ps(b, b, s1);
    }
    for (; i + 8 <= n; i += 8) {
        const __m256 a = _mm256_sub_ps(_mm256_loadu_ps(x + i), m);
        s0 = _mm256_fmadd_ps(a, a, s0);
    }
    float squares = horizontalSum(_mm256_add_ps(s0, s1));
    for (; i < n; ++i) {
        squares += (x[i] - mean) * (x[i] - mean);
    }
    const double variance = static_cast<double>(squares) / static_cast<double>(n);
    // In a row of equal values the variance is 0, and epsilon alone keeps the divisor above zero.
    const auto scale = static_cast<float>(1.0 / std::sqrt(variance + epsilon));
    const __m256 f = _mm256_set1_ps(scale);
    for (i = 0; i + 8 <= n; i += 8) {
        const __m256 centred = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(x + i), m), f);
        _mm256_storeu_ps(out + i, _mm256_fmadd_ps(centred, _mm256_loadu_ps(gain + i), _mm256_loadu_ps(bias + i)));
    }
    for (; i < n; ++i) {
        out[i] = (x[i] - mean) * scale * gain[i] + bias[i];
    }
}

#endif

// Uses `out` as scratch for the centred values, so the mean has to be complete before the first
// write.
void normRow(const float* x, float* out, std::size_t n, const float* gain, const float* bias, float epsilon) {
    const float mean = sum(x, n) / static_cast<float>(n);
    // The variance from the centred values, as the reference computes it (no cancellation).
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = x[i] - mean;
    }
    const double variance = static_cast<double>(dot(out, out, n)) / static_cast<double>(n);
    const auto scale = static_cast<float>(1.0 / std::sqrt(variance + epsilon));
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = out[i] * scale * gain[i] + bias[i];
    }
}

} // namespace

LayerNorm::LayerNorm(Tensor gain, Tensor bias, float epsilon)
    : gain_(std::move(gain))
    , bias_(std::move(bias))
    , epsilon_(epsilon) {
    // The gain's length becomes the row width, and the bias is read to that same length.
    if (gain_.rank() != 1 || bias_.shape() != gain_.shape()) {
        throw std::invalid_argument("a layer norm's gain and bias are not both [width]");
    }
}

void LayerNorm::apply(float* values, std::size_t rows) const {
    apply(values, values, rows);
}

void LayerNorm::apply(const float* in, float* out, std::size_t rows) const {
    const std::size_t n = width();
#if defined(__x86_64__) || defined(__i386__)
    // Decided outside the loop, so all rows of a call go through the same routine.
    if (hasVectorUnits()) {
        for (std::size_t row = 0; row < rows; ++row) {
            normRowAvx2(in + row * n, out + row * n, n, gain_.data(), bias_.data(), epsilon_);
        }
        return;
    }
#endif
    for (std::size_t row = 0; row < rows; ++row) {
        normRow(in + row * n, out + row * n, n, gain_.data(), bias_.data(), epsilon_);
    }
}

// Computes norm(values + residual). The sum is written into `values` over all rows first, then
// normed in place; `residual` is only read.
void LayerNorm::applyWithResidual(float* values, const float* residual, std::size_t rows) const {
    addInPlace(residual, values, rows * width());
    apply(values, rows);
}

} // namespace zav::inference
