/*
 * Checks how a ruler over the timeline picks its tick steps, places ticks and labels, finds
 * markers and shapes the playhead. The mapping supplies the scale: it fixes the major step, which
 * fixes the minor one, and ticks then cover just the visible span. Marker hits and cursor zones
 * use the same reach of 6 points and both leave out markers past the total.
 */
#include "composition/model/StudioTimeUnits.h"
#include "studio/viewcore/StudioTimelineRulerRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

// When no step spans 64 points the largest is used: at 600 s the track has 1.67 points a second,
// so 10 s covers only about 17.
TEST(StudioTimelineRulerRules, theMajorStepIsTheFirstToSpan64Points) {
    const StudioTimeUnits seconds = StudioTimeUnits::seconds();
    struct Case {
        double total;
        double major;
    };
    // A 1,000-point track: 64 points is 0.064 s of a 1-second timeline, 6.4 s of a 100-second one.
    const Case cases[] = {{0.5, 0.05}, {1, 0.1}, {10, 1}, {20, 2}, {100, 10}, {600, 10}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(timelineMajorStep(seconds, StudioTimelineMapping(1236, c.total, {0, 1})), c.major)
            << c.total;
    }
    EXPECT_DOUBLE_EQ(timelineMinorStep(seconds, 0.5), 0.1);

    // Frames at 25: 0.04, 0.08, 0.24, 0.48, then 1, 2, 5, 10 s; below a second the minor tick is a frame.
    const StudioTimeUnits frames = StudioTimeUnits::frames(25);
    const Case frameCases[] = {{1, 0.08}, {3, 0.24}, {6, 0.48}, {10, 1}, {30, 2}, {70, 5}, {150, 10}, {1000, 10}};
    for (const Case& c : frameCases) {
        EXPECT_NEAR(timelineMajorStep(frames, StudioTimelineMapping(1236, c.total, {0, 1})), c.major, 1e-12)
            << c.total;
    }
    EXPECT_NEAR(timelineMinorStep(frames, 0.48), 0.04, 1e-12);
    EXPECT_NEAR(timelineMinorStep(frames, 0.08), 0.04, 1e-12);
    // From a second up the minor step is a plain fraction again, no longer a frame.
    EXPECT_DOUBLE_EQ(timelineMinorStep(frames, 2), 0.5);
    EXPECT_DOUBLE_EQ(timelineMinorStep(StudioTimeUnits::frames(0), 1), 0.2) << "a rate of 0 rules in seconds";
}

TEST(StudioTimelineRulerRules, ticksRunFromTheVisibleStartToTheVisibleEnd) {
    const StudioTimelineMapping map(1236, 10, {0.25, 0.5});
    const std::vector<StudioTimelineTick> ticks = timelineTicks(StudioTimeUnits::seconds(), map, 10);
    // 400 points a second: major 0.25 s, minor 0.05 s; from 2.5 s to 5 s.
    ASSERT_EQ(ticks.size(), 51u);
    EXPECT_DOUBLE_EQ(ticks.front().time, 2.5);
    EXPECT_DOUBLE_EQ(ticks.front().x, 220);
    EXPECT_TRUE(ticks.front().major);
    EXPECT_FALSE(ticks[1].major);
    EXPECT_TRUE(ticks[5].major);
    EXPECT_NEAR(ticks.back().time, 5, 1e-9);

    // Bad input: a total of 0 and a span of no width draw a tick or a few, not a division by zero.
    EXPECT_FALSE(timelineTicks(StudioTimeUnits::seconds(), StudioTimelineMapping(1236, 0, {0, 1}), 0).empty());
    EXPECT_LE(timelineTicks(StudioTimeUnits::seconds(), StudioTimelineMapping(1236, 10, {0.5, 0.5}), 10).size(), 2u);
}

