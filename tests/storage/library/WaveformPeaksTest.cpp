#include "storage/library/WaveformPeaks.h"

#include "../../TestSounds.h"
#include "platform/AudioFileReader.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zav {
namespace {

using test_sounds::Channels;

std::filesystem::path folderFor(const std::string& name) {
    const auto folder = testRunFolder() / "waveform-peaks" / name;
    std::filesystem::create_directories(folder);
    return folder;
}

// A reader over samples in memory, whose length, rate and failures the test chooses.
class MemoryReader final : public AudioFileReader {
public:
    MemoryReader(Channels samples, double rate, std::optional<std::int64_t> statedFrames)
        : samples_(std::move(samples)) {
        format_.sampleRate = rate;
        format_.channelCount = static_cast<std::uint32_t>(samples_.size());
        format_.frameCount = statedFrames;
    }

    // Reads starting at or after this frame fail.
    std::optional<std::int64_t> failFrom;
    // Called before every read with the position.
    std::function<void(std::int64_t)> beforeRead;
    int reads = 0;
    int failedReads = 0;

    const AudioFileFormat& format() const override { return format_; }
    AudioFileCompleteness completeness() const override { return completeness_; }
    void setExactLength(bool exact) { completeness_.exactLength = exact; }

    std::size_t read(std::span<float* const> channels, std::size_t frameCount) override {
        ++reads;
        if (beforeRead) {
            beforeRead(position_);
        }
        if (failFrom && position_ >= *failFrom) {
            ++failedReads;
            throw AudioFileError("This sound file could not be decoded", "memory.wav", "damaged");
        }
        const std::size_t available =
            samples_.empty() ? 0 : samples_[0].size() - static_cast<std::size_t>(position_);
        const std::size_t count = std::min(frameCount, available);
        for (std::size_t c = 0; c < samples_.size(); ++c) {
            std::copy_n(samples_[c].begin() + position_, count, channels[c]);
        }
        position_ += static_cast<std::int64_t>(count);
        return count;
    }

    void seek(std::int64_t frame) override { position_ = frame; }
    std::int64_t position() const override { return position_; }
    std::string_view decoderName() const override { return "memory"; }

private:
    Channels samples_;
    AudioFileFormat format_;
    AudioFileCompleteness completeness_;
    std::int64_t position_ = 0;
};

std::optional<PeakSnapshot> peaksOf(Channels samples, std::size_t bins, double rate = 44100) {
    const auto frames = static_cast<std::int64_t>(samples.empty() ? 0 : samples[0].size());
    MemoryReader reader(std::move(samples), rate, frames);
    return computePeaks(reader, bins);
}

std::vector<std::uint8_t> ones(std::size_t count) {
    return std::vector<std::uint8_t>(count, 1);
}

TEST(WaveformPeaks, heightsFollowTheLoudestSampleOfEachSlice) {
    // 100 frames per slice; one click in the middle of some slices, the loudest at full scale. A thousandth
    // of the loudest gives 0.1, truncated to 0 and raised to 1.
    struct Click {
        std::size_t slice;
        float amplitude;
        std::uint8_t height;
    };
    const std::vector<Click> clicks = {
        {10, 1.0f, 100},  {20, 0.5f, 50},  {30, -0.25f, 25},
        {40, 0.0625f, 6}, {50, 0.001f, 1}, {89, -0.75f, 75},
    };
    Channels samples = test_sounds::silence(1, 9000);
    std::vector<std::uint8_t> expected = ones(90);
    for (const Click& click : clicks) {
        samples[0][click.slice * 100 + 50] = click.amplitude;
        expected[click.slice] = click.height;
    }
    const auto peaks = peaksOf(samples, 90, 9000);
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks->p, expected);
    EXPECT_EQ(peaks->c, 1);
    EXPECT_EQ(peaks->r, 9000);
    EXPECT_DOUBLE_EQ(peaks->d, 1.0);
    EXPECT_FALSE(peaks->pc.has_value());
}

TEST(WaveformPeaks, silenceIsFlatAtTheSmallestHeight) {
    for (const std::size_t bins : {kLibraryWaveformSlices, kDetailWaveformSlices}) {
        SCOPED_TRACE(bins);
        const auto peaks = peaksOf(test_sounds::silence(2, 10000), bins);
        ASSERT_TRUE(peaks);
        EXPECT_EQ(peaks->p, ones(bins));
        ASSERT_TRUE(peaks->pc);
        EXPECT_EQ(*peaks->pc, std::vector<std::vector<std::uint8_t>>(2, ones(bins)));
    }
}

