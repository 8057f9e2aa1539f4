/*
 * These tests drive the studio renderer from outside: each builds a sound recipe, changes a few
 * fields, calls render and measures the returned left and right samples. One set of calls passes
 * the recipe alone, so the tone is synthesized; another adds recorded samples with their rate, and
 * the same recipe fields then shape the playback of that source. The helpers turn a buffer into a
 * frequency, an energy or a peak, and expected frame counts assume 48,000 output frames per
 * second. Tests share no state, but within a test one recipe is often altered step by step, so the
 * order of its renders matters.
 */
#include "StudioEngineTestSupport.h"
#include "composition/engine/StudioRenderer.h"

#include "composition/model/StudioGenerator.h"
#include "composition/model/StudioSource.h"
#include "platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

namespace zav {
namespace {

using StudioRenderer::Output;
using StudioRenderer::render;

using engine_test::kRate;

// A sound that renders its oscillator plainly: flat pitch at `pitch`, full loudness throughout.
StudioSound plainSound(double length, double pitch = 0.5) {
    StudioSound sound;
    sound.length = length;
    // Two equal keys at the ends hold the curve level, so one pitch value gives one steady
    // frequency. The default of 0.5 is 30 × 200^0.5, about 424.26 Hz.
    sound.pitchKeys = {{0, pitch, StudioKey::Ease::smooth}, {1, pitch, StudioKey::Ease::smooth}};
    sound.loudKeys = {{0, 1, StudioKey::Ease::smooth}, {1, 1, StudioKey::Ease::smooth}};
    return sound;
}

// The frequency of a tone between two frames, from its first and last rising zero crossing (interpolated
// between samples).
double measuredFrequency(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    // A negative value marks that no crossing has been found yet. It cannot clash with a real
    // position, since those start at 0.
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // The straight line between the two samples gives the crossing a fraction of a frame.
            // With −0.25 at frame 9 and 0.75 at frame 10 it lies at 9 + 0.25 = 9.25. The condition
            // above makes the divisor strictly negative, so it is never zero.
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) {
                first = at;
            }
            last = at;
            ++crossings;
        }
    }
    // One crossing marks no full period, and dividing by last − first would then divide by zero. A
    // silent range therefore measures as 0 Hz.
    if (crossings < 2) {
        return 0;
    }
    // N rising crossings enclose N − 1 periods. Eleven crossings spread over 4,800 frames, for
    // example, are 10 periods in 0.1 s, or 100 Hz.
    return (crossings - 1) / ((last - first) / kRate);
}

// Sums the squares over the half-open range from … to. Nothing is checked against the buffer size,
// so the caller must keep `to` within it. A result of exactly 0 means that the samples contribute
// nothing at all, which several tests use to prove silence.
double energy(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return sum;
}

// Takes the largest magnitude over both channels, so a peak in the right one alone counts too. An
// empty output gives 0.
double peakOf(const Output& output) {
    float peak = 0;
    for (const auto* channel : {&output.left, &output.right}) {
        for (const float x : *channel) {
            peak = std::max(peak, std::abs(x));
        }
    }
    return peak;
}

// The length is held within 0.02 … 30 s before it becomes frames: 0 s is raised to 0.02 × 48,000 =
// 960 and 45 s is cut to 1,440,000. A length that is not a number falls back to 0.5 s, or 24,000
// frames. Without a room the body equals the whole output.
TEST(StudioRenderer, frameCountsFollowTheClampedLengthAndTheBodyCountsTheDrySound) {
    struct Case {
        double length;
        std::size_t frames;
    };
    for (const Case c : {Case{0, 960}, Case{0.02, 960}, Case{0.5, 24000}, Case{1.0, 48000},
                         Case{45, 1'440'000}, Case{std::numeric_limits<double>::quiet_NaN(), 24000}}) {
        const Output output = render(plainSound(c.length));
        EXPECT_EQ(output.left.size(), c.frames) << c.length;
        EXPECT_EQ(output.right.size(), c.frames) << c.length;
        EXPECT_EQ(output.body, static_cast<std::int64_t>(c.frames)) << c.length;
    }
}

