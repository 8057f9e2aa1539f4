/*
 * Checks the arithmetic that ties a timeline's seconds to points and turns presses and drags on
 * its lanes into decisions. The mapping comes first, since item rectangles are built from it; step
 * cells and grab zones then work on such a rectangle, and a press is decided from both. Snapping
 * feeds the move step, while trimming changes a layer's clip and offset together. The functions
 * take plain values and return a result, so each test can follow a whole gesture without a view.
 */
#include "studio/viewcore/StudioBlockDrop.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zav {
namespace {

// A view 1,236 points wide has a 1,000-point track: with a 10-second timeline, 100 points a second.
constexpr double kWide = 1236;

// The track is the width less a 220-point header and 16 points at the right: 1236 − 236 = 1000. A
// span holds its start and end as fractions of the timeline, so {0.25, 0.5} shows 2.5 s to 5 s and
// 1000 / 2.5 gives 400 points a second.
TEST(StudioTimelineMapping, mapsTimeAcrossTheTrackAfterTheHeader) {
    const StudioTimelineMapping whole(kWide, 10, {0, 1});
    EXPECT_DOUBLE_EQ(whole.trackWidth(), 1000);
    EXPECT_DOUBLE_EQ(whole.xForTime(0), 220);
    EXPECT_DOUBLE_EQ(whole.xForTime(10), 1220);
    EXPECT_DOUBLE_EQ(whole.pointsPerSecond(), 100);
    EXPECT_DOUBLE_EQ(whole.timeAt(720), 5);
    EXPECT_DOUBLE_EQ(whole.timeAt(100), 0) << "the lanes never read a negative time";
    EXPECT_DOUBLE_EQ(whole.unclampedTimeAt(120), -1) << "the ruler's scroll does";
    EXPECT_DOUBLE_EQ(whole.timeAt(1320), 11) << "not clamped at the right";
    EXPECT_DOUBLE_EQ(whole.clampedTimeAt(1320, 10), 10);

    const StudioTimelineMapping zoomed(kWide, 10, {0.25, 0.5});
    EXPECT_DOUBLE_EQ(zoomed.xForTime(2.5), 220);
    EXPECT_DOUBLE_EQ(zoomed.xForTime(5), 1220);
    EXPECT_DOUBLE_EQ(zoomed.pointsPerSecond(), 400);
    EXPECT_DOUBLE_EQ(zoomed.timeAt(720), 3.75);
}

TEST(StudioTimelineMapping, degenerateInputsAreClampedWithoutDividingByZero) {
    const StudioTimelineMapping zeroTotal(kWide, 0, {0, 1});
    EXPECT_DOUBLE_EQ(zeroTotal.length(), 0.001);
    EXPECT_DOUBLE_EQ(zeroTotal.xForTime(0.001), 1220);

    const StudioTimelineMapping zeroSpan(kWide, 10, {0.5, 0.5});
    EXPECT_DOUBLE_EQ(zeroSpan.spanWidth(), 0.0001);
    EXPECT_TRUE(std::isfinite(zeroSpan.xForTime(5.0005)));
    // The span is widened to 0.0001 for this direction: 5.0005 s is the fraction 0.50005, and
    // 0.00005 / 0.0001 = 0.5 is the middle of the track, 720.
    EXPECT_NEAR(zeroSpan.xForTime(5.0005), 720, 1e-6);
    // The way back uses the span as given, so here the two directions are not inverses of each
    // other.
    EXPECT_DOUBLE_EQ(zeroSpan.timeAt(900), 5) << "a span of no width reads its one time everywhere";

    const StudioTimelineMapping narrow(100, 10, {0, 1});
    EXPECT_DOUBLE_EQ(narrow.trackWidth(), 1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StudioTimelineMapping broken(nan, nan, {nan, 1});
    EXPECT_DOUBLE_EQ(broken.trackWidth(), 1);
    EXPECT_DOUBLE_EQ(broken.length(), 0.001);
    EXPECT_EQ(broken.span(), (StudioTimelineSpan{0, 1}));
}

TEST(StudioLaneGeometry, itemCellsAndTheGrabZone) {
    const StudioTimelineMapping map(kWide, 10, {0, 1});
    EXPECT_EQ(laneItemRect(map, 2, 1.5, 36), (StudioRect{420, 6, 150, 24}));
    EXPECT_EQ(laneItemRect(map, 2, 0.01, 36).width, 6) << "an item is never narrower than 6 points";

    const StudioRect item{420, 6, 160, 24};
    // Sixteen steps over 160 points are 10 apart. A cell leaves 1 point free on each side and 3
    // above and below, so cell 3 starts at 420 + 30 + 1.
    EXPECT_EQ(laneStepCellRect(item, 0, 16), (StudioRect{421, 9, 8, 18}));
    EXPECT_EQ(laneStepCellRect(item, 3, 16), (StudioRect{451, 9, 8, 18}));
    EXPECT_EQ(laneStepCellAt(item, 16, 421, 12), 0);
    EXPECT_EQ(laneStepCellAt(item, 16, 430, 12), 0) << "the hit area reaches a point past the cell";
    EXPECT_EQ(laneStepCellAt(item, 16, 430.5, 12), 1);
    EXPECT_EQ(laneStepCellAt(item, 16, 579.5, 12), 15);
    EXPECT_EQ(laneStepCellAt(item, 16, 581, 12), std::nullopt);
    EXPECT_EQ(laneStepCellAt(item, 0, 450, 12), std::nullopt);
    // Cells narrower than their 1-point minimum overlap: the first whose hit area holds the point wins.
    const StudioRect tiny{420, 6, 6, 24};
    EXPECT_EQ(laneStepCellAt(tiny, 32, 423, 12), 0);
    // Steps are 6 / 32 = 0.1875 points apart and cell i's hit area ends at 423 + 0.1875 × i. Cell
    // 2 ends at 423.375, so cell 3 is the first to hold 423.5.
    EXPECT_EQ(laneStepCellAt(tiny, 32, 423.5, 12), 3);

    // The zone reaches 4 points outside an edge and 6 inside, both ends included: 416 to 426 at
    // the left, 574 to 584 at the right.
    EXPECT_EQ(laneGrabEdge(item, 416, 12), StudioLaneEdge::left);
    EXPECT_EQ(laneGrabEdge(item, 426, 12), StudioLaneEdge::left);
    EXPECT_EQ(laneGrabEdge(item, 427, 12), std::nullopt);
    EXPECT_EQ(laneGrabEdge(item, 584, 12), StudioLaneEdge::right);
    EXPECT_EQ(laneGrabEdge(item, 585, 12), std::nullopt);
    EXPECT_EQ(laneGrabEdge(item, 420, 2), std::nullopt) << "the zone keeps the item's height";
    EXPECT_EQ(laneGrabEdge({420, 6, 10, 24}, 425, 12), StudioLaneEdge::left) << "near both edges: the left";
}

// Shift or Control is looked at first and wins even over the header at x 20. Then the header
// decides between chevron and name by click count, and on the track a pattern rules out both
// trimming and moving before the grab zone is considered.
TEST(StudioLaneGeometry, aPressActsInItsOrder) {
    using Action = StudioLanePress::Action;
    const StudioRect item{420, 6, 160, 24};
    const auto press = [&](double x, int clicks, std::optional<std::size_t> pattern = std::nullopt,
                           bool shift = false, bool control = false, int steps = 32) {
        StudioLanePressInput input;
        input.x = x;
        // This is the item's middle height, so only x decides what is hit.
        input.y = 18;
        input.clickCount = clicks;
        input.shift = shift;
        input.control = control;
        input.item = item;
        input.patternSize = pattern;
        input.steps = steps;
        return lanePress(input);
    };
    EXPECT_EQ(press(500, 1, std::nullopt, true).action, Action::extendSelection);
    EXPECT_TRUE(press(500, 1, std::nullopt, true).extendWithShift);
    EXPECT_FALSE(press(20, 1, std::nullopt, false, true).extendWithShift);
    EXPECT_FALSE(press(20, 1, std::nullopt, false, true).selects) << "an extending press does not select";

    struct Case {
        double x;
        int clicks;
        std::optional<std::size_t> pattern;
        Action action;
    };
    const Case cases[] = {
        {18, 1, std::nullopt, Action::toggleDetails},  // the chevron, once
        {18, 2, std::nullopt, Action::none},           // its second click does nothing more
        {100, 1, std::nullopt, Action::none},          // the name, once
        {100, 2, std::nullopt, Action::toggleDetails}, // the name, on the second click
        {300, 1, std::nullopt, Action::none},          // the empty track
        {417, 1, std::nullopt, Action::trimLeft},      // beside the item, in the grab zone
        {583, 1, std::nullopt, Action::trimRight},
        {500, 1, std::nullopt, Action::move},
        {500, 2, std::nullopt, Action::move},
        {417, 1, 16, Action::none},        // a patterned layer is never trimmed
        {500, 1, 16, Action::toggleStep},
        {500, 1, 0, Action::none},         // an empty pattern has no cells to toggle
    };
    for (const Case& c : cases) {
        const StudioLanePress decision = press(c.x, c.clicks, c.pattern);
        EXPECT_EQ(decision.action, c.action) << "x " << c.x << ", clicks " << c.clicks;
        // An action of none still selects: only an extending press leaves selection to its own
        // action.
        EXPECT_TRUE(decision.selects);
    }
    EXPECT_EQ(press(500, 1, 16, false, false, 0).action, Action::none) << "no cells at 0 steps";
    // With 32 cells over a 16-entry pattern, cells i and i + 16 are the same entry.
    EXPECT_EQ(press(item.x + 5 * 5 + 2, 1, 16).patternEntry, 5u);
    EXPECT_EQ(press(item.x + 21 * 5 + 2, 1, 16).patternEntry, 5u);
}

TEST(StudioLaneSnap, candidatesInOrderTheNearestWinsAndTiesKeepTheEarlier) {
    StudioSnapInput input;
    input.duration = 1;
    input.pointsPerSecond = 100; // the threshold is 0.06 s
    const std::vector<double> targets{2.0, 3.05};
    input.targets = targets;

    input.start = 2.01;
    EXPECT_EQ(laneSnapStart(input), (StudioSnap{2.0, 2.0, true}));
    // The start is 0.07 s from 2.0, beyond the threshold, but the end at 3.07 is only 0.02 s from
    // 3.05. The layer moves back by that much, and the snap reports the target met, not the new
    // start.
    input.start = 2.07;
    EXPECT_EQ(laneSnapStart(input), (StudioSnap{2.05, 3.05, true})) << "the end meets the second target";
    input.start = 2.5;
    EXPECT_EQ(laneSnapStart(input).snappedTo, std::nullopt);
    input.start = 0.05;
    // Time 0 attracts the start although it is not among the targets.
    EXPECT_EQ(laneSnapStart(input), (StudioSnap{0, 0, true}));

    // Exact ties (binary fractions), at 50 points a second (0.12 s): the earlier proposal wins.
    input.pointsPerSecond = 50;
    const std::vector<double> tied{2.0, 3.125};
    input.targets = tied;
    // The start is 0.0625 s after 2.0 and the end at 3.0625 is 0.0625 s before 3.125. At 100
    // points a second both would lie outside the 0.06 s threshold.
    input.start = 2.0625;
    EXPECT_EQ(laneSnapStart(input), (StudioSnap{2.0, 2.0, true})) << "the first target before the second";
    const std::vector<double> single{1.0};
    input.targets = single;
    input.duration = 0.125;
    // Start and end lie 0.0625 s either side of 1.0. Had the end won, the start would have become
    // 0.875.
    input.start = 0.9375;
    EXPECT_EQ(laneSnapStart(input), (StudioSnap{1.0, 1.0, true})) << "the start's alignment before the end's";

    // The frame grid comes after 0 and the targets.
    input.pointsPerSecond = 100;
    input.targets = {};
    input.duration = 1;
    input.frameDuration = 0.25;
    input.start = 1.3;
    EXPECT_EQ(laneSnapStart(input), (StudioSnap{1.25, 1.25, true}));

    // The same target again plays no haptic; bypass snaps nothing.
    input.previous = 1.25;
    EXPECT_FALSE(laneSnapStart(input).haptic);
    input.bypass = true;
    EXPECT_EQ(laneSnapStart(input), (StudioSnap{1.3, std::nullopt, false}));
}

TEST(StudioLaneMove, roundsClampsAndStaysWithinTheTimeline) {
    StudioSnapInput input;
    input.duration = 2;
    input.pointsPerSecond = 100;
    // The start comes from the first two arguments, not from the input: 1 s plus 123.4 / 100 is
    // 2.234.
    EXPECT_DOUBLE_EQ(laneMoveStep(1, 123.4, 10, input).offset, 2.23) << "rounded to 0.01 s";
    EXPECT_DOUBLE_EQ(laneMoveStep(1, -500, 10, input).offset, 0) << "never left of 0";
    EXPECT_DOUBLE_EQ(laneMoveStep(1, 5000, 10, input).offset, 8) << "the end stays within the timeline";
    input.duration = 20;
    // The upper limit, 10 − 20, is negative, so 0 has to win over it.
    EXPECT_DOUBLE_EQ(laneMoveStep(0, 300, 10, input).offset, 0) << "a layer longer than the timeline sits at 0";
    input.duration = 2;
    input.bypass = true;
    EXPECT_DOUBLE_EQ(laneMoveStep(1, 123.456, 10, input).offset, 2.23) << "Alt still rounds";
    input.bypass = false;
    input.frameDuration = 1.0 / 3;
    const StudioMoveStep snapped = laneMoveStep(0, 133, 10, input);
    // The drag gives 1.33 s and the nearest frame is 4 / 3. Rounding after the snap would give
    // 1.33 again and pull the layer off the frame.
    EXPECT_NEAR(snapped.offset, 4.0 / 3, 1e-12) << "a snapped start is not rounded";
}

TEST(StudioLaneTrim, keepsTwoPercentAndTheLeftEdgesSoundInPlace) {
    StudioLayer layer;
    layer.sound.length = 2;
    layer.offset = 1;
    layer.clipIn = 0.1;
    layer.clipOut = 0.9;
    // 100 points a second: 40 points is 0.4 s, a fifth of the sound.
    StudioTrimStep left = laneTrimStep(layer, StudioLaneEdge::left, 40, 100);
    EXPECT_NEAR(left.layer.clipIn, 0.3, 1e-12);
    // The offset moves by the same 0.4 s as the clip, which keeps the remaining sound at its old
    // time. The duration is (0.9 − 0.3) × 2.
    EXPECT_NEAR(left.layer.offset, 1.4, 1e-12);
    EXPECT_NEAR(left.duration, 1.2, 1e-12);
    // Each call starts from the unchanged layer, not from the last result, so the distance counts
    // from where the drag began.
    left = laneTrimStep(layer, StudioLaneEdge::left, 1000, 100);
    EXPECT_NEAR(left.layer.clipIn, 0.88, 1e-12) << "2 % of the sound stays";
    left = laneTrimStep(layer, StudioLaneEdge::left, -1000, 100);
    EXPECT_EQ(left.layer.clipIn, 0);
    // Only the 0.1 of sound still hidden can come back, which is 0.2 s, however far the drag goes.
    EXPECT_NEAR(left.layer.offset, 0.8, 1e-12);
    layer.offset = 0.1;
    EXPECT_EQ(laneTrimStep(layer, StudioLaneEdge::left, -1000, 100).layer.offset, 0) << "never below 0";

    StudioTrimStep right = laneTrimStep(layer, StudioLaneEdge::right, -1000, 100);
    EXPECT_NEAR(right.layer.clipOut, 0.12, 1e-12);
    EXPECT_EQ(right.layer.offset, 0.1);
    right = laneTrimStep(layer, StudioLaneEdge::right, 1000, 100);
    EXPECT_EQ(right.layer.clipOut, 1);
    EXPECT_NEAR(right.duration, 1.8, 1e-12);
}

TEST(StudioLaneGeometry, dropTimesAccessibilityAndFades) {
    EXPECT_DOUBLE_EQ(studioDropTime(12.346), 12.35);
    // This comparison treats −0.0 and 0.0 as equal, so the sign of the zero is not pinned.
    EXPECT_DOUBLE_EQ(studioDropTime(-0.004), -0.0);
    EXPECT_EQ(studioDropTime(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_STREQ(kStudioBlockMimeType, "application/x-com.zavlib.studio.block");

    EXPECT_EQ(laneAccessibilityValue(1.256, false), "starts at 1.26 s");
    EXPECT_EQ(laneAccessibilityValue(0, true), "starts at 0.00 s, muted");

    const StudioRect block{100, 6, 200, 24};
    // Half a second of 2 s is a quarter of 200 points, so the curve ends at 150. Both control
    // points sit halfway at 125, one at each height, which makes the ends level.
    EXPECT_EQ(fadeInCurve(block, 0.5, 2), (StudioCubic{{100, 30}, {125, 30}, {125, 6}, {150, 6}}));
    EXPECT_EQ(fadeOutCurve(block, 1, 2), (StudioCubic{{200, 6}, {250, 6}, {250, 30}, {300, 30}}));
    EXPECT_EQ(fadeInCurve(block, 5, 2)->to.x, 300) << "a fade longer than the block spans it";
    EXPECT_EQ(fadeInCurve(block, 0, 2), std::nullopt);
    // A block without duration gives no curve, as there is nothing to divide the fade by.
    EXPECT_EQ(fadeOutCurve(block, 1, 0), std::nullopt);
}

} // namespace
} // namespace zav
