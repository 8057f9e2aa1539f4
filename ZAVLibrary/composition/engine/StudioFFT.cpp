/*
 * Transforms complex data in place by reordering it into bit-reversed order and then merging
 * blocks of doubling length. The tables are built once per size and only read by the transform, so
 * one set serves repeated runs in both directions. The n passed to the transform must be the size
 * the tables were made for, because it sets the stride through them.
 */
#include "composition/engine/StudioFFT.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace zav {

FFTTables makeFFTTables(std::size_t n) {
    FFTTables tables;
    tables.n = n;
    if (n > 1) {
        tables.cos.resize(n / 2);
        tables.sin.resize(n / 2);
        for (std::size_t i = 0; i < n / 2; ++i) {
            const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
            tables.cos[i] = static_cast<float>(std::cos(angle));
            tables.sin[i] = static_cast<float>(std::sin(angle));
        }
    }
    // For n = 8 this is 3 bits, so index 1 (001) maps to 4 (100) and 3 (011) to 6 (110).
    const int bits = n > 0 ? static_cast<int>(std::log2(static_cast<double>(n))) : 0;
    tables.bitReverse.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t reversed = 0;
        for (int b = 0; b < bits; ++b) {
            reversed = (reversed << 1) | ((i >> b) & 1u);
        }
        tables.bitReverse[i] = reversed;
    }
    return tables;
}

void fftInPlace(std::span<float> re, std::span<float> im, std::size_t n, const FFTTables& tables, int sign) {
    if (n == 0 || re.size() < n || im.size() < n || tables.bitReverse.size() < n) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = tables.bitReverse[i];
        // Each pair is swapped once, from its lower index; a second swap would undo the first.
        if (i < j && j < n) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    const float direction = static_cast<float>(sign);
    for (std::size_t a = 2; a <= n; a *= 2) {
        // With n = 8 and a = 4 the stride is 2, so k takes 0 and 2: no turn and a quarter turn.
        const std::size_t stride = n / a;
        const std::size_t half = a / 2;
        for (std::size_t c = 0; c < n; c += a) {
            for (std::size_t i = 0; i < half; ++i) {
                const std::size_t k = stride * i;
                const float wr = tables.cos[k];
                const float wi = direction * tables.sin[k];
                const std::size_t p = c + i;
                const std::size_t q = p + half;
                const float tr = wr * re[q] - wi * im[q];
                const float ti = wi * re[q] + wr * im[q];
                // The lower entry q is written first, since both results need the old value at p.
                re[q] = re[p] - tr;
                im[q] = im[p] - ti;
                re[p] += tr;
                im[p] += ti;
            }
        }
    }
}

} // namespace zav
