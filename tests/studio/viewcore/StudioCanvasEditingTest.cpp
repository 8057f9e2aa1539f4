/*
 * Checks the decisions behind editing on the canvas: what a press hits, where a dragged or added
 * key may go, what it snaps to, what is read out, and where handles, buttons and bubbles stand.
 * The functions take a sound or plain numbers together with a geometry that converts between
 * points on screen, fractions of the sound and seconds. Reach and snapping distances are given in
 * screen points, so they cover less time as the view zooms in. Absent results are empty optionals,
 * which the tests compare with std::nullopt.
 */
#include "studio/viewcore/StudioCanvasEditing.h"

#include "composition/model/StudioSound.h"
#include "composition/model/StudioTimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

constexpr double kEditingNaN = std::numeric_limits<double>::quiet_NaN();

// 632 × 360: the plot is 600 × 300 from (16, 44), the whole sound in view.
StudioCanvasGeometry editingGeometry(double length = 2, double start = 0, StudioVisibleRange visible = {}) {
    // The plot ends at x 616 and y 344. A value v is drawn at 344 - 300v, so 0.8 is at y 104 and
    // 0.2 at y 284.
    return StudioCanvasGeometry({0, 0, 632, 360}, visible, length, start);
}

StudioSound editingFlatSound() {
    StudioSound sound;
    sound.length = 2;
    sound.pitchKeys = {{0, 0.8}, {0.5, 0.8}, {1, 0.8}};
    // Only the first loudness key is linear, which lets a later test tell whether an added key
    // takes its ease from the key before it.
    sound.loudKeys = {{0, 0.2, StudioKey::Ease::linear}, {0.5, 0.2}, {1, 0.2}};
    return sound;
}

TEST(StudioCanvasEditing, aKeyIsHitWithin16PointsAndTheLoudnessKeyWinsATie) {
    StudioSound sound = editingFlatSound();
    sound.loudKeys[1].v = 0.8; // on top of the middle pitch key at (316, 104)
    const StudioCanvasGeometry geometry = editingGeometry();
    EXPECT_EQ(canvasKeyHit(sound, geometry, {316, 104}), (StudioCanvasKeyRef{StudioCanvasLine::loud, 1}));
    // Exactly 16 points below both keys: the limit itself still hits.
    EXPECT_EQ(canvasKeyHit(sound, geometry, {316, 120}), (StudioCanvasKeyRef{StudioCanvasLine::loud, 1}));
    EXPECT_EQ(canvasKeyHit(sound, geometry, {316, 120.5}), std::nullopt) << "16.5 points away";
    EXPECT_EQ(canvasKeyHit(sound, geometry, {20, 104}), (StudioCanvasKeyRef{StudioCanvasLine::pitch, 0}));
    // The nearer one wins whatever the order.
    sound.loudKeys[1].v = 0.78;
    // The loudness key has moved to y 110, 8 points from the press, while the pitch key at y 104
    // is only 2 away. Distance is compared first, and the preference for loudness decides ties
    // only.
    EXPECT_EQ(canvasKeyHit(sound, geometry, {316, 102}), (StudioCanvasKeyRef{StudioCanvasLine::pitch, 1}));
    // A key with no finite place is never hit.
    sound.pitchKeys[1].v = kEditingNaN;
    sound.loudKeys[1].v = kEditingNaN;
    // The remaining keys stand at x 16 and x 616, far out of reach, so a hit here could only come
    // from a key whose value is not a number.
    EXPECT_EQ(canvasKeyHit(sound, geometry, {316, 104}), std::nullopt);
}

