/*
 * Tests the renderer's stages one at a time on signals whose result can be worked out by hand:
 * steady levels, sines and single clicks. The stages take plain sample buffers and the rate, so no
 * sound description is needed. Tones are compared by their RMS against the untreated tone, clicks
 * by the frame at which something first comes back, and steady levels by exact gains.
 */
#include "StudioEngineTestSupport.h"
#include "composition/engine/StudioRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zav {
namespace {

using engine_test::kRate;

std::vector<float> tone(double hz, std::size_t frames, float amplitude = 0.5f) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = amplitude *
                     static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    }
    return samples;
}

// Leaves out the first frames, where a filter is still settling. The start must lie below the
// size; at the size itself the division would be 0 / 0.
double rmsFrom(const std::vector<float>& samples, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(samples.size() - from));
}

TEST(StudioRenderStages, theBandPassKeepsTheMiddleAndLosesTheEnds) {
    struct Case {
        double hz;
        bool kept;
    };
    for (const Case c : {Case{40, false}, Case{1200, true}, Case{16000, false}}) {
        std::vector<float> samples = tone(c.hz, 48000);
        applyBandPass(samples, 450, 3200, kRate);
        // Both measures skip the same first 4,800 frames of the same tone, so 1 would mean that
        // the filter changed nothing.
        const double gain = rmsFrom(samples, 4800) / rmsFrom(tone(c.hz, 48000), 4800);
        if (c.kept) {
            EXPECT_GT(gain, 0.6) << c.hz;
        } else {
            EXPECT_LT(gain, 0.25) << c.hz;
        }
    }
    std::vector<float> empty;
    applyBandPass(empty, 450, 3200, kRate);
    EXPECT_TRUE(empty.empty());
}

TEST(StudioRenderStages, looksColourTheSignal) {
    using Look = StudioSound::Look;
    const std::vector<float> input = tone(1000, 9600);
    for (const Look look : {Look::none, Look::giant, Look::tiny, Look::farAway, Look::hall}) {
        std::vector<float> samples = input;
        StudioRenderer::applyLook(look, samples, kRate);
        EXPECT_EQ(samples, input) << rawValue(look) << " acts through the settings only";
    }

    // At full amplitude the tone drives the saturation hard. tanh stays below 1, so no sample may
    // pass 1 / 1.6 = 0.625.
    std::vector<float> radio = tone(1000, 9600, 1.0f);
    StudioRenderer::applyLook(Look::radio, radio, kRate);
    for (const float x : radio) {
        EXPECT_LE(std::abs(x), 1.0f / 1.6f) << "saturated by tanh and scaled";
    }

    // Ring modulation at 55 Hz: a steady level becomes a 55 Hz sine of 1.4 times that level.
    std::vector<float> robot(4800, 0.5f);
    StudioRenderer::applyLook(Look::robot, robot, kRate);
    // A quarter period of 55 Hz is 48,000 / 55 / 4, about 218 frames, so this reads the sine near
    // its top, where the level is 0.5 × 1.4 = 0.7.
    EXPECT_NEAR(robot[218], 0.7 * std::sin(2 * std::numbers::pi * 55 * 218 / kRate), 1e-6);

    // Underwater is a low-pass near 380 Hz with 1.6 times gain: low tones pass louder, high ones fade.
    std::vector<float> low = tone(60, 48000);
    std::vector<float> high = tone(5000, 48000);
    StudioRenderer::applyLook(Look::underwater, low, kRate);
    StudioRenderer::applyLook(Look::underwater, high, kRate);
    EXPECT_GT(rmsFrom(low, 4800), 1.4 * rmsFrom(tone(60, 48000), 4800));
    EXPECT_LT(rmsFrom(high, 4800), 0.2 * rmsFrom(tone(5000, 48000), 4800));
}

TEST(StudioRenderStages, swirlMixesInAShortModulatedEcho) {
    // A click comes back 0.6 to 5.1 ms later, fed back into the line.
    std::vector<float> samples(4800, 0.0f);
    samples[0] = 1.0f;
    StudioRenderer::applySwirl(samples, 1.0, kRate);
    EXPECT_FLOAT_EQ(samples[0], 0.65f) << "the dry part is 1 − 0.35 × amount";
    std::size_t firstEcho = 0;
    // Zero means that no echo has been found yet, and the loop ends at the first one. If none
    // comes, the value stays zero and fails the lower bound below.
    for (std::size_t i = 1; i < samples.size() && firstEcho == 0; ++i) {
        if (std::abs(samples[i]) > 0.01f) {
            firstEcho = i;
        }
    }
    // At the start the delay is 48,000 × (0.5 × 0.0045 + 0.0006) = 136.8 samples.
    EXPECT_GE(firstEcho, 136u);
    EXPECT_LE(firstEcho, 138u);
}

