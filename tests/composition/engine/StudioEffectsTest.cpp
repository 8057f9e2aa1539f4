/*
 * Checks the studio effects by feeding each one a signal whose result can be worked out: sines for
 * gain and pitch, clicks for delays, steady values for modulation, and noise for exact copies.
 * Small helpers build stereo input and measure level, pitch or the strongest frequency, mostly
 * away from the edges where filters are still settling. Settings that should do nothing are
 * compared with exact equality. The last test passes values far outside the normal ranges and
 * requires the output to stay finite and bounded.
 */
#include "StudioEngineTestSupport.h"
#include "composition/engine/StudioBiquad.h"
#include "composition/engine/StudioDelayEffects.h"
#include "composition/engine/StudioDynamicsEffects.h"
#include "composition/engine/StudioFFT.h"
#include "composition/engine/StudioLoudness.h"
#include "composition/engine/StudioSpectralEffects.h"
#include "platform/RealFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace zav {
namespace {

using Output = StudioRenderer::Output;
using engine_test::kRate;
using engine_test::noise;
using engine_test::rms;
using engine_test::sine;

// A body of 0 means that no body length has been set; extendOutput then takes the length before
// the extension.
Output stereo(std::vector<float> left, std::vector<float> right, std::int64_t body = 0) {
    return Output{std::move(left), std::move(right), body};
}

// Identical channels let one side stand for both, and make any difference between the output's
// sides the effect's own doing.
Output mono(const std::vector<float>& samples) {
    return stereo(samples, samples);
}

double decibels(double ratio) {
    return 20 * std::log10(ratio);
}

// The level change of a steady sine through an effect, measured away from the edges.
double gainAt(double frequency, const auto& effect) {
    const std::vector<float> input = sine(frequency, 48000);
    const Output output = effect(mono(input));
    // The first quarter second is left out so that the filter's start-up does not count.
    return decibels(rms(output.left, 12000, 48000) / rms(input, 12000, 48000));
}

// Upward zero crossings per second over a stretch of a channel.
double pitchOf(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    int crossings = 0;
    // Starts one sample late because each step looks back at the one before.
    for (std::size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            ++crossings;
        }
    }
    // One crossing more or less over 43,200 frames shifts the result by about 1.1 Hz.
    return crossings * kRate / static_cast<double>(to - from);
}

// The frequency of the strongest bin of a 16,384-point transform starting at `from`.
double dominantFrequency(const std::vector<float>& samples, std::size_t from) {
    constexpr std::size_t kSize = 16384;
    const FFTTables tables = makeFFTTables(kSize);
    // The caller must leave 16,384 samples after `from`; nothing here checks it.
    std::vector<float> re(samples.begin() + static_cast<std::ptrdiff_t>(from),
                          samples.begin() + static_cast<std::ptrdiff_t>(from + kSize));
    std::vector<float> im(kSize, 0.0f);
    fftInPlace(re, im, kSize, tables, -1);
    // Bin 0 is left out so that a constant offset cannot win over the tone.
    std::size_t best = 1;
    for (std::size_t k = 1; k < kSize / 2; ++k) {
        if (std::hypot(re[k], im[k]) > std::hypot(re[best], im[best])) {
            best = k;
        }
    }
    // Bins are 48,000 / 16,384 ≈ 2.93 Hz apart, which limits how closely a frequency can be told.
    // 375 Hz falls exactly on bin 128.
    return static_cast<double>(best) * kRate / kSize;
}

// --- Filters

TEST(StudioFilters, eqBandsChangeTheirTonesByTheirGain) {
    struct Case {
        double low, mid, high, frequency, expected, tolerance;
    };
    // Each band is tried alone, once on a tone it should move and once on one it should leave. In
    // the last case all three are raised, and the slopes of the outer two reach 1 kHz, hence the
    // wide tolerance.
    const Case cases[] = {
        {0, 6, 0, 1000, 6.0, 0.1},  {0, 6, 0, 100, 0.0, 0.5},   {0, -12, 0, 1000, -12.0, 0.1},
        {12, 0, 0, 30, 12.0, 0.5},  {12, 0, 0, 5000, 0.0, 0.2}, {0, 0, -12, 18000, -12.0, 0.5},
        {0, 0, -12, 200, 0.0, 0.1}, {6, 6, 6, 1000, 6.0, 1.5},
    };
    for (const Case& c : cases) {
        const double gain =
            gainAt(c.frequency, [&c](Output o) { return applyEQ(std::move(o), c.low, c.mid, c.high); });
        EXPECT_NEAR(gain, c.expected, c.tolerance)
            << c.low << " " << c.mid << " " << c.high << " at " << c.frequency;
    }
}