TEST(StudioCanvasEditing, aCurveIsHitWithin10PointsAndLoudnessOnlyInItsFirstRepeat) {
    StudioSound sound = editingFlatSound(); // pitch at y 104, loudness at y 284
    const StudioCanvasGeometry geometry = editingGeometry();
    struct Case {
        StudioCanvasPoint point;
        std::optional<StudioCanvasLine> line;
    };
    // Both limits are inclusive: y 114 is 10 points from the pitch curve, and x 12 is 4 points
    // left of the plot.
    const Case cases[] = {
        {{200, 110}, StudioCanvasLine::pitch},
        {{200, 114}, StudioCanvasLine::pitch},
        {{200, 114.5}, std::nullopt},
        {{200, 280}, StudioCanvasLine::loud},
        {{200, 200}, std::nullopt},
        {{12, 104}, StudioCanvasLine::pitch},  // 4 points left of the plot
        {{11.5, 104}, std::nullopt},           // 4.5 points left
        {{200, 34}, std::nullopt},             // above the widened plot
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvasLineHit(sound, geometry, c.point), c.line) << c.point.x << ", " << c.point.y;
    }
    // Equal distances: pitch.
    sound.loudKeys = {{0, 0.74}, {1, 0.74}}; // y 122
    sound.pitchKeys = {{0, 0.8}, {1, 0.8}};  // y 104
    // y 113 is 9 points from both curves. One point lower, loudness is nearer, 8 against 10. Note
    // that this tie goes to pitch, while a tie between keys goes to loudness.
    EXPECT_EQ(canvasLineHit(sound, geometry, {200, 113}), StudioCanvasLine::pitch);
    EXPECT_EQ(canvasLineHit(sound, geometry, {200, 114}), StudioCanvasLine::loud);
    // repeats 0.5: R = 7, so only the first seventh of the plot reaches the loudness curve.
    sound.repeats = 0.5;
    // The first repetition ends at x 16 + 85.7 = 101.7. The press is 2 points from the loudness
    // curve at y 122 but 20 from pitch at y 104, so past that end neither curve is in reach.
    EXPECT_EQ(canvasLineHit(sound, geometry, {16 + 600.0 / 7 - 2, 124}), StudioCanvasLine::loud);
    EXPECT_EQ(canvasLineHit(sound, geometry, {16 + 600.0 / 7 + 2, 124}), std::nullopt);
}

TEST(StudioCanvasEditing, clicksAddKeysOnlyBetweenTheEndsAtTheCurvesOwnValueUpToTwelve) {
    StudioSound sound; // pitch keys at 0, 0.5 and 1
    ASSERT_EQ(sound.pitchKeys.size(), 3u);
    int added = 0;
    for (int i = 1; i <= 10; ++i) {
        // The times run from 0.093 in steps of 0.09. Every accepted key is put into the sound, so
        // the next call sees a fuller line, and the tenth call is refused at twelve keys.
        const auto key = canvasKeyToAdd(sound, StudioCanvasLine::pitch, i * 0.09 + 0.003);
        if (!key) {
            break;
        }
        auto& keys = sound.pitchKeys;
        // Compared before the key is inserted. Afterwards the curve would pass through the new key
        // anyway and the check would prove nothing.
        EXPECT_NEAR(key->key.v, evaluateKeyCurve(keys, key->key.t), 1e-15);
        EXPECT_EQ(key->key.ease, keys[static_cast<std::size_t>(key->index) - 1].ease);
        // The returned index is the place to insert at, which keeps the keys sorted by time; the
        // key before it is at index - 1.
        keys.insert(keys.begin() + key->index, key->key);
        ++added;
    }
    EXPECT_EQ(added, 9) << "the default pitch curve takes nine more keys";
    EXPECT_EQ(sound.pitchKeys.size(), kStudioCanvasMaximumKeys);

    const StudioSound fresh = editingFlatSound();
    // Before the first or after the last key: the clamp to 0.001 … 0.999 still lies inside, so a curve
    // whose ends sit inward shows it.
    StudioSound inward = fresh;
    inward.pitchKeys = {{0.2, 0.5}, {0.8, 0.5}};
    EXPECT_EQ(canvasKeyToAdd(inward, StudioCanvasLine::pitch, 0.1), std::nullopt);
    EXPECT_EQ(canvasKeyToAdd(inward, StudioCanvasLine::pitch, 0.9), std::nullopt);
    // A time of -3 is first brought to 0.001, which lies between the keys at 0 and 0.5, so a key
    // is still offered.
    EXPECT_EQ(canvasKeyToAdd(fresh, StudioCanvasLine::pitch, -3)->key.t, 0.001);
    EXPECT_EQ(canvasKeyToAdd(fresh, StudioCanvasLine::pitch, kEditingNaN), std::nullopt);
    // The ease is the one of the key before: the first loudness key is linear.
    const auto loud = canvasKeyToAdd(fresh, StudioCanvasLine::loud, 0.25);
    ASSERT_TRUE(loud);
    EXPECT_EQ(loud->index, 1);
    EXPECT_EQ(loud->key.ease, StudioKey::Ease::linear);
    // Beyond the first repeat of the loudness curve nothing is added.
    StudioSound repeated = fresh;
    repeated.repeats = 0.5; // R = 7
    // The click is a fraction of the whole sound, the key time a fraction of one repetition: 0.1 ×
    // 7 = 0.7. A click at 1/7 is already the end of the first repetition.
    EXPECT_NEAR(canvasKeyToAdd(repeated, StudioCanvasLine::loud, 0.1)->key.t, 0.7, 1e-12);
    EXPECT_EQ(canvasKeyToAdd(repeated, StudioCanvasLine::loud, 1.0 / 7), std::nullopt);
    // A line with one key takes none.
    StudioSound single = fresh;
    single.pitchKeys = {{0.5, 0.5}};
    EXPECT_EQ(canvasKeyToAdd(single, StudioCanvasLine::pitch, 0.7), std::nullopt);
}