TEST(WaveformPeaks, aQuietFileIsMeasuredAgainstTheSmallestReference) {
    // Below the smallest reference (0.0001) nothing is scaled up: 0.00005 draws at half height.
    Channels samples = test_sounds::silence(1, 900);
    samples[0][450] = 0.00005f;
    const auto peaks = peaksOf(samples, 9);
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks->p, (std::vector<std::uint8_t>{1, 1, 1, 1, 50, 1, 1, 1, 1}));
}

TEST(WaveformPeaks, channelsAreDrawnAgainstTheLoudestChannel) {
    Channels samples = test_sounds::sine(2, 44100, 44100, 100, 1.0f);
    for (float& sample : samples[1]) {
        sample *= 0.5f;
    }
    const auto peaks = peaksOf(samples, 90);
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks->c, 2);
    ASSERT_TRUE(peaks->pc);
    ASSERT_EQ(peaks->pc->size(), 2u);
    for (std::size_t slice = 0; slice < 90; ++slice) {
        SCOPED_TRACE(slice);
        EXPECT_GE((*peaks->pc)[0][slice], 99);
        EXPECT_NEAR((*peaks->pc)[1][slice], 50, 1);
        EXPECT_EQ(peaks->p[slice], (*peaks->pc)[0][slice]);
    }
}

TEST(WaveformPeaks, aFileShorterThanTheSlicesLeavesSlicesBetweenItsFramesFlat) {
    // 45 frames over 90 slices: each frame lands in a slice of its own (about every second one) and the
    // slices between stay at 1.
    Channels samples(1, std::vector<float>(45, 0.5f));
    const auto peaks = peaksOf(samples, 90);
    ASSERT_TRUE(peaks);
    EXPECT_EQ(std::count(peaks->p.begin(), peaks->p.end(), 100), 45);
    EXPECT_EQ(std::count(peaks->p.begin(), peaks->p.end(), 1), 45);
    EXPECT_EQ(peaks->p[0], 100);
    EXPECT_EQ(peaks->p[88], 100);
    EXPECT_EQ(peaks->p[89], 1);
    // Not quite every second slice: the formula, quotient first in double precision, puts frame 13 into
    // slice 25 and frame 26 into slice 51, so slices 25 and 51 are filled and 26 and 52 stay flat.
    for (const std::size_t slice : {std::size_t{24}, std::size_t{25}, std::size_t{50}, std::size_t{51}}) {
        EXPECT_EQ(peaks->p[slice], 100) << "slice " << slice;
    }
    for (const std::size_t slice : {std::size_t{26}, std::size_t{27}, std::size_t{52}, std::size_t{53}}) {
        EXPECT_EQ(peaks->p[slice], 1) << "slice " << slice;
    }
}

TEST(WaveformPeaks, sliceBoundariesFollowTheFramePositionExactly) {
    // Every frame holds its own index as a level, so each slice's height shows its last frame, for
    // lengths that do not divide evenly into the slices and for reads that split slices.
    for (const std::int64_t frames :
         {std::int64_t{1000}, std::int64_t{4097}, std::int64_t{12345}, std::int64_t{100003}}) {
        for (const std::size_t bins : {std::size_t{7}, std::size_t{90}, std::size_t{2048}}) {
            SCOPED_TRACE(std::to_string(frames) + " frames, " + std::to_string(bins) + " slices");
            Channels samples(1, std::vector<float>(static_cast<std::size_t>(frames)));
            for (std::int64_t i = 0; i < frames; ++i) {
                samples[0][static_cast<std::size_t>(i)] =
                    static_cast<float>(i + 1) / static_cast<float>(frames);
            }
            const auto peaks = peaksOf(samples, bins);
            ASSERT_TRUE(peaks);
            // The last frame of slice k is the last frame f with floor(f / frames * bins) == k.
            std::vector<std::int64_t> lastFrame(bins, -1);
            for (std::int64_t f = 0; f < frames; ++f) {
                const auto slice = std::min<std::size_t>(
                    bins - 1, static_cast<std::size_t>(static_cast<double>(f) / static_cast<double>(frames) *
                                                       static_cast<double>(bins)));
                lastFrame[slice] = f;
            }
            for (std::size_t k = 0; k < bins; ++k) {
                const float level =
                    lastFrame[k] < 0 ? 0.0f : samples[0][static_cast<std::size_t>(lastFrame[k])];
                const auto want =
                    static_cast<std::uint8_t>(std::clamp(std::trunc(level * 100.0f), 1.0f, 100.0f));
                ASSERT_EQ(peaks->p[k], want) << "slice " << k;
            }
        }
    }
}

