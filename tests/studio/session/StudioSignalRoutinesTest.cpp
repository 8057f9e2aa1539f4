/*
 * Feeds small hand-made signals and files to the hit finder, the peak reader, the source loader
 * and the recording writer, and compares the results with numbers worked out by hand. The signal
 * tests run purely in memory. The loading tests write a file into a temporary folder and read it
 * back, and the recording test also checks the stored bytes one field at a time.
 */
#include "studio/session/StudioSignalRoutines.h"
#include "TemporaryFolder.h"
#include "TestSounds.h"
#include "platform/MonoWav16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace zav {
namespace {

namespace ts = test_sounds;

// Silence with one non-zero sample. The index isn't checked, so it must be below the frame count.
std::vector<float> impulseAt(std::size_t frames, std::size_t at, float value = 1.0f) {
    std::vector<float> samples(frames, 0.0f);
    samples[at] = value;
    return samples;
}

// Samples start after a 44-byte header, two bytes each with the low byte first, so index 1 is read
// from bytes 46 and 47. The unsigned casts stop a byte above 127 from spreading its sign into the
// other half.
std::int16_t readSample16(const std::string& bytes, std::size_t index) {
    const auto low = static_cast<unsigned char>(bytes[44 + 2 * index]);
    const auto high = static_cast<unsigned char>(bytes[45 + 2 * index]);
    return static_cast<std::int16_t>(low | (high << 8));
}

std::uint32_t readLE32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Starts at the highest byte, so the result doesn't depend on the machine's byte order. The
    // counter is signed because it has to pass below zero to end the loop.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

TEST(StudioHitTime, theHitIsTheWeightedCentreOfTheLoudestWindowsOnTheSoundsOwnGrid) {
    const auto click = impulseAt(9600, 4800);
    const auto silent = std::vector<float>(9600, 0.0f);
    struct Case {
        double offset;
        double hit;
    };
    // Offset 0: windows 81 to 100 share the maximum, centre 90.5, hit 4,824 samples. Offset 10.5 ms
    // (r = 24): blocks start at 24, the click is in block 99, windows 80 to 99, hit 4,800 samples.
    for (const Case c : {Case{0, 4824.0 / 48000}, Case{0.0105, 0.1}, Case{1000.0105, 0.1}}) {
        // In blocks of 48 samples, the middle of a 20-block window lies 10 blocks after its start:
        // (90.5 + 10) * 48 = 4,824, and 24 + (89.5 + 10) * 48 = 4,800. Only the offset's remainder
        // counts: 10.5 ms is 504 samples, which leaves 24 after division by 48, and 1,000 whole
        // seconds add a multiple of 48.
        const auto hit = findHitTime(click, silent, std::nullopt, c.offset);
        ASSERT_TRUE(hit) << c.offset;
        EXPECT_NEAR(*hit, c.hit, 1e-12) << c.offset;
    }
}

TEST(StudioHitTime, shortSilentAndUnevenSignals) {
    std::vector<float> ten(10, 0.0f);
    ten[0] = 0.5f;
    // Ten samples are far shorter than a window, whose middle would lie past the end, so the hit
    // is held to the signal's length.
    EXPECT_DOUBLE_EQ(*findHitTime(ten, ten), 10.0 / 48000) << "capped at the end";

    // Silence gives no hit at all, which differs from a hit at time 0.
    EXPECT_FALSE(findHitTime(std::vector<float>(4800, 0.0f), std::vector<float>(4800, 0.0f)));
    EXPECT_FALSE(findHitTime({}, {}));
    // A limit of 0 leaves no frames to search, even though the click is there.
    EXPECT_FALSE(findHitTime(impulseAt(4800, 100), impulseAt(4800, 100), 0));

    // Only the common length counts: the click beyond the right channel's end is not heard.
    const auto left = impulseAt(9600, 9000);
    const auto right = std::vector<float>(4800, 0.0f);
    EXPECT_FALSE(findHitTime(left, right));
    // A frame limit cuts the same way.
    EXPECT_FALSE(findHitTime(left, left, 4800));
    EXPECT_TRUE(findHitTime(left, left, 9600));
}

TEST(StudioHitTime, samplesThatAreNotNumbersDoNotHideTheHit) {
    auto left = impulseAt(9600, 4800);
    // A NaN stays in any sum it enters and compares false with everything, so one bad sample could
    // hide the click. The expected time is the same as without it.
    left[100] = std::numeric_limits<float>::quiet_NaN();
    const auto right = std::vector<float>(9600, 0.0f);
    const auto hit = findHitTime(left, right);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(*hit, 4824.0 / 48000, 1e-12);
}

TEST(StudioPeaks, everyColumnReadsEveryFourthFrameFromItsStart) {
    std::vector<float> left(10);
    std::vector<float> right(10, 0.0f);
    for (std::size_t i = 0; i < 10; ++i) {
        left[i] = static_cast<float>(i) / 10.0f;
    }
    // Louder than the left channel's 0.1 at this frame, and negative, so the peak must take the
    // larger channel by absolute value.
    right[1] = -0.95f;
    const auto peaks = stereoPeaks(left, right, 10, 72);
    ASSERT_EQ(peaks.size(), 72u);
    for (std::size_t i = 0; i < 72; ++i) {
        // With more columns than frames, neighbours share a frame: columns 8 to 14 all start at
        // frame 1, and column 71 starts at 710 / 72 = 9, the last frame.
        const std::size_t start = 10 * i / 72;
        const float expected = start == 1 ? 0.95f : static_cast<float>(start) / 10.0f;
        EXPECT_FLOAT_EQ(peaks[i], expected) << i;
    }
    EXPECT_FLOAT_EQ(peaks.back(), 0.9f);

    // Two columns of 8 frames: frames 0 and 4, then 8 and 12.
    std::vector<float> wide(16, 0.0f);
    wide[2] = 1.0f;  // skipped
    wide[4] = 0.25f; // read
    wide[12] = 0.5f;
    // A count of 0 stands for the channels' full length, here 16 frames.
    EXPECT_EQ(stereoPeaks(wide, wide, 0, 2), (std::vector<float>{0.25f, 0.5f}));
}

TEST(StudioPeaks, emptyInputsAndCountsBeyondTheChannels) {
    EXPECT_TRUE(stereoPeaks({}, {}, 0, 120).empty());
    const std::vector<float> some(100, 0.5f);
    EXPECT_TRUE(stereoPeaks(some, some, 100, 0).empty());
    // A count beyond the right channel is held to it rather than read past its end.
    const std::vector<float> shortRight(10, 0.25f);
    // Held to 10 frames, the five columns start at 0, 2, 4, 6 and 8, where the left channel's 0.5
    // is the louder.
    const auto peaks = stereoPeaks(some, shortRight, 100, 5);
    ASSERT_EQ(peaks.size(), 5u);
    EXPECT_FLOAT_EQ(peaks[0], 0.5f);
}

class StudioSourceLoading : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test finds another's files.
    testing::TemporaryFolder folder{"studio-sources"};
};

