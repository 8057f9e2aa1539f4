/*
 * Checks how a stereo mix becomes a 48 kHz, 24-bit WAV file. wavHeader and appendWavSamples are
 * tested alone on their bytes; exportWav is then tested on whole files: it trims silence at the
 * end, writes through a temporary file that replaces the destination, and returns the seconds
 * written. Sizes follow from a 44-byte header and 6 bytes a frame. The last test has libsndfile
 * and sox read a file back, so the format is not judged by this code's own helpers alone.
 */
#include "composition/engine/StudioRenderer.h"

#include "PartialFileNames.h"
#include "platform/ChildProcess.h"
#include "platform/StateFiles.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using StudioRenderer::Output;

Output constant(std::size_t frames, float left, float right) {
    Output output;
    output.left.assign(frames, left);
    output.right.assign(frames, right);
    return output;
}

// Reads the raw bytes without skipping white space. A file that cannot be opened gives an empty
// vector, which the size checks then report.
std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Reads a little-endian value. The top byte is made unsigned before its shift, because a byte of
// 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Reads a little-endian 24-bit value and restores its sign: F8 FF FF is 0xFFFFF8, or 16777208, and
// less 0x1000000 that is -8.
std::int32_t read24(const std::vector<std::uint8_t>& b, std::size_t at) {
    const std::int32_t raw = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
    return raw >= 0x800000 ? raw - 0x1000000 : raw;
}

// Gives the running test a folder named after it and removes the folder afterwards, so files of
// one test cannot affect another.
class StudioWavWriter : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testRunFolder() /
                  ("wav-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Looks at the direct entries of the folder and does not go into subfolders.
    bool holdsTemporaryFiles() const {
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (test::isStudioExportTemporary(entry.path().filename().string())) {
                return true;
            }
        }
        return false;
    }

    fs::path folder_;
};

