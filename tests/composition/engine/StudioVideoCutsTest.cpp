#include "composition/engine/StudioVideoAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zav {
namespace {

namespace analysis = StudioVideoAnalysis;
using analysis::GreyPixels;

GreyPixels flatGrey(std::uint8_t value) {
    GreyPixels pixels;
    pixels.fill(value);
    return pixels;
}

// A video of `frameRate` frames a second whose grey level changes at the given times, every frame
// answered exactly; the times asked for are counted.
struct SteppedVideo {
    double frameRate = 25;
    std::map<double, std::uint8_t> levels{{0.0, 0}}; // from this time on, this level
    int asked = 0;

    analysis::GreyFrameSource source() {
        return [this](double seconds) -> std::optional<GreyPixels> {
            ++asked;
            const double frame = std::max(0.0, std::round(seconds * frameRate)) / frameRate;
            auto level = levels.upper_bound(frame + 1e-9);
            return flatGrey(std::prev(level)->second);
        };
    }
};

TEST(StudioVideoCuts, aVideoWithoutLengthOrWithoutChangeHasNoCuts) {
    SteppedVideo still;
    EXPECT_TRUE(analysis::cutTimes(still.source(), 0, 25).empty());
    EXPECT_EQ(still.asked, 0);
    EXPECT_TRUE(analysis::cutTimes(still.source(), -3, 25).empty());
    EXPECT_TRUE(analysis::cutTimes(still.source(), std::nan(""), 25).empty());
    EXPECT_TRUE(analysis::cutTimes(still.source(), 10, 25).empty());
    // A change of 3.5 % or less is no cut in a still video (threshold 0.035).
    SteppedVideo faint;
    faint.levels = {{0.0, 100}, {2.0, 108}};
    EXPECT_TRUE(analysis::cutTimes(faint.source(), 4, 25).empty());
    faint.levels = {{0.0, 100}, {2.0, 110}};
    EXPECT_EQ(analysis::cutTimes(faint.source(), 4, 25), (std::vector<double>{2.0}));
}

TEST(StudioVideoCuts, aCutIsFoundOnTheFrameItHappensAndSnappedToTheFrameGrid) {
    // 25 frames a second; shots change at frame 30 (1.2 s) and frame 71 (2.84 s).
    SteppedVideo video;
    video.levels = {{0.0, 20}, {1.2, 200}, {2.84, 60}};
    const auto cuts = analysis::cutTimes(video.source(), 4, 25);
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_NEAR(cuts[0], 1.2, 1e-9);
    EXPECT_NEAR(cuts[1], 2.84, 1e-9);
    // The scan asks for one frame every 0.125 s, and each candidate for about five more.
    EXPECT_LT(video.asked, 32 + 2 * 6 + 2);
}

TEST(StudioVideoCuts, twoJumpsCloserThanATenthOfThreeSecondsGiveOneCandidate) {
    // Coarse frames at 1.0 and 1.25 s both differ from the one before: 0.25 s apart, the earlier only.
    SteppedVideo video;
    video.frameRate = 8;
    video.levels = {{0.0, 0}, {1.0, 200}, {1.25, 0}};
    EXPECT_EQ(analysis::cutTimes(video.source(), 3, 8), (std::vector<double>{1.0}));
    video.levels = {{0.0, 0}, {1.0, 200}, {1.375, 0}};
    EXPECT_EQ(analysis::cutTimes(video.source(), 3, 8), (std::vector<double>{1.0, 1.375}));
}

TEST(StudioVideoCuts, withoutAFrameRateAFrameLastsASecond) {
    // Refined on whole seconds: the jump seen at 2.5 s is snapped to 3 s (halves away from zero).
    SteppedVideo video;
    video.frameRate = 1000;
    video.levels = {{0.0, 0}, {2.45, 200}};
    for (const double rate : {0.0, -5.0, std::nan("")}) {
        EXPECT_EQ(analysis::cutTimes(video.source(), 4, rate), (std::vector<double>{3.0})) << rate;
    }
}

TEST(StudioVideoCuts, framesThatCannotBeHadAreSkippedAndAStopGivesNothing) {
    int asked = 0;
    const analysis::GreyFrameSource nothing = [&asked](double) -> std::optional<GreyPixels> {
        ++asked;
        return std::nullopt;
    };
    EXPECT_TRUE(analysis::cutTimes(nothing, 10, 25).empty());
    EXPECT_EQ(asked, 80);

    // A long video is scanned in about 1,200 frames whatever its length.
    SteppedVideo tenHours;
    tenHours.levels = {{0.0, 0}, {18'000.0, 200}};
    const auto cuts = analysis::cutTimes(tenHours.source(), 36'000, 25);
    EXPECT_LE(tenHours.asked, 1201 + 30 * 25 + 3);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NEAR(cuts[0], 18'000.0, 1e-6);

    SteppedVideo video;
    video.levels = {{0.0, 0}, {1.2, 200}};
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(analysis::cutTimes(video.source(), 4, 25, stop.get_token()).empty());
}

} // namespace
} // namespace zav