TEST(StudioFilters, eqBelowItsThresholdIsTheIdentity) {
    const Output input = stereo(noise(9000, 0.5, 1), noise(9000, 0.5, 2));
    EXPECT_EQ(applyEQ(input, 0.04, 0.04, -0.04), input);
    // The limit itself still counts as no change: a gain of 0.05 dB is the identity and 0.06 dB is
    // not.
    EXPECT_TRUE(Biquad::peak(1000, 0.05, 1).isIdentity());
    EXPECT_FALSE(Biquad::lowShelf(120, 0.06).isIdentity());
}

TEST(StudioFilters, cutsAreSixDecibelsDownAtTheirCornerAndSteepBeyond) {
    // Two passes of a Q 0.7071 section: −3 dB each at the corner, 24 dB per octave beyond.
    struct Case {
        double lowCut, highCut, frequency, expected, tolerance;
    };
    // A cut at 20 or 20,000 Hz is at its default and stays out of the way, so the first four cases
    // test one side alone. The last two run both cuts together.
    const Case cases[] = {
        {1000, 20000, 1000, -6.0, 0.2}, {1000, 20000, 8000, 0.0, 0.1}, {20, 4000, 4000, -6.0, 0.2},
        {20, 4000, 500, 0.0, 0.1},      {300, 3000, 1000, 0.0, 0.5},   {300, 3000, 300, -6.0, 0.5},
    };
    for (const Case& c : cases) {
        const double gain =
            gainAt(c.frequency, [&c](Output o) { return applyFilter(std::move(o), c.lowCut, c.highCut); });
        EXPECT_NEAR(gain, c.expected, c.tolerance) << c.lowCut << "/" << c.highCut << " at " << c.frequency;
    }
    // Two octaves beyond either corner the sound is at least 45 dB down.
    EXPECT_LT(gainAt(250, [](Output o) { return applyFilter(std::move(o), 1000, 20000); }), -45);
    // Two octaves at 24 dB each make 48 dB; the limit of 45 leaves some slack.
    EXPECT_LT(gainAt(16000, [](Output o) { return applyFilter(std::move(o), 20, 4000); }), -45);
}

TEST(StudioFilters, filterAtItsDefaultsIsUntouchedAndJustAboveTheLowEdgeCuts) {
    // A constant is a 0 Hz signal, which a high-pass removes once it has settled, so the last
    // sample tells whether the low cut ran.
    std::vector<float> offset(48000, 0.5f);
    const Output input = mono(offset);
    EXPECT_EQ(applyFilter(input, 20, 20000), input);
    // Slightly inside both defaults is still treated as off, with the input returned bit for bit.
    EXPECT_EQ(applyFilter(input, 21, 19900), input);
    const Output cut = applyFilter(input, 21.5, 20000);
    EXPECT_LT(std::abs(cut.left.back()), 0.01) << "a steady offset is removed by the high-pass";
}

TEST(StudioFilters, resonantPadNeverRaisesThePeak) {
    // Cutoff 200 × 100^0.5 = 2 kHz; Q 8 would lift a sine there by about 18 dB.
    const Output input = mono(sine(2000, 24000, 0.5));
    const Output output = applyFilterPad(input, 0.5, 1);
    EXPECT_NEAR(peakLevel(output.left, output.right), 0.5, 1e-6);
    for (const auto& [frequency, tolerance] :
         {std::pair{50.0, 0.1}, std::pair{1000.0, 0.1}, std::pair{8000.0, 2.0}}) {
        EXPECT_NEAR(gainAt(frequency, [](Output o) { return applyFilterPad(std::move(o), 1, 0); }), 0,
                    tolerance)
            << "fully bright and smooth is nearly open at " << frequency;
    }
    // At brightness 0 the cutoff is 200 × 100^0 = 200 Hz, more than five octaves below this 8 kHz
    // tone.
    const Output dull = applyFilterPad(mono(sine(8000, 24000)), 0, 0);
    EXPECT_LT(rms(dull.left, 4000, 24000), 0.01);
}