TEST(WaveformPeaks, nothingForAFileWithoutRateLengthOrChannels) {
    struct Case {
        const char* name;
        double rate;
        std::optional<std::int64_t> frames;
        std::size_t channels;
    };
    for (const Case& c : std::vector<Case>{{"zero rate", 0, 100, 1},
                                           {"negative rate", -44100, 100, 1},
                                           {"zero length", 44100, 0, 1},
                                           {"no channels", 44100, 100, 0}}) {
        SCOPED_TRACE(c.name);
        MemoryReader reader(Channels(c.channels, std::vector<float>(100, 0.5f)), c.rate, c.frames);
        EXPECT_FALSE(computePeaks(reader, 90));
    }
}

TEST(WaveformPeaks, aLengthTheContainerDoesNotStateIsCounted) {
    const Channels samples = test_sounds::noise(2, 20000, 0.7f);
    MemoryReader stated(samples, 44100, 20000);
    MemoryReader unstated(samples, 44100, std::nullopt);
    const auto a = computePeaks(stated, 90);
    const auto b = computePeaks(unstated, 90);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
}

TEST(WaveformPeaks, damagePartWayKeepsWhatWasReadAndEnds) {
    // 9000 frames stated; reads fail from frame 4096 on (the second read).
    MemoryReader reader(Channels(1, std::vector<float>(9000, 0.5f)), 9000, 9000);
    reader.failFrom = 4096;
    const auto peaks = computePeaks(reader, 90);
    ASSERT_TRUE(peaks);
    std::vector<std::uint8_t> expected(90, 1);
    std::fill(expected.begin(), expected.begin() + 41, 100); // frames 0…4095 reach slice 40
    EXPECT_EQ(peaks->p, expected);
    EXPECT_DOUBLE_EQ(peaks->d, 1.0);
    // 4096, 2048, …, 1: the request halves down to one frame, then the reading ends.
    EXPECT_EQ(reader.failedReads, 13);
}

TEST(WaveformPeaks, aFileThatDecodesNothingIsFlatWithItsStatedDuration) {
    MemoryReader reader(Channels(1, std::vector<float>{}), 8000, 16000);
    const auto peaks = computePeaks(reader, 90);
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks->p, ones(90));
    EXPECT_DOUBLE_EQ(peaks->d, 2.0);
}

TEST(WaveformPeaks, samplesThatAreNoNumbersCountAsSilence) {
    Channels samples = test_sounds::silence(1, 900);
    samples[0][50] = std::numeric_limits<float>::infinity();
    samples[0][150] = std::numeric_limits<float>::quiet_NaN();
    samples[0][250] = -std::numeric_limits<float>::infinity();
    samples[0][850] = 0.5f;
    const auto peaks = peaksOf(samples, 9);
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks->p, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 100}));
}

TEST(WaveformPeaks, cancellingGivesNothing) {
    const Channels samples = test_sounds::noise(1, 200000, 0.5f);
    {
        std::stop_source source;
        source.request_stop();
        MemoryReader reader(samples, 44100, 200000);
        EXPECT_FALSE(computePeaks(reader, 90, source.get_token()));
        EXPECT_EQ(reader.reads, 0);
    }
    {
        // Cancelled while the file is being read: the next read does not happen.
        std::stop_source source;
        MemoryReader reader(samples, 44100, 200000);
        reader.beforeRead = [&](std::int64_t position) {
            if (position >= 40000) {
                source.request_stop();
            }
        };
        EXPECT_FALSE(computePeaks(reader, 90, source.get_token()));
        EXPECT_EQ(reader.reads, 11); // the read at frame 40960 is the last
    }
}

