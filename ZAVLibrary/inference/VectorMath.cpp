/*
 * Runs elementwise loops and reductions over float arrays, eight lanes at a time with AVX2 and FMA
 * where allowed, value by value otherwise. On x86 each public loop asks hasVectorUnits on every
 * call, which joins what the processor reported at start-up with the process-wide choice in
 * chosenUnits, then goes to its kernel or falls through to the plain loop. The exponential in exp8
 * also carries erf8 and, through it, gelu8. The two paths can differ in the last bits, since they
 * add in another order and approximate differently.
 */
#include "inference/VectorMath.h"

#include "inference/VectorLanes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zav::inference {
namespace {

// The AVX2 kernels and the processor checks exist on x86 only; elsewhere every loop takes its portable path.
#if defined(__x86_64__) || defined(__i386__)

#define ZAV_AVX2 __attribute__((target("avx2,fma")))

// e^x for eight lanes: 2^n · e^r with r = x − n·ln 2 in [−ln 2 / 2, ln 2 / 2] and a degree-6 polynomial
// for e^r (about one unit in the last place).
ZAV_AVX2 inline __m256 exp8(__m256 x) {
    // With this upper limit n is at most 127 and the exponent field below at most 254, the largest
    // of a finite float. Larger inputs therefore give about 2.4e38, not infinity.
    const __m256 highest = _mm256_set1_ps(88.3762626647949f);
    const __m256 lowest = _mm256_set1_ps(-87.3365447504f);
    // Taken before the clamp, which lifts these lanes to the lower limit and would hide them.
    const __m256 underflow = _mm256_cmp_ps(x, lowest, _CMP_LT_OQ);
    x = _mm256_min_ps(_mm256_max_ps(x, lowest), highest);
    // For x = 1, n is 1 and r about 0.3069; e^r is about 1.3591, and doubling it gives 2.7183.
    __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                               _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // ln 2 is taken away in two parts. The first, 355/512, has so few bits that n times it is
    // exact; the second, being negative, gives back the small excess of the first.
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    // Horner's scheme from the r^7 term down to the r^2 term; 1 + r joins in the last step.
    __m256 y = _mm256_set1_ps(1.9875691500e-4f);
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(1.3981999507e-3f));
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(8.3334519073e-3f));
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(4.1665795894e-2f));
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(1.6666665459e-1f));
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(5.0000001201e-1f));
    y = _mm256_fmadd_ps(y, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    // Builds 2^n from its bits: n plus the exponent bias 127, shifted above the 23 mantissa bits.
    // n = 1 gives the field 128, which is the float 2.0.
    const __m256i exponent = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    y = _mm256_mul_ps(y, _mm256_castsi256_ps(exponent));
    // Sets the lanes that were below the lower limit to exactly 0; the clamp alone would leave
    // about 1.2e-38 in them.
    return _mm256_andnot_ps(underflow, y);
}

// erf(x) for eight lanes: Abramowitz and Stegun 7.1.26 (absolute error below 1.5e-7), odd in x.
ZAV_AVX2 inline __m256 erf8(__m256 x) {
    // −0.0f has only its sign bit set, so the mask splits x into sign and magnitude. The
    // polynomial holds for magnitudes only, and the sign is put back at the end.
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    const __m256 sign = _mm256_and_ps(x, signMask);
    const __m256 a = _mm256_andnot_ps(signMask, x);
    const __m256 one = _mm256_set1_ps(1.0f);
    // 1 / (1 + p·|x|) from the reciprocal's estimate and one Newton step (about a unit in the last place),
    // cheaper than the division.
    const __m256 denominator = _mm256_fmadd_ps(_mm256_set1_ps(0.3275911f), a, one);
    const __m256 estimate = _mm256_rcp_ps(denominator);
    const __m256 t = _mm256_mul_ps(estimate, _mm256_fnmadd_ps(denominator, estimate, _mm256_set1_ps(2.0f)));
    __m256 p = _mm256_set1_ps(1.061405429f);
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-1.453152027f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(1.421413741f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-0.284496736f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(0.254829592f));
    p = _mm256_mul_ps(p, t);
    // Once x² passes about 87.34, that is for |x| above about 9.35, exp8 gives 0 and finite inputs
    // end at exactly ±1.
    const __m256 e = exp8(_mm256_sub_ps(_mm256_setzero_ps(), _mm256_mul_ps(a, a)));
    const __m256 y = _mm256_fnmadd_ps(p, e, one);
    return _mm256_or_ps(y, sign);
}

