/*
 * Checks how a sound is turned into a print of eight band values for each 20 ms, and how two
 * prints are matched. Generated signals go through compute. Hand-made prints from printOf go
 * straight to activeFrames and compare, so their expected results can be worked out without any
 * sound analysis. The AudioPrintRead tests write sound files into folders from scratch and cover
 * the whole path from file to print. Input that cannot be used gives an empty optional from
 * compute, read, fromData and compare, and an empty list from activeFrames.
 */
#include "storage/analysis/AudioPrint.h"

#include "../../TestSounds.h"
#include "AnalysisTestSupport.h"
#include "TestSignals.h"
#include "platform/TestRun.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace zav {
namespace {

using analysis_test::scratch;

// A print of `frames` frames, each 8 copies of the value the function gives for its index.
AudioPrint printOf(std::size_t frames, const std::function<std::uint8_t(std::size_t)>& value) {
    // Each band adds 3 to the frame's value, so 140 becomes 140, 143 and so on up to 161. The sum
    // is made as an int and capped at 255 before the cast, because 239 + 21 = 260 would otherwise
    // wrap round to 4.
    AudioPrint print;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::size_t band = 0; band < 8; ++band) {
            print.values.push_back(
                static_cast<std::uint8_t>(std::min(255, value(frame) + static_cast<int>(band) * 3)));
        }
    }
    return print;
}

// Gives 140, 177, 214, 151 and so on, within 140 to 239. As 37 and 100 have no common factor, a
// value returns only after 100 frames, so the short prints used here match each other at one shift
// only. Values stay high enough for each frame to count as active.
std::uint8_t loudPattern(std::size_t frame) {
    return static_cast<std::uint8_t>(140 + (frame * 37) % 100);
}

// The boundary is exact: 255 samples give nothing, while 256 give one whole frame although they
// are far less than 20 ms. Values are scaled so that the loudest band of the print reaches 255,
// which is why silence has no print: it has no loudest band to scale by.
TEST(AudioPrint, NeedsAtLeast256SamplesAndAnAudibleSound) {
    const auto tone = test_signals::sine(1000, 1, 44100);
    EXPECT_FALSE(AudioPrint::compute(std::span(tone).first(255), 44100));
    const auto one = AudioPrint::compute(std::span(tone).first(256), 44100);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->values.size(), 8u);
    EXPECT_EQ(*std::max_element(one->values.begin(), one->values.end()), 255);

    EXPECT_FALSE(AudioPrint::compute(test_signals::silence(2, 44100), 44100));
    std::vector<float> nan(44100, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(AudioPrint::compute(nan, 44100));
}

TEST(AudioPrint, HasOneFrameOfEightBandsPer20Milliseconds) {
    struct Case {
        double rate;
        std::size_t samples;
        std::size_t frames;
    };
    // The hop is 882 samples at 44.1 kHz and 960 at 48 kHz; a partial last hop still makes a frame.
    for (const Case c : {Case{44100, 882 * 3, 3}, Case{44100, 882 * 3 + 1, 4}, Case{48000, 960 * 5, 5},
                         Case{48000, 960 * 5 - 1, 5}, Case{48000, 960 * 50, 50}}) {
        // The extra 0.01 s keeps the buffer longer than c.samples even if the length in seconds
        // rounds down; first() must not ask for more samples than the span holds.
        const auto noise = test_signals::whiteNoise(static_cast<double>(c.samples) / c.rate + 0.01, c.rate);
        const auto print = AudioPrint::compute(std::span(noise).first(c.samples), c.rate);
        ASSERT_TRUE(print);
        EXPECT_EQ(print->values.size(), c.frames * 8) << c.rate << " " << c.samples;
    }
}