TEST(StudioFilters, silenceStaysSilent) {
    // Bringing a peak back to its old level divides by the new one, which is 0 here. A NaN from
    // that would fail the comparison, since NaN equals nothing, not even itself.
    const Output silence = mono(std::vector<float>(6000, 0.0f));
    EXPECT_EQ(applyFilterPad(silence, 0.2, 1), silence);
    EXPECT_EQ(applyEQ(silence, 12, 12, 12), silence);
    EXPECT_EQ(applyCompressor(silence, 1, 1), silence);
    EXPECT_EQ(applyWidth(silence, 2), silence);
}

// --- Dynamics and colour

TEST(StudioDynamics, compressorEvensLevelsAndRestoresThePeak) {
    std::vector<float> samples = sine(440, 96000, 0.1);
    for (std::size_t i = 0; i < 48000; ++i) {
        // The first second now peaks at 0.9 and the second at 0.1, about 19 dB apart.
        samples[i] *= 9; // a loud second, then a quiet one
    }
    const Output output = applyCompressor(mono(samples), 1, 0.5);
    // Each part is measured from its midpoint on, after the compressor has settled to the new
    // level.
    const double before = decibels(rms(samples, 24000, 48000) / rms(samples, 72000, 96000));
    const double after = decibels(rms(output.left, 24000, 48000) / rms(output.left, 72000, 96000));
    EXPECT_LT(after, before - 8) << "the loud part is held down relative to the quiet one";
    EXPECT_NEAR(peakLevel(output.left, output.right), peakLevel(samples, samples), 1e-6);
}

TEST(StudioDynamics, gentleCompressorLeavesQuietSoundsAlone) {
    // Amount 0: threshold −6 dBFS; a sound peaking at 0.4 (−8 dBFS) is never touched.
    const Output input = stereo(sine(300, 20000, 0.4), sine(500, 20000, 0.3));
    const Output output = applyCompressor(input, 0, 1);
    for (std::size_t i = 0; i < input.left.size(); ++i) {
        ASSERT_NEAR(output.left[i], input.left[i], 1e-6);
    }
    // A strong setting on a quiet sound must not raise it either: the peak stays at 0.1.
    const Output small = applyCompressor(mono(sine(440, 20000, 0.1)), 0.8, 0.2);
    EXPECT_NEAR(peakLevel(small.left, small.right), 0.1, 1e-6);
}

TEST(StudioDynamics, distortionDrivesWithoutChangingThePeak) {
    const Output input = mono(sine(220, 24000, 0.5));
    // The last argument is the mix: at 0 only the dry sound remains, whatever the drive.
    const Output clean = applyDistortion(input, 1, 0);
    for (std::size_t i = 0; i < input.left.size(); ++i) {
        ASSERT_NEAR(clean.left[i], input.left[i], 1e-6);
    }
    const Output driven = applyDistortion(input, 1, 1);
    EXPECT_NEAR(peakLevel(driven.left, driven.right), 0.5, 1e-6);
    // A sine's RMS is 0.707 of its peak and a square wave's equals it, so the ratio can reach at
    // most 1.414. Passing 1.3 takes a wave that is nearly square.
    EXPECT_GT(rms(driven.left, 0, 24000), 1.3 * rms(input.left, 0, 24000))
        << "a squarer wave at the same peak";
}

TEST(StudioDynamics, loFiQuantisesAndHolds) {
    const Output input = mono(noise(4800, 0.9));
    const Output fine = applyLoFi(input, 16, 0, 1);
    for (const float sample : fine.left) {
        // With 16 bits the steps are 1/32,768. Scaling a sample by that power of two must give a
        // whole number.
        ASSERT_FLOAT_EQ(sample * 32768.0f, std::round(sample * 32768.0f));
    }
    const Output held = applyLoFi(input, 3, 1, 1); // 4 levels per unit, each value held 24 frames
    for (std::size_t i = 0; i < held.left.size(); ++i) {
        // i − i % 24 is the first frame of the held group: frame 50 must equal frame 48.
        ASSERT_EQ(held.left[i], held.left[i - i % 24]);
        ASSERT_FLOAT_EQ(held.left[i] * 4, std::round(held.left[i] * 4));
    }
    // With the mix at 0 the input comes back exactly, even at the coarsest setting tried here.
    EXPECT_EQ(applyLoFi(input, 3, 1, 0), input);
}