TEST(StudioTimelineRulerRules, labelsReachAndStayInsideTheTimeArea) {
    const StudioTimelineMapping map(1236, 10, {0, 1});
    // A label reaches 60 points to either side of its tick, the limit included, so 561 and 439 are
    // each one point too far from 500.
    EXPECT_TRUE(timelineLabelReaches(500, 560, 600));
    EXPECT_FALSE(timelineLabelReaches(500, 561, 600));
    EXPECT_FALSE(timelineLabelReaches(500, 300, 439));
    // A label is centred on its tick, then held between 218 and 1222: centred on 220 it would
    // start at 205, and on 1220 it would end at 1235.
    EXPECT_DOUBLE_EQ(timelineLabelLeft(220, 30, map), 218);
    EXPECT_DOUBLE_EQ(timelineLabelLeft(600, 30, map), 585);
    EXPECT_DOUBLE_EQ(timelineLabelLeft(1220, 30, map), 1192);
}

TEST(StudioTimelineRulerRules, theNearestMarkerWithinSixPointsTheEarlierOnATie) {
    const StudioTimelineMapping map(1236, 10, {0, 1});
    const std::vector<double> markers{2, 2.1, 12, 1.9};
    EXPECT_EQ(timelineMarkerNear(markers, 10, map, 423), 2.0);
    // Earlier means earlier in the list, not in time: 2 stands before 1.9, so it wins the tie.
    EXPECT_EQ(timelineMarkerNear(markers, 10, map, 415), 2.0) << "2 and 1.9 are 5 points away: the earlier";
    EXPECT_EQ(timelineMarkerNear(markers, 10, map, 429), 2.1);
    EXPECT_EQ(timelineMarkerNear(markers, 10, map, 437), std::nullopt);
    EXPECT_EQ(timelineMarkerNear(markers, 10, map, 1418), std::nullopt) << "a marker past the total is not hit";

    std::vector<double> many;
    for (int i = 0; i < 600; ++i) {
        many.push_back(i * 0.0166);
    }
    // These markers are 1.66 points apart, so several are within reach of any point among them.
    EXPECT_TRUE(timelineMarkerNear(many, 10, map, 600).has_value());
}

TEST(StudioTimelineRulerRules, shapesStripsAndTheOverlaysPlayhead) {
    const StudioTimelineMapping map(1236, 10, {0, 1});
    EXPECT_EQ(timelineMarkerPin(420, 28)[3], (StudioCanvasPoint{420, 26}));
    EXPECT_EQ(timelineMarkerNameRect(420, 300.2), (StudioRect{426, 2, 120, 14}));
    EXPECT_EQ(timelineMarkerNameRect(420, 40.2), (StudioRect{426, 2, 41, 14}));
    const StudioTimelinePlayhead head = timelinePlayheadShape(420, 28);
    EXPECT_EQ(head.head, (StudioRect{415, 14, 10, 10}));
    // The stem starts 2 points above the head's lower edge at 24, so no gap shows between them.
    EXPECT_EQ(head.stem, (StudioRect{419.5, 22, 1, 6}));
    EXPECT_DOUBLE_EQ(timelineClampedX(map, -3, 10), 220);
    // The exact position is 420.37, put on the nearest half point.
    EXPECT_DOUBLE_EQ(timelineClampedX(map, 2.0037, 10), 420.5);
    // Time 20 is held at the total of 10, and the strip is centred there: 1220 − 16 / 2 = 1212.
    EXPECT_EQ(timelineTimeStrip(map, 20, 10, 16, 28), (StudioRect{1212, 0, 16, 28}));

    const StudioTimelineMapping zoomed(1236, 10, {0.25, 0.5});
    EXPECT_EQ(timelineOverlayPlayheadX(zoomed, 2, 10), std::nullopt);
    EXPECT_EQ(timelineOverlayPlayheadX(zoomed, 3, 10), 420);
    EXPECT_EQ(timelineOverlayPlayheadX(map, -1, 10), 220) << "a negative time is held at 0 first";
    // Held at 0, the time still lies left of the visible start at 2.5 s, so there is no playhead.
    EXPECT_EQ(timelineOverlayPlayheadX(zoomed, -1, 10), std::nullopt);

    const std::vector<double> markers{2, 11};
    const StudioRulerCursorZones zones = timelineRulerCursorZones(markers, 10, map, 28);
    EXPECT_EQ(zones.timeArea, (StudioRect{220, 0, 1000, 28}));
    EXPECT_EQ(zones.markers, (std::vector<StudioRect>{{414, 0, 12, 28}}));
}

} // namespace
} // namespace zav
