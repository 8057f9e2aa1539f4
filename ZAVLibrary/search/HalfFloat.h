#pragma once

#include <bit>
#include <cstdint>

// IEEE 754 half-precision floats held as their 16 bits, and the exact conversions to and from single
// precision. Converting down rounds to the nearest half, ties to even; values beyond the largest half
// become infinities, NaN stays NaN (quiet), and tiny values become subnormals or signed zeros.
namespace zav {

using HalfBits = std::uint16_t;

// True unless all five exponent bits are set (infinity or NaN).
constexpr bool isFiniteHalf(HalfBits half) {
    return (half & 0x7C00u) != 0x7C00u;
}

constexpr float floatFromHalf(HalfBits half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0x1F) {
        return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    }
    if (exponent != 0) {
        return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
    }
    if (mantissa == 0) {
        return std::bit_cast<float>(sign);
    }
    // A subnormal half is a normal float: shift the mantissa up until its leading bit is the hidden one.
    std::uint32_t floatExponent = 113;
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --floatExponent;
    }
    return std::bit_cast<float>(sign | (floatExponent << 23) | ((mantissa & 0x3FFu) << 13));
}

// floatFromHalf without branches, for finite halves only (an infinity or NaN gives some finite
// number): the exponent and mantissa move into place and a multiplication by 2^112 rebases the exponent,
// subnormals included. The compiler can vectorise loops of it.
constexpr float widenFiniteHalf(HalfBits half) {
    const float magnitude = std::bit_cast<float>(static_cast<std::uint32_t>(half & 0x7FFFu) << 13) * 0x1p112f;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) |
                                (static_cast<std::uint32_t>(half & 0x8000u) << 16));
}

constexpr HalfBits halfFromFloat(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<HalfBits>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        // Infinity keeps its sign; a NaN stays a (quiet) NaN whatever its payload.
        return static_cast<HalfBits>(sign | 0x7C00u | (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u));
    }
    // The value's exponent as a half would store it.
    const int halfExponent = static_cast<int>(exponent) - 127 + 15;
    if (halfExponent >= 0x1F) {
        return static_cast<HalfBits>(sign | 0x7C00u);
    }
    if (halfExponent <= 0) {
        // Subnormal half (or zero): the full significand, shifted right with rounding.
        if (halfExponent < -10) {
            return sign;
        }
        const std::uint32_t significand = mantissa | 0x800000u;
        const auto shift = static_cast<std::uint32_t>(14 - halfExponent);
        std::uint32_t result = significand >> shift;
        const std::uint32_t remainder = significand & ((1u << shift) - 1u);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (remainder > halfway || (remainder == halfway && (result & 1u) != 0)) {
            ++result; // may carry into the smallest normal, which is the right answer
        }
        return static_cast<HalfBits>(sign | result);
    }
    std::uint32_t result = (static_cast<std::uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    const std::uint32_t remainder = mantissa & 0x1FFFu;
    if (remainder > 0x1000u || (remainder == 0x1000u && (result & 1u) != 0)) {
        ++result; // a carry out of the mantissa moves up the exponent, up to infinity
    }
    return static_cast<HalfBits>(sign | result);
}

} // namespace zav