// The scale is exponential: hz = 30 × 200^pitch, so equal moves of the control are equal musical
// intervals. A quarter of the way up gives 30 × 3.76 = 112.8 Hz.
TEST(StudioRenderer, theSynthesizedPitchScaleRunsFrom30HzTo6000Hz) {
    struct Case {
        double pitch;
        double hz;
    };
    for (const Case c :
         {Case{0, 30}, Case{0.25, 112.8}, Case{0.5, 424.26}, Case{0.75, 1595.7}, Case{1, 6000}}) {
        // The window leaves out 1,000 frames at each end, where the edge fades change the level.
        const Output output = render(plainSound(1.0, c.pitch));
        EXPECT_NEAR(measuredFrequency(output.left, 1000, 47000), c.hz, c.hz * 0.002) << c.pitch;
    }
    // The whole scale spans log2(6000 / 30) = log2(200) octaves.
    EXPECT_DOUBLE_EQ(StudioRenderer::pitchOctaves(), 7.643856189774724);
}

TEST(StudioRenderer, stepsRaiseThePitchFiveSemitonesAtEachFifth) {
    StudioSound sound = plainSound(1.0);
    sound.steps = 1; // four steps
    const Output output = render(sound);
    const double base = 30 * std::pow(200.0, 0.5);
    for (int k = 0; k < 5; ++k) {
        // Four steps cut the 48,000 frames into five parts of 9,600. Each measurement starts 800
        // frames into its part and ends 800 before the next, so no window straddles a change of
        // pitch. The last part, k = 4, is 20 semitones above the base: 424.26 × 2^(20/12), about
        // 1,347 Hz.
        const std::size_t from = static_cast<std::size_t>(k * 9600 + 800);
        const double expected = base * std::pow(2.0, 5.0 * k / 12.0);
        EXPECT_NEAR(measuredFrequency(output.left, from, from + 8000), expected, expected * 0.003) << k;
    }
}

TEST(StudioRenderer, repeatsRestartTheLoudnessCurve) {
    // Full level for the first half of the curve, silence for the second: every repeat sounds, then rests.
    struct Case {
        double repeats;
        int count;
    };
    // The counts agree with 1 + 11 × repeats, rounded: 0.5 gives 6.5 and so 7, while 0.04 gives
    // 1.44 and so a single pass.
    for (const Case c : {Case{1, 12}, Case{0.5, 7}, Case{0.04, 1}, Case{0, 1}}) {
        StudioSound sound = plainSound(1.2);
        sound.repeats = c.repeats;
        // Hold keys jump from one level to the next without a ramp. That is what lets the second
        // half of each repeat be tested for exact silence instead of for a small level.
        sound.loudKeys = {
            {0, 1, StudioKey::Ease::hold}, {0.5, 0, StudioKey::Ease::hold}, {1, 0, StudioKey::Ease::hold}};
        const Output output = render(sound);
        const std::size_t n = output.left.size();
        // The division drops the remainder: 57,600 frames in 7 repeats give 8,228 instead of
        // 8,228.57. By the seventh repeat the computed start is about 3.4 frames early, which the
        // margins of 10 and 100 frames below absorb.
        const std::size_t span = n / static_cast<std::size_t>(c.count);
        for (int r = 0; r < c.count; ++r) {
            const std::size_t start = static_cast<std::size_t>(r) * span;
            EXPECT_GT(energy(output.left, start + 100, start + span / 2 - 100), 1.0)
                << c.repeats << " repeat " << r;
            EXPECT_EQ(energy(output.left, start + span / 2 + 10, start + span - 10), 0.0)
                << c.repeats << " repeat " << r;
        }
    }
}

// Seed 0 must render exactly like kZeroSeed, sample for sample, while another seed must change the
// noise. Equality is exact, so any state carried from one render to the next would show here.
TEST(StudioRenderer, theSameSeedGivesTheSameNoiseAndZeroStandsForTheFixedSeed) {
    StudioSound sound = plainSound(0.3);
    sound.character = StudioSound::Character::noisy;
    sound.punch = 0.8;
    sound.seed = 0;
    const Output zero = render(sound);
    sound.seed = StudioGenerator::kZeroSeed;
    const Output fixed = render(sound);
    EXPECT_EQ(zero, fixed);
    EXPECT_EQ(render(sound), fixed) << "a render is a pure function of its recipe";
    sound.seed = 2;
    const Output other = render(sound);
    // Equal sizes are required first, so that the inequality below can only come from the sample
    // values and not from a different length.
    ASSERT_EQ(other.left.size(), fixed.left.size());
    EXPECT_NE(other.left, fixed.left);
}