TEST(WaveformPeaks, soundFilesOfEveryFormatGiveTheirWaveform) {
    const auto folder = folderFor("formats");
    struct Case {
        const char* file;
        int format; // 0: m4a
        bool lossless;
    };
    const std::vector<Case> cases = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"tone.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
        {"tone.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, true},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
        {"tone.m4a", 0, false},
    };
    // A sine that fades in over the first half and holds in the second.
    constexpr std::int64_t frames = 44100;
    Channels samples = test_sounds::sine(2, frames, 44100, 441, 0.8f);
    for (auto& channel : samples) {
        for (std::int64_t i = 0; i < frames / 2; ++i) {
            channel[static_cast<std::size_t>(i)] *= static_cast<float>(i) / static_cast<float>(frames / 2);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = folder / c.file;
        const bool written = c.format == 0 ? test_sounds::writeM4a(file, samples, 44100)
                                           : test_sounds::writeSound(file, samples, 44100, c.format);
        if (!written) {
            continue;
        }
        const auto peaks = computePeaks(file, kLibraryWaveformSlices);
        ASSERT_TRUE(peaks);
        EXPECT_EQ(peaks->r, 44100);
        EXPECT_EQ(peaks->c, 2);
        EXPECT_NEAR(peaks->d, 1.0, c.lossless ? 0.0 : 0.05);
        ASSERT_EQ(peaks->p.size(), 90u);
        ASSERT_TRUE(peaks->pc);
        EXPECT_EQ(*std::max_element(peaks->p.begin(), peaks->p.end()), 100);
        // The fade shows: low at the start, rising to full height at the middle and after.
        EXPECT_LT(peaks->p[1], 10);
        EXPECT_NEAR(peaks->p[22], 50, 5);
        for (std::size_t slice = 46; slice < 88; ++slice) {
            EXPECT_GE(peaks->p[slice], 90) << slice;
        }
    }
}

// Whether a file decoded whole: what plays to its end is whole, whatever its format; a copy cut inside
// its data is not, though its header is intact and it still draws the part that is there.
TEST(WaveformPeaks, aFileCutInsideItsDataDoesNotDecodeWhole) {
    const auto folder = folderFor("whole");
    struct Case {
        const char* file;
        int format; // 0: m4a
        bool cut;
    };
    const std::vector<Case> cases = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
        {"tone.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false},
        {"tone.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, false},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
        {"tone.m4a", 0, false},
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"cut float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true},
        {"cut.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
        {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = folder / c.file;
        const Channels tone = test_sounds::sine(1, 44100, 44100, 440, 0.5f);
        const bool written = c.cut           ? test_sounds::writeCutSound(file, c.format)
                             : c.format == 0 ? test_sounds::writeM4a(file, tone, 44100)
                                             : test_sounds::writeSound(file, tone, 44100, c.format);
        if (!written) {
            ASSERT_TRUE(c.format == 0 || (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) << "not written";
            continue;
        }
        const PeakReading reading = readPeaks(file, kLibraryWaveformSlices);
        EXPECT_EQ(reading.whole, !c.cut);
        if (!c.cut) {
            ASSERT_TRUE(reading.peaks);
            EXPECT_EQ(reading.peaks, computePeaks(file, kLibraryWaveformSlices));
        }
        if (c.cut && (c.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC) {
            // The header is intact: the part that is there is drawn, rising to the tone's height.
            ASSERT_TRUE(reading.peaks);
            EXPECT_GE(reading.peaks->p.front(), 90);
        }
    }
}

TEST(WaveformPeaks, aShortReadIsDamageOnlyWhereTheLengthIsExact) {
    // 9000 frames stated, 6000 there: an exact length that is not reached is damage; an estimated one
    // (a compressed stream's) may be missed.
    for (const bool exact : {true, false}) {
        SCOPED_TRACE(exact);
        MemoryReader reader(Channels(1, std::vector<float>(6000, 0.5f)), 9000, 9000);
        reader.setExactLength(exact);
        const PeakReading reading = readPeaks(reader, 90);
        ASSERT_TRUE(reading.peaks);
        EXPECT_EQ(reading.whole, !exact);
    }
    // A read that fails part-way is damage whatever the length.
    MemoryReader failing(Channels(1, std::vector<float>(9000, 0.5f)), 9000, 9000);
    failing.failFrom = 4096;
    EXPECT_FALSE(readPeaks(failing, 90).whole);
    // And nothing decoded at all is not a sound.
    MemoryReader empty(Channels(1, std::vector<float>{}), 8000, 16000);
    EXPECT_FALSE(readPeaks(empty, 90).whole);
}

TEST(WaveformPeaks, filesThatAreNoSoundGiveNothing) {
    const auto folder = folderFor("broken");
    test_sounds::writeBytes(folder / "text.wav", "not a sound at all\n");
    test_sounds::writeBytes(folder / "empty.flac", "");
    test_sounds::writeBytes(folder / "channels.wav", test_sounds::wavBytes(60000, 44100, 1000, 1000));
    for (const char* name : {"text.wav", "empty.flac", "channels.wav", "missing.ogg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(computePeaks(folder / name, kLibraryWaveformSlices));
    }
}

} // namespace
} // namespace zav