TEST(StudioCanvasEditing, innerKeysKeepTheirGapAndEndKeysTheirTime) {
    const std::vector<StudioKey> keys = {{0, 0}, {0.4, 0}, {0.7, 0}, {1, 0}};
    // The arguments are the keys, the index, the wanted time and the time kept when no move is
    // allowed. An inner key stays 0.002 away from both neighbours, here between 0.002 and 0.698.
    EXPECT_DOUBLE_EQ(canvasInnerKeyTime(keys, 1, -5, 0.4), 0.002);
    EXPECT_DOUBLE_EQ(canvasInnerKeyTime(keys, 1, 0.9, 0.4), 0.698);
    EXPECT_DOUBLE_EQ(canvasInnerKeyTime(keys, 1, 0.5, 0.4), 0.5);
    EXPECT_DOUBLE_EQ(canvasInnerKeyTime(keys, 0, 0.5, 0), 0) << "an end key keeps its time";
    EXPECT_DOUBLE_EQ(canvasInnerKeyTime(keys, 3, 0.5, 1), 1);
    // Neighbours 0.003 apart: the key's time becomes the right bound.
    const std::vector<StudioKey> close = {{0, 0}, {0.5, 0}, {0.501, 0}, {0.503, 0}, {1, 0}};
    // The left bound is 0.5 + 0.002 = 0.502 and the right one 0.503 - 0.002 = 0.501. They have
    // crossed, and the right bound wins.
    EXPECT_NEAR(canvasInnerKeyTime(close, 2, 0.1, 0.501), 0.501, 1e-12);
    // Neighbours closer than 0.002: no allowed time exists after the left one, so the key stays.
    const std::vector<StudioKey> tight = {{0, 0}, {0.5, 0}, {0.5005, 0}, {0.501, 0}, {1, 0}};
    // The right bound, 0.501 - 0.002 = 0.499, would put the key before its left neighbour at 0.5
    // and break the order of the keys.
    EXPECT_DOUBLE_EQ(canvasInnerKeyTime(tight, 2, 0.1, 0.5005), 0.5005);
    EXPECT_DOUBLE_EQ(canvasInnerKeyTime(tight, 2, kEditingNaN, 0.5005), 0.5005);

    // The arguments are the number of keys and the index. The first and last key hold the ends of
    // the curve and cannot be removed, and an index past the end is refused as well.
    EXPECT_FALSE(canvasKeyRemovable(3, 0));
    EXPECT_TRUE(canvasKeyRemovable(3, 1));
    EXPECT_FALSE(canvasKeyRemovable(3, 2));
    EXPECT_FALSE(canvasKeyRemovable(1, 0));
    EXPECT_FALSE(canvasKeyRemovable(3, 7));

    const StudioCanvasRect plot = editingGeometry().plot(); // 44 … 344
    // Exactly 46 points beyond the top or bottom edge is not yet far enough; the distance has to
    // be greater.
    EXPECT_FALSE(canvasKeyPulledAway(plot, 44 - 46));
    EXPECT_TRUE(canvasKeyPulledAway(plot, 44 - 46.5));
    EXPECT_FALSE(canvasKeyPulledAway(plot, 344 + 46));
    EXPECT_TRUE(canvasKeyPulledAway(plot, 344 + 47));
}