// Renders a mixed batch one by one for reference, then again through a pool, and demands identical
// outputs. The recipes differ in length, pitch and seed, use each character twice and give a room
// to every second sound, so hidden shared state in one of these stages could disturb a neighbour.
TEST(StudioRenderer, rendersOnSeveralThreadsAtOnceGiveWhatOneThreadGives) {
    std::vector<StudioSound> sounds;
    for (int i = 0; i < 8; ++i) {
        StudioSound sound = plainSound(0.3 + 0.1 * i, 0.2 + 0.08 * i);
        sound.character = static_cast<StudioSound::Character>(i % 4);
        sound.seed = static_cast<std::uint64_t>(i + 1);
        sound.punch = 0.5;
        sound.space = i % 2 == 0 ? 0.6 : 0.0;
        sound.wobble = 0.3;
        sounds.push_back(sound);
    }
    std::vector<Output> alone;
    for (const StudioSound& sound : sounds) {
        alone.push_back(render(sound));
    }
    ThreadPool pool(4);
    // The vector has its full size before the work starts. Each task then writes only its own
    // slot, so the tasks need no lock and no slot moves while they run.
    std::vector<Output> together(sounds.size());
    pool.parallelFor(sounds.size(), [&](std::size_t i) { together[i] = render(sounds[i]); });
    EXPECT_EQ(together, alone);
}

// Looks belong to recorded sources. With no source passed, even the hall must add no tail, and
// each render must equal the one made before the look was set.
TEST(StudioRenderer, aSynthesizedSoundIgnoresItsLook) {
    StudioSound sound = plainSound(0.4);
    sound.character = StudioSound::Character::buzzy;
    const Output plain = render(sound);
    for (const auto look : {StudioSound::Look::robot, StudioSound::Look::hall, StudioSound::Look::tiny,
                            StudioSound::Look::radio}) {
        sound.look = look;
        EXPECT_EQ(render(sound), plain) << rawValue(look);
    }
}

// An audible render is scaled to a peak of 0.89 whatever its character. Without a room or another
// stereo stage, both channels must hold the very same samples.
TEST(StudioRenderer, aPlainSoundHasTwoEqualChannelsAndEveryAudibleRenderPeaksAt089) {
    for (const auto character : {StudioSound::Character::smooth, StudioSound::Character::bright,
                                 StudioSound::Character::buzzy, StudioSound::Character::noisy}) {
        StudioSound sound = StudioSound::makeDefault();
        sound.character = character;
        const Output output = render(sound);
        EXPECT_EQ(output.left, output.right) << rawValue(character);
        EXPECT_NEAR(peakOf(output), 0.89, 1e-6) << rawValue(character);
        EXPECT_EQ(output.left.front(), 0.0f) << "the edge fade starts at silence";
        EXPECT_EQ(output.left.back(), 0.0f);
    }
    StudioSound silent = plainSound(0.5);
    // With the loudness at 0 throughout there is no peak to scale up to 0.89. The output must stay
    // exactly silent, even with the room fully open.
    silent.loudKeys = {{0, 0, StudioKey::Ease::linear}};
    silent.space = 1;
    const Output quiet = render(silent);
    EXPECT_EQ(peakOf(quiet), 0.0);
}

