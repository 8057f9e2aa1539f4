#pragma once

// Helpers on the lanes of one AVX2 register, for the kernels of the layers; x86 only.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace zav::inference {

// The sum of the eight lanes.
__attribute__((target("avx2,fma"))) inline float horizontalSum(__m256 v) {
    const __m128 low = _mm256_castps256_ps128(v);
    const __m128 high = _mm256_extractf128_ps(v, 1);
    __m128 s = _mm_add_ps(low, high);
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 0x55));
    return _mm_cvtss_f32(s);
}

} // namespace zav::inference
#endif
