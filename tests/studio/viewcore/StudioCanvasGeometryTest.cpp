/*
 * Checks the arithmetic that ties a canvas's bounds, visible range, length and start time to
 * points on screen, along with the free functions that clean, zoom and pan that range. Mappings
 * run from x to a fraction of the sound and on to a time, and back again. Most of the numbers come
 * from one canvas of 632 × 260, so they can be followed by hand. Zoom and pan hand back an
 * optional range, where an empty result means the view stays as it is.
 */
#include "studio/viewcore/StudioCanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

namespace zav {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A failed ASSERT_TRUE returns from this helper alone, so the range is not read when empty and the
// calling test still goes on to its next case.
void expectRange(std::optional<StudioVisibleRange> range, double lower, double upper) {
    ASSERT_TRUE(range.has_value());
    EXPECT_NEAR(range->lower, lower, 1e-12);
    EXPECT_NEAR(range->upper, upper, 1e-12);
}

TEST(StudioCanvasGeometry, areasAndMappingsFollowTheBounds) {
    // 632 × 260: the plot is 600 × 200 from (16, 44).
    const StudioCanvasGeometry geometry({0, 0, 632, 260}, {0.25, 0.75}, 2, 10);
    EXPECT_EQ(geometry.ruler(), (StudioCanvasRect{0, 0, 632, 28}));
    EXPECT_EQ(geometry.plot(), (StudioCanvasRect{16, 44, 600, 200}));
    EXPECT_EQ(geometry.frame(), (StudioCanvasRect{0.5, 0.5, 631, 259}));
    // The plot's 600 points show half of the sound, so x = 16 + (fraction − 0.25) ÷ 0.5 × 600.
    // Fraction 0.5 gives 316, and fraction 1 lands at 916, beyond the plot's right edge at 616.
    EXPECT_DOUBLE_EQ(geometry.xForFraction(0.25), 16);
    EXPECT_DOUBLE_EQ(geometry.xForFraction(0.5), 316);
    EXPECT_DOUBLE_EQ(geometry.xForFraction(1), 916) << "not clamped";
    EXPECT_DOUBLE_EQ(geometry.fractionAtX(316), 0.5);
    EXPECT_DOUBLE_EQ(geometry.fractionAtX(-584), -0.25) << "not clamped";
    // Values grow upwards while y grows downwards: 0 is the plot's bottom, 44 + 200, and 1 its
    // top.
    EXPECT_DOUBLE_EQ(geometry.yForValue(0), 244);
    EXPECT_DOUBLE_EQ(geometry.yForValue(1), 44);
    // x 316 is fraction 0.5 of a sound of 2 s that starts at 10, hence 11.
    EXPECT_DOUBLE_EQ(geometry.timeAtX(316), 11);
    EXPECT_DOUBLE_EQ(geometry.timeAtX(-5000), 10) << "the time under a point is clamped to the sound";
    EXPECT_DOUBLE_EQ(geometry.timeAtX(5000), 12);
    EXPECT_DOUBLE_EQ(geometry.fractionForTime(11.5), 0.75);
    EXPECT_DOUBLE_EQ(geometry.visibleStartTime(), 10.5);
    EXPECT_DOUBLE_EQ(geometry.visibleEndTime(), 11.5);
}

TEST(StudioCanvasGeometry, aLengthOfZeroOrNotANumberMapsOverAMillisecond) {
    for (const double length : {0.0, -3.0, kNaN, kInfinity}) {
        const StudioCanvasGeometry geometry({0, 0, 632, 260}, {}, length, 0);
        EXPECT_DOUBLE_EQ(geometry.length(), 0.001) << length;
        EXPECT_DOUBLE_EQ(geometry.timeAtX(316), 0.0005) << length;
    }
}

TEST(StudioCanvasGeometry, loudnessKeysSitInTheFirstRepeat) {
    // The count is 1 plus 11 times the density, rounded, with the density held to 0…1: a density
    // of 4 counts as 1 and one that is not a number as 0.
    EXPECT_EQ(loudnessRepeatCount(0), 1);
    EXPECT_EQ(loudnessRepeatCount(1), 12);
    EXPECT_EQ(loudnessRepeatCount(0.5), 7) << "5.5 rounds away from zero";
    EXPECT_EQ(loudnessRepeatCount(kNaN), 1);
    EXPECT_EQ(loudnessRepeatCount(4), 12);
    // A density of 1 makes 12 repeats, so a key halfway along its own repeat sits at 0.5 ÷ 12 of
    // the canvas.
    EXPECT_DOUBLE_EQ(loudKeyFraction(0.5, 1), 0.5 / 12);
    EXPECT_DOUBLE_EQ(loudKeyFraction(0.5, 0), 0.5);
}

TEST(StudioCanvasGeometry, visibleRangesAreKeptInOrderWithinTheSound) {
    EXPECT_EQ(sanitizedVisibleRange({0.6, 0.2}), (StudioVisibleRange{0.2, 0.6}));
    EXPECT_EQ(sanitizedVisibleRange({-1, 3}), (StudioVisibleRange{0, 1}));
    // One bound that is not a number discards the other too, and the whole sound is shown.
    EXPECT_EQ(sanitizedVisibleRange({kNaN, 0.5}), (StudioVisibleRange{0, 1}));
    EXPECT_EQ(sanitizedVisibleRange({0.3, 0.3}), (StudioVisibleRange{0.3, 0.3}));
    // A range of no width still maps to finite points.
    const StudioCanvasGeometry geometry({0, 0, 632, 260}, {0.3, 0.3}, 1, 0);
    EXPECT_TRUE(std::isfinite(geometry.xForFraction(0.5)));
}

TEST(StudioCanvasGeometry, zoomKeepsTheAnchorInPlace) {
    struct Case {
        StudioVisibleRange from;
        double factor;
        std::optional<double> anchor;
        double lower;
        double upper;
    };
    // The new width is the old one divided by the factor, held between 1/64 and 1. The anchor
    // keeps its share of the width: at 0.9 with factor 2, lower is 0.9 − 0.9 × 0.5 = 0.45. With no
    // usable anchor the range's middle is taken, and a range of no width opens around its own
    // point.
    const Case cases[] = {
        {{0, 1}, 2, std::nullopt, 0.25, 0.75},
        {{0.25, 0.75}, 2, std::nullopt, 0.375, 0.625},
        {{0, 1}, 2, 0.9, 0.45, 0.95},
        {{0, 1}, 1000, std::nullopt, 0.5 - 1.0 / 128, 0.5 + 1.0 / 128},
        {{0.4, 0.6}, 0.001, std::nullopt, 0, 1},
        {{0, 1}, 4, 1.0, 0.75, 1},
        {{0, 1}, 2, kNaN, 0.25, 0.75},
        {{0.5, 0.5}, 2, 0.5, 0.5 - 1.0 / 128, 0.5 + 1.0 / 128},
    };
    for (const Case& c : cases) {
        expectRange(zoomedVisibleRange(c.from, c.factor, c.anchor), c.lower, c.upper);
    }
    // The anchor stays under the same x.
    const StudioCanvasGeometry before({0, 0, 632, 260}, {0, 1}, 1, 0);
    const StudioCanvasGeometry after({0, 0, 632, 260}, *zoomedVisibleRange({0, 1}, 2, 0.9), 1, 0);
    EXPECT_NEAR(before.xForFraction(0.9), after.xForFraction(0.9), 1e-9);
    // Already at the narrowest width, a zoom near the end stays within the sound.
    const StudioVisibleRange narrow{1 - 1.0 / 64, 1};
    const auto range = zoomedVisibleRange(narrow, 2, 0.99);
    ASSERT_TRUE(range);
    EXPECT_GE(range->lower, 0);
    EXPECT_LE(range->upper, 1);
    EXPECT_NEAR(range->width(), 1.0 / 64, 1e-12);
}

TEST(StudioCanvasGeometry, aZoomFactorThatIsNotAPositiveNumberChangesNothing) {
    for (const double factor : {0.0, -2.0, kNaN, kInfinity}) {
        EXPECT_FALSE(zoomedVisibleRange({0.2, 0.4}, factor, 0.3)) << factor;
    }
    // A pinch adds its magnitude to 1, while scrolling multiplies by 1.01 for each unit.
    EXPECT_DOUBLE_EQ(pinchZoomFactor(0.25), 1.25);
    EXPECT_DOUBLE_EQ(scrollZoomFactor(10), std::pow(1.01, 10));
}

TEST(StudioCanvasGeometry, panMovesOnlyAZoomedRangeOnMostlyHorizontalScrolls) {
    EXPECT_FALSE(pannedVisibleRange({0, 1}, 50, 0, 600)) << "not zoomed: the scroll view takes it";
    // The shift is dx ÷ plot width × range width, against the scroll's sign: 150 ÷ 600 × 0.2 =
    // 0.05 to the left. At either end the range stops with its width kept, instead of being cut.
    expectRange(pannedVisibleRange({0.2, 0.4}, 150, 0, 600), 0.15, 0.35);
    expectRange(pannedVisibleRange({0.2, 0.4}, -6000, 0, 600), 0.8, 1);
    expectRange(pannedVisibleRange({0.2, 0.4}, 6000, 0, 600), 0, 0.2);
    EXPECT_FALSE(pannedVisibleRange({0.2, 0.4}, 10, 20, 600)) << "|dx| must exceed half of |dy|";
    expectRange(pannedVisibleRange({0.2, 0.4}, 11, 20, 600), 0.2 - 0.2 * 11 / 600, 0.4 - 0.2 * 11 / 600);
    EXPECT_FALSE(pannedVisibleRange({0.2, 0.4}, 50, 0, -31)) << "a plot of no width does not pan";
}

TEST(StudioCanvasGeometry, keyRefsAreEqualAndHashedByLineAndIndex) {
    const StudioCanvasKeyRef a{StudioCanvasLine::pitch, 2};
    const StudioCanvasKeyRef b{StudioCanvasLine::loud, 2};
    EXPECT_NE(a, b);
    // The set drops the second a only if equality and hash agree; a key that ignored the line
    // would leave one entry.
    std::unordered_set<StudioCanvasKeyRef> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace zav
