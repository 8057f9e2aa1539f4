/*
 * Checks the points of the pitch and loudness curves, the markers drawn on their keys, and which
 * time markers and cue line are visible. Most expectations follow from one mapping: a fraction of
 * the sound runs left to right over the plot, and a value from 0 to 1 runs from its bottom edge to
 * its top. The loudness curve may repeat within the sound, which squeezes its keys into the first
 * repetition; pitch keys span the whole length.
 */
#include "studio/viewcore/StudioCanvasCurves.h"

#include "composition/model/StudioSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

// x runs from 16 to 616 and y from 44 to 244, so a value v is drawn at 244 - 200v; 0.5 gives 144.
const StudioCanvasRect kPlot{16, 44, 600, 200};

StudioSound flatSound() {
    StudioSound sound;
    sound.pitchKeys = {{0, 0.5}, {1, 0.5}};
    sound.loudKeys = {{0, 0, StudioKey::Ease::linear}, {1, 1, StudioKey::Ease::linear}};
    return sound;
}

TEST(StudioCanvasCurves, stepsRaiseThePitchInFiveSemitoneSlices) {
    StudioSound sound = flatSound();
    sound.steps = 0.5; // u = 2: three slices
    EXPECT_TRUE(canvasShowsPitchGuide(sound));
    const auto plain = pitchCurvePoints(sound, false, kPlot, {0, 1});
    const auto stepped = pitchCurvePoints(sound, true, kPlot, {0, 1});
    ASSERT_EQ(plain.size(), 301u) << "one segment per 2 points";
    ASSERT_EQ(stepped.size(), 301u);
    // Five semitones are 5/12 of an octave, and the full height spans log2(200) = 7.64 octaves, so
    // one step is 0.417 / 7.64 × 200 = 10.9 points.
    const double rise = (5.0 / 12) / std::log2(200.0) * 200;
    EXPECT_DOUBLE_EQ(plain[0].y, 144);
    EXPECT_DOUBLE_EQ(stepped[0].y, 144);
    EXPECT_NEAR(stepped[150].y, 144 - rise, 1e-9) << "the middle third";
    // Fraction 1 times three slices would be slice 3, one past the last, so the end has to be held
    // at slice 2.
    EXPECT_NEAR(stepped[300].y, 144 - 2 * rise, 1e-9) << "the end is held at the last step";
    EXPECT_DOUBLE_EQ(stepped[300].x, 616);

    sound.steps = 0.1; // rounds to 0
    EXPECT_FALSE(canvasShowsPitchGuide(sound));
    EXPECT_EQ(pitchCurvePoints(sound, true, kPlot, {0, 1}), plain);
    sound.steps = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(canvasShowsPitchGuide(sound));
}

TEST(StudioCanvasCurves, aPitchAboveTheTopIsDrawnAtTheTop) {
    StudioSound sound = flatSound();
    // 0.95 is drawn at y 54, only 10 points below the top, so even a single step of 10.9 points
    // would leave the plot.
    sound.pitchKeys = {{0, 0.95}, {1, 0.95}};
    sound.steps = 1;
    const auto points = pitchCurvePoints(sound, true, kPlot, {0, 1});
    EXPECT_DOUBLE_EQ(points.back().y, 44);
    // A narrow plot still gets 24 segments.
    EXPECT_EQ(pitchCurvePoints(sound, false, {0, 0, 10, 10}, {0, 1}).size(), 25u);
}

TEST(StudioCanvasCurves, theLoudnessEdgeRepeatsOverTheLength) {
    StudioSound sound = flatSound();
    sound.repeats = 1; // 12 repetitions of a rising ramp
    const auto points = loudnessCurvePoints(sound, kPlot, {0, 1});
    ASSERT_EQ(points.size(), 601u);
    // At 1/24 of the width the ramp is half way up; after 1/12 it starts again.
    EXPECT_NEAR(points[25].y, 244 - 0.5 * 200, 1e-6);
    // Point 55 of 600 is 55 / 600 × 12 = 1.1 repetitions in, so the ramp stands at 0.1 for the
    // second time.
    EXPECT_NEAR(points[55].y, 244 - 0.1 * 200, 1e-6);
    sound.repeats = 0;
    EXPECT_NEAR(loudnessCurvePoints(sound, kPlot, {0, 1})[300].y, 144, 1e-9);
    // A zoomed view reads only the visible part.
    EXPECT_NEAR(loudnessCurvePoints(sound, kPlot, {0.5, 1}).front().y, 144, 1e-9);
    EXPECT_TRUE(loudnessCurvePoints(sound, {0, 0, 1, 100}, {0, 1}).empty());
    EXPECT_EQ(loudnessCurvePoints(sound, {0, 0, 20, 100}, {0, 1}).size(), 49u);
}