TEST(StudioDynamics, tremoloZerosAtItsTroughs) {
    const Output input = mono(std::vector<float>(48000, 0.5f));
    const Output output = applyTremolo(input, 6, 1);
    EXPECT_EQ(output.left[0], 0.5f);
    // At 6 Hz one cycle takes 8,000 frames. It starts at full level, so the troughs fall at 4,000
    // and every 8,000 frames after that.
    for (const std::size_t trough : {4000u, 12000u, 20000u, 44000u}) {
        EXPECT_EQ(output.left[trough], 0.0f) << trough;
        EXPECT_EQ(output.right[trough], 0.0f) << trough;
    }
    EXPECT_NEAR(output.left[8000], 0.5f, 1e-6) << "back to full level between the troughs";
    const Output shallow = applyTremolo(input, 6, 0.6);
    // Depth 0.6 leaves 0.4 of the level at the trough: 0.5 × 0.4 = 0.2.
    EXPECT_NEAR(*std::min_element(shallow.left.begin(), shallow.left.end()), 0.2f, 1e-6);
}

TEST(StudioDynamics, widthNarrowsAndWidensWithoutRaisingThePeak) {
    const Output input = stereo(sine(300, 4800, 0.5), sine(700, 4800, 0.3));
    const Output narrow = applyWidth(input, 0);
    for (std::size_t i = 0; i < input.left.size(); ++i) {
        // Width 0 leaves only the mid signal, the average of both channels, on each side.
        ASSERT_FLOAT_EQ(narrow.left[i], (input.left[i] + input.right[i]) / 2);
        ASSERT_EQ(narrow.left[i], narrow.right[i]);
    }
    const Output same = applyWidth(input, 1);
    for (std::size_t i = 0; i < input.left.size(); ++i) {
        // Splitting into mid and side and joining them again rounds, so width 1 is compared within
        // a tolerance rather than exactly.
        ASSERT_NEAR(same.left[i], input.left[i], 1e-7);
        ASSERT_NEAR(same.right[i], input.right[i], 1e-7);
    }
    // Opposite channels have no mid signal at all. Width 2 doubles the side from 0.5 to 1.0, and
    // the result has to be scaled back to the input's peak.
    std::vector<float> inverted = input.left;
    for (float& sample : inverted) {
        sample = -sample;
    }
    const Output wide = applyWidth(stereo(input.left, inverted), 2);
    EXPECT_NEAR(peakLevel(wide.left, wide.right), 0.5, 1e-6);
}

// --- Delays and repeats

TEST(StudioDelays, echoRepeatsAtItsTimesAndAlternatesSides) {
    std::vector<float> left(30000, 0.0f);
    left[1000] = 1;
    // The arguments are time, feedback and mix. At 0.25 s the repeats are 12,000 frames apart, and
    // the first one is at the mix level of 0.5.
    const Output output = applyEcho(stereo(left, std::vector<float>(30000, 0.0f)), 0.25, 0.5, 0.5);
    EXPECT_FLOAT_EQ(output.left[13000], 0.5f) << "first on its own side after one delay";
    EXPECT_EQ(output.right[13000], 0.0f);
    EXPECT_FLOAT_EQ(output.right[25000], 0.25f) << "then on the other side, times the feedback";
    EXPECT_EQ(output.left[25000], 0.0f);
    EXPECT_FLOAT_EQ(output.left[37000], 0.125f);
    // Apart from the click and its repeats, the echo is silent.
    int sounding = 0;
    for (std::size_t i = 0; i < output.left.size(); ++i) {
        sounding += (output.left[i] != 0) + (output.right[i] != 0);
    }
    // The click itself, plus one repeat for each full delay that fits between frame 1,000 and the
    // last frame. The tail runs until 0.5^n reaches 0.001, nearly ten delays, which gives about
    // 149,589 frames in total and so 12 repeats.
    EXPECT_EQ(sounding, 1 + static_cast<int>((output.left.size() - 1000 - 1) / 12000));
}

TEST(StudioDelays, echoTailFollowsItsFeedback) {
    struct Case {
        double time, feedback;
        std::size_t tail;
    };
    // At most 40 repeats and at most 4 s of tail.
    const Case cases[] = {
        {0.25, 0.0, 12000}, {0.05, 0.9, 96000}, {0.1, 0.5, 47835}, {1.0, 0.9, 192000}, {0.05, 0.01, 2400}};
    for (const Case& c : cases) {
        const Output output = applyEcho(mono(sine(440, 48000)), c.time, c.feedback, 0.35);
        EXPECT_EQ(output.left.size(), 48000 + c.tail) << c.time << " " << c.feedback;
        EXPECT_EQ(output.body, 48000);
    }
    // Feedback 0: a click comes back exactly once.
    std::vector<float> click(24000, 0.0f);
    click[0] = 1;
    const Output once = applyEcho(mono(click), 0.25, 0, 1);
    // The two non-zero samples are the click and its one echo.
    EXPECT_EQ(std::count_if(once.left.begin(), once.left.end(), [](float s) { return s != 0; }), 2);
}