TEST_F(StudioSourceLoading, readsAtMostThirtySecondsAtTheFilesOwnRateAsMono) {
    const auto file = folder.path() / "long.wav";
    auto channels = ts::sine(2, 44100 * 31, 44100, 440, 0.5f);
    // A constant second channel makes the average differ from either channel alone.
    for (float& x : channels[1]) {
        x = 0.25f;
    }
    ASSERT_TRUE(ts::writeSound(file, channels, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto source = loadStudioSource(file);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sampleRate, 44100);
    // 30 s * 44,100 = 1,323,000 samples; the 31st second is left out.
    ASSERT_EQ(source->samples.size(), 1'323'000u);
    for (const std::size_t i : {0u, 1000u, 1'322'999u}) {
        EXPECT_FLOAT_EQ(source->samples[i], channels[0][i] * 0.5f + 0.25f * 0.5f) << i;
    }
}

TEST_F(StudioSourceLoading, sixChannelsAt96KilohertzGiveTheChannelAverage) {
    const auto file = folder.path() / "surround.wav";
    ts::Channels channels(6, std::vector<float>(96000 * 5));
    for (std::size_t c = 0; c < 6; ++c) {
        std::fill(channels[c].begin(), channels[c].end(), 0.1f * static_cast<float>(c));
    }
    ASSERT_TRUE(ts::writeSound(file, channels, 96000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto source = loadStudioSource(file);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sampleRate, 96000);
    EXPECT_EQ(source->samples.size(), 480000u);
    // (0 + 0.1 + 0.2 + 0.3 + 0.4 + 0.5) / 6 = 0.25, with room for float rounding.
    EXPECT_NEAR(source->samples[1234], 0.25f, 1e-6);
}

TEST_F(StudioSourceLoading, filesThatHoldNoSoundGiveNone) {
    const auto text = folder.path() / "notes.wav";
    ts::writeBytes(text, "These are notes, not a sound.\n");
    EXPECT_FALSE(loadStudioSource(text));
    EXPECT_FALSE(loadStudioSource(folder.path() / "missing.wav"));
    const auto empty = folder.path() / "empty.wav";
    ts::writeBytes(empty, ts::wavBytes(1, 48000, 0, 0));
    EXPECT_FALSE(loadStudioSource(empty));
}

TEST_F(StudioSourceLoading, samplesThatAreNotNumbersReadAsSilence) {
    const auto file = folder.path() / "nan.wav";
    ts::Channels channels(1, std::vector<float>(4800, 0.5f));
    channels[0][10] = std::numeric_limits<float>::quiet_NaN();
    channels[0][11] = std::numeric_limits<float>::infinity();
    // Stored as float because 16-bit samples can't hold a NaN or an infinity.
    ASSERT_TRUE(ts::writeSound(file, channels, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto source = loadStudioSource(file);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->samples[10], 0.0f);
    EXPECT_EQ(source->samples[11], 0.0f);
    // The next sample keeps its value, so only the bad ones are silenced.
    EXPECT_EQ(source->samples[12], 0.5f);
}

TEST_F(StudioSourceLoading, aStoredRecordingIsA16BitMonoFileThatReadsBack) {
    const std::vector<float> samples{
        0.5f, 1.0f, 1.5f, -1.0f, -2.0f, 0.0f, 16383.5f / 32767.0f, std::numeric_limits<float>::quiet_NaN()};
    const auto recordings = folder.path() / "Studio recordings";
    // The folder doesn't exist yet, so storing has to create it. The fraction in the rate shows
    // that the header's whole number is cut, not rounded: 44,100, not 44,101.
    const auto path = storeStudioRecording(samples, 44100.9, recordings);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), recordings);
    const std::string name = path->filename().string();
    EXPECT_TRUE(name.starts_with("Recording ")) << name;
    // Eight characters between the prefix and the four of ".wav".
    EXPECT_EQ(name.size(), std::string("Recording ").size() + 8 + 4) << name;
    EXPECT_TRUE(name.ends_with(".wav"));

    const std::string bytes = ts::readBytes(*path);
    ASSERT_EQ(bytes.size(), 44 + 2 * samples.size());
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The size field leaves out its own 8-byte chunk header: 60 bytes in all give 52.
    EXPECT_EQ(readLE32(bytes, 4), 36 + 2 * samples.size());
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(readLE32(bytes, 24), 44100u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    // Values are held to -1 to 1 and scaled by 32,767, so 1.5 gives 32,767 and -2 gives -32,767.
    // 0.5 gives 16,383.5, which rounds up to 16,384, and NaN becomes 0.
    const std::vector<std::int16_t> expected{16384, 32767, 32767, -32767, -32767, 0, 16384, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(readSample16(bytes, i), expected[i]) << i;
    }
    // Nothing but the recording is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(recordings), {}), 1);
    EXPECT_TRUE(loadStudioSource(*path));
}

TEST_F(StudioSourceLoading, aRecordingNeverReplacesAFileAndFailsCleanly) {
    const auto taken = folder.path() / "taken.wav";
    ts::writeBytes(taken, "keep me");
    const std::vector<float> samples(100, 0.25f);
    EXPECT_EQ(writeMonoWAV16(taken, samples, 48000), NoReplaceMove::destinationExists);
    EXPECT_EQ(ts::readBytes(taken), "keep me");
    // The refused write leaves no temporary file beside the existing one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // A file where the folder should be, and rates no file can hold.
    const auto blocked = folder.path() / "blocked";
    // A regular file can't have a folder inside it, so the recordings folder can't be made.
    ts::writeBytes(blocked, "");
    EXPECT_FALSE(storeStudioRecording(samples, 48000, blocked / "Studio recordings"));
    EXPECT_FALSE(storeStudioRecording(samples, 0.5, folder.path() / "r"));
    EXPECT_FALSE(
        storeStudioRecording(samples, std::numeric_limits<double>::quiet_NaN(), folder.path() / "r"));
    // Passes if the folder was never made or is empty. The existence check comes first because
    // opening an iterator on a missing folder throws.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "r") &&
                 std::filesystem::directory_iterator(folder.path() / "r") !=
                     std::filesystem::directory_iterator());
}

} // namespace
} // namespace zav