TEST(StudioCanvasEditing, valuesSnapToTheirStepWithin4Points) {
    StudioSound sound;
    EXPECT_DOUBLE_EQ(canvasValueStep(sound, StudioCanvasLine::loud), 0.05);
    // One semitone as a share of the pitch range, which spans log2(200) octaves of 12 semitones.
    EXPECT_DOUBLE_EQ(canvasValueStep(sound, StudioCanvasLine::pitch), 1 / (12 * std::log2(200.0)));
    sound.kind = "recording";
    // For a recording the full height is 48 semitones, 24 up and 24 down from the middle, so the
    // same pitch line has another step.
    EXPECT_DOUBLE_EQ(canvasValueStep(sound, StudioCanvasLine::pitch), 1.0 / 48);

    // A 300-point plot: 0.512 is 3.6 points from 0.5, 0.515 is 4.5.
    EXPECT_DOUBLE_EQ(*canvasValueSnap(0.05, 0.512, 300), 0.5);
    EXPECT_EQ(canvasValueSnap(0.05, 0.515, 300), std::nullopt);
    EXPECT_EQ(canvasValueSnap(0.05, kEditingNaN, 300), std::nullopt);
    EXPECT_DOUBLE_EQ(*canvasValueSnap(1.0 / 48, 0.5 + 1.0 / 48 + 0.001, 300), 0.5 + 1.0 / 48);
}

TEST(StudioCanvasEditing, timesSnapToTheNearestOfTheGridAndTheMarkers) {
    // Grid 0.1, markers at 0.33 and 0.34, tolerance 0.02.
    struct Case {
        double fraction;
        std::optional<double> snapped;
    };
    const Case cases[] = {
        {0.31, 0.3}, {0.325, 0.33}, {0.335, 0.33}, {0.339, 0.34}, {0.45, std::nullopt}, {0.41, 0.4},
    };
    // At 0.325 the marker at 0.33 is nearer than the grid line at 0.3. At 0.45 the nearest grid
    // line is 0.05 away, more than the tolerance of 0.02, so nothing snaps.
    for (const Case& c : cases) {
        const auto snapped = canvasTimeSnap(c.fraction, 0.1, {0.33, 0.34}, 0.02);
        ASSERT_EQ(snapped.has_value(), c.snapped.has_value()) << c.fraction;
        if (snapped) {
            EXPECT_NEAR(*snapped, *c.snapped, 1e-12) << c.fraction;
        }
    }
    // Equal distances: the grid before a marker, an earlier marker before a later one.
    EXPECT_NEAR(*canvasTimeSnap(0.35, 0.1, {0.4}, 0.1), 0.3, 1e-12);
    // A grid step of 0 stands for no grid, so only the two markers, each 0.1 away, are candidates.
    EXPECT_DOUBLE_EQ(*canvasTimeSnap(0.5, 0, {0.4, 0.6}, 0.2), 0.4);
    // No grid: markers only.
    EXPECT_EQ(canvasTimeSnap(0.5, 0, {}, 1), std::nullopt);

    // 6 points on a 600-point plot over half the sound.
    EXPECT_DOUBLE_EQ(canvasTimeSnapTolerance(editingGeometry(2, 0, {0.25, 0.75})), 0.005);
    // The grid of a 2 s sound over 600 points in seconds: 0.05 s ÷ 2.
    EXPECT_NEAR(canvasGridStepFraction(StudioTimeUnits::seconds(), editingGeometry()), 0.025, 1e-12);
    // One frame at 25 frames a second lasts 0.04 s, and 0.04 / 2 s = 0.02 of the sound.
    EXPECT_NEAR(canvasGridStepFraction(StudioTimeUnits::frames(25), editingGeometry()), 0.02, 1e-12);
    // The markers are timeline seconds. With the sound starting at 1 s and lasting 2 s, they fall
    // on its start and its end.
    EXPECT_EQ(canvasMarkerFractions({1, 3}, editingGeometry(2, 1)), (std::vector<double>{0, 1}));
}

