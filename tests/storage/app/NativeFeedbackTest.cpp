/*
 * Checks the interface sounds in two stages: first the pure steps that turn a click into WAV
 * bytes, then a player that caches those bytes and hands them to an audio output. Small readers
 * decode the bytes here, so header fields are compared with literal numbers. Many expected samples
 * go through `pcm16`, whose own results are pinned by a table of literals, so a change there
 * should be judged by that table first. Player tests use a recording output that keeps the bytes,
 * volume and stop count of what it accepted. Each test builds its own player, since the click and
 * the built sounds stay cached inside one.
 */
#include "storage/app/NativeFeedback.h"

#include "platform/BundleInfo.h"
#include "platform/TestRun.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using Sound = NativeFeedback::Sound;

// Little-endian: the byte at `at` is the lowest. Bytes promote to signed int before shifting,
// which is wide enough for the first three; the top byte is cast first because 0x80 or more
// shifted by 24 would not fit in an int. The caller must ensure that `at + 3` is inside the
// vector.
std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t readU16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::string readText(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// The samples of a WAV file written by the feedback sounds (data from byte 44).
std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& wav) {
    std::vector<std::int16_t> samples;
    // Testing `at + 1` drops an odd last byte and gives an empty result for 44 bytes or fewer,
    // with no subtraction from `size()` that could wrap around.
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(readU16(wav, at)));
    }
    return samples;
}

// A fresh folder of this test run for the test's own click files.
std::filesystem::path scratchFolder() {
    // The counter outlives the call, so every call gives another folder. Tests that pass
    // `scratchFolder() / "Click.wav"` without writing it therefore name a file that does not
    // exist, and their player uses the synthesized click.
    static int counter = 0;
    const auto folder = testRunFolder() / ("feedback-" + std::to_string(++counter));
    std::filesystem::create_directories(folder);
    return folder;
}

// A click file as the bundle would hold it: a 44-byte header (not looked at) and then `tail`.
std::filesystem::path writeClickFile(const std::vector<std::uint8_t>& tail, std::size_t headerSize = 44) {
    const auto file = scratchFolder() / "Click.wav";
    std::ofstream stream(file, std::ios::binary);
    // The filler is not a valid header, so a loader that began to parse the header would fail
    // these tests. A `headerSize` below 44 makes a file that ends inside the header.
    const std::vector<std::uint8_t> header(headerSize, 0xAB);
    stream.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    stream.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    // The stream is closed as the function returns, so the bytes are on disk before the caller
    // opens the file.
    return file;
}