TEST(StudioRenderer, aRoomAddsItsTailAfterTheBodyWithinThirtySeconds) {
    StudioSound sound = plainSound(1.0);
    sound.space = 1;
    const Output roomy = render(sound);
    // At full space the tail lasts 110,400 / 48,000 = 2.3 s. It is counted in the size but not in
    // the body, which stays the length of the dry sound.
    EXPECT_EQ(roomy.left.size(), 48000u + 110400u);
    EXPECT_EQ(roomy.body, 48000);
    EXPECT_GT(energy(roomy.left, 60000, 100000), 0.0) << "the room rings on after the sound";
    EXPECT_NE(roomy.left, roomy.right) << "the two rooms differ";

    // 29 s and a tail of 2.3 s would make 31.3 s. The tail is cut at the 30 s limit and the body
    // keeps its full 29 s.
    sound.length = 29;
    const Output capped = render(sound);
    EXPECT_EQ(capped.left.size(), 1'440'000u);
    EXPECT_EQ(capped.body, 29 * 48000);

    sound.length = 1;
    sound.reverse = true;
    const Output reversed = render(sound);
    // Once reversed, the dry sound no longer sits at the front, so the body covers the whole
    // buffer, tail included.
    EXPECT_EQ(reversed.body, static_cast<std::int64_t>(reversed.left.size()));
    // Both ranges are 48,000 frames long, since 158,400 − 110,400 = 48,000, so their energies
    // compare directly. The sound itself now fills the last second.
    EXPECT_LT(energy(reversed.left, 0, 48000), energy(reversed.left, 110400, reversed.left.size()))
        << "reversed, the tail comes first";
}

TEST(StudioRenderer, retroQuantisesAndHoldsSamples) {
    StudioSound sound = plainSound(0.5, 0.3);
    sound.retro = 1; // 8 levels, each value held 12 samples
    const Output output = render(sound);
    std::set<float> values;
    // Skips 96 frames at each end, where the fade scales every sample differently and would break
    // both the held values and the count of levels. As 96 is a multiple of 12, the first frame
    // looked at also starts a held group.
    for (std::size_t i = 96; i + 96 < output.left.size(); ++i) {
        values.insert(output.left[i]);
        if (i % 12 != 0) {
            EXPECT_EQ(output.left[i], output.left[i - 1]) << i;
        }
    }
    EXPECT_LE(values.size(), 17u) << "at most ±8 levels and zero";
    // The lower bound keeps the test from passing on a signal that collapsed to a few values.
    EXPECT_GE(values.size(), 9u);
}

// The click comes from punch and the thump from weight. Both are added to whatever the source
// gives, so a source of zeros isolates them: any sample other than 0 must be theirs.
TEST(StudioRenderer, weightAndPunchAddAThumpAndAClickAtTheStartOfEachRepeat) {
    // Over a silent source only the thump and the click sound.
    StudioSource silentSource;
    silentSource.samples.assign(24000, 0.0f);
    StudioSound sound = StudioSound::recording("Silence", 0.5);
    sound.punch = 1;
    sound.repeats = 1.0 / 11.0; // two repeats of 12,000 frames
    const Output punched = render(sound, &silentSource);
    ASSERT_EQ(punched.left.size(), 24000u);
    for (const std::size_t repeatStart : {std::size_t{0}, std::size_t{12000}}) {
        EXPECT_GT(energy(punched.left, repeatStart, repeatStart + 240), 0.1) << repeatStart;
        // The click sounds for the first 12 ms (576 frames) of each repeat and not after.
        EXPECT_NE(punched.left[repeatStart + 575], 0.0f) << repeatStart;
        EXPECT_EQ(energy(punched.left, repeatStart + 576, repeatStart + 12000), 0.0) << repeatStart;
    }

    struct Case {
        double pitch;
        double hz;
    };
    // Half the fundamental, held within 38 … 110 Hz (a pitch at or below 38 Hz thumps at 38 Hz).
    for (const Case c :
         {Case{0.5, 110}, Case{0.0, 38}, Case{0.15, 38}, Case{0.3, 0.5 * 30 * std::pow(200.0, 0.3)}}) {
        sound = StudioSound::recording("Silence", 0.5);
        sound.pitchKeys = {{0, c.pitch, StudioKey::Ease::smooth}};
        sound.weight = 1;
        silentSource.samples.assign(96000, 0.0f);
        const Output weighted = render(sound, &silentSource);
        EXPECT_NEAR(measuredFrequency(weighted.left, 100, 12000), c.hz, c.hz * 0.01) << c.pitch;
        // It decays with a time constant of max(0.35 × 0.5 s, 0.06 s) of the sound's own time, which a source
        // played slower than its pitch stretches over more frames.
        const auto level = [&](std::size_t from) {
            double peak = 0;
            for (std::size_t i = from; i < from + 2400; ++i) {
                peak = std::max(peak,
                                std::abs(std::atanh(weighted.left[i] / 1.1118065))); // undo the soft finish
            }
            return peak;
        };
        const double frames = static_cast<double>(weighted.left.size());
        // At pitch 0.5 the output has 24,000 frames, so frame 21,600 is 0.45 s into the sound and
        // the level falls to exp(−0.45 / 0.175), about 0.08. At pitch 0 it has 96,000 frames, the
        // same frame is only 0.1125 s in, and about 0.53 remains.
        EXPECT_NEAR(level(21600) / level(0), std::exp(-21600 / frames * 0.5 / 0.175), 0.03) << c.pitch;
    }
}

