/*
 * Plays generated clips with FfmpegVideoPlayback and judges the pictures it hands over by their
 * colour and time. Pictures and seek results arrive while the test runs the ManualMainQueue, so
 * each step waits with runUntil or runPending. Playback follows the queue's clock, which the test
 * moves with advance. The clip has one colour per second, which lets a colour tell whether the
 * right part of the movie is shown.
 */
#include "TemporaryFolder.h"
#include "TestClips.h"

#include "platform/FfmpegVideoPlayback.h"
#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace zav {
namespace {

using testing::makeClip;

enum class Shade { red, green, blue, other };

// The colour that rules the middle of a picture.
Shade shadeOf(const VideoPlayback::Picture& picture) {
    // Four bytes a pixel: in a 32 by 18 picture the middle is pixel 9 * 32 + 16 = 304, at byte
    // 1'216. A buffer too short for its stated size makes at() throw.
    const std::size_t middle = (std::size_t(picture.height / 2) * std::size_t(picture.width) + std::size_t(picture.width / 2)) * 4;
    const int r = picture.rgba.at(middle);
    const int g = picture.rgba.at(middle + 1);
    const int b = picture.rgba.at(middle + 2);
    // Lossy video does not give colours back exactly, so above 180 counts as full and below 80 as
    // absent.
    if (r > 180 && g < 80 && b < 80) {
        return Shade::red;
    }
    if (g > 180 && r < 80 && b < 80) {
        return Shade::green;
    }
    if (b > 180 && r < 80 && g < 80) {
        return Shade::blue;
    }
    return Shade::other;
}

// Three seconds: red, then green, then blue, 25 frames a second.
bool makeThreeShades(const std::filesystem::path& file) {
    // FFmpeg's "lime" is full green, whereas its "green" is only half as bright and would miss the
    // limit of 180. A key frame at least every 12 frames still leaves most seek targets between
    // key frames.
    return makeClip(file, {"-f", "lavfi", "-i",
                           "color=c=red:s=64x36:r=25:d=1[a];color=c=lime:s=64x36:r=25:d=1[b];"
                           "color=c=blue:s=64x36:r=25:d=1[c];[a][b][c]concat=n=3[out0]",
                           "-c:v", "mpeg4", "-q:v", "2", "-g", "12", "-pix_fmt", "yuv420p"});
}

struct Shown {
    std::vector<VideoPlayback::Picture> pictures;
};

TEST(FfmpegVideoPlayback, aGeneratedClipShowsTheRightFrameWhereverItIsAskedForAndPlaysOnItsClock) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("video-playback");
    const std::filesystem::path clip = folder.path() / "Shades.mp4";
    ASSERT_TRUE(makeThreeShades(clip));

    ManualMainQueue queue;
    FfmpegVideoPlayback player(queue);
    Shown shown;
    player.onPicture = [&](const VideoPlayback::Picture& picture) { shown.pictures.push_back(picture); };
    // The clip is 64 by 36, so fitting it into this box halves both sides to 32 by 18.
    player.setPictureSize(32, 32);
    player.open(clip);
    ASSERT_TRUE(queue.runUntil([&] { return player.duration() > 0 && !shown.pictures.empty(); }));
    EXPECT_NEAR(player.duration(), 3, 0.05);
    EXPECT_EQ(shadeOf(shown.pictures.back()), Shade::red) << "opening shows the first frame";
    EXPECT_EQ(shown.pictures.back().width, 32) << "fitted into the box";
    EXPECT_EQ(shown.pictures.back().height, 18);

    // Three seeks, out of order; each reports that it finished once its picture is handed over.
    for (const auto& [time, shade] : std::vector<std::pair<double, Shade>>{
             {2.5, Shade::blue}, {0.5, Shade::red}, {1.5, Shade::green}}) {
        std::optional<bool> finished;
        player.seek(time, 0, [&](bool done) { finished = done; });
        EXPECT_DOUBLE_EQ(player.currentTime(), time) << "the time moves at once";
        ASSERT_TRUE(queue.runUntil([&] { return finished.has_value(); })) << time;
        EXPECT_TRUE(*finished);
        EXPECT_EQ(shadeOf(shown.pictures.back()), shade) << time;
        // Frames are 0.04 s apart, so the nearest one is at most 0.02 s away: 2.5 s lies between
        // the frames at 2.48 and 2.52.
        EXPECT_NEAR(shown.pictures.back().time, time, 0.021) << time;
    }

