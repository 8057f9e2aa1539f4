/*
 * Runs synthetic tones, noise and constant signals through the per-layer processing and checks the
 * resulting samples. The whole chain applies fades, then the effects in order, then pan, and
 * several tests rebuild its result from the single steps and demand exact equality. Each Output
 * holds two channels and a body length in frames; samples after the body are a tail such as room
 * sound. The later tests feed extreme stored numbers and require finite, bounded output.
 */
#include "StudioEngineTestSupport.h"
#include "composition/engine/StudioLayerChain.h"
#include "composition/engine/StudioLoudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace zav {
namespace {

using Kind = StudioEffect::Kind;
using Output = StudioRenderer::Output;
using engine_test::kRate;
using engine_test::noise;
using engine_test::rms;
using engine_test::sine;

// The given map replaces the whole value map that make() returned, so a parameter not named here
// is absent and the effect has to supply its own value for it.
StudioEffect effect(Kind kind, std::map<std::string, double> values = {}) {
    StudioEffect made = StudioEffect::make(kind);
    made.values = std::move(values);
    return made;
}

// The comparison is exact, so it also covers length and body: a pan as small as 0.0005 has to
// count as centred, since even a tiny gain change would alter the samples.
TEST(StudioLayerChain, layerWithoutProcessingIsUntouched) {
    StudioLayer layer;
    layer.pan = 0.0005;
    layer.effects.push_back(effect(Kind::reverb));
    layer.effects.back().bypassed = true;
    const Output input{noise(6000, 0.5, 1), noise(6000, 0.5, 2), 0};
    EXPECT_EQ(applyLayerChain(layer, input), input) << "a bypassed effect adds no tail either";
}

TEST(StudioLayerChain, fadeOutEndsTheBodyAndDropsItsTailBeforeTheEffects) {
    // A body of one second followed by half a second of room tail.
    const Output input{std::vector<float>(72000, 0.5f), std::vector<float>(72000, 0.5f), 48000};
    StudioLayer layer;
    layer.fadeOut = 0.1;
    // A fade of 0.1 s is 4,800 frames, so it starts at 48000 − 4800 = 43200 and frame 43199 is the
    // last at full level. Frame 45600 is halfway: 0.5 × 2400 / 4800 = 0.25. The end is set by the
    // body, not the buffer, which is why 24,000 tail frames disappear.
    const Output faded = applyLayerChain(layer, input);
    ASSERT_EQ(faded.left.size(), 48000u);
    EXPECT_EQ(faded.left[47999], 0.0f);
    EXPECT_EQ(faded.left[43199], 0.5f) << "the fade covers the last 4,800 frames only";
    EXPECT_NEAR(faded.left[48000 - 2400], 0.25f, 0.001);

    // At size 0 the reverb still adds 28,800 frames, or 0.6 s. The body stays at 48000 because an
    // effect's tail lies outside it; later steps can then tell the sound from its decay.
    layer.effects.push_back(effect(Kind::reverb, {{"size", 0}}));
    const Output withRoom = applyLayerChain(layer, input);
    EXPECT_EQ(withRoom.left.size(), 48000u + 28800u) << "the reverb adds its own tail after the fade";
    EXPECT_EQ(withRoom.body, 48000);

    // A fresh layer clears the fade-out and the reverb, so only the fade-in acts. It spans 24,000
    // frames: frame 12000 is at half gain, 0.25, and frame 24000 is the first back at exactly 0.5.
    layer = StudioLayer{};
    layer.fadeIn = 0.5;
    const Output fadedIn = applyLayerChain(layer, input);
    EXPECT_EQ(fadedIn.left.size(), 72000u) << "without a fade-out the tail stays";
    EXPECT_EQ(fadedIn.left[0], 0.0f);
    EXPECT_NEAR(fadedIn.left[12000], 0.25f, 0.001);
    EXPECT_EQ(fadedIn.left[24000], 0.5f);
}

TEST(StudioLayerChain, fadesOfAnyStoredLengthStayInsideTheBody) {
    const Output input{std::vector<float>(4800, 1.0f), std::vector<float>(4800, 1.0f), 0};
    // A fade length becomes a frame count, and neither NaN nor a number as large as 1e300 fits an
    // integer. The length therefore has to be bounded before any conversion. Gains must also stay
    // within 0 to 1, which an input of constant 1.0 shows directly.
    for (const double seconds :
         {-3.0, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        const Output output = applyFades(input, seconds, seconds);
        for (const float sample : output.left) {
            ASSERT_TRUE(std::isfinite(sample) && std::abs(sample) <= 1.0f) << seconds;
        }
    }
    EXPECT_EQ(applyFades(input, -1, -1), input);
}

TEST(StudioLayerChain, effectsRunInOrderBetweenFadesAndPan) {
    StudioLayer layer;
    layer.pan = -1;
    // The two sides carry different tones because width acts on the difference between them; with
    // equal channels it would have nothing to widen. The expected value below calls the same
    // functions by hand, in list order, and pans last.
    layer.effects = {effect(Kind::width, {{"width", 2}}),
                     effect(Kind::echo, {{"time", 0.05}, {"feedback", 0}})};
    const Output input{sine(300, 9600), sine(500, 9600), 0};
    const Output output = applyLayerChain(layer, input);
    Output expected = applyEffect(layer.effects[0], input);
    expected = applyEffect(layer.effects[1], expected);
    expected = applyPan(expected, -1);
    EXPECT_EQ(output, expected);
    // The level must be exactly 0, not merely small: a cosine taken at π/2 in floating point
    // leaves a tiny remainder that would fail here.
    EXPECT_EQ(rms(output.right, 0, output.right.size()), 0.0) << "full left pan empties the right side";
    // Called on its own, applyLayerEffects gives the result of the effects alone, so the layer's
    // pan of −1 must not show in it.
    EXPECT_EQ(applyLayerEffects(layer, input),
              applyEffect(layer.effects[1], applyEffect(layer.effects[0], input)));
}

TEST(StudioLayerChain, panCurveOfOneKeyPansTheWholeSound) {
    StudioLayer layer;
    // Key values run from 0 to 1 while pan runs from −1 to 1, so 0.75 becomes 2 × 0.75 − 1 = 0.5.
    // With a single key its time of 0.3 has no influence.
    layer.panKeys = std::vector<StudioKey>{{0.3, 0.75, StudioKey::Ease::smooth}};
    const Output input{sine(300, 6000), sine(300, 6000, 0.2), 0};
    EXPECT_EQ(applyLayerChain(layer, input), applyPan(input, 0.5));
    // At 0.5 the mid splits cos(3π/8)·√2 : sin(3π/8)·√2 between the sides.
    const Output centred{std::vector<float>(10, 0.5f), std::vector<float>(10, 0.5f), 0};
    // The angle is (0.5 + 1) · π/4 = 3π/8. From 0.5 on both sides this gives about 0.271 left and
    // 0.653 right. Equal channels have no side signal, so only the split of the mid is measured.
    const Output panned = applyPan(centred, 0.5);
    EXPECT_NEAR(panned.left[0], 0.5 * std::cos(3 * std::numbers::pi / 8) * std::numbers::sqrt2, 1e-6);
    EXPECT_NEAR(panned.right[0], 0.5 * std::sin(3 * std::numbers::pi / 8) * std::numbers::sqrt2, 1e-6);
    EXPECT_EQ(applyPan(input, 0), input);
}

TEST(StudioLayerChain, motionPathPansAcrossAndPushesBack) {
    const std::vector<float> steady(48000, 0.5f);
    const Output input{steady, steady, 0};
    // In a path point x runs from left (0) to right (1), and y from far (0) to near (1). This path
    // stays near and only crosses over, so at each end one side has gain √2, about 0.707 from 0.5,
    // and the other nearly none.
    const std::vector<StudioEffect::Point> across{{0, 1}, {1, 1}};
    const Output moved = applyMotionPath(input, across, 0.7);
    EXPECT_NEAR(moved.right[10], 0.0f, 1e-3) << "starts fully left";
    EXPECT_NEAR(moved.left[10], 0.5f * std::numbers::sqrt2, 1e-3);
    EXPECT_NEAR(moved.left[47999], 0.0f, 1e-3) << "ends fully right";
    EXPECT_NEAR(moved.right[47999], 0.5f * std::numbers::sqrt2, 1e-3);

    const std::vector<StudioEffect::Point> far{{0.5, 0}, {0.5, 0}};
    const Output distant = applyMotionPath(input, far, 0.7);
    // A constant signal passes a low-pass unchanged once it has settled, so the last frame shows
    // the level drop alone: 0.5 × 0.475 = 0.2375. Both sides match because x stays at 0.5.
    EXPECT_NEAR(distant.left[47999], 0.5f * 0.475f, 1e-4);
    EXPECT_EQ(distant.left[47999], distant.right[47999]);
    // Far away is also duller: a 10 kHz tone loses far more than the level drop.
    const Output bright{sine(10000, 48000), sine(10000, 48000), 0};
    const Output dull = applyMotionPath(bright, far, 0.7);
    // The first 4,800 frames are left out so that the filter's start does not count. The bound is
    // half of what the level drop alone would leave.
    EXPECT_LT(rms(dull.left, 4800, 48000), 0.475 * rms(bright.left, 4800, 48000) * 0.5);

    // One point gives no movement, so the input comes back exactly, without even the gain for its
    // position.
    EXPECT_EQ(applyMotionPath(input, std::vector<StudioEffect::Point>{{0.5}}, 0.7), input);
}

TEST(StudioLayerChain, isolationMixesTheStoredVoice) {
    const Output input{noise(4800, 0.5, 3), noise(4800, 0.5, 4), 0};
    // The voice is 800 frames shorter than the input, which exercises the stretch after its end.
    // The lookup answers only for inputs of 4,800 frames and returns null for others, standing for
    // a sound with no stored voice.
    const auto voice = std::make_shared<const Output>(Output{noise(4000, 0.2, 5), noise(4000, 0.2, 6), 0});
    int asked = 0;
    const StudioSeparationLookup lookup = [&](std::span<const float> left, std::span<const float>,
                                              std::int64_t) -> StudioSeparation::Voice {
        ++asked;
        return left.size() == 4800 ? voice : nullptr;
    };
    const Output kept = applyEffect(effect(Kind::isolateVoice, {{"amount", 1}}), input, lookup);
    // One application of the effect asks once for both channels together, not once for each side.
    EXPECT_EQ(asked, 1);
    for (std::size_t i = 0; i < 4000; ++i) {
        ASSERT_FLOAT_EQ(kept.left[i], voice->left[i]);
    }
    EXPECT_EQ(kept.left[4500], input.left[4500]) << "past the voice the sound is left alone";
    // At amount 0 the mix must land back on the input; the tolerance of 1e-7 leaves room for float
    // rounding in the blend.
    const Output untouched = applyEffect(effect(Kind::isolateVoice, {{"amount", 0}}), input, lookup);
    for (std::size_t i = 0; i < 4000; ++i) {
        ASSERT_NEAR(untouched.left[i], input.left[i], 1e-7);
    }
    // Isolating the sounds is the complement of isolating the voice: at amount 1 the voice is
    // subtracted from the input sample by sample.
    const Output removed = applyEffect(effect(Kind::isolateSounds, {{"amount", 1}}), input, lookup);
    EXPECT_FLOAT_EQ(removed.right[100], input.right[100] - voice->right[100]);
    EXPECT_EQ(applyEffect(effect(Kind::isolateVoice), input, StudioSeparationLookup{}), input)
        << "no lookup, no change";
    // With 100 frames the lookup returns null, and the effect must then pass the sound through
    // unchanged.
    const Output shorter{noise(100, 0.5, 7), noise(100, 0.5, 8), 0};
    EXPECT_EQ(applyEffect(effect(Kind::isolateSounds), shorter, lookup), shorter);
}

TEST(StudioLayerChain, chainsRunAtOnceSoundAsTheyDoAlone) {
    StudioLayer layer;
    layer.fadeIn = 0.01;
    layer.pan = 0.3;
    layer.effects = {effect(Kind::denoise, {{"amount", 0.7}}), effect(Kind::reverb),
                     effect(Kind::pitch, {{"semitones", 3}})};
    const Output input{noise(20000, 0.3, 11), noise(20000, 0.3, 12), 0};
    const Output alone = applyLayerChain(layer, input);
    // The vector gets its full size before the threads start, so the references to its elements
    // stay valid. The layer and the input are shared but only read, and each thread writes its own
    // element.
    std::vector<Output> together(4);
    {
        // Leaving this scope joins the threads, so all results are complete before the comparison.
        // Exact equality would expose any working state that the effects share between calls.
        std::vector<std::jthread> workers;
        for (Output& result : together) {
            workers.emplace_back([&layer, &input, &result] { result = applyLayerChain(layer, input); });
        }
    }
    for (const Output& result : together) {
        EXPECT_EQ(result, alone);
    }
}

// Stored values outside the rack's ranges play as stored where the processing is stable.
TEST(StudioLayerChain, valuesBeyondTheRackPlayAsStored) {
    const Output tone{sine(440, 48000), sine(440, 48000), 0};
    const Output octavesUp = applyEffect(effect(Kind::pitch, {{"semitones", 24}}), tone);
    // A rising zero crossing occurs once per cycle. Over the 43,200 frames counted, 0.9 s, a tone
    // of 440 × 4 = 1760 Hz gives about 1,584 of them. The first 4,800 frames are skipped to leave
    // out the start of the shifter.
    int crossings = 0;
    for (std::size_t i = 4801; i < 48000; ++i) {
        crossings += octavesUp.left[i - 1] < 0 && octavesUp.left[i] >= 0 ? 1 : 0;
    }
    EXPECT_NEAR(crossings * kRate / (48000 - 4800), 1760, 50) << "two octaves up, not the rack's one";

    // A 30 Hz tone lies deep inside the low band, so it receives nearly the full band gain. The
    // ratio of levels, read after 12,000 frames of settling, gives it in decibels: 18 dB is a
    // factor of about 7.9.
    const Output low{sine(30, 48000), sine(30, 48000), 0};
    for (const double decibels : {18.0, -24.0}) {
        const Output shelved = applyEffect(effect(Kind::eq, {{"low", decibels}}), low);
        const double gain = 20 * std::log10(rms(shelved.left, 12000, 48000) / rms(low.left, 12000, 48000));
        EXPECT_NEAR(gain, decibels, 0.6) << "the low band plays " << decibels << " dB";
    }
}

// Pan keys and pans a document may hold never make the chain's output NaN.
TEST(StudioLayerChain, hostilePanCurvesAndPansStayNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using Ease = StudioKey::Ease;
    // Times of ±1e308 are finite, but their distance of 2e308 exceeds the largest double and
    // becomes infinite; the same happens to the difference between values of ±1e308. Interpolation
    // that divides by or scales with such a difference can yield NaN from finite keys.
    const struct {
        const char* what;
        std::optional<std::vector<StudioKey>> keys;
        double pan;
    } cases[] = {
        {"keys at t = ±1e308", std::vector<StudioKey>{{-1e308, 0.5, Ease::smooth}, {1e308, 0.5, Ease::smooth}}, 0},
        {"keys at t = ±1e308 rising", std::vector<StudioKey>{{-1e308, 0, Ease::smooth}, {1e308, 1, Ease::smooth}}, 0},
        {"values of 1e308", std::vector<StudioKey>{{0, 1e308, Ease::linear}, {1, -1e308, Ease::smooth}}, 0},
        {"keys that are no numbers", std::vector<StudioKey>{{nan, nan, Ease::smooth}, {inf, -inf, Ease::hold}}, 0},
        {"pan NaN", std::nullopt, nan},
        {"pan 1e308", std::nullopt, 1e308},
        {"pan -inf", std::nullopt, -inf},
    };
    const Output input{noise(9600, 0.5, 3), noise(9600, 0.5, 4), 0};
    for (const auto& entry : cases) {
        StudioLayer layer;
        layer.panKeys = entry.keys;
        layer.pan = entry.pan;
        const Output output = applyLayerChain(layer, input);
        const double peak = peakLevel(output.left, output.right);
        EXPECT_TRUE(std::isfinite(peak)) << entry.what;
        // Every comparison with NaN is false, so a peak found by comparing can pass over one. Each
        // sample is therefore checked as well.
        bool allNumbers = true;
        for (std::size_t i = 0; i < output.left.size(); ++i) {
            allNumbers = allNumbers && std::isfinite(output.left[i]) && std::isfinite(output.right[i]);
        }
        EXPECT_TRUE(allNumbers) << entry.what;
        EXPECT_GT(peak, 0.1) << entry.what << ": the sound is still there";
    }
}

// A chain of boosts cannot leave the range of a sample.
TEST(StudioLayerChain, aChainOfBoostsStaysANumber) {
    // Each band is held to 60 dB, yet 64 such stages in a row would reach 3,840 dB, while a float
    // ends near 770 dB. The samples themselves must be bounded on the way, here at 1e6, and a peak
    // above 1 shows that the boosts still act.
    StudioLayer layer;
    for (int i = 0; i < 64; ++i) {
        layer.effects.push_back(effect(Kind::eq, {{"low", 1e308}, {"mid", 1e308}, {"high", 1e308}}));
    }
    const Output output = applyLayerChain(layer, Output{noise(4800, 0.5, 5), noise(4800, 0.5, 6), 0});
    const double peak = peakLevel(output.left, output.right);
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_GT(peak, 1.0);
    EXPECT_LE(peak, 1e6 * 1.0001);
}

// Every kind with every parameter at numbers a document may hold: nothing becomes NaN or infinite, no
// level runs away, no length passes 30 s.
TEST(StudioLayerChain, noStoredValueMakesAnEffectRunAway) {
    const double extremes[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               1e300,
                               -1e300,
                               -5,
                               0,
                               0.5,
                               1,
                               40,
                               1e6};
    const Output input{noise(24000, 0.5, 9), noise(24000, 0.5, 10), 0};
    for (const Kind kind : StudioEffect::allKinds()) {
        for (const double value : extremes) {
            StudioEffect made = effect(kind);
            // All parameters take the same extreme at once, so combinations such as a huge time
            // with a huge feedback are covered too.
            for (const StudioEffectParameter& parameter : StudioEffect::parameters(kind)) {
                made.values[parameter.key] = value;
            }
            if (kind == Kind::motionPath) {
                made.path = std::vector<StudioEffect::Point>{{value, value}, {-value, 2}, {}};
            }
            const Output output = applyEffect(made, input);
            // The limit is 30 s × 48,000 frames. Without it a stored length of 1e6 s would ask for
            // billions of frames.
            ASSERT_LE(output.left.size(), 1'440'000u);
            ASSERT_EQ(output.left.size(), output.right.size());
            const double peak = peakLevel(output.left, output.right);
            ASSERT_TRUE(std::isfinite(peak)) << rawValue(kind) << " at " << value;
            // EQ bands play what is stored up to ±60 dB each, so only they may raise the level that far.
            EXPECT_LT(peak, kind == Kind::eq ? 4.0e9 : 4.0) << rawValue(kind) << " at " << value;
        }
    }
}

} // namespace
} // namespace zav
