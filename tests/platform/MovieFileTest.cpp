/*
 * Checks what is learned from movie files: their facts, single frames as grey or colour pictures,
 * and their sound as one channel. The clips are made on the spot by FFmpeg in a temporary folder,
 * and the tests are skipped where it is missing. Reading facts reports a refused file by throwing
 * a Failure with a sentence for the user, while opening a reader for the same file just gives
 * nothing.
 */
#include "platform/MovieFile.h"

#include "TemporaryFolder.h"
#include "TestClips.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/VideoReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::makeClip;
using testing::makeVideoClip;

// Turns the thrown failure into text that a table can compare; a fixed phrase stands for success.
// An exception of another type is not caught and fails the test.
std::string failureOf(const fs::path& file) {
    try {
        readMovieFacts(file);
    } catch (const Failure& failure) {
        return failure.message();
    }
    return "no failure";
}

TEST(MovieFile, factsOfAMovieAreItsShownSizeLengthRateAndSound) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("movie-facts");
    const fs::path withSound = folder.path() / "Beach.mp4";
    ASSERT_TRUE(makeClip(withSound, {"-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=2", "-f", "lavfi", "-i",
                                     "sine=f=440:d=2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}));
    MovieFacts facts = readMovieFacts(withSound);
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 180);
    // The tolerance leaves room for sound packets that do not end exactly at two seconds.
    EXPECT_NEAR(facts.duration, 2.0, 0.05);
    EXPECT_DOUBLE_EQ(facts.frameRate, 25);
    EXPECT_TRUE(facts.hasAudio);

    // Stored 320 × 180, shown turned a quarter: 180 × 320.
    const fs::path plain = folder.path() / "plain.mp4";
    ASSERT_TRUE(makeVideoClip(plain, "testsrc=s=320x180:r=10:d=1"));
    const fs::path turned = folder.path() / "turned.mov";
    // The stream is copied, not encoded again: the stored pictures stay 320 × 180 and only the
    // rotation noted beside them changes.
    ASSERT_TRUE(makeClip(turned, {"-i", plain.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"}));
    facts = readMovieFacts(turned);
    EXPECT_EQ(facts.width, 180);
    EXPECT_EQ(facts.height, 320);
    // An odd number of quarter turns is what swaps width and height. The count must not be
    // negative either, since -1 % 2 is -1 in C++.
    EXPECT_EQ(facts.quarterTurns % 2, 1);
    EXPECT_FALSE(facts.hasAudio);
}

TEST(MovieFile, onlyReadableMovieFilesGivenByAbsolutePathAreOpened) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("movie-refusals");
    const fs::path movie = folder.path() / "clip.mp4";
    ASSERT_TRUE(makeVideoClip(movie, "testsrc=s=160x90:r=10:d=2"));
    const fs::path sound = folder.path() / "sound.m4a";
    ASSERT_TRUE(makeClip(sound, {"-f", "lavfi", "-i", "sine=f=440:d=0.5", "-c:a", "aac"}));
    const fs::path fifo = folder.path() / "fifo.mov";
    // A plain open of a FIFO for reading waits for a writer, and none ever comes here. The file
    // has to be refused without such a wait, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeFileAtomically(folder.path() / "empty.mov", "");
    writeFileAtomically(folder.path() / "text.mov", "not a movie at all");
    {
        std::ifstream whole(movie, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // The first 300 bytes begin like a real movie but lack nearly all of the rest.
        writeFileAtomically(folder.path() / "truncated.mp4", bytes.substr(0, 300));
    }
    // An image sequence read through the image demuxer is no movie container.
    ASSERT_TRUE(makeClip(folder.path() / "still.png", {"-f", "lavfi", "-i", "color=red:s=16x16:d=0.1", "-frames:v", "1"}));

    const std::string notLocal = "Studio opens only movie files on this computer. Choose a movie file.";
    const std::string notOpened = "This file couldn't be opened. Check that it is still there and choose it again.";
    const std::string notMovie = "This file isn't a movie Studio can read. Choose a movie file.";
    const std::string noVideo = "This file has no video Studio can show. Choose a movie file.";
    // The sentence depends on how far a file gets: the form of its path, then opening it as a
    // regular file, then recognising a movie container, and last finding video in it. The sound
    // file passes the first three and fails only at the end.
    const struct {
        fs::path file;
        std::string failure;
    } cases[] = {
        {"http://example.com/clip.mp4", notLocal},
        {"concat:" + movie.string() + "|" + movie.string(), notLocal},
        {"clip.mp4", notLocal},
        {folder.path() / "missing.mp4", notOpened},
        {folder.path(), notOpened},
        {fifo, notOpened},
        {folder.path() / "empty.mov", notMovie},
        {folder.path() / "text.mov", notMovie},
        {folder.path() / "truncated.mp4", notMovie},
        {folder.path() / "still.png", notMovie},
        {sound, noVideo},
    };
    for (const auto& refused : cases) {
        EXPECT_EQ(failureOf(refused.file), refused.failure) << refused.file;
        EXPECT_FALSE(VideoReader::open(refused.file)) << refused.file;
    }
    // The whole clip passes through the same function, so the refusals above are due to the files
    // themselves.
    EXPECT_EQ(failureOf(movie), "no failure");
}

TEST(VideoReader, aTimeGetsTheNearestFrameAndTheEarlierOneAtEqualDistance) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("video-reader");
    const fs::path movie = folder.path() / "black-then-white.mp4";
    // Frames every 0.1 s: five black, then five white.
    ASSERT_TRUE(makeVideoClip(movie, "color=black:s=64x48:r=10:d=0.5[a];color=white:s=64x48:r=10:d=0.5[b];[a][b]concat"));
    auto reader = VideoReader::open(movie);
    ASSERT_TRUE(reader);
    // The frames start at 0, 0.1 and so on up to 0.9. A time of 0.05 is equally far from 0 and 0.1
    // and gets the earlier frame, while 0.051 is nearer to 0.1. Times before the first frame or
    // after the last get that end frame, so -1 gives 0 and 30 gives 0.9.
    const struct {
        double asked;
        double frame;
    } cases[] = {{-1, 0}, {0, 0}, {0.04, 0}, {0.05, 0}, {0.051, 0.1}, {0.45, 0.4}, {0.46, 0.5}, {0.95, 0.9}, {30, 0.9}};
    for (const auto& step : cases) {
        const auto grey = reader->greyNear(step.asked);
        ASSERT_TRUE(grey) << step.asked;
        EXPECT_NEAR(grey->time, step.frame, 1e-6) << step.asked;
        const bool white = step.frame >= 0.5;
        // Each frame has one flat colour, so a single pixel tells black from white.
        EXPECT_EQ(grey->pixels[300] > 128, white) << step.asked;
    }
    // Asked again backwards: from the kept frames, the same answers.
    EXPECT_NEAR(reader->greyNear(0.05)->time, 0.0, 1e-6);
    // A time that is not a number has no nearest frame, so nothing comes back.
    EXPECT_FALSE(reader->greyNear(std::nan("")));
}

TEST(VideoReader, picturesAreUprightAndFittedIntoTheirBox) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("video-pictures");
    const fs::path plain = folder.path() / "plain.mp4";
    // Stored 320 × 160: the left half red, the right half blue.
    ASSERT_TRUE(makeVideoClip(plain, "color=red:s=160x160:r=5:d=0.4[l];color=blue:s=160x160:r=5:d=0.4[r];[l][r]hstack"));
    auto reader = VideoReader::open(plain);
    ASSERT_TRUE(reader);
    // The smaller of the two scales decides: 192 / 320 is 0.6 and 64 / 160 is 0.4, so 320 × 160
    // becomes 128 × 64 and the box is not filled across.
    auto picture = reader->pictureNear(0.2, 192, 64);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 128);
    EXPECT_EQ(picture->height, 64);
    // Four bytes per pixel in rows of 128 without padding: this is the red byte at row 32, column
    // 10. The next check takes the blue byte, two further on, at column 118.
    EXPECT_GT(picture->rgba[(32 * 128 + 10) * 4], 200) << "red at the left";
    EXPECT_GT(picture->rgba[(32 * 128 + 118) * 4 + 2], 200) << "blue at the right";

    const fs::path turned = folder.path() / "turned.mov";
    ASSERT_TRUE(makeClip(turned, {"-i", plain.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"}));
    reader = VideoReader::open(turned);
    ASSERT_TRUE(reader);
    // The turn comes before the fitting: the shown size is 160 × 320, the scale is 64 / 320 or
    // 0.2, and the result is 32 × 64.
    picture = reader->pictureNear(0.2, 192, 64);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 64);
    // Turned a quarter clockwise for showing (as players show it): the stored left half is at the bottom.
    const bool redAtTop = picture->rgba[(4 * 32 + 16) * 4] > 200;
    const bool redAtBottom = picture->rgba[(60 * 32 + 16) * 4] > 200;
    EXPECT_NE(redAtTop, redAtBottom);
    EXPECT_FALSE(reader->pictureNear(0.2, 0, 64));
}

TEST(MovieFile, theSoundIsMixedToOneChannelAtTheAskedRateAndStopsWhenAsked) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("movie-sound");
    const fs::path movie = folder.path() / "tone.mkv";
    ASSERT_TRUE(makeClip(movie, {"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=2", "-f", "lavfi", "-i",
                                 "sine=f=440:d=2:sample_rate=48000", "-ac", "2", "-c:v", "mpeg4", "-c:a", "pcm_s16le"}));
    std::size_t samples = 0;
    float loudest = 0;
    // The sound arrives in pieces, so the lengths are added up. Two seconds at 11025 Hz make 22050
    // samples; counting both stored channels, or keeping the stored rate of 48000, would miss this
    // by far. The margin of 64 is for the ends of the resampling.
    EXPECT_TRUE(readMovieSoundMono(movie, 11025, {}, [&](std::span<const float> piece) {
        samples += piece.size();
        for (const float sample : piece) {
            loudest = std::max(loudest, std::abs(sample));
        }
    }));
    EXPECT_NEAR(static_cast<double>(samples), 2 * 11025.0, 64);
    EXPECT_GT(loudest, 0.05f);

    std::stop_source stop;
    stop.request_stop();
    // The stop was requested before the call, so the result is false although this movie has
    // sound.
    EXPECT_FALSE(readMovieSoundMono(movie, 11025, stop.get_token(), [](std::span<const float>) {}));
    const fs::path silent = folder.path() / "silent.mp4";
    ASSERT_TRUE(makeVideoClip(silent, "testsrc=s=64x48:r=10:d=1"));
    // A movie without sound gives false too, so the result alone does not tell a stop from missing
    // sound.
    EXPECT_FALSE(readMovieSoundMono(silent, 11025, {}, [](std::span<const float>) {}));
}

} // namespace
} // namespace zav