// The same 300 Hz second is recorded at three rates. The renderer must convert each to the output
// rate: mixing up the two rates would shift both the length and the measured pitch, for example to
// about 653 Hz for the 22,050 Hz take.
TEST(StudioRenderer, aRecordedSourcePlaysAtItsOwnPitchAtTheMiddleOfTheScale) {
    for (const double rate : {22050.0, 44100.0, 96000.0}) {
        StudioSource source;
        source.sampleRate = rate;
        source.samples.resize(static_cast<std::size_t>(rate));
        for (std::size_t i = 0; i < source.samples.size(); ++i) {
            source.samples[i] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * 300 * static_cast<double>(i) / rate));
        }
        const StudioSound sound = StudioSound::recording("Take", 1.0);
        const Output output = render(sound, &source);
        EXPECT_NEAR(static_cast<double>(output.left.size()), 48000, 1) << rate;
        EXPECT_NEAR(measuredFrequency(output.left, 500, 47000), 300, 0.5) << rate;
    }
}

// For a recording the pitch curve sets the playing speed, so it also decides the number of output
// frames. The middle of the scale is normal speed, and its ends are two octaves up and down.
TEST(StudioRenderer, aSourceUnderARisingCurvePlaysFasterAndTheDryRunFindsItsLength) {
    StudioSource source;
    source.samples.assign(48000, 0.25f);
    StudioSound sound = StudioSound::recording("Take", 1.0);
    sound.pitchKeys = {{0, 1, StudioKey::Ease::smooth}};
    const Output fast = render(sound, &source);
    // 48,000 source frames read at four times the speed leave 48,000 / 4 = 12,000.
    EXPECT_EQ(fast.left.size(), 12000u) << "two octaves up plays four times as fast";

    sound.pitchKeys = {{0, 0, StudioKey::Ease::smooth}};
    sound.length = 30;
    source.samples.assign(48000 * 30, 0.25f);
    const Output slow = render(sound, &source);
    EXPECT_EQ(slow.left.size(), 1'440'000u) << "two octaves down would take 120 s; the dry run stops at 30 s";
}

TEST(StudioRenderer, aSourceLookChangesTheSettingsAndTheSound) {
    StudioSource source;
    source.samples.resize(24000);
    for (std::size_t i = 0; i < source.samples.size(); ++i) {
        source.samples[i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / kRate));
    }
    StudioSound sound = StudioSound::recording("Take", 0.5);
    const Output plain = render(sound, &source);

    sound.look = StudioSound::Look::tiny; // seven semitones up: shorter, higher
    const Output tiny = render(sound, &source);
    // Seven semitones are a factor of 2^(7/12), about 1.498. The 24,000 frames shrink to about
    // 16,018 and the 1,000 Hz tone rises to about 1,498 Hz.
    EXPECT_NEAR(static_cast<double>(tiny.left.size()), 24000 / std::pow(2.0, 7.0 / 12.0), 2);
    EXPECT_NEAR(measuredFrequency(tiny.left, 200, tiny.left.size() - 200), 1000 * std::pow(2.0, 7.0 / 12.0),
                2);

    sound.look = StudioSound::Look::hall; // at least 0.85 space: a room tail of 2.0 s
    // The recipe's own space is left alone, so the 96,000 extra frames come from the look.
    EXPECT_EQ(render(sound, &source).left.size(), 24000u + 96000u);

    sound.look = StudioSound::Look::robot; // ring modulation at 55 Hz
    const Output robot = render(sound, &source);
    // Unlike the other two looks, the robot leaves the timing alone and changes only the samples.
    ASSERT_EQ(robot.left.size(), plain.left.size());
    EXPECT_NE(robot.left, plain.left);
}