// Two independent running sums let one multiply-add start before the other has finished. A count
// of 27 takes one step of 16, one of 8 and three single values.
ZAV_AVX2 float dotAvx2(const float* a, const float* b, std::size_t count) {
    __m256 s0 = _mm256_setzero_ps();
    __m256 s1 = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
        s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), s1);
    }
    for (; i + 8 <= count; i += 8) {
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
    }
    float total = horizontalSum(_mm256_add_ps(s0, s1));
    for (; i < count; ++i) {
        total += a[i] * b[i];
    }
    return total;
}

// The loads and stores are the unaligned kind, so x and y may begin at any float.
ZAV_AVX2 void addScaledAvx2(float alpha, const float* x, float* y, std::size_t count) {
    const __m256 a = _mm256_set1_ps(alpha);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(a, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    }
    for (; i < count; ++i) {
        y[i] += alpha * x[i];
    }
}

ZAV_AVX2 void addInPlaceAvx2(const float* x, float* y, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(y + i, _mm256_add_ps(_mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    }
    for (; i < count; ++i) {
        y[i] += x[i];
    }
}

ZAV_AVX2 void expInPlaceAvx2(float* values, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(values + i, exp8(_mm256_loadu_ps(values + i)));
    }
    if (i < count) {
        // The last one to seven values pass through a zero-padded copy, so they get the same
        // approximation as the others and nothing beyond the array is read or written. With a
        // count of 11, three values go this way.
        float tail[8] = {};
        std::copy(values + i, values + count, tail);
        _mm256_storeu_ps(tail, exp8(_mm256_loadu_ps(tail)));
        std::copy(tail, tail + (count - i), values + i);
    }
}

// x/2 · (1 + erf(x/√2)), the constant being 1/√2. For x = 1, erf gives about 0.6827 and the result
// is about 0.8413.
ZAV_AVX2 inline __m256 gelu8(__m256 x) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 scaled = erf8(_mm256_mul_ps(x, _mm256_set1_ps(0.70710678118654752f)));
    return _mm256_mul_ps(_mm256_mul_ps(half, x), _mm256_add_ps(one, scaled));
}

ZAV_AVX2 void geluInPlaceAvx2(float* values, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(values + i, gelu8(_mm256_loadu_ps(values + i)));
    }
    if (i < count) {
        float tail[8] = {};
        std::copy(values + i, values + count, tail);
        _mm256_storeu_ps(tail, gelu8(_mm256_loadu_ps(tail)));
        std::copy(tail, tail + (count - i), values + i);
    }
}

// Reads values[0] before any test, hence the need for at least one value. With 20 values the lanes
// cover the first 16 and the scalar loop the last 4; below 8 values the scalar loop does
// everything from index 0.
ZAV_AVX2 float largestAvx2(const float* values, std::size_t count) {
    std::size_t i = 0;
    float best = values[0];
    if (count >= 8) {
        __m256 m = _mm256_loadu_ps(values);
        for (i = 8; i + 8 <= count; i += 8) {
            m = _mm256_max_ps(m, _mm256_loadu_ps(values + i));
        }
        float lanes[8];
        _mm256_storeu_ps(lanes, m);
        best = *std::max_element(lanes, lanes + 8);
    }
    for (; i < count; ++i) {
        best = std::max(best, values[i]);
    }
    return best;
}

ZAV_AVX2 float expBelowLargestAvx2(float* values, std::size_t count) {
    // The largest must be known before the first value is overwritten, hence two passes. With
    // finite inputs no exponent is above 0, so nothing overflows, and the largest itself becomes
    // 1, so the sum is at least 1. {1, 2, 3} becomes about {0.135, 0.368, 1} with the sum 1.503.
    const __m256 top = _mm256_set1_ps(largestAvx2(values, count));
    __m256 s = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(values + i), top));
        _mm256_storeu_ps(values + i, e);
        s = _mm256_add_ps(s, e);
    }
    float total = horizontalSum(s);
    if (i < count) {
        float tail[8] = {};
        std::copy(values + i, values + count, tail);
        _mm256_storeu_ps(tail, exp8(_mm256_sub_ps(_mm256_loadu_ps(tail), top)));
        // Only the real values are stored and added. A padding lane holds e^(0 − top), which for
        // top = −5 is about 148 and would spoil the sum.
        for (std::size_t k = 0; k < count - i; ++k) {
            values[i + k] = tail[k];
            total += tail[k];
        }
    }
    return total;
}