TEST(StudioCanvasEditing, tabWalksPitchKeysThenLoudnessKeysAndLeavesAtEitherEnd) {
    StudioSound sound = editingFlatSound();
    sound.loudKeys.resize(2);
    const std::vector<StudioCanvasKeyRef> order = canvasFocusOrder(sound);
    using L = StudioCanvasLine;
    ASSERT_EQ(order, (std::vector<StudioCanvasKeyRef>{{L::pitch, 0}, {L::pitch, 1}, {L::pitch, 2}, {L::loud, 0},
                                                      {L::loud, 1}}));
    struct Case {
        std::optional<StudioCanvasKeyRef> selected;
        bool backwards;
        std::optional<StudioCanvasKeyRef> target;
    };
    const Case cases[] = {
        {std::nullopt, false, StudioCanvasKeyRef{L::pitch, 0}},
        {std::nullopt, true, StudioCanvasKeyRef{L::loud, 1}},
        {StudioCanvasKeyRef{L::pitch, 2}, false, StudioCanvasKeyRef{L::loud, 0}},
        {StudioCanvasKeyRef{L::loud, 0}, true, StudioCanvasKeyRef{L::pitch, 2}},
        {StudioCanvasKeyRef{L::loud, 1}, false, std::nullopt},
        {StudioCanvasKeyRef{L::pitch, 0}, true, std::nullopt},
        {StudioCanvasKeyRef{L::loud, 9}, false, StudioCanvasKeyRef{L::pitch, 0}},
        {StudioCanvasKeyRef{L::loud, 9}, true, StudioCanvasKeyRef{L::loud, 1}},
    };
    // With nothing selected the walk enters at the first key, or at the last when going backwards.
    // A selection that no longer exists, such as loudness key 9 of 2, is treated the same way. No
    // target means that the walk has passed either end.
    for (const Case& c : cases) {
        EXPECT_EQ(canvasTabTarget(order, c.selected, c.backwards), c.target);
    }
    EXPECT_EQ(canvasTabTarget({}, std::nullopt, false), std::nullopt);
}

TEST(StudioCanvasEditing, keysReadTheirPlaceAndValue) {
    StudioSound sound;
    sound.length = 0.5;
    sound.pitchKeys = {{0, 0.5}, {0.5, 0.5}, {1, 0.5}};
    using L = StudioCanvasLine;
    EXPECT_EQ(canvasPointLabel(sound, {L::pitch, 1}), "Pitch point 2 of 3, at 0.25 s");
    sound.repeats = 0.5; // R = 7
    sound.loudKeys = {{0, 0}, {0.7, 1}, {1, 0}};
    // The key is at 0.7 of one repetition, and a repetition lasts 0.5 s / 7, so it sounds at 0.05
    // s. Points are counted from 1 in the text and from 0 in the reference.
    EXPECT_EQ(canvasPointLabel(sound, {L::loud, 1}), "Loudness point 2 of 3, at 0.05 s");
    EXPECT_EQ(canvasPointLabel(sound, {L::loud, 5}), "");

    struct Case {
        const char* kind;
        L line;
        double value;
        const char* spoken;
        const char* bubble;
    };
    const Case cases[] = {
        {"custom", L::loud, 0.455, "46 percent", "46%"},
        {"custom", L::pitch, 0.5, "424 hertz", "424 Hz"},
        {"custom", L::pitch, 0, "30 hertz", "30 Hz"},
        {"custom", L::pitch, 1, "6000 hertz", "6000 Hz"},
        {"recording", L::pitch, 0.5, "as recorded", "+0.0 semitones"},
        {"recording", L::pitch, 0.5 + 1.0 / 48, "up 1 semitone", "+1.0 semitones"},
        {"recording", L::pitch, 0.5 - 3.0 / 48, "down 3 semitones", "-3.0 semitones"},
        {"recording", L::pitch, 0.5 + 2.5 / 48, "up 3 semitones", "+2.5 semitones"},
    };
    // A pitch value v reads as 30 × 200^v hertz, so 0.5 gives 30 × 14.14 = 424. For a recording it
    // is (v - 0.5) × 48 semitones; the spoken text rounds 2.5 to 3, while the bubble keeps one
    // decimal.
    for (const Case& c : cases) {
        StudioSound shown;
        shown.kind = c.kind;
        EXPECT_EQ(canvasValueText(shown, c.line, c.value), c.spoken) << c.value;
        EXPECT_EQ(canvasBubbleValue(shown, c.line, c.value), c.bubble) << c.value;
    }
}

