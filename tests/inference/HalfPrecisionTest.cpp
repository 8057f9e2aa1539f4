/*
 * Checks the conversions between 32-bit floats and 16-bit halves, one value at a time and in bulk.
 * The first test narrows a table of edge cases; the second widens every half, narrows it back, and
 * compares bulk with scalar narrowing on random floats. Each repeats its checks after
 * useVectorUnitsForTesting has selected another conversion path.
 */
#include "inference/HalfPrecision.h"
#include "inference/VectorMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zav::inference {
namespace {

// Gives exact bit patterns for values that are awkward to write as decimals, such as NaNs or the
// float one step above 2^-25.
float fromBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// Makes failures show bit patterns. The longest result, eight digits after 0x, fits the buffer
// with its terminator.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The binary16 edges: zeros, subnormals, the normal range's ends, infinities and the halfway cases, which
// go to the even neighbour.
TEST(HalfPrecision, narrowingRoundsToTheNearestHalfWithTiesToEven) {
    struct Case {
        float value;
        std::uint16_t half;
        const char* what;
    };
    const float tiny = std::ldexp(1.0f, -24); // the smallest subnormal half
    // The step below 65504 is 32, so 65520 lies halfway to 65536 and becomes infinity. The carry
    // case starts at 2047/1024, the last half before 2, and its tie goes up to 2. The signalling
    // NaN's only fraction bit is below the ten kept, so without the quiet bit the result would be
    // 0xFC00, negative infinity.
    const std::vector<Case> cases{
        {0.0f, 0x0000, "zero"},
        {-0.0f, 0x8000, "negative zero"},
        {1.0f, 0x3C00, "one"},
        {-2.0f, 0xC000, "minus two"},
        {0.333333343f, 0x3555, "a third"},
        {65504.0f, 0x7BFF, "the largest half"},
        {65519.99f, 0x7BFF, "just below the halfway point to infinity"},
        {65520.0f, 0x7C00, "halfway to infinity: to even, infinity"},
        {-1e6f, 0xFC00, "past the range, negative"},
        {std::numeric_limits<float>::infinity(), 0x7C00, "infinity"},
        {-std::numeric_limits<float>::infinity(), 0xFC00, "negative infinity"},
        {std::ldexp(1.0f, -14), 0x0400, "the smallest normal"},
        {std::ldexp(1023.0f, -24), 0x03FF, "the largest subnormal"},
        {std::ldexp(1023.5f, -24), 0x0400, "halfway between the largest subnormal and the smallest normal"},
        {tiny, 0x0001, "the smallest subnormal"},
        {-tiny, 0x8001, "the smallest subnormal, negative"},
        {tiny / 2, 0x0000, "halfway between zero and the smallest subnormal: to even, zero"},
        {-tiny / 2, 0x8000, "the same, negative: negative zero"},
        {fromBits(0x33000001), 0x0001, "just above that halfway point"},
        {tiny * 1.5f, 0x0002, "halfway between subnormals 1 and 2: to 2"},
        {tiny * 2.5f, 0x0002, "halfway between subnormals 2 and 3: to 2"},
        {1e-10f, 0x0000, "far below the subnormals"},
        {std::ldexp(1.0f, -149), 0x0000, "the smallest subnormal float"},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00, "halfway between 1 and its next half: to 1"},
        {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02, "halfway between the next two: to the even one"},
        {1.0f + std::ldexp(1.0f, -11) + std::ldexp(1.0f, -23), 0x3C01, "just past a halfway point"},
        {2047.0f / 1024.0f + std::ldexp(1.0f, -11), 0x4000, "a carry into the exponent"},
        {fromBits(0x7FC00000), 0x7E00, "a quiet NaN"},
        {fromBits(0xFF800001), 0xFE00, "a signalling NaN, negative: quiet"},
    };
    for (const VectorUnits units : {VectorUnits::automatic, VectorUnits::portable}) {
        useVectorUnitsForTesting(units);
        SCOPED_TRACE(units == VectorUnits::automatic ? "the processor's conversion" : "the portable conversion");
        std::vector<float> values;
        for (const Case& c : cases) {
            values.push_back(c.value);
            // Compared as bits, since as floats negative zero would equal zero and a NaN would not
            // equal itself.
            EXPECT_EQ(hex(narrowToHalf(c.value)), hex(c.half)) << c.what;
        }
        // In bulk, with lanes of eight and a tail.
        std::vector<std::uint16_t> halves(values.size());
        // The 29 cases fill three lanes of eight and leave a tail of five; keep the count off a
        // multiple of eight when adding rows.
        narrowToHalves(values.data(), halves.data(), values.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(hex(halves[i]), hex(cases[i].half)) << cases[i].what << " in bulk";
        }
    }
    // The loop ends on the portable path, which would otherwise stay selected for later tests in
    // this process.
    useVectorUnitsForTesting(VectorUnits::automatic);
}