// The source lasts 0.5 s and the trim starts at 2 s, so nothing is left to play. The result is
// still 480 output frames, 10 ms at 48 kHz, whatever the source rate: a caller gets a short silent
// buffer and not an empty one.
TEST(StudioRenderer, aTrimBeyondTheSourcePlaysTenMillisecondsOfSilence) {
    for (const double rate : {8000.0, 44100.0, 192000.0}) {
        StudioSource source;
        source.sampleRate = rate;
        source.samples.assign(static_cast<std::size_t>(rate / 2), 0.5f);
        StudioSound sound = StudioSound::recording("Take", 0.5);
        sound.trimStart = 2.0;
        const Output output = render(sound, &source);
        EXPECT_EQ(output.left.size(), 480u) << rate;
        EXPECT_EQ(output.body, 480) << rate;
        EXPECT_EQ(peakOf(output), 0.0) << rate;
    }
    // An empty source is a source too: it plays silence rather than being synthesized.
    const Output empty = render(StudioSound::recording("Take", 0.5), std::span<const float>{}, 48000);
    EXPECT_EQ(empty.left.size(), 480u);
    EXPECT_EQ(peakOf(empty), 0.0);
}

// Feeds numbers out of range, infinite or not a number into the recipe, the key positions and the
// source rate. The exact sound is left open; what must hold is at most 30 s per channel, equal
// channels and finite samples.
TEST(StudioRenderer, hostileValuesStillGiveABoundedFiniteRender) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    StudioSound sound = plainSound(1e300);
    sound.space = 1e9;
    sound.repeats = -4;
    sound.steps = inf;
    sound.wobble = nan;
    sound.detune = 77;
    sound.pitchKeys = {{-3, 40, StudioKey::Ease::smooth},
                       {nan, 0.2, StudioKey::Ease::linear},
                       {9, -1, StudioKey::Ease::hold}};
    StudioSource source;
    source.samples.assign(1000, 0.5f);
    // The rate takes part in working out the playing speed, so 0, a negative rate or a tiny one
    // could ask for endless or backward playback if used as it is.
    for (const double rate : {0.0, -44100.0, nan, inf, 1e-300, 1e300}) {
        const Output output = render(sound, source.samples, rate);
        EXPECT_LE(output.left.size(), 1'440'000u) << rate;
        EXPECT_EQ(output.left.size(), output.right.size());
        EXPECT_TRUE(std::all_of(output.left.begin(), output.left.end(), [](float x) {
            return std::isfinite(x);
        })) << rate;
    }
    const Output synthesized = render(sound);
    // The length of 1e300 is held at 30 s. That already fills the limit, so the huge space value
    // can add no frames.
    EXPECT_EQ(synthesized.left.size(), 1'440'000u);
    EXPECT_TRUE(std::all_of(synthesized.left.begin(), synthesized.left.end(),
                            [](float x) { return std::isfinite(x); }));
}

// An instrument part yields a silent buffer: the character and the room set here have no effect.
// The minimum body of 960 frames still applies, the buffer holds one frame more than the body, and
// the upper limit is 600 s in place of 30.
TEST(StudioRenderer, anInstrumentPartIsNotSynthesized) {
    StudioSound sound = StudioSound::makeInstrument("piano");
    sound.length = 0.01;
    sound.character = StudioSound::Character::buzzy;
    sound.space = 1;
    const Output output = render(sound);
    EXPECT_EQ(output.body, 960);
    EXPECT_EQ(output.left.size(), 961u);
    EXPECT_EQ(peakOf(output), 0.0);
    sound.length = 700;
    EXPECT_EQ(render(sound).body, 600 * 48000) << "a part may last a whole mix";
}

