#include "model/tasks/PeakHitTime.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace zav {
namespace {

PeakSnapshot peaksOf(std::vector<std::uint8_t> heights, double duration) {
    PeakSnapshot peaks;
    peaks.d = duration;
    peaks.r = 48'000;
    peaks.c = 1;
    peaks.p = std::move(heights);
    return peaks;
}

TEST(PeakHitTime, theLoudestBinWhenItStandsOut) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> heights;
        double duration;
        std::optional<double> hit;
    };
    const Case cases[] = {
        {"stands out", {10, 10, 80, 10}, 4, 2.5},
        {"the median at count / 2", {5, 50, 5, 5, 5}, 5, 1.5},
        {"does not stand out", {40, 40, 60, 40}, 4, std::nullopt},
        {"silence", {0, 0, 0, 0}, 4, std::nullopt},
        {"a median of 0 counts as 1", {0, 0, 1, 0}, 4, std::nullopt},
        {"twice of 1 is enough", {0, 0, 2, 0}, 4, 2.5},
        {"the earlier of equal maxima", {1, 90, 1, 90, 1}, 5, 1.5},
        {"even count takes the upper middle", {1, 40, 1, 40, 70, 1}, 6, std::nullopt},
        {"one bin", {90}, 1, std::nullopt},
        {"no peaks", {}, 1, std::nullopt},
        {"a duration of 0", {10, 80}, 0, std::nullopt},
        {"a duration that is not a number", {10, 80}, kNaN, std::nullopt},
        {"an infinite duration", {10, 10, 80}, kInfinity, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(peakHitTime(peaksOf(c.heights, c.duration)), c.hit) << c.name;
    }
}

TEST(PeakHitTime, aHitAtTheVeryStartIsNoHit) {
    std::vector<std::uint8_t> heights(2048, 1);
    heights[0] = 100;
    EXPECT_EQ(peakHitTime(peaksOf(heights, 1)), std::nullopt);
    heights[0] = 1;
    heights[70] = 100; // the middle of bin 70 lies at about 0.0344 s
    ASSERT_TRUE(peakHitTime(peaksOf(heights, 1)).has_value());
    EXPECT_NEAR(*peakHitTime(peaksOf(heights, 1)), 70.5 / 2048, 1e-12);
}

TEST(PeakHitTime, regionsChooseTheirBins) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // 64 bins over 2 s: each bin 0.03125 s long; the hit is bin 32, from 1.0 s, its middle 1.015625 s.
    std::vector<std::uint8_t> heights(64, 5);
    heights[32] = 90;
    const PeakSnapshot peaks = peaksOf(heights, 2);
    struct Case {
        const char* name;
        PeakHitRegion region;
        std::optional<double> hit;
    };
    const Case cases[] = {
        {"a region around the hit", {0.5, 1.5}, 1.015625},
        {"a single bin is too few", {0.25, 0.26}, std::nullopt},
        {"the hit outside the region", {0.0, 0.9}, std::nullopt},
        {"the loudest bin starting at the region's start", {1.0, 1.5}, std::nullopt},
        {"a bin earlier is far enough", {0.96875, 1.5}, 1.015625},
        {"past the end", {3.0, 4.0}, std::nullopt},
        {"reversed", {1.5, 0.5}, std::nullopt},
        {"a bound that is not a number", {kNaN, 1.5}, std::nullopt},
        {"infinite bounds take every bin", {-kInfinity, kInfinity}, 1.015625},
    };
    for (const Case& c : cases) {
        const auto hit = peakHitTime(peaks, c.region);
        ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.name;
        if (hit) {
            EXPECT_NEAR(*hit, *c.hit, 1e-9) << c.name;
        }
    }
}

} // namespace
} // namespace zav