// Every one of the 65,536 halves widens to its exact value and narrows back to itself; the processor's
// conversions in bulk give what the scalar ones give, for those and for random floats of every magnitude.
TEST(HalfPrecision, everyHalfGoesToSinglePrecisionAndBackUnchangedOnEveryPath) {
    std::vector<std::uint16_t> all(65536);
    // The counter is wider than a half because a 16-bit one would wrap to 0 after 65535 and never
    // end the loop.
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint16_t>(i);
    }
    // The fixed seed gives the same floats on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    // 10,007 is 1250 lanes of eight and a tail of seven.
    std::vector<float> floats(10'007);
    for (float& value : floats) {
        // Exponents spread over the halves' range and past it, both signs.
        const std::uint32_t bits = anyBits(random);
        // Keeps the random sign and fraction but sets the exponent field to 90 to 149, which is
        // 2^-37 to 2^22. The field is never 0 or 255, so no subnormal float, infinity or NaN
        // appears here.
        value = fromBits((bits & 0x807FFFFFu) | ((90u + bits % 60u) << 23));
    }
    for (const VectorUnits units : {VectorUnits::automatic, VectorUnits::avx2, VectorUnits::portable}) {
        useVectorUnitsForTesting(units);
        SCOPED_TRACE(units == VectorUnits::automatic ? "automatic" : units == VectorUnits::avx2 ? "avx2" : "portable");
        std::vector<float> widened(all.size());
        widenHalves(all.data(), widened.data(), all.size() - 3); // a tail past the lanes of eight
        // The three left out, 0xFFFD to 0xFFFF, are NaNs; the zeros still in their places would
        // count as wrong below.
        for (std::size_t i = all.size() - 3; i < all.size(); ++i) {
            widened[i] = widenHalf(all[i]);
        }
        std::size_t wrong = 0;
        for (std::uint32_t i = 0; i < all.size(); ++i) {
            const auto h = static_cast<std::uint16_t>(i);
            const bool nan = (h & 0x7C00u) == 0x7C00u && (h & 0x03FFu) != 0;
            // The expected value is worked out from the bit fields, independently of the code
            // under test. For 0x3555 the exponent field is 13 and the fraction 341, giving (1 +
            // 341/1024) * 2^-2, about 0.33325.
            const float exact = (h & 0x8000u ? -1.0f : 1.0f) *
                                ((h & 0x7C00u) == 0 ? std::ldexp(static_cast<float>(h & 0x03FFu), -24)
                                 : (h & 0x7C00u) == 0x7C00u
                                     ? std::numeric_limits<float>::infinity()
                                     : std::ldexp(1.0f + static_cast<float>(h & 0x03FFu) / 1024.0f,
                                                  static_cast<int>((h >> 10) & 0x1Fu) - 15));
            // NaNs are judged by kind and sign alone. The others must match bit for bit, so that a
            // lost sign on zero shows, and must narrow back to the same half.
            if (nan ? !std::isnan(widened[i]) || std::signbit(widened[i]) != ((h & 0x8000u) != 0)
                    : std::bit_cast<std::uint32_t>(widened[i]) != std::bit_cast<std::uint32_t>(exact) ||
                          widenHalf(h) != exact || narrowToHalf(widened[i]) != h) {
                // Every mismatch is counted but only the first four are printed, so a broken path
                // does not flood the log.
                if (++wrong < 5) {
                    ADD_FAILURE() << hex(h) << " widens to " << widened[i];
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
        std::vector<std::uint16_t> narrowed(floats.size());
        narrowToHalves(floats.data(), narrowed.data(), floats.size());
        wrong = 0;
        for (std::size_t i = 0; i < floats.size(); ++i) {
            // The count goes up only on a mismatch, because && skips it otherwise. The first
            // mismatch already adds a failure, so the total needs no check afterwards.
            if (narrowed[i] != narrowToHalf(floats[i]) && ++wrong < 5) {
                ADD_FAILURE() << floats[i] << ": " << hex(narrowed[i]) << " in bulk, " << hex(narrowToHalf(floats[i]));
            }
        }
    }
    useVectorUnitsForTesting(VectorUnits::automatic);
}

} // namespace
} // namespace zav::inference
