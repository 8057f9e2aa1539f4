/*
 * Checks the loudness meter, the peak reading, the limiter and the matching that joins them.
 * Generated signals go through the meter with the standard filter coefficients and through
 * libebur128, and the two must agree to 0.01. The meter's own weighting is then pinned by fixed
 * readings and by relations between signals. The limiter and matchLoudness change an Output in
 * place, so those tests keep a copy where nothing may change.
 */
#include "StudioEngineTestSupport.h"
#include "composition/engine/StudioLoudness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace zav {
namespace {

using StudioRenderer::Output;

using engine_test::kRate;

// The broadcast standard's K-weighting at 48 kHz, to compare the meter's blocks and gates with an
// outside implementation.
const StudioKWeighting kStandardWeighting{
    {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
    {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
};

struct Stereo {
    std::string name;
    std::vector<float> left;
    std::vector<float> right;
};

// The frame count is cut down to a whole number, so a length of 0 gives an empty signal. The phase
// is in radians.
std::vector<float> sineLasting(double hz, double seconds, double amplitude, double phase = 0) {
    std::vector<float> x(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase));
    }
    return x;
}

// A fixed seed makes the samples repeatable, and different seeds for left and right keep the two
// channels unrelated.
std::vector<float> whiteNoise(double seconds, double amplitude, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    std::vector<float> x(static_cast<std::size_t>(seconds * kRate));
    for (float& s : x) {
        s = static_cast<float>(uniform(generator));
    }
    return x;
}

// Noise with most of its energy low: white noise through two one-pole low-passes.
std::vector<float> darkNoise(double seconds, double amplitude, unsigned seed) {
    // Each low-pass moves 5 % of the way to its input per frame, a corner near 380 Hz at 48 kHz.
    // The factor 8 makes up for part of the level that the two filters take away.
    std::vector<float> x = whiteNoise(seconds, amplitude, seed);
    double a = 0;
    double b = 0;
    for (float& s : x) {
        a += (s - a) * 0.05;
        b += (a - b) * 0.05;
        s = static_cast<float>(b * 8);
    }
    return x;
}

std::vector<float> concat(std::initializer_list<std::vector<float>> pieces) {
    std::vector<float> all;
    for (const auto& piece : pieces) {
        all.insert(all.end(), piece.begin(), piece.end());
    }
    return all;
}

std::vector<float> silence(double seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0.0f);
}

// Both channels are read up to the length of the left one, so the right must be at least as long.
// The library wants the samples interleaved, and its destroy function takes the address of the
// pointer, hence the small deleter.
double referenceLoudness(const std::vector<float>& left, const std::vector<float>& right) {
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(2, 48000, EBUR128_MODE_I), [](ebur128_state* s) { ebur128_destroy(&s); });
    std::vector<float> interleaved(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    EXPECT_EQ(ebur128_add_frames_float(state.get(), interleaved.data(), left.size()), EBUR128_SUCCESS);
    double loudness = 0;
    EXPECT_EQ(ebur128_loudness_global(state.get(), &loudness), EBUR128_SUCCESS);
    return loudness;
}

TEST(StudioLoudness, withTheStandardWeightingTheBlocksAndGatesAgreeWithAnOutsideMeter) {
    const std::vector<Stereo> signals = {
        {"white noise", whiteNoise(5, 0.5, 1), whiteNoise(5, 0.5, 2)},
        {"quiet dark noise", darkNoise(4.3, 0.05, 3), darkNoise(4.3, 0.05, 4)},
        {"997 Hz tone", sineLasting(997, 3, 0.5), sineLasting(997, 3, 0.5)},
        {"100 Hz and 10 kHz", sineLasting(100, 2.05, 0.7), sineLasting(10000, 2.05, 0.3)},
        {"one side only", sineLasting(440, 3, 0.4), silence(3)},
        {"loud then quiet: the relative gate drops the quiet part",
         concat({whiteNoise(2, 0.8, 5), whiteNoise(6, 0.01, 6)}),
         concat({whiteNoise(2, 0.8, 7), whiteNoise(6, 0.01, 8)})},
        {"tone bursts in silence: the absolute gate drops the gaps",
         concat({sineLasting(1000, 1, 0.3), silence(2.5), sineLasting(2000, 0.7, 0.6), silence(1.25)}),
         concat({sineLasting(1000, 1, 0.3), silence(2.5), sineLasting(2000, 0.7, 0.6), silence(1.25)})},
        {"a slow crescendo",
         [] {
             std::vector<float> x = whiteNoise(8, 1, 9);
             for (std::size_t i = 0; i < x.size(); ++i) {
                 // The gain rises from 10^−3 to almost 1, that is from −60 dB to 0 dB over 8 s, so
                 // the blocks pass gradually through the gates instead of falling clearly on one
                 // side.
                 x[i] *= static_cast<float>(
                     std::pow(10.0, -3.0 + 3.0 * static_cast<double>(i) / static_cast<double>(x.size())));
             }
             return x;
         }(),
         whiteNoise(8, 0.02, 10)},
    };
    for (const Stereo& s : signals) {
        EXPECT_NEAR(measureLoudness(s.left, s.right, kStandardWeighting), referenceLoudness(s.left, s.right),
                    0.01)
            << s.name;
    }
}