TEST(StudioDelays, reverbAddsADecayingTailWithinThirtySeconds) {
    std::vector<float> click(48000, 0.0f);
    click[0] = 1;
    const Output output = applyReverb(mono(click), 0.5, 0.3);
    ASSERT_NEAR(static_cast<double>(output.left.size()), 48000 + 86400, 1) << "1.8 s of tail";
    EXPECT_EQ(output.body, 48000);
    const double early = rms(output.left, 2000, 12000);
    // This window lies near the end of the 134,400 frames, well inside the added tail. The check
    // below asks for at least 40 dB of decay since the early window.
    const double late = rms(output.left, 120000, 134000);
    EXPECT_GT(early, 0.0);
    EXPECT_LT(late, early / 100) << "the room dies away";
    EXPECT_NE(output.left, output.right) << "the right channel's delays are spread";

    // 1,416,000 frames leave 24,000 before the 30 s limit, so the tail is cut rather than the
    // sound.
    const Output capped = applyReverb(mono(std::vector<float>(1'416'000, 0.1f)), 1, 0.5);
    EXPECT_EQ(capped.left.size(), 1'440'000u) << "29.5 s of sound get only 0.5 s of tail";
    EXPECT_EQ(capped.body, 1'416'000);
}

TEST(StudioDelays, extendKeepsABodyAndNeverPassesThirtySeconds) {
    // The body is already set to 60 here, so the extension must not replace it with the length of
    // 100.
    Output output = stereo(std::vector<float>(100, 1.0f), std::vector<float>(100, 1.0f), 60);
    output = extendOutput(std::move(output), 50);
    EXPECT_EQ(output.left.size(), 150u);
    EXPECT_EQ(output.body, 60);
    output = extendOutput(stereo(std::vector<float>(100), std::vector<float>(100)), 50);
    EXPECT_EQ(output.body, 100);
    // A negative extension counts as none and must not shorten the sound.
    output = extendOutput(std::move(output), -5);
    EXPECT_EQ(output.left.size(), 150u);
    EXPECT_EQ(readInterpolated(std::vector<float>{0, 1}, 0.25), 0.25f);
    // Between the last sample and the end there is no right-hand neighbour, so the last value is
    // held. From position 2.0 on, and before 0, the result is silence.
    EXPECT_EQ(readInterpolated(std::vector<float>{0, 1}, 1.5), 1.0f);
    EXPECT_EQ(readInterpolated(std::vector<float>{0, 1}, 2.0), 0.0f);
    EXPECT_EQ(readInterpolated(std::vector<float>{0, 1}, -0.1), 0.0f);
}

TEST(StudioDelays, chorusAndFlangerAtMixZeroReturnTheInput) {
    const Output input = stereo(noise(9600, 0.5, 3), noise(9600, 0.5, 4));
    EXPECT_EQ(applyChorus(input, 0.7, 0), input);
    EXPECT_EQ(applyFlanger(input, 0.4, 0.7, 0), input);
    const Output chorus = applyChorus(input, 0.7, 0.5);
    // 15 ms is 720 frames. Until then the delayed copies are silent and only the dry part is
    // heard, at 0.75 of its level for a mix of 0.5.
    for (std::size_t i = 0; i < 720; ++i) {
        ASSERT_FLOAT_EQ(chorus.left[i], 0.75f * input.left[i]) << "the copies start 15 ms late";
    }
}

TEST(StudioDelays, flangerFeedsBackItsShortCopy) {
    // Depth 0 holds the delay at 38.4 frames: a click returns split over two frames, then again at half
    // its level from the feedback, each copy mixed with the dry sound at (copy + dry) / 2.
    std::vector<float> click(3000, 0.0f);
    click[1000] = 1;
    const Output output = applyFlanger(mono(click), 0.4, 0, 1);
    // Interpolation spreads each later copy over more frames but keeps its total, so the copies
    // are checked by their sums and not sample by sample.
    const auto sumOver = [&output](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) {
            sum += output.left[i];
        }
        return sum;
    };
    EXPECT_FLOAT_EQ(output.left[1000], 0.5f);
    // A delay of 38.4 frames puts 0.6 of the click on frame 38 and 0.4 on frame 39; the even mix
    // halves both.
    EXPECT_NEAR(output.left[1038], 0.3f, 1e-6);
    EXPECT_NEAR(output.left[1039], 0.2f, 1e-6);
    // The second copy arrives 76.8 frames after the click and the third 115.2 frames after it.
    // Each has half the sum of the one before: 0.5, 0.25, 0.125.
    EXPECT_NEAR(sumOver(1070, 1085), 0.25, 1e-6);
    EXPECT_NEAR(sumOver(1110, 1125), 0.125, 1e-6);
    EXPECT_EQ(sumOver(0, 1000), 0.0);
}