TEST(StudioRenderStages, theRoomRingsWithItsCombsAndAllPasses) {
    const std::vector<float> click = [] {
        std::vector<float> x(10, 0.0f);
        x[0] = 1.0f;
        return x;
    }();
    // The click is only 10 samples long, but the tail fills all the frames asked for, so the
    // ringing can be followed long after the input has ended.
    const std::vector<float> a = StudioRenderer::roomTail(0, 48000, click, 0.9f);
    ASSERT_EQ(a.size(), 48000u);
    // Nothing comes out before the shortest comb (1,422 samples) has delayed the click.
    for (std::size_t i = 0; i < 1422; ++i) {
        ASSERT_EQ(a[i], 0.0f) << i;
    }
    EXPECT_NE(a[1422], 0.0f);
    const std::vector<float> b = StudioRenderer::roomTail(23, 48000, click, 0.9f);
    EXPECT_EQ(b[1422], 0.0f) << "the second room is spread 23 samples longer";
    // 1,422 + 23 = 1,445. The different spreads keep two rooms from answering at the same frame.
    EXPECT_NE(b[1445], 0.0f);
    // Higher feedback rings longer.
    const std::vector<float> dull = StudioRenderer::roomTail(0, 48000, click, 0.5f);
    // By frame 24,000 the click has gone round the shortest comb about 16 times. Feedback alone
    // leaves 0.9^16, about 0.19, against 0.5^16, about 0.00002, so the factor of 10 is a wide
    // margin.
    EXPECT_GT(rmsFrom(a, 24000), 10 * rmsFrom(dull, 24000));
}

TEST(StudioRenderStages, placeInSpacePansSweepsAndAddsTheRoom) {
    const std::vector<float> ones(1000, 1.0f);
    {
        // The comparison is exact, which shows that panning is skipped here: even the centre gain
        // of 0.99999 would change the samples.
        const auto [left, right] = StudioRenderer::placeInSpace(ones, true, 0.0, 0.0, kRate);
        EXPECT_EQ(left, ones) << "no space and no pass copy the dry signal, drift or not";
        EXPECT_EQ(right, ones);
    }
    {
        // A full pass starts at the far left and ends at the far right, with one side silent at
        // each end and the other at 1.4142.
        const auto [left, right] = StudioRenderer::placeInSpace(ones, false, 0.0, 1.0, kRate);
        EXPECT_FLOAT_EQ(left.front(), 1.4142f);
        EXPECT_NEAR(right.front(), 0.0f, 1e-7);
        EXPECT_NEAR(left.back(), 0.0f, 1e-6);
        EXPECT_FLOAT_EQ(right.back(), 1.4142f);
        // Halfway the pan is near the centre, where the gain is 1.4142 × cos(π/4) = 0.99999.
        EXPECT_NEAR(left[500], 0.99999, 0.003);
    }
    {
        const auto [left, right] = StudioRenderer::placeInSpace(ones, false, 1.0, 0.0, kRate);
        // The room adds 110,400 frames after the dry sound, which is 2.3 s at 48,000 frames a
        // second.
        EXPECT_EQ(left.size(), 1000u + 110400u);
        EXPECT_EQ(right.size(), left.size());
        EXPECT_NEAR(left[0], 0.99999, 1e-5) << "the room is silent before its first comb delay";
        EXPECT_NE(left[5000], 0.0f);
    }
    {
        // A drift alone moves a long sound slowly between the sides.
        const std::vector<float> long_(96000, 1.0f);
        // Some space has to be set, because without space or pass the drift is ignored, as the
        // first block shows.
        const auto [left, right] = StudioRenderer::placeInSpace(long_, true, 0.5, 0.0, kRate);
        // At 3.125 s the drift would be at its right-most; here 2 s in it leans right already.
        EXPECT_LT(left[95999], right[95999]);
    }
}

TEST(StudioRenderStages, finishFadesTheEdgesAndNormalisesSoftly) {
    std::vector<float> left(1000, 0.25f);
    std::vector<float> right(1000, -0.5f);
    StudioRenderer::finishOutput(left, right, kRate);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(right[999], 0.0f);
    EXPECT_NEAR(right[500], -0.89, 1e-6) << "the loudest sample lands at 0.89";
    // Both channels are divided by their common peak of 0.5, which keeps the balance between them.
    // For the left that gives tanh(1.1 × 0.25 / 0.5), while the loudest sample reaches tanh(1.1) ×
    // 1.1118065 = 0.89.
    EXPECT_NEAR(left[500], std::tanh(0.55) * 1.1118065, 1e-6);
    // The fade has to come before the shaping: halving −0.5 first gives about −0.556, whereas
    // halving the finished −0.89 would give −0.445.
    EXPECT_NEAR(right[48], -std::tanh(1.1 * 0.25 / 0.5) * 1.1118065, 1e-6)
        << "half way through the 96-frame fade";

    std::vector<float> one{0.3f};
    std::vector<float> other{0.3f};
    // A fade starts from zero, as the first sample above shows, and would wipe out a sound of one
    // sample.
    StudioRenderer::finishOutput(one, other, kRate);
    EXPECT_NEAR(one[0], 0.89, 1e-6) << "a single sample gets no fade";

    std::vector<float> quiet(400, 0.00005f);
    std::vector<float> quietRight = quiet;
    // Lifting this level to 0.89 would take a gain of 17,800 and turn faint residue into a loud
    // sound. The edges are still faded, hence the zero at the start.
    StudioRenderer::finishOutput(quiet, quietRight, kRate);
    EXPECT_FLOAT_EQ(quiet[200], 0.00005f) << "near silence is not blown up";
    EXPECT_EQ(quiet[0], 0.0f);
}

} // namespace
} // namespace zav