TEST(StudioCanvasCurves, keyMarkersSizeShapeAndPlace) {
    StudioSound sound = flatSound();
    sound.repeats = 1;
    sound.pitchKeys = {{0.25, 0.5, StudioKey::Ease::hold}, {0.5, 1}, {1.2, 0.5}, {2, 0.5}};
    sound.loudKeys = {{0.5, 1}};
    const StudioCanvasGeometry geometry({0, 0, 632, 260}, {0, 1}, 2, 0);
    const StudioCanvasKeyRef loud0{StudioCanvasLine::loud, 0};
    const StudioCanvasKeyRef pitch0{StudioCanvasLine::pitch, 0};
    const StudioCanvasKeyRef pitch1{StudioCanvasLine::pitch, 1};
    // The last three arguments are the selected, the dragged and the hovered key.
    const auto markers = canvasKeyMarkers(sound, geometry, pitch0, std::nullopt, pitch1);
    // Loudness first, then pitch; the key at 1.2 is 120 points outside, 2 further still.
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].ref, loud0);
    // With 12 repetitions a loudness key at 0.5 stands at 0.5 / 12 of the width, which is x 41 and
    // not the middle.
    EXPECT_DOUBLE_EQ(markers[0].centre.x, 16 + 600 * 0.5 / 12);
    EXPECT_DOUBLE_EQ(markers[0].centre.y, 44);
    EXPECT_EQ(markers[1].ref, pitch0);
    EXPECT_TRUE(markers[1].hold);
    EXPECT_TRUE(markers[1].selected);
    EXPECT_DOUBLE_EQ(markers[1].radius, 7);
    EXPECT_DOUBLE_EQ(markers[1].strokeWidth, 2.5);
    EXPECT_EQ(markers[2].ref, pitch1);
    EXPECT_DOUBLE_EQ(markers[2].radius, 8.5) << "hovered";
    EXPECT_DOUBLE_EQ(markers[2].strokeWidth, 3);
    EXPECT_FALSE(markers[2].hold);
    // Dragging one key enlarges it; a hovered other stays enlarged too.
    const auto dragged = canvasKeyMarkers(sound, geometry, std::nullopt, pitch0, pitch1);
    EXPECT_DOUBLE_EQ(dragged[1].radius, 8.5);
    EXPECT_DOUBLE_EQ(dragged[2].radius, 8.5);
    EXPECT_DOUBLE_EQ(dragged[0].radius, 7);
    // Up to 7 points outside the plot a key is still drawn.
    sound.pitchKeys = {
        {1 + 6.9 / 600, 0.5}, {1 + 7.5 / 600, 0.5}, {std::numeric_limits<double>::quiet_NaN(), 0.5}};
    // Left are the loudness key and the pitch key 6.9 points outside. The list of references below
    // does not look at places, so it counts all four keys.
    EXPECT_EQ(canvasKeyMarkers(sound, geometry, std::nullopt, std::nullopt, std::nullopt).size(), 2u);
    EXPECT_EQ(canvasKeyRefs(sound).size(), 4u);
}

TEST(StudioCanvasCurves, markersAndTheCueShowOnlyInView) {
    // A sound of 2 s starting at 10 s, its second half in view.
    const StudioCanvasGeometry geometry({0, 0, 632, 260}, {0.5, 1}, 2, 10);
    // The view covers 11 s to 12 s, 600 points a second. 11.5008 s falls on 16 + 300.48 = 316.48
    // and is rounded to 316.5.
    const auto xs = canvasMarkerXs({9, 11, 11.5008, 12, 12.5}, geometry);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_DOUBLE_EQ(xs[0], 16);
    EXPECT_DOUBLE_EQ(xs[1], 316.5) << "rounded to the half point";
    EXPECT_DOUBLE_EQ(xs[2], 616);
    EXPECT_TRUE(canvasShowsCueLine(0.6, {0.5, 1}, false));
    EXPECT_FALSE(canvasShowsCueLine(0.6, {0.5, 1}, true)) << "the playhead takes its place";
    EXPECT_FALSE(canvasShowsCueLine(0.00005, {0, 1}, false)) << "a cue at the start has no line";
    EXPECT_FALSE(canvasShowsCueLine(0.4, {0.5, 1}, false));
}

} // namespace
} // namespace zav