TEST(AudioPrint, ValuesFollowTheBandsAndIgnoreTheLevel) {
    // At 48 kHz band 1 runs from about 163 to 266 Hz, so a 200 Hz tone is loudest there; a quieter copy
    // gives the same print because values are relative to the loudest band.
    const auto tone = test_signals::sine(200, 1, 48000, 0.5);
    auto quiet = tone;
    for (float& s : quiet) {
        s *= 0.25f;
    }
    const auto loud = AudioPrint::compute(tone, 48000);
    const auto soft = AudioPrint::compute(quiet, 48000);
    ASSERT_TRUE(loud && soft);
    const auto comparison = AudioPrint::compare(*loud, *soft);
    ASSERT_TRUE(comparison);
    EXPECT_NEAR(comparison->correlation, 1.0, 1e-3);
    EXPECT_LT(comparison->difference, 0.2);
    // In the middle of the tone the loudest band of a frame is band 1.
    const std::size_t frame = 25;
    // Frame 25 starts 0.5 s into the one-second tone, away from both ends. Its eight values begin
    // at index 200, since frames are stored one after another.
    const auto begin = loud->values.begin() + static_cast<std::ptrdiff_t>(frame * 8);
    EXPECT_EQ(std::max_element(begin, begin + 8) - begin, 1);
}

TEST(AudioPrint, ComparingWithItselfOrTheSameActivePartGivesOneAndZero) {
    const AudioPrint print = printOf(30, loudPattern);
    auto self = AudioPrint::compare(print, print);
    ASSERT_TRUE(self);
    EXPECT_DOUBLE_EQ(self->correlation, 1.0);
    EXPECT_DOUBLE_EQ(self->difference, 0.0);

    // The same active frames with quiet frames before and after.
    AudioPrint padded = printOf(5, [](std::size_t) { return std::uint8_t{10}; });
    // The result is 5 quiet, 30 loud and 7 quiet frames. The quiet ones reach at most 31 and 24,
    // so compare has to trim them: untrimmed, 42 frames against 30 would fail the length rule and
    // give no result.
    padded.values.insert(padded.values.end(), print.values.begin(), print.values.end());
    const AudioPrint tail = printOf(7, [](std::size_t) { return std::uint8_t{3}; });
    padded.values.insert(padded.values.end(), tail.values.begin(), tail.values.end());
    const auto same = AudioPrint::compare(print, padded);
    ASSERT_TRUE(same);
    EXPECT_DOUBLE_EQ(same->correlation, 1.0);
    EXPECT_DOUBLE_EQ(same->difference, 0.0);
}

// Quiet frames between two loud ones are kept: with frames 1 and 4 loud, frames 1 to 4 remain,
// which is 32 values, and the first is the 130 of frame 1. A print without a loud frame, or with
// fewer values than one frame, has no active part, and compare then gives no result even for a
// print against itself.
TEST(AudioPrint, ActiveFramesRunFromTheFirstToTheLastLoudFrame) {
    AudioPrint print = printOf(
        6, [](std::size_t frame) { return static_cast<std::uint8_t>(frame == 1 || frame == 4 ? 130 : 20); });
    const auto active = AudioPrint::activeFrames(print);
    EXPECT_EQ(active.size(), 4u * 8);
    EXPECT_EQ(active.front(), 130);
    EXPECT_TRUE(AudioPrint::activeFrames(printOf(6, [](std::size_t) { return std::uint8_t{100}; })).empty());
    EXPECT_TRUE(AudioPrint::activeFrames(AudioPrint{{200, 200, 200}}).empty());
    const AudioPrint quiet = printOf(20, [](std::size_t) { return std::uint8_t{100}; });
    EXPECT_FALSE(AudioPrint::compare(quiet, quiet));
}

// The rule is the same in both directions and its slack of two frames matters most for short
// prints: 3 × 0.85 − 2 = 0.55 lets 3 match 1, but 5 × 0.85 − 2 = 2.25 does not.
TEST(AudioPrint, LengthsMayDifferOnlyALittle) {
    struct Case {
        std::size_t a;
        std::size_t b;
        bool compared;
    };
    // 20 × 0.85 − 2 = 15: prints of 15 and 20 active frames are compared, 10 and 20 are not.
    for (const Case c : {Case{10, 20, false}, Case{15, 20, true}, Case{14, 20, false}, Case{20, 15, true},
                         Case{1, 1, true}, Case{3, 1, true}, Case{5, 1, false}}) {
        const auto result = AudioPrint::compare(printOf(c.a, loudPattern), printOf(c.b, loudPattern));
        EXPECT_EQ(result.has_value(), c.compared) << c.a << " vs " << c.b;
    }
}