TEST(StudioCanvasEditing, theSummaryTellsTheDirectionKeysAndLength) {
    EXPECT_EQ(canvasSummary(StudioSound()), "Pitch stays level, 3 pitch keys, 4 loudness keys; 0.50 seconds");
    StudioSound sound;
    sound.pitchKeys = {{0, 0.4}, {1, 0.46}};
    // The direction compares the two pitch values. A rise of 0.06 counts, a drop of 0.05 still
    // reads as level, and a drop of 0.1 falls.
    EXPECT_EQ(canvasSummary(sound).substr(0, 12), "Pitch rises,");
    sound.pitchKeys = {{0, 0.5}, {1, 0.45}};
    EXPECT_EQ(canvasSummary(sound).substr(0, 18), "Pitch stays level,") << "0.05 lower";
    sound.pitchKeys = {{0, 0.4}, {1, 0.3}};
    EXPECT_EQ(canvasSummary(sound).substr(0, 12), "Pitch falls,");
    sound.pitchKeys.clear();
    sound.loudKeys.clear();
    sound.length = 0;
    // Without keys there are no values to compare, and the summary has to fall back to level.
    EXPECT_EQ(canvasSummary(sound), "Pitch stays level, 0 pitch keys, 0 loudness keys; 0.00 seconds");
}

TEST(StudioCanvasEditing, handlesStandAtTheClipAndBesideTheEnd) {
    const StudioCanvasGeometry geometry = editingGeometry();
    const auto clips = canvasClipHandleRects(geometry, 0.25, 0.5);
    // The clip start is at x 16 + 0.25 × 600 = 166, and the 12-point handle is centred on it.
    EXPECT_EQ(clips[0], (StudioCanvasRect{160, 32, 12, 16}));
    EXPECT_EQ(clips[1], (StudioCanvasRect{310, 32, 12, 16}));
    // The handle stands 3 points right of the plot's end at x 616 and is centred on its height: 44
    // + 150 - 18 = 176.
    EXPECT_EQ(canvasLengthHandleRect(geometry, 1), (StudioCanvasRect{619, 176, 9, 36}));
    EXPECT_TRUE(canvasLengthHandleRect(geometry, 0.99995)) << "0.99995 counts as the end";
    // The handle needs both this fraction and the visible end to reach the end of the sound;
    // 0.9999 is too little for either.
    EXPECT_EQ(canvasLengthHandleRect(geometry, 0.9999), std::nullopt);
    EXPECT_EQ(canvasLengthHandleRect(editingGeometry(2, 0, {0, 0.9999}), 1), std::nullopt);
    // The margins apply to both sides, so the width grows by 2 × 4 and the height by 2 × 6.
    EXPECT_EQ(grownCanvasRect({10, 10, 9, 36}, 4, 6), (StudioCanvasRect{6, 4, 17, 48}));
}

TEST(StudioCanvasEditing, selectionButtonsStayInsideThePlotAndTheirTipBelowThem) {
    const StudioCanvasGeometry geometry = editingGeometry();
    const std::array<double, 3> titles = {25.2, 38, 26}; // 46, 58 and 46 wide; the row 158
    // Each width is the title rounded up plus 20, so 25.2 becomes 46. With two gaps of 4 the row
    // is 46 + 58 + 46 + 8 = 158 wide and is centred on the middle of the selection, x 316.
    const auto middle = canvasSelectionActionRects(geometry, 0.4, 0.6, titles);
    EXPECT_EQ(middle[0], (StudioCanvasRect{316 - 79, 50, 46, 24}));
    EXPECT_EQ(middle[1], (StudioCanvasRect{316 - 79 + 50, 50, 58, 24}));
    EXPECT_EQ(middle[2], (StudioCanvasRect{316 - 79 + 112, 50, 46, 24}));
    const auto right = canvasSelectionActionRects(geometry, 0.98, 1, titles);
    // Centred on 0.99 of the plot, x 610, the row would run past the right edge, so it is moved
    // back until it ends at 616.
    EXPECT_DOUBLE_EQ(right[0].minX(), 616 - 158);
    const auto left = canvasSelectionActionRects(geometry, 0, 0.01, titles);
    EXPECT_DOUBLE_EQ(left[0].minX(), 16);

    const StudioSelectionTip tip = canvasSelectionTip(geometry, middle, 100);
    EXPECT_DOUBLE_EQ(tip.textLeft, 316 - 50);
    // The bubble leaves 6 points on either side of the text and starts 4 below the buttons: 50 +
    // 24 + 4 = 78.
    EXPECT_EQ(tip.bubble, (StudioCanvasRect{316 - 56, 78, 112, 20}));
    const StudioSelectionTip edge = canvasSelectionTip(geometry, right, 500);
    EXPECT_DOUBLE_EQ(edge.textLeft, 116) << "held inside the plot's right end";
}

