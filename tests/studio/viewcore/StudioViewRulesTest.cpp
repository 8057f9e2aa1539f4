/*
 * Checks the plain calculations behind the studio views without creating a widget, from key order
 * and cache pruning to playhead strips, tick snapping and drag rates. The tests pass literal
 * values to free functions and compare the result, or the container that was changed in place.
 * Nothing is shared between tests, but inside one the pruned cache and the last snapped tick carry
 * over to the next call, so those steps must keep their order.
 */
#include "studio/viewcore/StudioViewRules.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zav {
namespace {

TEST(StudioViewRules, keysAtTheSameTimeKeepTheirOrder) {
    // The v values rise in input order, so they show whether equal times were swapped: the two
    // keys at 0.2 must stay 0.2, 0.4, and an unstable sort could turn them round.
    std::vector<StudioKey> keys{{0.7, 0.1}, {0.2, 0.2}, {0.5, 0.3}, {0.2, 0.4}, {0.5, 0.5}};
    sortKeysByTime(keys);
    std::vector<double> values;
    for (const StudioKey& key : keys) {
        values.push_back(key.v);
    }
    EXPECT_EQ(values, (std::vector<double>{0.2, 0.4, 0.3, 0.5, 0.1}));
}

TEST(StudioViewRules, pruningKeepsOnlyTheCurrentPointsOutsideTheOverview) {
    using Point = std::pair<int, int>; // curve, index
    std::map<Point, std::string> cache{{{0, 0}, "a"}, {{0, 1}, "b"}, {{1, 0}, "c"}};
    prunePointElements(cache, std::vector<Point>{{0, 1}, {1, 0}, {1, 1}}, true);
    EXPECT_EQ(cache.size(), 3u) << "the overview leaves the cache alone";
    // Point {1, 1} is current but has no cached element; pruning only erases, so it must not
    // appear in the result.
    prunePointElements(cache, std::vector<Point>{{0, 1}, {1, 0}, {1, 1}}, false);
    EXPECT_EQ(cache, (std::map<Point, std::string>{{{0, 1}, "b"}, {{1, 0}, "c"}}));
    prunePointElements(cache, std::vector<Point>{}, false);
    EXPECT_TRUE(cache.empty());
}

TEST(StudioViewRules, theStaggerStopsGrowingAfterTheEighthView) {
    std::vector<double> delays;
    for (std::size_t i = 0; i < 10; ++i) {
        delays.push_back(appearStartDelay(i, 0.03));
    }
    for (std::size_t i = 0; i < 8; ++i) {
        // The index is capped at 7: the eighth view waits 7 × 0.03 = 0.21, and so do the ninth and
        // tenth.
        EXPECT_NEAR(delays[i], 0.03 * double(i), 1e-12);
    }
    EXPECT_DOUBLE_EQ(delays[8], delays[7]);
    EXPECT_DOUBLE_EQ(delays[9], delays[7]);
    EXPECT_EQ(appearStartDelay(3, -1), 0);
    EXPECT_EQ(appearStartDelay(3, std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(StudioViewRules, onlyFinitePlayheadPositionsRedrawTheirStrips) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A strip is 8 wide and centred on its position, 100 − 4 = 96; an absent position adds none.
    EXPECT_EQ(playheadStrips(std::nullopt, 100.0), (std::vector<PlayheadStrip>{{96, 8}}));
    EXPECT_EQ(playheadStrips(20.0, 30.0), (std::vector<PlayheadStrip>{{16, 8}, {26, 8}}));
    // Equal old and new positions are not merged into one strip.
    EXPECT_EQ(playheadStrips(50.0, 50.0), (std::vector<PlayheadStrip>{{46, 8}, {46, 8}}));
    EXPECT_TRUE(playheadStrips(nan, inf).empty());
    EXPECT_TRUE(playheadStrips(std::nullopt, std::nullopt).empty());
}

TEST(StudioViewRules, sliderPositionsBecomeFractions) {
    using namespace studio_slider;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(fractionAt(0, 200), 0);
    EXPECT_EQ(fractionAt(300, 200), 1);
    EXPECT_EQ(fractionAt(50, 200), 0.25);
    EXPECT_EQ(fractionAt(0.5, 1), 0.5);
    EXPECT_EQ(fractionAt(0.5, 0), 0.5) << "a slider narrower than a point divides by 1";
    EXPECT_EQ(fractionAt(nan, 200), 0);
    // Comparisons with NaN are false, so a clamp built on them alone could let it through.
    EXPECT_EQ(clampFraction(nan), 0);
    EXPECT_EQ(clampFraction(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(clampFraction(1.2), 1);
    EXPECT_EQ(defaultSliderTicks().size(), 11u);
}

TEST(StudioViewRules, dragsSnapToTicksWithinFivePoints) {
    using namespace studio_slider;
    const std::vector<double> ticks = defaultSliderTicks();
    // 200 points wide: 0.52 is 4 points from 0.5, 0.53 is 6.
    TickSnap snap = snapToTicks(0.52, ticks, 200, std::nullopt);
    EXPECT_EQ(snap.value, 0.5);
    EXPECT_EQ(snap.snapped, 0.5);
    EXPECT_TRUE(snap.haptic);
    // The tick returned before goes in as the last argument; 0.51 is 2 points from it.
    snap = snapToTicks(0.51, ticks, 200, 0.5);
    EXPECT_EQ(snap.value, 0.5);
    EXPECT_FALSE(snap.haptic) << "the same tick again is no new haptic";
    snap = snapToTicks(0.53, ticks, 200, 0.5);
    EXPECT_EQ(snap.value, 0.53);
    EXPECT_FALSE(snap.snapped);
    snap = snapToTicks(0.515, ticks, 200, std::nullopt);
    EXPECT_TRUE(snap.haptic);
    // On a tie the earlier tick wins; ticks outside 0…1 never snap.
    EXPECT_EQ(snapToTicks(0.5, {0.4, 0.6}, 20, std::nullopt).value, 0.4);
    EXPECT_EQ(snapToTicks(0.98, {1.0, 1.01}, 1000, std::nullopt).value, 0.98);
    // 1.02 is only 0.2 points away here, so the range check alone keeps it from snapping.
    EXPECT_EQ(snapToTicks(1.0, {1.02, std::numeric_limits<double>::quiet_NaN()}, 10, std::nullopt).value, 1.0);
    EXPECT_FALSE(snapToTicks(0.5, {}, 200, 0.5).snapped);
}

TEST(StudioViewRules, fineDragsAndValueFieldsMoveInSteps) {
    using namespace studio_slider;
    EXPECT_NEAR(10 * fineDragRate(false, false), 0.05, 1e-12);
    EXPECT_NEAR(10 * fineDragRate(false, true), 0.2, 1e-12);
    // The first flag wins when both are set.
    EXPECT_NEAR(10 * fineDragRate(true, false), 0.01, 1e-12);
    EXPECT_NEAR(10 * fineDragRate(true, true), 0.01, 1e-12);

    // Ten points add 0.03 at a step of 0.01, 0.3 with the second flag and 0.01 with the first.
    EXPECT_NEAR(valueFieldDragValue(1, 10, 0.01, false, false, 0, 30), 1.03, 1e-12);
    EXPECT_NEAR(valueFieldDragValue(1, 10, 0.01, false, true, 0, 30), 1.3, 1e-12);
    EXPECT_NEAR(valueFieldDragValue(1, 10, 0.01, true, false, 0, 30), 1.01, 1e-12);
    EXPECT_NEAR(valueFieldDragValue(1, -10, 0.01, false, false, 0, 30), 0.97, 1e-12);
    EXPECT_EQ(valueFieldDragValue(0, -40, 0.01, false, false, 0, 30), 0);
    EXPECT_EQ(clampToRange(45, 0, 30), 30);
    EXPECT_EQ(clampToRange(std::numeric_limits<double>::quiet_NaN(), 0, 30), 0);
}

} // namespace
} // namespace zav