TEST(AudioPrint, ASmallTimeOffsetIsFoundAndALargeOneIsNot) {
    const AudioPrint base = printOf(40, loudPattern);
    for (const std::size_t offset : {1u, 3u, 5u}) {
        // Frame 0 of the shifted print equals frame `offset` of the base, so only the overlap can
        // match: 35 of 40 frames at offset 5. An exact 1 and 0 show that frames outside the
        // overlap do not count against the match.
        const AudioPrint shifted =
            printOf(40, [offset](std::size_t frame) { return loudPattern(frame + offset); });
        const auto result = AudioPrint::compare(base, shifted);
        ASSERT_TRUE(result);
        EXPECT_DOUBLE_EQ(result->correlation, 1.0) << offset;
        EXPECT_DOUBLE_EQ(result->difference, 0.0) << offset;
    }
    // Both prints have 40 active frames, so the length rule passes and compare returns a result;
    // seven frames is simply further than it searches, and the pattern does not line up at any
    // nearer shift.
    const AudioPrint far = printOf(40, [](std::size_t frame) { return loudPattern(frame + 7); });
    EXPECT_LT(AudioPrint::compare(base, far)->correlation, 0.9);
}

// Twelve bytes would be a frame and a half, so they are refused instead of being cut to one frame.
TEST(AudioPrint, StoredBytesComeBackInFramesOfEight) {
    EXPECT_FALSE(AudioPrint::fromData({}));
    EXPECT_FALSE(AudioPrint::fromData(std::vector<std::uint8_t>(12, 1)));
    const std::vector<std::uint8_t> sixteen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto print = AudioPrint::fromData(sixteen);
    ASSERT_TRUE(print);
    EXPECT_EQ(print->values, sixteen);
}

TEST(AudioPrintRead, PrintsTheFirstEightSecondsMixedToMono) {
    // 20 s of stereo noise: the print covers 8 s (400 frames) and equals the print of the mix.
    const int rate = 16000;
    const test_sounds::Channels channels = test_sounds::noise(2, 20 * rate, 0.4f);
    const auto file = scratch("noise.wav");
    ASSERT_TRUE(test_sounds::writeSound(file, channels, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto print = AudioPrint::read(file);
    ASSERT_TRUE(print);
    EXPECT_EQ(print->values.size(), 400u * 8);
    // Only the first 8 s are mixed: 128,000 samples at 320 per frame give the 400 frames. The mix
    // is the mean of both channels, and the float file keeps the samples exactly, so the two
    // prints can be compared for equality.
    std::vector<float> mono(8 * rate);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = (channels[0][i] + channels[1][i]) * 0.5f;
    }
    EXPECT_EQ(print, AudioPrint::compute(mono, rate));

    const auto silent = scratch("silent.wav");
    ASSERT_TRUE(test_sounds::writeSound(silent, test_sounds::silence(1, rate), rate,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    EXPECT_FALSE(AudioPrint::read(silent));
    EXPECT_FALSE(AudioPrint::read(scratch("missing.wav")));
}

TEST(AudioPrintRead, TheSameSoundInAnotherFormatMatches) {
    const int rate = 44100;
    test_sounds::Channels sound(1, test_signals::speechLike(3, rate));
    const auto wav = scratch("speech.wav");
    const auto flac = scratch("speech.flac");
    ASSERT_TRUE(test_sounds::writeSound(wav, sound, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // Storing 16-bit samples rounds them, so this print may differ slightly from that of the float
    // file; the checks below therefore use limits instead of equality.
    ASSERT_TRUE(test_sounds::writeSound(flac, sound, rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const auto a = AudioPrint::read(wav);
    const auto b = AudioPrint::read(flac);
    ASSERT_TRUE(a && b);
    const auto result = AudioPrint::compare(*a, *b);
    ASSERT_TRUE(result);
    EXPECT_GT(result->correlation, 0.99);
    EXPECT_LT(result->difference, 0.5);

    test_sounds::Channels other(1, test_signals::musicLike(3, rate));
    const auto music = scratch("music.wav");
    ASSERT_TRUE(test_sounds::writeSound(music, other, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto c = AudioPrint::read(music);
    ASSERT_TRUE(c);
    // Both sounds last 3 s, so the prints are close enough in length to be compared, and it is the
    // low correlation that tells them apart.
    const auto different = AudioPrint::compare(*a, *c);
    ASSERT_TRUE(different);
    EXPECT_LT(different->correlation, 0.8);
}

} // namespace
} // namespace zav