TEST(StudioDelays, stutterRepeatsTheFirstSliceOfEachGroup) {
    const std::vector<float> samples = noise(20000, 0.5);
    // 2.5 repeats must behave like 3, as the count is rounded to a whole number.
    for (const double repeats : {3.0, 2.5}) {
        const Output output = applyStutter(mono(samples), 0.06, repeats, 1);
        // Slices of 2,880 frames, three per group, ramps of 144 frames at their edges.
        for (const std::size_t i : {500u, 1500u, 2500u}) {
            EXPECT_FLOAT_EQ(output.left[i], samples[i]);
            EXPECT_FLOAT_EQ(output.left[2880 + i], samples[i]);
            EXPECT_FLOAT_EQ(output.left[5760 + i], samples[i]);
            EXPECT_FLOAT_EQ(output.left[8640 + i], samples[8640 + i]) << "the next group starts afresh";
        }
        EXPECT_EQ(output.left[2880], 0.0f) << "each slice starts from silence";
    }
}

TEST(StudioDelays, bounceScheduleShrinksByItsBounciness) {
    const std::vector<BouncePoint> points = bounceSchedule(0.3, 0.6);
    // Each gap is 0.6 of the one before: 0.3, 0.18, 0.108 and so on, which puts the third point at
    // 0.48. The gains are powers of 0.6.
    const std::vector<BouncePoint> expected{
        {0, 1},           {0.3, 0.6},         {0.48, 0.36},        {0.588, 0.216},
        {0.6528, 0.1296}, {0.69168, 0.07776}, {0.715008, 0.046656}};
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].time, expected[i].time, 1e-9);
        EXPECT_NEAR(points[i].gain, expected[i].gain, 1e-9);
    }
    // With these settings no bounce is left, only the sound itself at time 0.
    EXPECT_EQ(bounceSchedule(0.06, 0.2).size(), 1u);
    EXPECT_LE(bounceSchedule(0.8, 0.9).size(), 40u);
}

TEST(StudioDelays, bounceRepeatsTheSoundAtItsPoints) {
    std::vector<float> click(4800, 0.0f);
    click[0] = 1;
    const Output output = applyBounce(mono(click), 0.3, 0.6);
    // The last point is at 0.715008 s, which is 34,320 frames, and the sound's own length is added
    // so that the last bounce can play out.
    EXPECT_EQ(output.left.size(), 4800u + 34320u);
    EXPECT_EQ(output.body, 4800);
    EXPECT_FLOAT_EQ(output.left[0], 1.0f);
    EXPECT_FLOAT_EQ(output.left[14400], 0.6f);
    EXPECT_FLOAT_EQ(output.left[23040], 0.36f);
    // A second of sound is longer than the whole 0.715 s schedule, so all seven copies overlap for
    // a while. Their gains add up to about 2.43, which would take 0.5 to 1.2 without scaling.
    const Output loud = applyBounce(mono(std::vector<float>(48000, 0.5f)), 0.3, 0.6);
    EXPECT_NEAR(peakLevel(loud.left, loud.right), 0.5, 1e-6) << "overlapping bounces are scaled back";
}

// --- FFT and the spectral effects

TEST(StudioFFT, impulseGivesAFlatSpectrumAndComesBack) {
    const FFTTables tables = makeFFTTables(64);
    std::vector<float> re(64, 0.0f);
    std::vector<float> im(64, 0.0f);
    re[0] = 1;
    fftInPlace(re, im, 64, tables, -1);
    for (std::size_t k = 0; k < 64; ++k) {
        ASSERT_FLOAT_EQ(re[k], 1.0f);
        ASSERT_FLOAT_EQ(im[k], 0.0f);
    }
    fftInPlace(re, im, 64, tables, 1);
    // The transform does not scale in either direction, so a round trip multiplies by the size and
    // the caller divides by 64.
    EXPECT_NEAR(re[0] / 64, 1.0f, 1e-6);
    EXPECT_NEAR(re[7] / 64, 0.0f, 1e-6);
    // A transform of one point needs no twiddle factors, so its tables are empty.
    EXPECT_TRUE(makeFFTTables(1).cos.empty());
}