    // A seek overtaken by another reports that it did not finish.
    std::optional<bool> first;
    std::optional<bool> second;
    // The queue does not run between these two calls, so the second seek is asked for before the
    // test lets the first one finish.
    player.seek(0.2, 0, [&](bool done) { first = done; });
    player.seek(2.2, 0, [&](bool done) { second = done; });
    ASSERT_TRUE(queue.runUntil([&] { return second.has_value(); }));
    EXPECT_EQ(first, std::optional(false));
    EXPECT_EQ(second, std::optional(true));
    EXPECT_EQ(shadeOf(shown.pictures.back()), Shade::blue);

    // Playing from 0.8 s on the queue's clock: frames arrive in order, green once past 1 s.
    std::optional<bool> ready;
    player.seek(0.8, 0, [&](bool done) { ready = done; });
    ASSERT_TRUE(queue.runUntil([&] { return ready.has_value(); }));
    // Drops the pictures of the seeks, so the order below is checked for playback alone.
    shown.pictures.clear();
    player.play();
    EXPECT_TRUE(player.playing());
    // A limit in real time shared by both loops, so playback that stalls fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // From 0.8 s to 1.4 s takes about 36 steps of the clock, each after some 5 ms of real time for
    // decoding.
    while (player.currentTime() < 1.4 && std::chrono::steady_clock::now() < deadline) {
        // Let the decoder keep ahead before the clock moves on.
        queue.runUntil([] { return false; }, MainQueue::Seconds(0.005));
        queue.advance(1.0 / 60);
    }
    ASSERT_FALSE(shown.pictures.empty());
    for (std::size_t i = 1; i < shown.pictures.size(); ++i) {
        EXPECT_GT(shown.pictures[i].time, shown.pictures[i - 1].time) << "never out of order";
    }
    EXPECT_EQ(shadeOf(shown.pictures.back()), Shade::green);
    EXPECT_LE(shown.pictures.back().time, player.currentTime() + 1e-9) << "no frame before its time";

    // It pauses at the end of the movie.
    while (player.playing() && std::chrono::steady_clock::now() < deadline) {
        // Steps of 0.1 s need not land on the end, so the time has to be held at the duration.
        queue.advance(0.1);
    }
    EXPECT_FALSE(player.playing());
    EXPECT_NEAR(player.currentTime(), player.duration(), 1e-9);
}

TEST(FfmpegVideoPlayback, aFileThatIsNoMovieShowsNothingAndSeeksEndAtOnce) {
    testing::TemporaryFolder folder("video-playback-bad");
    const std::filesystem::path text = folder.path() / "notes.mov";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the player opens it.
    std::ofstream(text) << "not a movie";
    ManualMainQueue queue;
    FfmpegVideoPlayback player(queue);
    int pictures = 0;
    player.onPicture = [&](const VideoPlayback::Picture&) { ++pictures; };
    player.open(text);
    std::optional<bool> finished;
    player.seek(1, 0.04, [&](bool done) { finished = done; });
    // Only that the seek answers is checked here, not which answer it gives.
    ASSERT_TRUE(queue.runUntil([&] { return finished.has_value(); }));
    EXPECT_EQ(pictures, 0);
    player.play();
    queue.advance(0.5);
    EXPECT_EQ(pictures, 0);

    // Nothing open: a seek reports that it did not finish, and play does nothing.
    player.open(std::nullopt);
    std::optional<bool> none;
    player.seek(1, 0, [&](bool done) { none = done; });
    // Runs what is already queued without waiting for more, so the answer must be there at once.
    queue.runPending();
    EXPECT_EQ(none, std::optional(false));
    player.play();
    EXPECT_FALSE(player.playing());
}

} // namespace
} // namespace zav
