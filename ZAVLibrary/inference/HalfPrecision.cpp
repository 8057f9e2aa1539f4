/*
 * Converts between float and binary16, singly by bit arithmetic or over arrays eight at a time
 * where hasHalfConversion() allows it, and allocates the aligned buffer that holds halves. The
 * array functions pick their path on each call, and the vector loops leave the last count % 8
 * values to the scalar functions, so both paths have to round alike: to nearest, ties to even.
 * DenseLayer narrows its weights through here once, when it is made, and widens them again as it
 * runs.
 */
#include "inference/HalfPrecision.h"

#include "inference/VectorMath.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zav::inference {
namespace {

// The kernels in DenseLayer.cpp read halves with aligned 16- and 32-byte loads, which fault on a
// misaligned address; 64 covers both.
constexpr std::size_t kHalfAlignment = 64;

#if defined(__x86_64__) || defined(__i386__)

#define ZAV_F16C __attribute__((target("avx,f16c")))

ZAV_F16C void narrowF16c(const float* values, std::uint16_t* halves, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // The rounding mode is given in the instruction, so the thread's current floating-point
        // mode does not alter the result. Loads and stores are unaligned because callers also pass
        // plain vectors.
        const __m128i narrowed = _mm256_cvtps_ph(_mm256_loadu_ps(values + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves + i), narrowed);
    }
    for (; i < count; ++i) {
        halves[i] = narrowToHalf(values[i]);
    }
}

ZAV_F16C void widenF16c(const std::uint16_t* halves, float* values, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(values + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(halves + i))));
    }
    for (; i < count; ++i) {
        values[i] = widenHalf(halves[i]);
    }
}

#endif

} // namespace

std::uint16_t narrowToHalf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude >= 0x7F800000u) {
        // Infinity, or a NaN: quiet, keeping the top of its payload.
        const std::uint32_t nan = magnitude > 0x7F800000u ? 0x0200u | ((magnitude >> 13) & 0x03FFu) : 0;
        return static_cast<std::uint16_t>(sign | 0x7C00u | nan);
    }
    if (magnitude >= 0x477FF000u) {
        // 65520 lies halfway between the largest half, 65504, and the next power of two: to even, infinity.
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    if (magnitude >= 0x38800000u) {
        // A normal half: the exponent rebased, the 13 bits dropped rounded to even (a carry moves the exponent).
        std::uint32_t rebased = magnitude - (112u << 23);
        // Adding 0x0FFF plus the lowest kept bit carries on a tie only when that bit is odd: 1 +
        // 2⁻¹¹ goes down to 0x3C00, 1 + 3·2⁻¹¹ up to 0x3C02.
        rebased += 0x0FFFu + ((rebased >> 13) & 1u);
        return static_cast<std::uint16_t>(sign | (rebased >> 13));
    }
    if (magnitude < 0x33000000u) {
        // Below 2⁻²⁵, half the smallest subnormal: zero.
        return sign;
    }
    // A subnormal half counts units of 2⁻²⁴; rounding up may reach the smallest normal, which is the same bits.
    const std::uint32_t exponent = magnitude >> 23;
    // The exponent is 102 to 112 here, so the shift is 24 to 14 and stays below the word's width.
    // For 2⁻²⁴ the exponent is 103 and the shift 23, which leaves one unit.
    const std::uint32_t shift = 126u - exponent;
    const std::uint32_t significand = (magnitude & 0x007FFFFFu) | 0x00800000u;
    std::uint32_t units = significand >> shift;
    const std::uint32_t rest = significand & ((1u << shift) - 1u);
    const std::uint32_t halfway = 1u << (shift - 1u);
    if (rest > halfway || (rest == halfway && (units & 1u) != 0)) {
        ++units;
    }
    return static_cast<std::uint16_t>(sign | units);
}

float widenHalf(std::uint16_t bits) {
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    std::uint32_t exponent = (bits >> 10) & 0x1Fu;
    std::uint32_t mantissa = bits & 0x3FFu;
    std::uint32_t result = 0;
    if (exponent == 0x1F) {
        result = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        result = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // A subnormal half is normal as a float: shift until the leading bit reaches 0x400,
        // lowering the exponent each time. Mantissa 1 takes ten shifts, from 113 to 103, which is
        // 2⁻²⁴. The loop ends because the mantissa is not zero.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        result = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    } else {
        result = sign;
    }
    float value = 0;
    std::memcpy(&value, &result, sizeof value);
    return value;
}

void narrowToHalves(const float* values, std::uint16_t* halves, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasHalfConversion()) {
        narrowF16c(values, halves, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        halves[i] = narrowToHalf(values[i]);
    }
}

void widenHalves(const std::uint16_t* halves, float* values, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasHalfConversion()) {
        widenF16c(halves, values, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = widenHalf(halves[i]);
    }
}

// Memory from std::aligned_alloc has to be released with std::free, not delete.
void HalfBuffer::Free::operator()(std::uint16_t* values) const {
    std::free(values);
}

// A count of zero allocates nothing. Without `zeroed` the contents are indeterminate; DenseLayer
// asks for zeros because its packing never writes the last panel's padding lanes.
HalfBuffer::HalfBuffer(std::size_t count, bool zeroed) {
    if (count == 0) {
        return;
    }
    // Leaves room for the rounding up below as well, so that the byte count cannot wrap.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(std::uint16_t) - kHalfAlignment) {
        throw std::bad_alloc();
    }
    // Rounded up to a multiple of the alignment, as std::aligned_alloc expects: 100 halves are 200
    // bytes and take 256.
    const std::size_t bytes = (count * sizeof(std::uint16_t) + kHalfAlignment - 1) / kHalfAlignment * kHalfAlignment;
    void* block = std::aligned_alloc(kHalfAlignment, bytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    values_.reset(static_cast<std::uint16_t*>(block));
    count_ = count;
    if (zeroed) {
        std::memset(block, 0, bytes);
    }
}

} // namespace zav::inference