TEST(StudioCanvasEditing, theValueBubbleStandsAboveTheKeyOrBelowNearTheTop) {
    const StudioCanvasRect bounds{0, 0, 632, 360};
    // The bubble is the text width plus 16, centred on the key, and its lower edge is 15 points
    // above it: 200 - 15 - 22 = 163.
    EXPECT_EQ(canvasValueBubbleRect({300, 200}, 60, bounds), (StudioCanvasRect{262, 163, 76, 22}));
    EXPECT_EQ(canvasValueBubbleRect({300, 67}, 60, bounds).y, 30);
    // Above the key the bubble would start at 66 - 37 = 29, just over the limit of 30, so it goes
    // 15 points below instead.
    EXPECT_EQ(canvasValueBubbleRect({300, 66}, 60, bounds).y, 81) << "below the key";
    EXPECT_EQ(canvasValueBubbleRect({630, 200}, 60, bounds).x, 632 - 76 - 4);
    // Centred on x 2 the bubble would start left of the bounds, so it is held 4 points inside
    // them.
    EXPECT_EQ(canvasValueBubbleRect({2, 358}, 60, bounds), (StudioCanvasRect{4, 321, 76, 22}));
}

TEST(StudioCanvasEditing, aPressIsRoutedInItsOrder) {
    const StudioCanvasGeometry geometry = editingGeometry();
    using P = StudioCanvasPress;
    const StudioCanvasPoint inPlot{300, 200};
    const StudioCanvasPoint inRuler{300, 10};
    const StudioCanvasPoint belowPlot{300, 352};
    struct Case {
        StudioCanvasPressContext context;
        StudioCanvasPoint point;
        P press;
    };
    // Most cases set a flag of lower rank beside the expected one, so a change in the order of the
    // checks shows up as a wrong target. Shift depends on the place: the ruler gives the cue, the
    // plot a selection, and below the plot it has no effect, so the key there is hit.
    const Case cases[] = {
        {{.empty = true, .overview = true, .onKey = true}, inPlot, P::nothing},
        {{.overview = true, .onAction = true, .onKey = true}, inPlot, P::cue},
        {{.onAction = true, .onLength = true}, inPlot, P::action},
        {{.onLength = true, .onClipIn = true}, inPlot, P::length},
        {{.onClipIn = true, .onClipOut = true}, inPlot, P::clipIn},
        {{.onClipOut = true}, inRuler, P::clipOut},
        {{.shift = true, .onKey = true}, inRuler, P::cue},
        {{.shift = true, .onKey = true}, inPlot, P::selection},
        {{.shift = true, .onKey = true}, belowPlot, P::key},
        {{.onKey = true, .onCurve = true}, inPlot, P::key},
        {{.onCurve = true}, inPlot, P::curve},
        {{}, inPlot, P::deselect},
        {{}, belowPlot, P::deselect},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(canvasPressTarget(geometry, cases[i].point, cases[i].context), cases[i].press) << "case " << i;
    }
}