std::vector<std::uint8_t> pcmBytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (const std::int16_t sample : samples) {
        // Going through the unsigned type keeps the bit pattern and makes the shift plain: -2
        // becomes 0xFFFE and is stored as FE, then FF.
        const auto value = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

TEST(NativeFeedback, theSynthesizedClickIsADecayingToneThatPeaksAtItsFirstQuarterPeriod) {
    const std::vector<double> click = NativeFeedback::synthesizedClick();
    ASSERT_EQ(click.size(), 1'440u);
    EXPECT_DOUBLE_EQ(click[0], 0.0);
    // At 48,000 samples a second a 2,400 Hz period is 20 samples, so the sine first peaks at
    // sample 5. The exponent is the decay up to there: 5 / 48,000 s times 180 per second is
    // 0.01875.
    EXPECT_NEAR(click[5], 0.6 * std::exp(-0.01875), 1e-12);
    EXPECT_NEAR(click[5], 0.589, 0.001);
    for (std::size_t index = 0; index < click.size(); ++index) {
        EXPECT_LE(std::abs(click[index]), click[5]) << "sample " << index;
    }
    EXPECT_NEAR(click[10], 0.0, 1e-12) << "half a period of 2,400 Hz is 10 samples";
    // Sample 1,435 is three quarters into the last period, so it is a peak and not a zero crossing
    // that would pass trivially. Its decay exponent is about 5.38, just past the 5 allowed here.
    EXPECT_LT(std::abs(click[1'435]), 0.6 * std::exp(-5.0)) << "it has died away after 30 ms";
}

// The sizes depend on each other: `dataSize` is two bytes per sample, and `riffSize` is `dataSize`
// plus the 36 header bytes that follow the size field. For 1,440 samples that gives 2,880 and
// 2,916.
struct WavCase {
    Sound sound;
    std::uint32_t samples;
    std::uint32_t riffSize;
    std::uint32_t dataSize;
};

class NativeFeedbackWav : public ::testing::TestWithParam<WavCase> {};

TEST_P(NativeFeedbackWav, theHeaderAndTheClicksAreWhereTheFormatPutsThem) {
    const WavCase& expected = GetParam();
    const std::vector<double> click = NativeFeedback::synthesizedClick();
    const std::vector<std::uint8_t> wav = NativeFeedback::makeWavBytes(expected.sound, click);

    // This must stop the test on failure, because the readers below index without a range check.
    ASSERT_EQ(wav.size(), 44u + expected.dataSize);
    EXPECT_EQ(readText(wav, 0, 4), "RIFF");
    EXPECT_EQ(readU32(wav, 4), expected.riffSize);
    EXPECT_EQ(readText(wav, 8, 8), "WAVEfmt ");
    EXPECT_EQ(readU32(wav, 16), 16u);
    EXPECT_EQ(readU16(wav, 20), 1u);
    EXPECT_EQ(readU16(wav, 22), 1u);
    EXPECT_EQ(readU32(wav, 24), 48'000u);
    EXPECT_EQ(readU32(wav, 28), 96'000u);
    EXPECT_EQ(readU16(wav, 32), 2u);
    EXPECT_EQ(readU16(wav, 34), 16u);
    EXPECT_EQ(readText(wav, 36, 4), "data");
    EXPECT_EQ(readU32(wav, 40), expected.dataSize);

    const std::vector<std::int16_t> samples = samplesOf(wav);
    ASSERT_EQ(samples.size(), expected.samples);
    const auto onsets = NativeFeedback::onsets(expected.sound);
    std::vector<std::int16_t> written(samples.size(), 0);
    for (const double onset : onsets) {
        // Rounded, since an onset in seconds times the rate may land just under a whole number,
        // and a plain cast would then place the click one sample early.
        const auto start = static_cast<std::size_t>(std::lround(onset * 48'000));
        for (std::size_t index = 0; index < click.size(); ++index) {
            // Plain assignment is enough because these clicks do not overlap: 1,440 samples end
            // well before the second onset at 5,280. A longer click would need its samples added.
            written[start + index] = NativeFeedback::pcm16(click[index]);
        }
    }
    EXPECT_EQ(samples, written);
}

INSTANTIATE_TEST_SUITE_P(SynthesizedClick, NativeFeedbackWav,
                         ::testing::Values(WavCase{Sound::done, 1'440, 2'916, 2'880},
                                           WavCase{Sound::confirm, 1'440, 2'916, 2'880},
                                           WavCase{Sound::problem, 6'720, 13'476, 13'440}));

TEST(NativeFeedback, problemIsTwoClicksWithTheSecondAtSample5280) {
    const std::vector<double> click = NativeFeedback::synthesizedClick();
    const std::vector<std::int16_t> samples = samplesOf(NativeFeedback::makeWavBytes(Sound::problem, click));
    ASSERT_EQ(samples.size(), 6'720u);
    EXPECT_EQ(samples[5], NativeFeedback::pcm16(click[5]));
    // The peak is compared because sample 5,280 itself is zero, as the click starts at zero, and
    // would not show where the click begins.
    EXPECT_EQ(samples[5'280 + 5], NativeFeedback::pcm16(click[5]));
    for (std::size_t index = 1'440; index < 5'280; ++index) {
        ASSERT_EQ(samples[index], 0) << "silence between the clicks at " << index;
    }
}

TEST(NativeFeedback, doneAndConfirmAreTheSameBytes) {
    const std::vector<double> click = NativeFeedback::synthesizedClick();
    EXPECT_EQ(NativeFeedback::makeWavBytes(Sound::done, click),
              NativeFeedback::makeWavBytes(Sound::confirm, click));
    EXPECT_NE(NativeFeedback::makeWavBytes(Sound::done, click),
              NativeFeedback::makeWavBytes(Sound::problem, click));
}

struct PcmCase {
    double sample;
    std::int16_t expected;
};

TEST(NativeFeedback, samplesAreLimitedScaledAndTruncatedTowardZero) {
    // The scale is 32,767 on both sides, so -1.0 gives -32,767 and not -32,768. Truncation shows
    // in 0.5, where 16,383.5 becomes 16,383, and in 0.99999, where about 32,766.67 becomes 32,766.
    const PcmCase cases[] = {
        {1.0, 32'767},
        {-1.0, -32'767},
        {1.0000001, 32'767},
        {2.5, 32'767},
        {-7.0, -32'767},
        {0.5, 16'383},
        {-0.5, -16'383},
        {0.0, 0},
        {1e-9, 0},
        {-1e-9, 0},
        {0.99999, 32'766},
        {std::numeric_limits<double>::infinity(), 32'767},
        {-std::numeric_limits<double>::infinity(), -32'767},
        // Not a number has no level; it is written as silence rather than left to the conversion.
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const PcmCase& c : cases) {
        EXPECT_EQ(NativeFeedback::pcm16(c.sample), c.expected) << "sample " << c.sample;
    }
}

TEST(NativeFeedback, aClickFileGivesItsSamplesAfterTheHeader) {
    const auto file = writeClickFile(pcmBytes({0, 32'767, -32'767, 16'384, -32'768}));
    const std::vector<double> click = NativeFeedback::loadClick(file);
    ASSERT_EQ(click.size(), 5u);
    EXPECT_DOUBLE_EQ(click[0], 0.0);
    EXPECT_DOUBLE_EQ(click[1], 1.0);
    EXPECT_DOUBLE_EQ(click[2], -1.0);
    EXPECT_DOUBLE_EQ(click[3], 16'384 / 32'767.0);
    // Loading divides by 32,767 as well, so the lowest 16-bit value comes out slightly below -1
    // and is kept that way. The limit is applied only when the sample is written again.
    EXPECT_DOUBLE_EQ(click[4], -32'768 / 32'767.0);

    const std::vector<std::int16_t> samples = samplesOf(NativeFeedback::makeWavBytes(Sound::done, click));
    // The 16,384 is expected through `pcm16` because dividing and multiplying by 32,767 may land
    // just below the whole number and then truncate to 16,383.
    EXPECT_EQ(samples, (std::vector<std::int16_t>{0, 32'767, -32'767,
                                                  NativeFeedback::pcm16(16'384 / 32'767.0), -32'767}))
        << "the one value beyond −1 is limited, not wrapped";
}

// The fallback depends on the file's length, not on how many samples it yields: up to 44 bytes
// gives the synthesized click, while 45 bytes counts as a real file with no whole sample and gives
// an empty click.
struct ClickFileCase {
    const char* name;
    std::size_t bytesAfterHeader; // of 0x10 each; the header is 44 bytes unless the file is shorter
    std::size_t headerSize;
    std::size_t expectedSamples;
    bool synthesized;
};

TEST(NativeFeedback, aMissingOrShortClickFileFallsBackToTheSynthesizedClick) {
    const ClickFileCase cases[] = {
        {"empty file", 0, 0, 1'440, true},          {"only part of a header", 0, 20, 1'440, true},
        {"exactly the header", 0, 44, 1'440, true}, {"one byte after the header", 1, 44, 0, false},
        {"one whole sample", 2, 44, 1, false},      {"a sample and a stray byte", 3, 44, 1, false},
        {"ten samples", 20, 44, 10, false},
    };
    for (const ClickFileCase& c : cases) {
        const auto file = writeClickFile(std::vector<std::uint8_t>(c.bytesAfterHeader, 0x10), c.headerSize);
        const std::vector<double> click = NativeFeedback::loadClick(file);
        EXPECT_EQ(click.size(), c.expectedSamples) << c.name;
        if (c.synthesized) {
            EXPECT_EQ(click, NativeFeedback::synthesizedClick()) << c.name;
        } else {
            for (const double sample : click) {
                // Both bytes of a sample are 0x10, so the value is 0x1010, or 4,112, in either
                // byte order. This case checks counts and scale; byte order is covered by the test
                // with mixed samples.
                EXPECT_DOUBLE_EQ(sample, 0x1010 / 32'767.0) << c.name;
            }
        }
    }
    EXPECT_EQ(NativeFeedback::loadClick(scratchFolder() / "missing.wav"), NativeFeedback::synthesizedClick());
    EXPECT_EQ(NativeFeedback::loadClick(scratchFolder()), NativeFeedback::synthesizedClick()) << "a folder";
}

TEST(NativeFeedback, anEmptyClickMakesSilentSounds) {
    const std::vector<double> empty;
    const std::vector<std::uint8_t> done = NativeFeedback::makeWavBytes(Sound::done, empty);
    EXPECT_EQ(done.size(), 44u);
    EXPECT_EQ(readU32(done, 4), 36u);
    EXPECT_EQ(readU32(done, 40), 0u);

    const std::vector<std::int16_t> problem = samplesOf(NativeFeedback::makeWavBytes(Sound::problem, empty));
    // A sound's length is its last onset plus the click's length, so an empty click still leaves
    // the 5,280 samples before the second onset.
    EXPECT_EQ(problem, std::vector<std::int16_t>(5'280, 0));
}

TEST(NativeFeedback, clicksLongerThanTheGapOverlapAndAddUp) {
    // A click of 6,000 samples at about 0.4 overlaps the second click of `problem` from sample 5,280.
    const std::vector<double> click(6'000, 0.4);
    const std::vector<std::int16_t> samples = samplesOf(NativeFeedback::makeWavBytes(Sound::problem, click));
    ASSERT_EQ(samples.size(), 11'280u);
    EXPECT_EQ(samples[5'279], NativeFeedback::pcm16(0.4));
    // The clicks are summed before conversion. `pcm16(0.8)` is 26,213, whereas adding two
    // converted values of 13,106 would give 26,212, so this line tells the two orders apart.
    EXPECT_EQ(samples[5'280], NativeFeedback::pcm16(0.8));
    EXPECT_EQ(samples[5'999], NativeFeedback::pcm16(0.8));
    EXPECT_EQ(samples[6'000], NativeFeedback::pcm16(0.4));
    EXPECT_EQ(samples[11'279], NativeFeedback::pcm16(0.4));

    const std::vector<double> loud(6'000, 0.75);
    const std::vector<std::int16_t> limited = samplesOf(NativeFeedback::makeWavBytes(Sound::problem, loud));
    EXPECT_EQ(limited[5'500], 32'767) << "the sum 1.5 is limited";
}

TEST(NativeFeedback, theClickResourceLiesInTheFeedbackFolderOfTheResources) {
    EXPECT_EQ(NativeFeedback::clickResource(), resourcesFolder() / "Feedback" / "Click.wav");
}

struct GateCase {
    bool enabled;
    bool testRun;
    bool sounds;
};

TEST(NativeFeedbackPlayer, playsOnlyWhenEnabledAndNotUnderTestAndBuildsNothingOtherwise) {
    const GateCase cases[] = {
        {true, false, true},
        {false, false, false},
        {true, true, false},
        {false, true, false},
    };
    for (const GateCase& c : cases) {
        auto output = std::make_shared<RecordingAudioOutput>();
        NativeFeedback::Player player(scratchFolder() / "Click.wav", output);
        player.play(Sound::problem, c.enabled, c.testRun);
        EXPECT_EQ(output->playCalls(), c.sounds ? 1u : 0u) << c.enabled << c.testRun;
        // `hasClick` staying false shows that the gate comes before any file access or building,
        // so a silenced player costs nothing.
        EXPECT_EQ(player.hasClick(), c.sounds) << c.enabled << c.testRun;
        EXPECT_EQ(player.builtSoundCount(), c.sounds ? 1u : 0u) << c.enabled << c.testRun;
    }
}

TEST(NativeFeedbackPlayer, playsTheCachedBytesAtHalfVolume) {
    auto output = std::make_shared<RecordingAudioOutput>();
    NativeFeedback::Player player(scratchFolder() / "Click.wav", output);
    player.play(Sound::done, true, false);
    player.play(Sound::done, true, false);

    ASSERT_EQ(output->played().size(), 2u);
    const auto expected = NativeFeedback::makeWavBytes(Sound::done, NativeFeedback::synthesizedClick());
    for (const auto& played : output->played()) {
        EXPECT_EQ(played.wavBytes, expected);
        EXPECT_FLOAT_EQ(played.volume, 0.5f);
    }
    EXPECT_EQ(player.builtSoundCount(), 1u);
    // Addresses are compared, not contents, so rebuilding equal bytes on each call would fail.
    EXPECT_EQ(&player.wavBytes(Sound::done), &player.wavBytes(Sound::done)) << "built once and kept";
}

TEST(NativeFeedbackPlayer, aNewSoundStopsTheOneBefore) {
    auto output = std::make_shared<RecordingAudioOutput>();
    NativeFeedback::Player player(scratchFolder() / "Click.wav", output);
    player.play(Sound::done, true, false);
    player.play(Sound::confirm, true, false);

    ASSERT_EQ(output->played().size(), 2u);
    EXPECT_EQ(output->played()[0].stopCount, 1);
    // Being stopped and being let go are checked separately: the player must also give up its hold
    // on the old playback.
    EXPECT_TRUE(output->played()[0].released);
    EXPECT_EQ(output->played()[1].stopCount, 0);
    EXPECT_FALSE(output->played()[1].released) << "the current sound goes on";
}

TEST(NativeFeedbackPlayer, theOldSoundIsStoppedEvenWhenTheNewOneCannotPlay) {
    auto output = std::make_shared<RecordingAudioOutput>();
    NativeFeedback::Player player(scratchFolder() / "Click.wav", output);
    player.play(Sound::done, true, false);
    // The output now refuses sounds. The old one must be stopped before the new one is tried, or
    // the refusal would leave it running.
    output->setAccepting(false);
    player.play(Sound::problem, true, false);
    EXPECT_EQ(output->played()[0].stopCount, 1);
    EXPECT_TRUE(output->played()[0].released);

    output->setAccepting(true);
    player.play(Sound::confirm, true, false);
    // Refused calls count in `playCalls` but add no entry to `played`, hence three calls and two
    // entries.
    EXPECT_EQ(output->playCalls(), 3u);
    ASSERT_EQ(output->played().size(), 2u);
    EXPECT_EQ(output->played()[0].stopCount, 1) << "nothing left to stop from the refused sound";
}

TEST(NativeFeedbackPlayer, theClickIsReadOnceAndAChangedResourceIsNotNoticed) {
    const auto file = writeClickFile(pcmBytes({1'000, -2'000, 3'000}));
    auto output = std::make_shared<RecordingAudioOutput>();
    NativeFeedback::Player player(file, output);
    EXPECT_FALSE(player.hasClick()) << "nothing is read before the first build";
    player.play(Sound::done, true, false);

    // The temporary stream closes at the end of this statement, so the file has changed before the
    // next `play`. Its 9 bytes are shorter than a header; reading it again would give the
    // synthesized click and 6,720 samples in place of 5,283.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "too short";
    player.play(Sound::problem, true, false);

    ASSERT_EQ(output->played().size(), 2u);
    const std::vector<std::int16_t> problem = samplesOf(output->played()[1].wavBytes);
    ASSERT_EQ(problem.size(), 5'283u);
    const auto level = [](int value) { return NativeFeedback::pcm16(value / 32'767.0); };
    const std::vector<std::int16_t> click{level(1'000), level(-2'000), level(3'000)};
    // Allows one step of truncation from the division and multiplication by 32,767, while still
    // tying the expected values to the numbers in the file.
    EXPECT_NEAR(click[0], 1'000, 1);
    EXPECT_EQ(std::vector<std::int16_t>(problem.begin() + 5'280, problem.end()), click);
    EXPECT_EQ(samplesOf(output->played()[0].wavBytes), click);
}

TEST(NativeFeedbackPlayer, aNewOutputTakesTheNextSound) {
    auto first = std::make_shared<RecordingAudioOutput>();
    auto second = std::make_shared<RecordingAudioOutput>();
    NativeFeedback::Player player(scratchFolder() / "Click.wav", first);
    player.play(Sound::done, true, false);
    player.setOutput(second);
    player.play(Sound::problem, true, false);
    EXPECT_EQ(first->played().size(), 1u);
    // Checked after the next `play`, so the test does not fix whether `setOutput` or that `play`
    // stops the old sound, only that it is stopped once.
    EXPECT_EQ(first->played()[0].stopCount, 1);
    EXPECT_EQ(second->played().size(), 1u);

    player.setOutput(nullptr); // back to silence, still accepted
    player.play(Sound::confirm, true, false);
    // With no output to take it, `play` must still end the sound running on the previous one.
    EXPECT_EQ(second->played()[0].stopCount, 1);
}

TEST(NativeFeedback, aTestRunNeverHearsAnything) {
    // Both conditions matter: with feedback enabled, the test run is the only gate left to explain
    // the silence checked below.
    ASSERT_TRUE(isTestRun());
    EXPECT_TRUE(NativeFeedback::enabled) << "feedback starts on";
    auto output = std::make_shared<RecordingAudioOutput>();
    NativeFeedback::setOutput(output);
    for (const Sound sound : {Sound::done, Sound::confirm, Sound::problem}) {
        NativeFeedback::play(sound);
    }
    // The output set here is shared beyond this test, so it is cleared to keep the recorder from
    // staying in place for later tests.
    NativeFeedback::setOutput(nullptr);
    EXPECT_EQ(output->playCalls(), 0u);
}

} // namespace
} // namespace zav