// Checks single oscillator samples against values worked out by hand. The smooth shape is a sine,
// the bright one a square at ±0.6, the buzzy one a saw of 0.7 × (2 × phase − 1), and the noisy one
// gives 0 here. `step` is the phase advance per sample and sets how wide the smoothing around a
// jump is; a step of 0 must give the bare shape.
TEST(StudioRenderer, oscillatorShapes) {
    using C = StudioSound::Character;
    struct Case {
        C character;
        double phase;
        double step;
        double value;
    };
    const Case cases[] = {
        {C::smooth, 0.25, 0.01, 1.0},
        {C::smooth, 0.0, 0.01, 0.0},
        {C::bright, 0.25, 0.01, 0.6},
        {C::bright, 0.75, 0.01, -0.6},
        {C::bright, 0.25, 0.0, 0.6},
        {C::buzzy, 0.5, 0.01, 0.0},
        {C::buzzy, 0.25, 0.01, -0.35},
        // Inside the first step after the wrap the saw's jump is smoothed: u = 0.5 gives blep −0.25.
        {C::buzzy, 0.005, 0.01, 0.7 * (2 * 0.005 - 1 + 0.25)},
        // Just before the wrap: u = −0.5 gives blep 0.25.
        {C::buzzy, 0.995, 0.01, 0.7 * (2 * 0.995 - 1 - 0.25)},
        // The square's falling edge at 0.5 is smoothed from the opposite phase.
        {C::bright, 0.505, 0.01, 0.6 * (-1 + 0.25)},
        {C::noisy, 0.3, 0.01, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(StudioRenderer::oscillatorSample(c.character, c.phase, c.step), c.value, 1e-12)
            << rawValue(c.character) << " at " << c.phase;
    }
}

TEST(StudioRenderer, detuneAddsABeatingSecondVoice) {
    StudioSound sound = plainSound(1.0, 0.8);
    const Output plain = render(sound);
    sound.detune = 1;
    const Output detuned = render(sound);
    // The two voices 0.35 semitones apart (about 39 Hz at 1,918 Hz) beat: the short-term level swings.
    double quietest = 1e9;
    double loudest = 0;
    // A beat of about 40 Hz lasts some 1,200 frames. Windows of 240 frames are short enough to
    // fall inside its quiet part, while a window as long as the beat would average the swing away.
    for (std::size_t from = 2000; from + 240 < 46000; from += 240) {
        const double e = energy(detuned.left, from, from + 240);
        quietest = std::min(quietest, e);
        loudest = std::max(loudest, e);
    }
    EXPECT_GT(loudest, 10 * quietest);
    EXPECT_NE(plain.left, detuned.left);
}

TEST(StudioRenderer, aNoisySoundWithWobbleSweepsItsColour) {
    StudioSound sound = plainSound(2.0, 0.6);
    sound.character = StudioSound::Character::noisy;
    const Output steady = render(sound);
    sound.wobble = 1;
    const Output swept = render(sound);
    ASSERT_EQ(steady.left.size(), swept.left.size());
    // The same noise through a band whose centre moves: the two differ, yet both stay noise of one seed.
    EXPECT_NE(steady.left, swept.left);
    // Over 0.1 s windows the brightness (the share of high-passed energy) varies far more when swept.
    const auto brightness = [](const std::vector<float>& x, std::size_t from) {
        double high = 0;
        for (std::size_t i = from + 1; i < from + 4800; ++i) {
            const double d = x[i] - x[i - 1];
            high += d * d;
        }
        return high / energy(x, from, from + 4800);
    };
    const auto spread = [&](const std::vector<float>& x) {
        double low = 1e9;
        double high = 0;
        // Leaves out the first and last 4,800 frames so that the edges of the sound do not count
        // as a change of colour.
        for (std::size_t from = 4800; from + 4800 < x.size() - 4800; from += 4800) {
            low = std::min(low, brightness(x, from));
            high = std::max(high, brightness(x, from));
        }
        return high / low;
    };
    // Even steady noise differs from window to window by chance, so the sweep is judged against
    // that spread and not against a fixed figure.
    EXPECT_GT(spread(swept.left), 2 * spread(steady.left));
}

} // namespace
} // namespace zav