TEST(StudioCanvasEditing, theMarkerMenuRemovesTheFirstNearbyMarkerOrAddsOne) {
    // 2 s starting at 10 s: 300 points a second.
    const StudioCanvasGeometry geometry = editingGeometry(2, 10);
    const std::vector<double> markers = {11.01, 11.0, 11.5};
    // The pointer is at x 318. The markers at 11.01 s and 11.0 s stand at x 319 and x 316, both
    // within reach.
    const StudioMarkerMenuChoice near = canvasMarkerMenuChoice(markers, geometry, 16 + 300 + 2);
    EXPECT_EQ(near.remove, 11.01) << "the first within 6 points in list order";
    const StudioMarkerMenuChoice between = canvasMarkerMenuChoice(markers, geometry, 16 + 375);
    EXPECT_EQ(between.remove, std::nullopt);
    // 375 points at 300 a second are 1.25 s after the start at 10 s; the nearest marker, 11.5 s,
    // is 75 points away.
    EXPECT_DOUBLE_EQ(between.add, 11.25);
    EXPECT_DOUBLE_EQ(canvasMarkerMenuChoice({}, geometry, -50).add, 10) << "clamped to the sound";

    // Every marker with that time goes, not just the first one.
    EXPECT_EQ(markersWithout({1, 2, 1, 3}, 1), (std::vector<double>{2, 3}));
    EXPECT_EQ(markersWith({1, 3}, 2), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(markersWith({2, 2}, 2), (std::vector<double>{2, 2, 2})) << "duplicates stay as given";
}

TEST(StudioCanvasEditing, dropsLandAtTheTimeUnderThePointer) {
    // With the first argument true the drop lands at 0, whatever the pointer and the start of the
    // sound at 5 s say.
    EXPECT_DOUBLE_EQ(canvasDropTime(true, editingGeometry(2, 5), 300), 0);
    // A sound starting at 2 s, zoomed to 0.25 … 0.75: the plot's left edge is 2 + 0.25 × L.
    EXPECT_DOUBLE_EQ(canvasDropTime(false, editingGeometry(4, 2, {0.25, 0.75}), 16), 3);
    EXPECT_DOUBLE_EQ(canvasDropTime(false, editingGeometry(4, -3), 16), 0) << "never before 0";
}

TEST(StudioCanvasEditing, theLengthDragSnapsPerUnitsWithin20MillisecondsAnd30Seconds) {
    const StudioCanvasRect plot = editingGeometry().plot(); // 16 … 616
    const auto seconds = StudioTimeUnits::seconds();
    const double at40 = 16 + 0.4 * 600;
    // The pointer's share of the plot scales the length given: 0.4 × 2 s = 0.8 s. In frames at 24
    // a second that is 19.2, which snaps to 19.
    EXPECT_DOUBLE_EQ(canvasDraggedLength(2, at40, plot, seconds, false), 0.8);
    EXPECT_DOUBLE_EQ(canvasDraggedLength(2, at40, plot, StudioTimeUnits::frames(24), false), 19.0 / 24);
    // The last argument turns snapping off, so the length follows the pointer exactly.
    EXPECT_DOUBLE_EQ(canvasDraggedLength(2, 16 + 0.4123 * 600, plot, seconds, true), 2 * (0.4123 * 600) / 600);
    EXPECT_DOUBLE_EQ(canvasDraggedLength(2, 16, plot, seconds, false), 0.02);
    EXPECT_DOUBLE_EQ(canvasDraggedLength(2, 100000, plot, seconds, false), 30);
    // The snapping step grows with the length: 1.234 s lands on 1.2, while 0.1234 s below keeps
    // two decimals and lands on 0.12.
    EXPECT_DOUBLE_EQ(canvasDraggedLength(1, 16 + 1.234 * 600, plot, seconds, false), 1.2);
    EXPECT_DOUBLE_EQ(canvasDraggedLength(1, 16 + 0.1234 * 600, plot, seconds, false), 0.12);
    EXPECT_DOUBLE_EQ(canvasDraggedLength(0, 400, plot, seconds, false), 0.02) << "a length of 0";
    // A length that is not a number must not spread into the result; it ends at the minimum of
    // 0.02 s even without snapping.
    EXPECT_DOUBLE_EQ(canvasDraggedLength(kEditingNaN, 400, plot, seconds, true), 0.02);
}

TEST(StudioCanvasEditing, mediaExtensionsAreKnownWhateverTheirCase) {
    for (const char* extension : {"wav", "WAV", "aiff", "mp3", "m4a", "flac", "mov", "mp4"}) {
        EXPECT_TRUE(isStudioMediaExtension(extension)) << extension;
    }
    // The whole extension has to match: "wavx" merely starts with a known one and is refused, as
    // is an empty one.
    for (const char* extension : {"txt", "", "pdf", "wavx"}) {
        EXPECT_FALSE(isStudioMediaExtension(extension)) << extension;
    }
}

} // namespace
} // namespace zav
