/*
 * Checks how the time ruler picks a step for the current zoom, turns it into fading tick marks,
 * and keeps the cue badge and labels within the ruler. The geometry gives points per second,
 * rulerTicks turns that into a step with subdivisions, and rulerTickMarks lays these out over the
 * plot. The grid step is derived from the same ticks, so it has to be asked for after them and
 * with the same units.
 */
#include "studio/viewcore/StudioCanvasRuler.h"

#include "composition/model/StudioTimeUnits.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zav {
namespace {

// A plot 600 points wide showing `span` seconds from `start`.
StudioCanvasGeometry plotOver(double start, double span) {
    // The visible range is the whole sound, so span is both the length and the time on screen, and
    // points per second are 600 ÷ span.
    return StudioCanvasGeometry({0, 0, 632, 260}, {0, 1}, span, start);
}

TEST(StudioCanvasRuler, stepsInSecondsSpanAtLeast72Points) {
    struct Case {
        double span;
        double step;
        int subdivisions;
    };
    // The smallest step of at least 72 points wins. Over 2 s, 0.25 s is 75 points; over 60 s, 10 s
    // is 100 points. At 6000 s the largest step is taken although it spans one point, and at 0.001
    // s the step stays 0.001 s although it already spans 600.
    const Case cases[] = {
        {2, 0.25, 5},                                  // k = 300: 0.2 s would be 60 points
        {1, 0.2, 4},                                   // k = 600: 2 × a power of ten is split in four
        {0.01, 0.002, 4},                              // k = 60,000
        {0.001, 0.001, 5}, {60, 10, 5}, {6000, 10, 5}, // nothing spans 72 points: 10 s
    };
    for (const Case& c : cases) {
        const StudioRulerTicks ticks = rulerTicks(StudioTimeUnits::seconds(), plotOver(0, c.span));
        EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.span;
        EXPECT_EQ(ticks.subdivisions, c.subdivisions) << c.span;
        EXPECT_DOUBLE_EQ(ticks.pointsPerSecond, 600 / c.span);
    }
    EXPECT_DOUBLE_EQ(
        rulerGridStep(StudioTimeUnits::seconds(), rulerTicks(StudioTimeUnits::seconds(), plotOver(0, 2))),
        0.05);
}

TEST(StudioCanvasRuler, stepsInFramesComeFromTheFrameCandidates) {
    struct Case {
        double rate;
        double span;
        double frames;
        int subdivisions;
    };
    // Here m is the rate rounded to whole frames. A step of few frames is split no finer than
    // single frames, so 2 frames get two subdivisions and 1 frame gets one.
    const Case cases[] = {
        {25, 6, 25, 5},    // k = 100: 4, 8, 20, 40, 48 points, then 25 frames = 100
        {24, 600, 240, 5}, // k = 1: nothing spans 72, so 10 m
        {24, 0.5, 2, 2},   // k = 1200: 2 frames = 100 points
        {24, 0.1, 1, 1},   // k = 6000: one frame
        {30, 1.5, 10, 5},  // k = 400: 5 frames = 66.7, 10 frames = 133
        {1.2, 100, 10, 5}, // m rounds below 2, so 1: nothing spans 72 points, 10 m frames
    };
    for (const Case& c : cases) {
        const StudioTimeUnits units = StudioTimeUnits::frames(c.rate);
        const StudioRulerTicks ticks = rulerTicks(units, plotOver(0, c.span));
        // Frames become seconds through the true rate, not the rounded m: ten frames at 1.2 fps
        // last 10 ÷ 1.2 s.
        EXPECT_NEAR(ticks.step, c.frames / c.rate, 1e-12) << c.rate << " fps over " << c.span;
        EXPECT_EQ(ticks.subdivisions, c.subdivisions) << c.rate << " fps over " << c.span;
        // With frames the grid is one frame wide whatever step the ruler chose.
        EXPECT_DOUBLE_EQ(rulerGridStep(units, ticks), 1 / c.rate);
    }
}

TEST(StudioCanvasRuler, ticksStartAtTheStepBeforeTheViewAndFadeFromTheAnchor) {
    // 2 s from 0.9 s: steps of 0.25 s in five, the first visible tick at 0.9.
    const StudioCanvasGeometry geometry = plotOver(0.9, 2);
    const StudioRulerTicks ticks = rulerTicks(StudioTimeUnits::seconds(), geometry);
    const std::vector<StudioRulerTick> marks = rulerTickMarks(ticks, geometry.plot(), 316);
    ASSERT_FALSE(marks.empty());
    // The step before the view starts at 0.75, and its subdivisions at 0.75, 0.80 and 0.85 fall
    // left of the plot, so they give no marks.
    EXPECT_NEAR(marks.front().time, 0.9, 1e-9);
    EXPECT_FALSE(marks.front().major);
    EXPECT_NEAR(marks.back().time, 2.9, 1e-9);
    EXPECT_EQ(marks.size(), 41u) << "one tick per 0.05 s, both ends included";
    const auto major =
        std::find_if(marks.begin(), marks.end(), [](const StudioRulerTick& t) { return t.major; });
    ASSERT_NE(major, marks.end());
    EXPECT_NEAR(major->time, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(major->height, 10);
    EXPECT_DOUBLE_EQ(major->x, 16 + 300 * (1.0 - 0.9));
    // Weight |x − anchor| ÷ (0.6 × 600): 270 ÷ 360.
    EXPECT_NEAR(major->alpha, 0.55 * (1 - 0.55 * 270.0 / 360), 1e-12);
    // The weight stops at 1, so a tick far from the anchor keeps 1 − 0.55 = 0.45 of its base
    // alpha, 0.55 for major ticks and 0.28 for minor ones.
    for (const StudioRulerTick& tick : marks) {
        EXPECT_GE(tick.alpha, (tick.major ? 0.55 : 0.28) * 0.45 - 1e-12);
    }
}

TEST(StudioCanvasRuler, noTicksBeforeZeroAndAtMost400Steps) {
    const StudioCanvasGeometry geometry = plotOver(-1, 2);
    const auto marks = rulerTickMarks(rulerTicks(StudioTimeUnits::seconds(), geometry), geometry.plot(), 316);
    ASSERT_FALSE(marks.empty());
    EXPECT_NEAR(marks.front().time, 0, 1e-9);
    // Ten minutes on a plot a point wide: 10 s steps, never more than 400 of them.
    const StudioCanvasGeometry tiny({0, 0, 33, 100}, {0, 1}, 1e9, 0);
    const StudioRulerTicks longTicks = rulerTicks(StudioTimeUnits::seconds(), tiny);
    EXPECT_DOUBLE_EQ(longTicks.step, 10);
    EXPECT_LE(rulerTickMarks(longTicks, tiny.plot(), 16).size(), 400u * 5);
}

TEST(StudioCanvasRuler, theBadgeAndLabelsStayInsideTheRuler) {
    const StudioCanvasRect ruler{0, 0, 632, 28};
    // The badge is its text width rounded up plus 16, so 41 + 16 = 57, centred on the cue. Near an
    // end it stops 2 points short of the ruler's edge, while labels stop 6 points short.
    EXPECT_EQ(cueBadgeRect(316, 40.2, ruler), (StudioCanvasRect{316 - 28.5, 1, 57, 25}));
    EXPECT_DOUBLE_EQ(cueBadgeRect(3, 40, ruler).x, 2);
    EXPECT_DOUBLE_EQ(cueBadgeRect(630, 40, ruler).x, 632 - 56 - 2);
    EXPECT_DOUBLE_EQ(rulerLabelLeft(16, 30, ruler), 6);
    EXPECT_DOUBLE_EQ(rulerLabelLeft(630, 30, ruler), 632 - 36);
    EXPECT_DOUBLE_EQ(rulerLabelLeft(300, 30, ruler), 285);

    const StudioCanvasRect badge{100, 1, 50, 25};
    // The badge ends at 150 and hides labels up to 154, so a label starting at 152 goes and one at
    // 155 stays.
    EXPECT_TRUE(rulerLabelHidden({152, 3, 20, 13}, &badge)) << "within 4 points of the badge";
    EXPECT_FALSE(rulerLabelHidden({155, 3, 20, 13}, &badge));
    EXPECT_FALSE(rulerLabelHidden({120, 3, 20, 13}, nullptr)) << "no badge, no hiding";
}

} // namespace
} // namespace zav