TEST(StudioFFT, ownTransformAgreesWithTheRealTransform) {
    const std::vector<float> signal = noise(2048, 1.0);
    const FFTTables tables = makeFFTTables(2048);
    std::vector<float> re = signal;
    std::vector<float> im(2048, 0.0f);
    fftInPlace(re, im, 2048, tables, -1);
    RealFFT fft(2048);
    std::copy(signal.begin(), signal.end(), fft.real().begin());
    fft.forward();
    // For a real signal the upper half of the spectrum mirrors the lower, so bins 0 to 1,024 cover
    // everything.
    for (std::size_t k = 0; k <= 1024; ++k) {
        ASSERT_NEAR(fft.spectrum()[k].real(), re[k], 1e-3) << k;
        ASSERT_NEAR(fft.spectrum()[k].imag(), im[k], 1e-3) << k;
    }
}

TEST(StudioSpectral, denoiseLowersASteadyNoiseFloorAndKeepsTheTone) {
    // Two seconds of steady hiss with a tone in the middle second.
    std::vector<float> samples = noise(96000, 0.02);
    const std::vector<float> tone = sine(440, 48000, 0.5);
    for (std::size_t i = 0; i < 48000; ++i) {
        samples[24000 + i] += tone[i];
    }
    const Output output = applyDenoise(mono(samples), 1);
    ASSERT_EQ(output.left.size(), samples.size());
    // Frames 2,000 to 20,000 hold hiss alone, as the tone starts at 24,000.
    EXPECT_LT(decibels(rms(output.left, 2000, 20000) / rms(samples, 2000, 20000)), -15)
        << "the hiss goes down";
    EXPECT_NEAR(decibels(rms(output.left, 30000, 66000) / rms(samples, 30000, 66000)), 0, 1)
        << "the tone stays";
    EXPECT_EQ(output.left, output.right) << "a mono sound is processed once";
}

TEST(StudioSpectral, denoiseRebuildsLoudSoundToItsLastSample) {
    // Half a second of near silence (the noise profile), then loud noise up to the very end: far above the
    // profile every gain is 1 and the overlap-add gives the sound back, edges included.
    std::vector<float> samples = noise(24000, 0.00001, 11);
    // The odd length makes the sound end partway through a hop, which tests how the last frame is
    // handled.
    const std::vector<float> loud = noise(30001, 0.5, 12);
    samples.insert(samples.end(), loud.begin(), loud.end());
    const Output output = applyDenoise(mono(samples), 0.8);
    ASSERT_EQ(output.left.size(), samples.size());
    // Starts 6,000 frames into the loud part, so the change from near silence is not measured.
    for (std::size_t i = 30000; i < samples.size(); ++i) {
        ASSERT_NEAR(output.left[i], samples[i], 1e-4) << i;
    }
}

TEST(StudioSpectral, denoiseLeavesShortOrGentleSoundsUnchanged) {
    // 4,096 frames are still too short to process, so the sound comes back exactly even at full
    // strength.
    const Output shortSound = mono(noise(4096, 0.1));
    EXPECT_EQ(applyDenoise(shortSound, 1), shortSound);
    const Output longSound = stereo(noise(9000, 0.1, 5), noise(9000, 0.1, 6));
    EXPECT_EQ(applyDenoise(longSound, 0.001), longSound);
    const Output processed = applyDenoise(longSound, 0.5);
    EXPECT_NE(processed.left, processed.right) << "different channels are processed each on its own";
    // The 1% allows for rounding and overlap; taking noise away should never add energy.
    EXPECT_LE(rms(processed.left, 0, 9000), rms(longSound.left, 0, 9000) * 1.01) << "no bin is raised";
}

