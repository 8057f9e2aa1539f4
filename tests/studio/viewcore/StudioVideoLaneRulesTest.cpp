#include "composition/model/StudioVideo.h"
#include "studio/viewcore/StudioVideoLaneRules.h"
#include "studio/viewcore/StudioVideoSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

constexpr double kVideoNaN = std::numeric_limits<double>::quiet_NaN();

StudioVideo laneRecord(double rate, double duration, bool analysed, std::size_t cuts, std::size_t hits, bool sound = true) {
    StudioVideo v;
    v.name = "Pier";
    v.frameRate = rate;
    v.duration = duration;
    v.analysed = analysed;
    v.cuts.assign(cuts, 1.0);
    v.hits.assign(hits, 2.0);
    v.hasAudio = sound;
    return v;
}

TEST(StudioVideoLaneRules, captionsAndChipsReadTheRecord) {
    struct Case {
        StudioVideo video;
        bool missing;
        std::string caption;
        std::vector<std::string> chips;
    };
    const std::vector<Case> cases{
        {laneRecord(29.97, 125.4, true, 3, 2), false, "30 fps \u00b7 2:05 \u00b7 3 cuts \u00b7 2 hits",
         {"30 fps", "3 cuts", "2 hits"}},
        {laneRecord(24, 65, true, 12, 1), false, "24 fps \u00b7 1:05 \u00b7 12 cuts \u00b7 1 hit", {"24 fps", "12 cuts", "1 hit"}},
        {laneRecord(23.976, 65.9, true, 1, 0, false), false, "24 fps \u00b7 1:05 \u00b7 1 cut \u00b7 no sound",
         {"24 fps", "1 cut", "No sound"}},
        {laneRecord(30, 9.99, true, 0, 0, false), false, "30 fps \u00b7 0:09 \u00b7 0 cuts \u00b7 no sound",
         {"30 fps", "0 cuts", "No sound"}},
        {laneRecord(25, 4, false, 0, 0), false, "25 fps \u00b7 0:04 \u00b7 finding cuts\u2026", {"25 fps", "Finding cuts\u2026"}},
        {laneRecord(12.5, 4, false, 0, 0), false, "13 fps \u00b7 0:04 \u00b7 finding cuts\u2026", {"13 fps", "Finding cuts\u2026"}},
        {laneRecord(24, 4, true, 3, 2), true, "Missing \u00b7 right-click to replace", {"Missing \u00b7 right-click to replace"}},
        // Numbers that are not numbers read as nothing rather than as garbage.
        {laneRecord(kVideoNaN, kVideoNaN, true, 0, 0), false, "0 fps \u00b7 0:00 \u00b7 0 cuts \u00b7 0 hits", {"0 fps", "0 cuts", "0 hits"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioVideoCaption(c.video, c.missing), c.caption);
        EXPECT_EQ(studioVideoChipTexts(c.video, c.missing), c.chips) << c.caption;
    }
    EXPECT_EQ(studioVideoDurationText(600), "10:00");
    EXPECT_EQ(studioVideoDurationText(-3), "0:00");
    EXPECT_EQ(studioVideoDurationText(std::numeric_limits<double>::infinity()), "0:00");
}

TEST(StudioVideoLaneRules, chipsThatDoNotFitAreLeftOutWholeWithEveryLaterOne) {
    // From x 32, each ceil(w) + 10 wide, 4 apart, none ending right of x 212.
    const auto chips = studioVideoChipFrames({30.2, 40, 50}, 20, 16);
    ASSERT_EQ(chips.size(), 3U);
    EXPECT_EQ(chips[0], (StudioRect{32, 20, 41, 16}));
    EXPECT_EQ(chips[1], (StudioRect{77, 20, 50, 16}));
    EXPECT_EQ(chips[2], (StudioRect{131, 20, 60, 16}));
    // A wide second chip drops it and the small one after it, though that one would fit.
    EXPECT_EQ(studioVideoChipFrames({30, 150, 5}, 0, 16).size(), 1U);
    // A chip ending exactly at 212 stays.
    EXPECT_EQ(studioVideoChipFrames({170}, 0, 16).size(), 1U);
    EXPECT_EQ(studioVideoChipFrames({171}, 0, 16).size(), 0U);
    EXPECT_EQ(studioVideoChipFrames({kVideoNaN}, 0, 16).front().width, 10);
}

TEST(StudioVideoLaneRules, theTrackMapsSoundTimeToPoints) {
    const StudioVideoLaneTrack lane(636, 52, 20, 0, 1);
    EXPECT_EQ(lane.track, (StudioRect{220, 4, 400, 44}));
    EXPECT_DOUBLE_EQ(lane.xForTime(5), 320);
    EXPECT_DOUBLE_EQ(lane.timeForX(320), 5);
    // Zoomed to the second half.
    EXPECT_DOUBLE_EQ(StudioVideoLaneTrack(636, 52, 20, 0.5, 1).xForTime(15), 420);
    // A total of 0 counts as 0.001 s; an empty span as 0.0001.
    EXPECT_DOUBLE_EQ(StudioVideoLaneTrack(636, 52, 0, 0, 1).xForTime(0.0005), 420);
    EXPECT_NEAR(StudioVideoLaneTrack(636, 52, 1, 0.5, 0.5).xForTime(0.50001), 220 + 400 * 0.1, 1e-6);
    // A lane narrower than its header keeps a track 1 point wide.
    EXPECT_EQ(StudioVideoLaneTrack(100, 52, 20, 0, 1).track.width, 1);
}

TEST(StudioVideoLaneRules, thumbnailsRunFromTheVideosStartToItsEnd) {
    // 20 s on a 400-point track: 20 points a second. A 4 s video at 2 s, thumbnails 30 points wide.
    const StudioVideoLaneTrack lane(636, 52, 20, 0, 1);
    const std::vector<double> times = studioFilmStripTimes(4);
    const auto thumbnails = studioVideoThumbnails(lane, 2, 4, 30, times);
    ASSERT_EQ(thumbnails.size(), 3U); // 260, 290, 320 → 340
    EXPECT_DOUBLE_EQ(thumbnails.front().x, 260);
    EXPECT_DOUBLE_EQ(thumbnails.back().x, 320);
    EXPECT_DOUBLE_EQ(thumbnails.back().width, 20) << "the last is cut at the video's end";
    // The first shows the frame nearest 0.75 s of video time (its middle at 275 points = 2.75 s).
    EXPECT_EQ(times[thumbnails.front().frame], 0.75);

    // A video starting left of the shown span: only thumbnails reaching into the track.
    const StudioVideoLaneTrack zoomed(636, 52, 20, 0.5, 1); // 10…20 s, 40 points a second
    const auto late = studioVideoThumbnails(zoomed, 8, 4, 30, times);
    ASSERT_FALSE(late.empty());
    EXPECT_GT(late.front().x + 30, 220);
    EXPECT_LE(late.front().x, 220);
    EXPECT_DOUBLE_EQ(late.back().x + late.back().width, zoomed.xForTime(12));

    // Equally near frames: the first wins.
    EXPECT_EQ(studioVideoThumbnails(lane, 0, 1, 20, {0.25, 0.75}).front().frame, 0U);

    // Bad input: no frames, widths from a 1 × 1 and a 10,000 × 10 thumbnail, numbers that are not numbers.
    EXPECT_TRUE(studioVideoThumbnails(lane, 0, 4, 30, {}).empty());
    EXPECT_DOUBLE_EQ(studioVideoThumbnailWidth(44, 1, 1), 44);
    const double wide = studioVideoThumbnailWidth(44, 10000, 10);
    const auto one = studioVideoThumbnails(lane, 0, 4, wide, times);
    ASSERT_EQ(one.size(), 1U);
    EXPECT_DOUBLE_EQ(one.front().width, 80);
    EXPECT_TRUE(studioVideoThumbnails(lane, kVideoNaN, 4, 30, times).empty());
    EXPECT_TRUE(studioVideoThumbnails(lane, 0, kVideoNaN, 30, times).empty());
    EXPECT_TRUE(studioVideoThumbnails(lane, 0, 4, 0, times).empty());
    // A video far longer than the sound stops at the track's right edge.
    EXPECT_LE(studioVideoThumbnails(lane, 0, 1e9, 1, times).size(), 400U);
    EXPECT_LE(studioVideoThumbnails(StudioVideoLaneTrack(636, 52, 600, 0, 0), -1e12, 1e15, 0.001, times).size(), 4096U);
}

TEST(StudioVideoLaneRules, hitDotsSitOnTheTracksFloorAtTheirTimes) {
    const StudioVideoLaneTrack lane(636, 52, 20, 0, 1);
    const auto dots = studioVideoHitDots(lane, 2, {1, 3, kVideoNaN, 40});
    ASSERT_EQ(dots.size(), 3U) << "a hit that is no number is left out; one past the video is still placed";
    EXPECT_EQ(dots[0], (StudioRect{277.5, 41, 5, 5}));
    EXPECT_EQ(dots[1].x, 317.5);
    EXPECT_EQ(dots[2].x, 1057.5);
}

TEST(StudioVideoLaneRules, theFilmStripTakesFortyEvenlySpacedMoments) {
    const std::vector<double> times = studioFilmStripTimes(4);
    ASSERT_EQ(times.size(), 40U);
    EXPECT_DOUBLE_EQ(times.front(), 0.05);
    EXPECT_DOUBLE_EQ(times[1], 0.15);
    EXPECT_DOUBLE_EQ(times.back(), 3.95);
    EXPECT_DOUBLE_EQ(studioFilmStripTimes(10).front(), 0.125);
    EXPECT_DOUBLE_EQ(studioFilmStripTimes(10).back(), 9.875);
    EXPECT_TRUE(studioFilmStripTimes(0).empty());
    EXPECT_TRUE(studioFilmStripTimes(kVideoNaN).empty());
    EXPECT_TRUE(studioFilmStripTimes(std::numeric_limits<double>::infinity()).empty());
}

TEST(StudioVideoSyncPolicy, scrubsPlaysAndDriftFollowTheSound) {
    // A scrub before the video's start shows its first frame; within 0.04 s.
    EXPECT_EQ(StudioVideoSync::seek(true, false, 1, 2.5), (StudioVideoSeek{0, 0.04}));
    EXPECT_EQ(StudioVideoSync::seek(true, false, 4, 2.5), (StudioVideoSeek{1.5, 0.04}));
    EXPECT_FALSE(StudioVideoSync::seek(true, true, 4, 2.5)) << "seeking while playing does nothing";
    EXPECT_FALSE(StudioVideoSync::seek(false, false, 4, 2.5));
    EXPECT_FALSE(StudioVideoSync::seek(true, false, kVideoNaN, 0));
    EXPECT_EQ(StudioVideoSync::seek(true, false, 4, kVideoNaN), (StudioVideoSeek{4, 0.04}));

    // Playback starts with an exact seek.
    EXPECT_EQ(StudioVideoSync::play(true, 3, 1), (StudioVideoSeek{2, 0}));
    EXPECT_EQ(StudioVideoSync::play(true, 0.5, 1), (StudioVideoSeek{0, 0}));
    EXPECT_FALSE(StudioVideoSync::play(false, 3, 1));

    // A drift of 0.11 s is left; 0.14 s is put back exactly.
    EXPECT_FALSE(StudioVideoSync::sync(true, true, 5.11, 6, 1));
    EXPECT_FALSE(StudioVideoSync::sync(true, true, 4.89, 6, 1));
    EXPECT_EQ(StudioVideoSync::sync(true, true, 5.14, 6, 1), (StudioVideoSeek{5, 0}));
    EXPECT_EQ(StudioVideoSync::sync(true, true, 4.86, 6, 1), (StudioVideoSeek{5, 0}));
    EXPECT_FALSE(StudioVideoSync::sync(true, false, 9, 6, 1)) << "a paused video is not chased";
    EXPECT_FALSE(StudioVideoSync::sync(false, true, 9, 6, 1));
    // Well before the video's start every sync goes back to the first frame.
    EXPECT_EQ(StudioVideoSync::sync(true, true, 0.5, 1, 2), (StudioVideoSeek{0, 0}));
    // A player that reports no time is put back.
    EXPECT_EQ(StudioVideoSync::sync(true, true, kVideoNaN, 6, 1), (StudioVideoSeek{5, 0}));
}

} // namespace
} // namespace zav