TEST(StudioLoudness, theMetersOwnWeightingReadsAFullScaleToneSlightlyLow) {
    const std::vector<float> tone = sineLasting(997, 3, 1.0);
    const std::vector<float> quiet = silence(3);
    // Dropping one of two equal channels halves the power, which is 3.01 dB: −0.26 − 3.01 = −3.27.
    // With the standard weighting the same stereo tone reads 0.
    EXPECT_NEAR(measureLoudness(tone, tone), -0.26, 0.02);
    EXPECT_NEAR(measureLoudness(tone, quiet), -3.27, 0.02);
    EXPECT_NEAR(measureLoudness(tone, tone, kStandardWeighting), 0.0, 0.05);
    EXPECT_LT(measureLoudness(tone, tone), measureLoudness(tone, tone, kStandardWeighting) - 0.15);
}

TEST(StudioLoudness, silenceMeasuresMinus70AtAnyLength) {
    // The lengths cover no frames at all, less than one 0.4 s block, exactly one block and
    // several. An empty or silent sound would otherwise lead to the logarithm of zero.
    for (const double seconds : {0.0, 0.001, 0.3, 0.4, 2.0}) {
        const std::vector<float> quiet = silence(seconds);
        EXPECT_EQ(measureLoudness(quiet, quiet), -70.0) << seconds;
    }
    // Far below the absolute gate is silence too, once there is a whole block.
    const std::vector<float> whisper = sineLasting(1000, 1, 1e-5);
    // An amplitude of 1e-5 is −100 dB, so no block passes the gate at −70 and the reading is the
    // floor itself.
    EXPECT_EQ(measureLoudness(whisper, whisper), -70.0);
}

TEST(StudioLoudness, aSoundShorterThanABlockIsMeasuredAsOneBlockOverItsLength) {
    const std::vector<float> longTone = sineLasting(997, 3, 0.5);
    const std::vector<float> shortTone = sineLasting(997, 0.3, 0.5);
    const std::vector<float> softer = sineLasting(997, 0.3, 0.05);
    const double full = measureLoudness(longTone, longTone);
    EXPECT_NEAR(measureLoudness(shortTone, shortTone), full, 0.05);
    // A tenth of the amplitude is 20 dB less, which shows that a short sound gets a true reading
    // and not the floor.
    EXPECT_NEAR(measureLoudness(softer, softer), full - 20, 0.05);
    // 0.3 s of silence after 0.1 s of tone averages the power over all 0.4 s.
    const std::vector<float> burst = concat({sineLasting(997, 0.1, 0.5), silence(0.29)});
    // The burst lasts 0.39 s in total, still under one block, so its power is averaged over its
    // own length: 10 · log10(0.1 / 0.39) is about −5.9 dB.
    EXPECT_NEAR(measureLoudness(burst, burst), full + 10 * std::log10(0.1 / 0.39), 0.1);
}

TEST(StudioLoudness, theMeterDoesNotTouchItsInputAndReadsOnlyFramesBothChannelsHold) {
    const std::vector<float> left = whiteNoise(1, 0.3, 11);
    const std::vector<float> right = whiteNoise(1.5, 0.3, 12);
    const std::vector<float> leftCopy = left;
    const std::vector<float> rightCopy = right;
    const double measured = measureLoudness(left, right);
    EXPECT_EQ(left, leftCopy);
    EXPECT_EQ(right, rightCopy);
    // The right channel is half a second longer. Cutting it to the left one's length must give the
    // same reading, so the extra frames have no influence.
    EXPECT_DOUBLE_EQ(measured, measureLoudness(left, std::span<const float>(right).first(left.size())));
}