ZAV_AVX2 float sumAvx2(const float* values, std::size_t count) {
    __m256 s = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        s = _mm256_add_ps(s, _mm256_loadu_ps(values + i));
    }
    float total = horizontalSum(s);
    for (; i < count; ++i) {
        total += values[i];
    }
    return total;
}

ZAV_AVX2 void scaleInPlaceAvx2(float* values, std::size_t count, float factor) {
    const __m256 f = _mm256_set1_ps(factor);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(values + i, _mm256_mul_ps(f, _mm256_loadu_ps(values + i)));
    }
    for (; i < count; ++i) {
        values[i] *= factor;
    }
}

// Evaluated once during static initialisation, where the table behind __builtin_cpu_supports may
// still be empty, so it is filled first. A static initialiser elsewhere that runs earlier sees
// false and takes the portable path.
const bool processorHasVectorUnits = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}();
// Asks for the AVX-512 foundation only; kernels that need another subset must check for it
// themselves.
const bool processorHasWideUnits = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();
// From the processor's own feature bits: not every compiler's __builtin_cpu_supports knows "f16c". The
// AVX state it needs is the AVX2 check's.
const bool processorHasHalfConversion = [] {
    // __get_cpuid returns 0 where leaf 1 does not exist, and the zeroed registers are then not
    // consulted.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}();

#else

constexpr bool processorHasVectorUnits = false;
constexpr bool processorHasWideUnits = false;
constexpr bool processorHasHalfConversion = false;

#endif

// One choice for the whole process. It is atomic because threads may read it while another changes
// it; relaxed loads are enough, as no other data is published through it.
std::atomic<VectorUnits> chosenUnits{VectorUnits::automatic};

} // namespace

// The choice can only narrow: asking for avx2 on a processor without it still gives false.
bool hasVectorUnits() {
    return processorHasVectorUnits && chosenUnits.load(std::memory_order_relaxed) != VectorUnits::portable;
}

// Needs the automatic choice, since avx2 is meant to hold the wide paths back as much as portable
// does.
bool hasWideVectorUnits() {
    return processorHasWideUnits && chosenUnits.load(std::memory_order_relaxed) == VectorUnits::automatic;
}

// Goes through hasVectorUnits so that the portable choice turns the conversions off too.
bool hasHalfConversion() {
    return processorHasHalfConversion && hasVectorUnits();
}

// Takes effect from the next call of each loop; a loop already running finishes on the path it
// took.
void useVectorUnitsForTesting(VectorUnits units) {
    chosenUnits.store(units);
}

// A count of 0 gives 0 on both paths.
float dot(const float* a, const float* b, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        return dotAvx2(a, b, count);
    }
#endif
    float total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += a[i] * b[i];
    }
    return total;
}

// x and y may be the same array. With a partial overlap the paths would differ, because the kernel
// reads eight values before it writes any.
void addScaled(float alpha, const float* x, float* y, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        addScaledAvx2(alpha, x, y, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        y[i] += alpha * x[i];
    }
}

void addInPlace(const float* x, float* y, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        addInPlaceAvx2(x, y, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        y[i] += x[i];
    }
}

void expInPlace(float* values, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        expInPlaceAvx2(values, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = std::exp(values[i]);
    }
}

void geluInPlace(float* values, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        geluInPlaceAvx2(values, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = 0.5f * values[i] * (1.0f + std::erf(values[i] * 0.70710678118654752f));
    }
}

float expBelowLargest(float* values, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        return expBelowLargestAvx2(values, count);
    }
#endif
    // Held as a copy, because the loop replaces the largest value by 1 when it reaches it.
    const float top = *std::max_element(values, values + count);
    float total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = std::exp(values[i] - top);
        total += values[i];
    }
    return total;
}

float largest(const float* values, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        return largestAvx2(values, count);
    }
#endif
    return *std::max_element(values, values + count);
}

float sum(const float* values, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        return sumAvx2(values, count);
    }
#endif
    float total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += values[i];
    }
    return total;
}

void scaleInPlace(float* values, std::size_t count, float factor) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        scaleInPlaceAvx2(values, count, factor);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        values[i] *= factor;
    }
}

} // namespace zav::inference
