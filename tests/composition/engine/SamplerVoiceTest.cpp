/*
 * Checks the arithmetic of one sampler voice, frame by frame. samplerVoiceStart turns notes,
 * velocities and seconds into a state of rate, gain and frame counts; samplerVoiceRenderFrame then
 * yields one stereo frame per call and moves the state on until the voice is over. A voice ends
 * either by time, once hold and release are played, or by position, once it leaves the sample. The
 * tests write into the state between calls to reach exact frames and edge cases.
 */
#include "composition/engine/SamplerVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zav {
namespace {

TEST(SamplerVoice, startSetsRateGainHoldAndRelease) {
    struct Case {
        int note, root, velocity, layer;
        double rate, hold, release;
        double expectedRate;
        float expectedGain;
        std::uint32_t expectedHold, expectedRelease;
    };
    // Not-a-number times must come out as the smallest values, a hold of 0 and a release of 1
    // frame.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected rate is 2^((note − root) / 12) × rate / 48,000, so 12 semitones up gives 2 and
    // a 44.1 kHz file at its root 0.91875. The gain is velocity / layer, at most 1.35: 45 / 90 =
    // 0.5, while 127 / 80 = 1.5875 is capped. Hold is limited to 0 to 30 s and release to between
    // 1 frame and 1 s, both counted in frames at 48 kHz.
    const Case cases[] = {
        {72, 60, 90, 90, 48000, 0.5, 0.25, 2.0, 1.0f, 24000, 12000},     // an octave up reads two frames
        {60, 60, 90, 90, 44100, 0.5, 0.25, 0.91875, 1.0f, 24000, 12000}, // 44.1 kHz at its root
        {48, 60, 45, 90, 48000, 1, 0.12, 0.5, 0.5f, 48000, 5760},
        {60, 60, 127, 80, 48000, 45, 2, 1.0, 1.35f, 1440000, 48000}, // gain, hold and release capped
        {60, 60, 90, 0, 48000, -1, 0, 1.0, 1.35f, 0, 1},             // a layer of 0 counts as 1
        {60, 60, 1, -5, 48000, nan, nan, 1.0, 1.0f, 0, 1},
    };
    for (const Case& c : cases) {
        const SamplerVoiceState state =
            samplerVoiceStart(c.note, c.root, c.velocity, c.layer, c.rate, c.hold, c.release);
        EXPECT_EQ(state.position, 0);
        EXPECT_NEAR(state.rate, c.expectedRate, 1e-12) << c.note << " " << c.rate;
        EXPECT_FLOAT_EQ(state.gain, c.expectedGain) << c.velocity << "/" << c.layer;
        EXPECT_EQ(state.played, 0u);
        EXPECT_EQ(state.hold, c.expectedHold) << c.hold;
        EXPECT_EQ(state.release, c.expectedRelease) << c.release;
    }
}

// Renders until the voice stops, left channel only.
std::vector<float> play(SamplerVoiceState& state, const std::vector<float>& left,
                        const std::vector<float>& right, double speed = 1) {
    std::vector<float> out;
    float a = 0;
    float b = 0;
    while (samplerVoiceRenderFrame(state, left.data(), right.data(), static_cast<std::uint32_t>(left.size()),
                                   a, b, speed)) {
        out.push_back(a);
        // Keeps a voice that never stops from hanging the test.
        if (out.size() > 100000) {
            break;
        }
    }
    EXPECT_EQ(a, 0.0f) << "a voice that stops yields silence";
    EXPECT_EQ(b, 0.0f);
    return out;
}

TEST(SamplerVoice, holdsThenFadesLinearlyOverItsRelease) {
    const std::vector<float> ones(100, 1.0f);
    SamplerVoiceState state = samplerVoiceStart(60, 60, 90, 90, 48000, 0, 0);
    // Set in frames directly, since samplerVoiceStart takes seconds.
    state.hold = 3;
    state.release = 4;
    // Three frames at full gain, then 1 − 1/4, 1 − 2/4, 1 − 3/4 and 0. The final zero is still a
    // rendered frame, so the voice lasts hold + release = 7 frames.
    EXPECT_EQ(play(state, ones, ones), (std::vector<float>{1, 1, 1, 0.75f, 0.5f, 0.25f, 0}));
    EXPECT_TRUE(samplerVoiceIsFinished(state, 100));

    // Releasing early starts the ramp at the next frame.
    state = samplerVoiceStart(60, 60, 45, 90, 48000, 10, 0);
    state.release = 2;
    float a = 0;
    float b = 0;
    ASSERT_TRUE(samplerVoiceRenderFrame(state, ones.data(), ones.data(), 100, a, b, 1));
    ASSERT_TRUE(samplerVoiceRenderFrame(state, ones.data(), ones.data(), 100, a, b, 1));
    samplerVoiceRelease(state);
    // Two frames have been played, so the hold of 480,000 shrinks to 2 and the fade begins with
    // the next frame.
    EXPECT_EQ(state.hold, 2u);
    // The gain is 45 / 90 = 0.5 and the release 2 frames: 0.5 × 0.5 = 0.25, then 0.
    EXPECT_EQ(play(state, ones, ones), (std::vector<float>{0.25f, 0}));
    // By now four frames are played; a second release must not raise the hold to 4, which would
    // restart the fade.
    samplerVoiceRelease(state);
    EXPECT_EQ(state.hold, 2u) << "a release never moves the hold forward";
}

TEST(SamplerVoice, interpolatesAndStopsAtTheEndOfTheSample) {
    const std::vector<float> left{0, 1, 2, 3};
    const std::vector<float> right{0, -1, -2, -3};
    SamplerVoiceState state = samplerVoiceStart(60, 60, 90, 90, 48000, 30, 1);
    // The positions read are 0, 0.75, 1.5, 2.25, 3 and 3.75; the next, 4.5, is past the end. At
    // 3.75 there is no frame 4 to blend with, so frame 3 is used for both sides.
    state.rate = 0.75;
    float a = 0;
    float b = 0;
    std::vector<float> lefts;
    std::vector<float> rights;
    while (samplerVoiceRenderFrame(state, left.data(), right.data(), 4, a, b, 1)) {
        lefts.push_back(a);
        rights.push_back(b);
    }
    EXPECT_EQ(lefts, (std::vector<float>{0, 0.75f, 1.5f, 2.25f, 3, 3})) << "the last frame reads itself";
    EXPECT_EQ(rights, (std::vector<float>{0, -0.75f, -1.5f, -2.25f, -3, -3}));

    // Speed scales the step.
    state = samplerVoiceStart(60, 60, 90, 90, 48000, 30, 1);
    state.position = 3.5;
    ASSERT_TRUE(samplerVoiceRenderFrame(state, left.data(), right.data(), 4, a, b, 2));
    EXPECT_EQ(a, 3.0f);
    // The step is rate × speed = 1 × 2, taken after the frame is read.
    EXPECT_EQ(state.position, 5.5);
    EXPECT_TRUE(samplerVoiceIsFinished(state, 4));
}

TEST(SamplerVoice, finishedAndMissingSamplesYieldNothing) {
    const std::vector<float> mono{0.5f, 0.5f, 0.5f};
    SamplerVoiceState state = samplerVoiceStart(60, 60, 90, 90, 48000, 1, 1);
    // Starting from 1 shows that a refused render writes silence to both outputs.
    float a = 1;
    float b = 1;
    EXPECT_FALSE(samplerVoiceRenderFrame(state, nullptr, mono.data(), 3, a, b, 1));
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_FALSE(samplerVoiceRenderFrame(state, mono.data(), mono.data(), 0, a, b, 1));
    // Refused renders must not use up any of the voice's time.
    EXPECT_EQ(state.played, 0u);

    // A mono sample plays the same frames on both sides.
    ASSERT_TRUE(samplerVoiceRenderFrame(state, mono.data(), mono.data(), 3, a, b, 1));
    EXPECT_EQ(a, 0.5f);
    EXPECT_EQ(a, b);

    // 3.0 equals the frame count and is the first position past the end. Infinity and NaN must be
    // caught before a position is turned into an index.
    for (const double position :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -1.0, 3.0}) {
        state.position = position;
        EXPECT_TRUE(samplerVoiceIsFinished(state, 3)) << position;
        EXPECT_FALSE(samplerVoiceRenderFrame(state, mono.data(), mono.data(), 3, a, b, 1));
    }
    // Back at a valid position, so only the time played can end the voice here.
    state.position = 0;
    state.played = state.hold + state.release;
    EXPECT_TRUE(samplerVoiceIsFinished(state, 3));
}

} // namespace
} // namespace zav