TEST_F(StudioWavWriter, theHeaderDescribes48kHz24BitStereo) {
    const auto header = StudioRenderer::wavHeader(1000);
    const std::vector<std::uint8_t> b(header.begin(), header.end());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus 1,000
    // frames of 6 bytes.
    EXPECT_EQ(read32(b, 4), 36u + 6000u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(read32(b, 16), 16u);
    EXPECT_EQ(b[20] | (b[21] << 8), 1) << "integer PCM";
    EXPECT_EQ(b[22] | (b[23] << 8), 2);
    EXPECT_EQ(read32(b, 24), 48000u);
    // Bytes a second: 48,000 frames of 2 channels with 3 bytes each.
    EXPECT_EQ(read32(b, 28), 288000u);
    EXPECT_EQ(b[32] | (b[33] << 8), 6);
    EXPECT_EQ(b[34] | (b[35] << 8), 24);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(read32(b, 40), 6000u);
    // The largest mix still fits the 32-bit sizes.
    const auto largest = StudioRenderer::wavHeader(28'800'000);
    // 28,800,000 frames are ten minutes; at 6 bytes each they make 172,800,000 bytes.
    EXPECT_EQ(read32({largest.begin(), largest.end()}, 4), 36u + 172'800'000u);
}

TEST_F(StudioWavWriter, samplesArePackedTruncatedTo24Bits) {
    struct Case {
        float sample;
        std::int32_t value;
        std::uint8_t bytes[3];
    };
    // Samples are limited to ±1, multiplied by 8388607 and cut toward zero: 0.5 gives 4194303.5
    // and is stored as 4194303, and -1e-6 gives about -8.39 and is stored as -8. The lowest value
    // is therefore -8388607, not -8388608.
    const Case cases[] = {
        {1.0f, 8388607, {0xFF, 0xFF, 0x7F}},
        {1.5f, 8388607, {0xFF, 0xFF, 0x7F}},
        {-1.0f, -8388607, {0x01, 0x00, 0x80}},
        {-2.0f, -8388607, {0x01, 0x00, 0x80}},
        {0.5f, 4194303, {0xFF, 0xFF, 0x3F}},
        {-0.5f, -4194303, {0x01, 0x00, 0xC0}},
        {0.0f, 0, {0, 0, 0}},
        {1e-7f, 0, {0, 0, 0}},
        {-1e-6f, -8, {0xF8, 0xFF, 0xFF}},
        {0.25f, 2097151, {0xFF, 0xFF, 0x1F}},
    };
    for (const Case& c : cases) {
        const Output output = constant(1, c.sample, -c.sample);
        const std::vector<std::uint8_t> b = StudioRenderer::appendWavSamples(output, 0, 1);
        ASSERT_EQ(b.size(), 6u);
        EXPECT_EQ(read24(b, 0), c.value) << c.sample;
        EXPECT_EQ(b[0], c.bytes[0]) << c.sample;
        EXPECT_EQ(b[1], c.bytes[1]) << c.sample;
        EXPECT_EQ(b[2], c.bytes[2]) << c.sample;
        // The right channel holds the negated sample. Cutting toward zero treats both signs alike,
        // so its value is the negated left one; rounding down would turn -0.5 into -4194304.
        EXPECT_EQ(read24(b, 3), -c.sample >= 1.0f ? 8388607 : -std::max(c.value, -8388607)) << c.sample;
    }
    // A range of frames, left before right.
    Output counting;
    counting.left = {0.1f, 0.2f, 0.3f, 0.4f};
    counting.right = {-0.1f, -0.2f, -0.3f, -0.4f};
    // The end of the range is exclusive: 1 to 3 means frames 1 and 2, 12 bytes in all. Equal ends
    // give no bytes.
    const std::vector<std::uint8_t> middle = StudioRenderer::appendWavSamples(counting, 1, 3);
    ASSERT_EQ(middle.size(), 12u);
    EXPECT_EQ(read24(middle, 0), static_cast<std::int32_t>(0.2f * 8388607.0));
    EXPECT_EQ(read24(middle, 3), static_cast<std::int32_t>(-0.2f * 8388607.0));
    EXPECT_EQ(read24(middle, 6), static_cast<std::int32_t>(0.3f * 8388607.0));
    EXPECT_TRUE(StudioRenderer::appendWavSamples(counting, 2, 2).empty());
}

TEST_F(StudioWavWriter, aSecondOfFullScaleIsWrittenByteForByte) {
    const fs::path file = folder_ / "full.wav";
    EXPECT_DOUBLE_EQ(StudioRenderer::exportWav(constant(48000, 1.0f, 1.0f), file), 1.0);
    const std::vector<std::uint8_t> bytes = readBytes(file);
    // Must hold before the loop below, which reads three bytes at a time up to the end: 44 +
    // 48,000 × 6.
    ASSERT_EQ(bytes.size(), 288044u);
    const auto header = StudioRenderer::wavHeader(48000);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    for (std::size_t i = 44; i < bytes.size(); i += 3) {
        ASSERT_EQ(bytes[i], 0xFF);
        ASSERT_EQ(bytes[i + 1], 0xFF);
        ASSERT_EQ(bytes[i + 2], 0x7F);
    }
}

TEST_F(StudioWavWriter, trailingSilenceIsTrimmed) {
    struct Case {
        std::string name;
        Output output;
        std::size_t frames;
    };
    // A frame counts as silent when both channels are, so the zeros are put at the end of left and
    // right alike.
    Output zerosAtEnd = constant(5000, 0.3f, 0.3f);
    std::fill(zerosAtEnd.left.end() - 1000, zerosAtEnd.left.end(), 0.0f);
    std::fill(zerosAtEnd.right.end() - 1000, zerosAtEnd.right.end(), 0.0f);
    Output tiny = constant(100, 0.3f, 0.3f);
    tiny.left.back() = 0;
    tiny.right.back() = 1e-7f;
    // The variants copy tiny after its last left sample was set to 0, so the one value changed in
    // each decides whether the last frame stays.
    Output small = tiny;
    small.right.back() = 2e-7f;
    Output epsilon = tiny;
    // The limit itself, 2 to the power of -23, is still silent. Multiplied by 8388607 it stays
    // just below 1 and would be stored as 0 anyway, while 2e-7 gives about 1.68 and is stored as
    // 1.
    epsilon.right.back() = 1.1920929e-7f;
    Output negative = tiny;
    negative.left.back() = -2e-7f;
    std::vector<Case> cases;
    cases.push_back({"last 1,000 frames zero", zerosAtEnd, 4000});
    cases.push_back({"1e-7 at the end is silent", tiny, 99});
    cases.push_back({"2e-7 at the end is kept", small, 100});
    cases.push_back({"the float epsilon itself is silent", epsilon, 99});
    cases.push_back({"negative samples count by magnitude", negative, 100});
    cases.push_back({"all zero keeps one frame", constant(300, 0, 0), 1});
    cases.push_back({"empty gives no frames", Output{}, 0});
    for (const Case& c : cases) {
        const fs::path file = folder_ / "trim.wav";
        // The returned length is that of the trimmed sound: 4,000 frames left of 5,000 give 4000 /
        // 48000 s. An empty mix gives 0 and a file of the header alone.
        EXPECT_DOUBLE_EQ(StudioRenderer::exportWav(c.output, file), static_cast<double>(c.frames) / 48000)
            << c.name;
        const std::vector<std::uint8_t> bytes = readBytes(file);
        EXPECT_EQ(bytes.size(), 44 + 6 * c.frames) << c.name;
        EXPECT_EQ(read32(bytes, 40), 6 * c.frames) << c.name;
    }
}

TEST_F(StudioWavWriter, exportingReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    const fs::path file = folder_ / "sound.wav";
    std::ofstream(file) << "an older file that is much longer than the new one will be, so it must go whole";
    StudioRenderer::exportWav(constant(3, 0.5f, -0.5f), file);
    // The new file has 62 bytes, fewer than the text it replaces, so writing over the old file in
    // place would leave a tail.
    EXPECT_EQ(fs::file_size(file), 44u + 18u);
    EXPECT_FALSE(holdsTemporaryFiles());
    // Chunked writing: more than one 48,000-frame chunk, the last shorter.
    StudioRenderer::exportWav(constant(100'001, 0.25f, 0.25f), file);
    // 100,001 frames are two full chunks and one of 4,001.
    EXPECT_EQ(fs::file_size(file), 44u + 600'006u);
    EXPECT_FALSE(holdsTemporaryFiles());
}

TEST_F(StudioWavWriter, aFailedExportThrowsAndLeavesTheDestinationAndNoTemporaryFile) {
    // The parent folder is not created for the caller; its absence is an error.
    EXPECT_THROW(StudioRenderer::exportWav(constant(10, 0.5f, 0.5f), folder_ / "missing" / "sound.wav"),
                 fs::filesystem_error);
    // A folder in the way: the move fails after the temporary file was written.
    fs::create_directories(folder_ / "taken.wav" / "inside");
    // A file cannot be moved onto a folder, and the subfolder shows that the obstacle was not
    // cleared away to make room.
    EXPECT_THROW(StudioRenderer::exportWav(constant(10, 0.5f, 0.5f), folder_ / "taken.wav"),
                 fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(folder_ / "taken.wav" / "inside"));
    EXPECT_FALSE(holdsTemporaryFiles());
}

TEST_F(StudioWavWriter, libsndfileAndSoxReadTheFileBack) {
    Output output;
    for (std::size_t i = 0; i < 24000; ++i) {
        const double t = static_cast<double>(i) / 48000;
        output.left.push_back(static_cast<float>(0.8 * std::sin(2 * 3.141592653589793 * 440 * t)));
        output.right.push_back(static_cast<float>(-0.3 * std::sin(2 * 3.141592653589793 * 880 * t)));
    }
    // One frame more than the 24,000 of the tones. The left sample keeps it from being trimmed
    // although the right one is 0, so the file must hold 24,001 frames.
    output.left.push_back(0.7f); // the last frame is not silent
    output.right.push_back(0.0f);
    const fs::path file = folder_ / "tone.wav";
    StudioRenderer::exportWav(output, file);

    // libsndfile wants the format field zeroed before a file is opened for reading.
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 24001);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // Frames come back interleaved, left then right, so two ints are needed for each; sf_readf_int
    // counts frames, not ints.
    std::vector<int> frames(static_cast<std::size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_int(sound, frames.data(), info.frames), info.frames);
    sf_close(sound);
    for (std::size_t i = 0; i < output.left.size(); ++i) {
        // libsndfile returns 24-bit samples in the top bits of an int.
        ASSERT_EQ(frames[2 * i] / 256, static_cast<std::int32_t>(output.left[i] * 8388607.0)) << i;
        // The low 8 bits are zero, so dividing by 256 is exact and keeps the sign of negative
        // samples.
        ASSERT_EQ(frames[2 * i + 1] / 256, static_cast<std::int32_t>(output.right[i] * 8388607.0)) << i;
    }

    // Both streams are needed: soxi prints its facts to standard output, the stat effect of sox
    // prints to standard error.
    ChildProcessOptions capture;
    capture.captureStandardOutput = true;
    capture.captureStandardError = true;
    const ChildProcessResult soxi = runChildProcess("soxi", {file.string()}, capture);
    ASSERT_TRUE(soxi.succeeded()) << soxi.standardError;
    EXPECT_NE(soxi.standardOutput.find("Channels       : 2"), std::string::npos) << soxi.standardOutput;
    EXPECT_NE(soxi.standardOutput.find("Sample Rate    : 48000"), std::string::npos) << soxi.standardOutput;
    EXPECT_NE(soxi.standardOutput.find("Precision      : 24-bit"), std::string::npos) << soxi.standardOutput;
    EXPECT_NE(soxi.standardOutput.find("24001 samples"), std::string::npos) << soxi.standardOutput;

    // sox decodes every sample: its statistics of the left channel match the written tone.
    const ChildProcessResult stat =
        runChildProcess("sox", {file.string(), "-n", "remix", "1", "stat"}, capture);
    ASSERT_TRUE(stat.succeeded()) << stat.standardError;
    // Finds the label, then reads the number after the next colon; stod skips the blanks before it
    // and stops at the end of the number. Labels must match sox's inner spacing.
    const auto field = [&](const std::string& name) {
        const auto at = stat.standardError.find(name);
        EXPECT_NE(at, std::string::npos) << stat.standardError;
        return std::stod(stat.standardError.substr(stat.standardError.find(':', at) + 1));
    };
    EXPECT_NEAR(field("Maximum amplitude"), 0.8, 1e-4);
    // The root mean square of a sine is its peak divided by the root of 2, here about 0.566. The
    // tone covers 220 whole cycles, and the single extra frame of 0.7 hardly shifts the result.
    EXPECT_NEAR(field("RMS     amplitude"), 0.8 / std::sqrt(2.0), 1e-3);
}

} // namespace
} // namespace zav