TEST(StudioLoudness, peakLevelIsTheLargestMagnitudeOfEitherChannel) {
    EXPECT_EQ(peakLevel({}, {}), 0.0);
    const std::vector<float> a{0.1f, -0.7f, 0.3f};
    const std::vector<float> b{0.5f};
    // The largest magnitude is the negative sample −0.7, and the channels may differ in length or
    // be empty.
    EXPECT_FLOAT_EQ(peakLevel(a, b), 0.7f);
    EXPECT_FLOAT_EQ(peakLevel({}, b), 0.5f);
}

// Both amplitudes lie just under the ceiling. The result must be bit-identical, so the limiter may
// not apply any gain or delay here.
TEST(StudioLoudness, theLimiterLeavesASignalWithinTheCeilingUnchanged) {
    Output output;
    output.left = whiteNoise(2, 0.89, 13);
    output.right = sineLasting(300, 2, 0.891);
    const Output before = output;
    limitPeaks(output, kStudioLimiterCeiling);
    EXPECT_EQ(output, before);
}

TEST(StudioLoudness, theLimiterLooksAheadAndNeverLetsASamplePastTheCeiling) {
    Output output;
    output.left.assign(48000, 0.5f);
    output.right.assign(48000, -0.25f);
    // A single peak on the left at frame 10000 needs a gain below one half. The look-ahead of 240
    // frames, 5 ms, puts the first change at 9760. The right channel falls at the same frame
    // although it is quiet: both share one gain, which keeps the stereo image in place.
    output.left[10000] = 2.0f;
    limitPeaks(output, kStudioLimiterCeiling);
    for (std::size_t i = 0; i < 9760; ++i) {
        ASSERT_EQ(output.left[i], 0.5f) << i;
    }
    EXPECT_LT(output.left[9760], 0.5f) << "the gain starts falling 240 frames before the peak";
    EXPECT_LT(output.right[9760], 0.0f);
    EXPECT_GT(output.right[9760], -0.25f);
    EXPECT_LE(output.left[10000], kStudioLimiterCeiling);
    EXPECT_GT(output.left[10000], 0.8f) << "the peak is held near the ceiling, not crushed";
    // From the peak to the last frame are about 38,000 frames, or 0.79 s. That is nearly ten time
    // constants of 80 ms, so the gain is almost back at 1.
    EXPECT_NEAR(output.left[47999], 0.5f, 0.01) << "released again within 80 ms time constants";

    // Loud material everywhere: every sample within ±ceiling.
    Output loud;
    loud.left = whiteNoise(1, 3.0, 14);
    loud.right = sineLasting(50, 1, 2.5);
    // Noise at up to six times the ceiling gives the gain no time to recover between peaks, so
    // overlapping reductions are tested here.
    limitPeaks(loud, 0.5);
    for (std::size_t i = 0; i < loud.left.size(); ++i) {
        ASSERT_LE(std::abs(loud.left[i]), 0.5f) << i;
        ASSERT_LE(std::abs(loud.right[i]), 0.5f) << i;
    }
    Output empty;
    limitPeaks(empty, 0.5);
    EXPECT_TRUE(empty.left.empty());
}

TEST(StudioLoudness, matchingBringsAMixToItsTargetAndLeavesSilenceAlone) {
    Output mix;
    mix.left = sineLasting(1000, 3, 0.05);
    // The right tone is shifted by one radian. Loudness adds the power of each channel, so the
    // shift must not alter the reading; a meter that summed the channels first would differ from
    // the in-phase pair below.
    mix.right = sineLasting(1000, 3, 0.05, 1.0);
    // The return value is the loudness before the change. Reaching −14 takes about 12 dB, which
    // lifts the amplitude from 0.05 to about 0.2, far below the ceiling, so the limiter does not
    // disturb the result.
    const double before = matchLoudness(mix, -14);
    EXPECT_NEAR(before, measureLoudness(sineLasting(1000, 3, 0.05), sineLasting(1000, 3, 0.05)), 0.01);
    EXPECT_NEAR(measureLoudness(mix.left, mix.right), -14, 0.01);

    Output loud;
    loud.left = whiteNoise(3, 0.3, 15);
    loud.right = whiteNoise(3, 0.3, 16);
    matchLoudness(loud, 0);
    EXPECT_LE(peakLevel(loud.left, loud.right), kStudioLimiterCeiling);

    Output quiet;
    quiet.left = silence(1);
    quiet.right = sineLasting(100, 1, 1e-5);
    const Output untouched = quiet;
    // Going from −70 to −14 would mean a boost of 56 dB on near silence. A mix at the floor is
    // instead left exactly as it was, and its low reading is still returned.
    EXPECT_LE(matchLoudness(quiet, -14), -69);
    EXPECT_EQ(quiet, untouched);
}

} // namespace
} // namespace zav
