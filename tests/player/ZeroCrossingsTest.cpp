#include "player/ZeroCrossings.h"

#include "PlayerTestSupport.h"
#include "platform/AudioFileReader.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <fstream>

namespace zav {
namespace {

using test_sounds::Channels;

constexpr int kLowRate = 8000; // a 50 ms window is 400 frames

class ZeroCrossingsTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const Channels& channels) {
        const auto file = scratch_ / name;
        EXPECT_TRUE(test_sounds::writeSound(file, channels, kLowRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        return file;
    }
    static double at(std::int64_t frame) { return static_cast<double>(frame) / kLowRate; }

    player_test::ScratchFolder scratch_;
};

// A 100 Hz sine shifted by half a frame: it changes sign between frames 39 and 40, 79 and 80, and so on.
Channels shiftedSine(std::size_t channels, std::int64_t frames) {
    Channels result(channels, std::vector<float>(static_cast<std::size_t>(frames)));
    for (std::int64_t n = 0; n < frames; ++n) {
        const float value =
            static_cast<float>(0.5 * std::sin(test_sounds::kPi * (static_cast<double>(n) + 0.5) / 40));
        for (auto& channel : result) {
            channel[static_cast<std::size_t>(n)] = value;
        }
    }
    return result;
}

TEST_F(ZeroCrossingsTest, BoundsMoveOutwardToTheNearestSignChanges) {
    const auto file = write("sine.wav", shiftedSine(1, 2000));
    const ZeroCrossingRegion snapped = expandToZeroCrossings(file, at(45), at(45));
    EXPECT_DOUBLE_EQ(snapped.start, at(40)); // the later frame of the pair before the start
    EXPECT_DOUBLE_EQ(snapped.end, at(79));   // the earlier frame of the pair after the end

    // Bounds already on crossings stay where they are.
    const ZeroCrossingRegion again = expandToZeroCrossings(file, snapped.start, snapped.end);
    EXPECT_EQ(again, snapped);
}

TEST_F(ZeroCrossingsTest, TheFirstTwoChannelsAreSummedAndTheOthersIgnored) {
    // The first channel alone never changes sign; with the second it turns negative at frame 30.
    Channels stereo(2, std::vector<float>(600, 0.5f));
    for (std::size_t n = 30; n < 600; ++n) {
        stereo[1][n] = -1.0f;
    }
    const auto two = write("stereo.wav", stereo);
    EXPECT_DOUBLE_EQ(expandToZeroCrossings(two, at(50), at(500)).start, at(30));

    // With four channels the sign change lives in the third channel only, which does not count.
    Channels four(4, std::vector<float>(600, 0.5f));
    four[1].assign(600, 0.0f);
    for (std::size_t n = 30; n < 600; ++n) {
        four[2][n] = -1.0f;
    }
    const auto quad = write("quad.wav", four);
    EXPECT_DOUBLE_EQ(expandToZeroCrossings(quad, at(50), at(500)).start, at(50));
}

TEST_F(ZeroCrossingsTest, SilenceAndShortSoundsLeaveTheRegionAsItIs) {
    const auto silent = write("silence.wav", test_sounds::silence(1, 4000));
    EXPECT_EQ(expandToZeroCrossings(silent, 0.1, 0.2), (ZeroCrossingRegion{0.1, 0.2}));

    // A region that starts past the end of the sound, and one that runs past it.
    const auto sine = write("short.wav", shiftedSine(1, 100));
    EXPECT_EQ(expandToZeroCrossings(sine, 2.0, 3.0), (ZeroCrossingRegion{2.0, 3.0}));
    const ZeroCrossingRegion longer = expandToZeroCrossings(sine, at(45), 3.0);
    EXPECT_DOUBLE_EQ(longer.start, at(40));
    EXPECT_DOUBLE_EQ(longer.end, 3.0);
}

TEST_F(ZeroCrossingsTest, AFileWithoutFramesKeepsTheRegion) {
    const auto empty = write("empty.wav", Channels(1));
    EXPECT_EQ(expandToZeroCrossings(empty, 0.1, 0.2), (ZeroCrossingRegion{0.1, 0.2}));
}

TEST_F(ZeroCrossingsTest, AnUndecodableFileIsAnError) {
    const auto file = scratch_ / "broken.wav";
    std::ofstream(file) << "RIFF not really a sound";
    EXPECT_THROW(expandToZeroCrossings(file, 0, 0.1), AudioFileError);
}

} // namespace
} // namespace zav
