/*
 * Checks how a layer's render is shaped and how parts are mixed, using signals whose every output
 * sample can be worked out by hand. applyClipAndPattern cuts a render to the layer's clip and
 * cuts, with short ramps at the new edges, or repeats it on a grid of sixteenth steps.
 * mixStereoParts adds parts at their start times and gains. Both return left and right channels
 * and a body, the frame count of the sound proper; frames beyond it are the tail. Sums that grow
 * too loud are scaled to a peak of 0.89, and lengths are capped at 30 s for patterns and 600 s for
 * mixes.
 */
#include "composition/engine/StudioLayerAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zav {
namespace {

using StudioRenderer::Output;

// A render whose sample i is 0.5 + i × 1e-6 (so every sample names its position) with `tail` frames
// of 0.1 after a body of `body` frames.
Output positionRamp(std::size_t body, std::size_t tail = 0) {
    Output output;
    for (std::size_t i = 0; i < body; ++i) {
        output.left.push_back(0.5f + static_cast<float>(i) * 1e-6f);
    }
    // The tail's 0.1 lies below every body sample, so a test can tell which of the two it is
    // reading.
    output.left.resize(body + tail, 0.1f);
    output.right = output.left;
    output.body = static_cast<std::int64_t>(body);
    return output;
}

// Clip edges and cuts are fractions of the render's body: with 48,000 frames, 0.25 is frame
// 12,000.
StudioLayer layerWithClip(double in, double out, std::vector<std::vector<double>> cuts = {}) {
    StudioLayer layer;
    layer.clipIn = in;
    layer.clipOut = out;
    layer.cuts = std::move(cuts);
    return layer;
}

TEST(StudioLayerAudio, aWholeClipPassesTheRenderUntouched) {
    const Output rendered = positionRamp(48000, 5000);
    EXPECT_EQ(applyClipAndPattern(layerWithClip(0, 1), rendered, 2, 120), rendered);
    // These edges are 2.4 frames inside a body of 48,000, near enough to count as a whole clip, so
    // the tail stays and no ramps are added.
    EXPECT_EQ(applyClipAndPattern(layerWithClip(0.00005, 0.99995), rendered, 2, 120), rendered);
}

TEST(StudioLayerAudio, aClipKeepsItsRangeWithRampsAndDropsTheTail) {
    const Output rendered = positionRamp(48000, 5000);
    // Keeps frames 12,000 to 36,000, so output frame n is source frame 12,000 + n. The clip ends
    // before the body does, which is why the 5,000 tail frames go.
    const Output shaped = applyClipAndPattern(layerWithClip(0.25, 0.75), rendered, 2, 120);
    ASSERT_EQ(shaped.left.size(), 24000u);
    EXPECT_EQ(shaped.body, 24000);
    EXPECT_EQ(shaped.left[0], 0.0f) << "ramped in from silence";
    EXPECT_FLOAT_EQ(shaped.left[96], rendered.left[12096] * 0.5f);
    EXPECT_EQ(shaped.left[192], rendered.left[12192]) << "past the 192-sample ramp";
    EXPECT_EQ(shaped.left[12000], rendered.left[24000]);
    EXPECT_EQ(shaped.left[23999], 0.0f) << "ramped out to silence";
    // The ramp out mirrors the ramp in: 96 frames before the last one the gain is 96 / 192, and it
    // reaches zero on the last.
    EXPECT_FLOAT_EQ(shaped.left[23999 - 96], rendered.left[35999 - 96] * 0.5f);
    EXPECT_EQ(shaped.right, shaped.left);
}

TEST(StudioLayerAudio, aCutJoinsTheTwoSidesWithRampsOnlyAtTheJoin) {
    const Output rendered = positionRamp(10000, 300);
    // The cut's ends are given in reverse and still remove frames 4,000 to 6,000. That leaves
    // 8,000 body frames, with source frame 6,000 landing at 4,000.
    const Output shaped = applyClipAndPattern(layerWithClip(0, 1, {{0.6, 0.4}}), rendered, 2, 120);
    ASSERT_EQ(shaped.left.size(), 8000u + 300u);
    EXPECT_EQ(shaped.body, 8000);
    EXPECT_EQ(shaped.left[0], rendered.left[0]) << "the sound's own start is not ramped";
    EXPECT_EQ(shaped.left[3999], 0.0f) << "the first piece ends at silence";
    EXPECT_EQ(shaped.left[4000], 0.0f) << "the second begins from silence";
    // The second frame after the join has a gain of 1 / 192.
    EXPECT_FLOAT_EQ(shaped.left[4001], rendered.left[6001] / 192.0f);
    EXPECT_EQ(shaped.left[7999], rendered.left[9999]) << "the body's own end is not ramped";
    EXPECT_EQ(shaped.left[8000], 0.1f) << "the tail follows because the last range reaches the end";
}

TEST(StudioLayerAudio, shortPiecesGetShortRampsAndNothingPlayedIsOneSilentFrame) {
    const Output rendered = positionRamp(1000);
    // A piece of 10 samples ramps over 5 at each end.
    const Output piece = applyClipAndPattern(layerWithClip(0.5, 0.51), rendered, 2, 120);
    ASSERT_EQ(piece.left.size(), 10u);
    // Half of 10 frames gives a ramp of 5, so the frame after the first has a gain of 1 / 5.
    EXPECT_FLOAT_EQ(piece.left[1], rendered.left[501] * 0.2f);
    EXPECT_FLOAT_EQ(piece.left[9], 0.0f);

    // The second cut reaches past both ends and must act like one over the whole body. With
    // nothing left the tail goes too, and one silent frame stands in for an empty output.
    for (const auto& cuts :
         {std::vector<std::vector<double>>{{0, 1}}, std::vector<std::vector<double>>{{-1, 2}}}) {
        const Output nothing = applyClipAndPattern(layerWithClip(0, 1, cuts), positionRamp(1000, 50), 2, 120);
        EXPECT_EQ(nothing.left, std::vector<float>{0.0f});
        EXPECT_EQ(nothing.right, std::vector<float>{0.0f});
        EXPECT_EQ(nothing.body, 1);
    }
    // A cut of three numbers plays nothing out but still switches the shaping on (here: the tail stays).
    const Output odd =
        applyClipAndPattern(layerWithClip(0, 1, {{0.1, 0.2, 0.3}}), positionRamp(1000, 50), 2, 120);
    EXPECT_EQ(odd.left.size(), 1050u);
    EXPECT_EQ(odd.body, 1000);
}

TEST(StudioLayerAudio, aStepPatternLaysCopiesOnSixteenthSteps) {
    struct Case {
        double tempo;
        std::int64_t bars;
        std::size_t step;
        std::size_t steps;
    };
    // A step is 48,000 × 60 / tempo / 4 frames: 6,000 at 120. Tempo 20 gives 24,000, the step of
    // tempo 30, so slower tempos are held there. Each bar has 16 steps, and the bar count is kept
    // within 1 to 4: 9 bars give 64 steps and 0 gives 16.
    for (const Case c : {Case{120, 2, 6000, 32}, Case{20, 1, 24000, 16}, Case{90, 4, 8000, 64},
                         Case{120, 9, 6000, 64}, Case{120, 0, 6000, 16}}) {
        StudioLayer layer;
        layer.pattern = std::vector<bool>{true, false, false, false};
        Output click;
        click.left = {0.3f, 0.2f};
        click.right = {0.1f, 0.05f};
        click.body = 2;
        const Output patterned = applyClipAndPattern(layer, click, c.bars, c.tempo);
        const std::size_t length = c.step * c.steps;
        // The output runs past the loop by the length of the sound, here 2 frames, so a copy on
        // the last step can finish. The body counts the loop alone.
        ASSERT_EQ(patterned.left.size(), std::min<std::size_t>(length + 2, 1'440'000)) << c.tempo;
        EXPECT_EQ(patterned.body, static_cast<std::int64_t>(std::min<std::size_t>(length, 1'440'000)));
        for (std::size_t j = 0; j < c.steps && j * c.step < patterned.left.size(); ++j) {
            // The four-step pattern starts over until the bars are full, so every fourth step
            // sounds.
            const float expected = j % 4 == 0 ? 0.3f : 0.0f;
            EXPECT_EQ(patterned.left[j * c.step], expected) << c.tempo << " step " << j;
            EXPECT_EQ(patterned.right[j * c.step + 1], j % 4 == 0 ? 0.05f : 0.0f);
        }
    }
}

TEST(StudioLayerAudio, overlappingPatternCopiesAreScaledBackTo089) {
    StudioLayer layer;
    layer.pattern = std::vector<bool>{true};
    Output held;
    held.left.assign(9000, 0.6f); // longer than a step: neighbours overlap to 1.2
    held.right.assign(9000, 0.3f);
    const Output patterned = applyClipAndPattern(layer, held, 1, 120);
    float peak = 0;
    for (const float x : patterned.left) {
        peak = std::max(peak, x);
    }
    EXPECT_NEAR(peak, 0.89f, 1e-6);
    // Frame 7,000 lies where two copies overlap (6,000 to 9,000), so the right channel sums to
    // 0.6. It is scaled by the factor the louder left channel needs, giving 0.445.
    EXPECT_NEAR(patterned.right[7000], 0.6 * 0.89 / 1.2, 1e-6) << "both channels by the same factor";
}

TEST(StudioLayerAudio, anEmptyPatternPlaysSilenceOfThePatternLength) {
    StudioLayer layer;
    layer.pattern = std::vector<bool>{};
    const Output patterned = applyClipAndPattern(layer, positionRamp(100), 1, 120);
    // One bar at 120 is 16 × 6,000 frames, plus the 100 of the sound, even though no copy is laid.
    EXPECT_EQ(patterned.left.size(), 96000u + 100u);
    EXPECT_EQ(patterned.body, 96000);
    EXPECT_EQ(*std::max_element(patterned.left.begin(), patterned.left.end()), 0.0f);
}

TEST(StudioLayerAudio, aLongSoundOnAPatternIsCutAtThirtySeconds) {
    StudioLayer layer;
    layer.pattern = std::vector<bool>{true};
    Output sound;
    sound.left.assign(1'440'000, 0.1f);
    sound.right = sound.left;
    // Four bars at 30 would take 64 × 24,000 = 1,536,000 frames, more than the 1,440,000 that make
    // 30 s, so both size and body stop there.
    const Output patterned = applyClipAndPattern(layer, sound, 4, 30);
    EXPECT_EQ(patterned.left.size(), 1'440'000u);
    EXPECT_EQ(patterned.body, 1'440'000);
}

TEST(StudioLayerAudio, mixingPlacesPartsAtTheirRoundedStartsWithTheirGains) {
    const std::vector<float> a(100, 0.2f);
    const std::vector<float> b(50, 0.1f);
    // Each part gives its left and right samples, its body in frames, its start in seconds and its
    // gain.
    const StudioMixPart parts[] = {
        {a, a, 80, 0.0, 1.0},
        {b, b, 20, 0.00105, 2.0},   // 50.4 frames: starts at 50
        {b, b, 10, 0.0010417, 0.5}, // 50.0016 → 50
    };
    const Output mix = mixStereoParts(parts);
    // The length comes from the whole of each part and the body from the bodies alone. Here the
    // bodies end at frames 80, 70 and 60.
    ASSERT_EQ(mix.left.size(), 100u);
    EXPECT_EQ(mix.body, 80) << "the end of the latest body: max(80, 100, 60)";
    EXPECT_FLOAT_EQ(mix.left[49], 0.2f);
    EXPECT_FLOAT_EQ(mix.left[50], 0.2f + 0.2f + 0.05f);
    EXPECT_EQ(mix.left, mix.right);

    const StudioMixPart late[] = {{b, b, 50, 0.002, 1.0}};
    // 0.002 s is 96 frames, which stay silent before the part begins.
    const Output shifted = mixStereoParts(late);
    EXPECT_EQ(shifted.left.size(), 96u + 50u);
    EXPECT_EQ(shifted.left[95], 0.0f);
    EXPECT_FLOAT_EQ(shifted.left[96], 0.1f);
    EXPECT_EQ(shifted.body, 146);
}

TEST(StudioLayerAudio, mixingNothingGivesOneSilentFrameAndAMixEndsAtSixHundredSeconds) {
    const Output nothing = mixStereoParts({});
    EXPECT_EQ(nothing.left, std::vector<float>{0.0f});
    EXPECT_EQ(nothing.right, std::vector<float>{0.0f});
    // The body is 0 here, while a layer with everything cut away reports 1.
    EXPECT_EQ(nothing.body, 0);

    const std::vector<float> two(96000, 0.25f);
    // 599.99 s is frame 28,799,520, so only 480 of the part's 96,000 frames fit before the limit
    // of 28,800,000.
    const StudioMixPart parts[] = {{two, two, 96000, 599.99, 1.0}};
    const Output capped = mixStereoParts(parts);
    EXPECT_EQ(capped.left.size(), 28'800'000u);
    EXPECT_EQ(capped.body, 28'800'000);
    EXPECT_FLOAT_EQ(capped.left.back(), 0.25f);
    EXPECT_EQ(capped.left[28'799'519], 0.0f);
    EXPECT_FLOAT_EQ(capped.left[28'799'520], 0.25f);
}

TEST(StudioLayerAudio, aLoudSumIsScaledTo089AndPartsBeforeZeroAreCut) {
    const std::vector<float> loud(10, 0.89f);
    const std::vector<float> quiet(10, 0.1f);
    const StudioMixPart parts[] = {{loud, quiet, 10, 0, 1}, {loud, quiet, 10, 0, 1}};
    // The left sum of 1.78 needs a factor of 0.5. The right sum of 0.2 is halved as well, which
    // keeps the balance between the channels.
    const Output mix = mixStereoParts(parts);
    EXPECT_FLOAT_EQ(mix.left[3], 0.89f) << "1.78 halved";
    EXPECT_FLOAT_EQ(mix.right[3], 0.1f);

    const std::vector<float> counting = {1, 2, 3, 4};
    // The part starts two frames before zero, so its first two samples are lost and the mix opens
    // with 3 × 0.1. The gain keeps the peak at 0.4, so no scaling disturbs the values.
    const StudioMixPart early[] = {{counting, counting, 4, -2.0 / 48000, 0.1}};
    const Output cut = mixStereoParts(early);
    ASSERT_EQ(cut.left.size(), 2u);
    EXPECT_FLOAT_EQ(cut.left[0], 0.3f);
    EXPECT_FLOAT_EQ(cut.left[1], 0.4f);
}

} // namespace
} // namespace zav