TEST(StudioSpectral, pitchShiftMovesTheToneAndKeepsTheLength) {
    const Output input = mono(sine(440, 48000));
    const Output up = applyPitch(input, 12);
    ASSERT_EQ(up.left.size(), input.left.size());
    // Twelve semitones double the frequency, and minus twelve halve it. The first 4,800 frames are
    // skipped as the start may be uneven.
    EXPECT_NEAR(pitchOf(up.left, 4800, 48000), 880, 25);
    const Output down = applyPitch(input, -12);
    EXPECT_NEAR(pitchOf(down.left, 4800, 48000), 220, 15);
    // A shift of a hundredth of a semitone either way counts as none and skips the processing
    // altogether.
    EXPECT_EQ(applyPitch(input, 0.01), input);
    EXPECT_EQ(applyPitch(input, -0.01), input);
}

TEST(StudioSpectral, stretchChangesTheLengthByItsFactorAndKeepsThePitch) {
    struct Case {
        double seconds, speed;
        std::size_t frames;
    };
    // Frames are laid at fixed 512-frame hops, so a tone keeps its pitch exactly when the input skipped or
    // repeated per hop is a whole number of its periods (375 Hz here), and otherwise within half the hop
    // rate (46.9 Hz): never the change in pitch that plain resampling would give.
    const Case cases[] = {{10, 2, 240000}, {10, 0.75, 640000}, {20, 0.5, 1'440'000}, {10, 1.004, 480000}};
    for (const Case& c : cases) {
        const auto frames = static_cast<std::size_t>(c.seconds * kRate);
        const Output output = applyStretch(stereo(sine(375, frames), sine(375, frames), 0), c.speed);
        EXPECT_EQ(output.left.size(), c.frames) << c.speed;
        EXPECT_EQ(output.right.size(), c.frames) << c.speed;
        EXPECT_LE(static_cast<std::size_t>(std::max<std::int64_t>(output.body, 0)), c.frames);
        // Starting 8,192 frames before the middle centres the 16,384-point transform on the
        // output.
        EXPECT_NEAR(dominantFrequency(output.left, c.frames / 2 - 8192), 375, 3) << c.speed;
        const Output other = applyStretch(mono(sine(440, frames)), c.speed);
        EXPECT_NEAR(dominantFrequency(other.left, c.frames / 2 - 8192), 440, 47) << c.speed;
    }
    const Output withBody = applyStretch(stereo(sine(440, 96000), sine(440, 96000), 48000), 2);
    // The body shrinks by the same factor as the sound: 48,000 / 2.
    EXPECT_EQ(withBody.body, 24000);
    const Output exact = mono(sine(440, 4096));
    // 4,096 frames are too short to stretch, so even speed 2 returns them unchanged.
    EXPECT_EQ(applyStretch(exact, 2), exact);
}

// The kernels hold the values that would make them unstable themselves, whoever calls them.
TEST(StudioStability, kernelsStayBoundedOutsideTheirRanges) {
    std::vector<float> click(48000, 0.0f);
    click[10] = 1;
    const Output input = mono(click);
    // Each call takes at least one argument out of range. Left unchecked, an echo feedback of 1.5
    // would grow over 40 repeats by a factor of about ten million.
    const Output results[] = {
        applyReverb(input, 50, 1),        // comb feedback held below 1
        applyEcho(input, 0.05, 1.5, 1),   // feedback held below 1
        applyEcho(input, 1e300, 0.5, 1),  // a delay of at most 30 s
        applyFilterPad(input, 0.5, -1),   // never a negative Q
        applyLoFi(input, 1e300, 0, 1),    // at most 24 bits
        applyStutter(input, 1e300, 3, 1), // slices of at most 30 s
        applyStutter(input, -4, 1e300, 1),
        applyBounce(input, 1e300, 0.9),
        applyCompressor(input, 5, 3),         // time constants stay positive
        applyDistortion(input, -1 / 30.0, 1), // tanh(k) never 0
        applyPitch(input, 1e300),             // at most four octaves
        applyChorus(input, -5, 1),            // sweeps held within their delay lines
        applyFlanger(input, 0.4, std::numeric_limits<double>::quiet_NaN(), 1),
        applyFlanger(input, 1e300, 40, 1),
    };
    for (const Output& output : results) {
        // No effect may go past 30 s, however long a time or tail is asked for.
        ASSERT_LE(output.left.size(), 1'440'000u);
        const double peak = peakLevel(output.left, output.right);
        EXPECT_TRUE(std::isfinite(peak));
        // The input peaks at 1, so this leaves room for dry and wet sound to add up but not for
        // feedback that grows.
        EXPECT_LE(peak, 3.0);
        // And a long echo or room has died away by its end rather than grown.
        EXPECT_LT(std::abs(output.left.back()), 0.05);
    }
}

} // namespace
} // namespace zav
