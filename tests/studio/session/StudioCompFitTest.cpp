/*
 * Checks how the times of a comp are turned into times for a sound: its base, markers, hit, frame
 * rate, anchor and a sentence that sums them up. studioCompFit takes the comp, the start of the
 * first layer, the time of the mix's hit if it has one, and the units already chosen. Markers come
 * back relative to the playhead, with the end of the work area added as one more. The tests
 * compare the sentence along with the numbers, so a change in wording or number format fails here
 * too.
 */
#include "studio/session/StudioCompFit.h"

#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

// Sets the fields that most cases vary and leaves markers, keyframes and id for the test to fill
// in. An fps of 0 stands for a comp without a usable rate, which gives times in seconds.
SpotComp fitComp(std::string name, double fps, double playhead, double workStart, double workDuration) {
    SpotComp c;
    c.name = std::move(name);
    c.fps = fps;
    c.time = playhead;
    c.workStart = workStart;
    c.workDuration = workDuration;
    return c;
}

class StudioCompFitTest : public ::testing::Test {
protected:
    // The sentences contain formatted numbers such as "6,001", so the locale is fixed for each
    // test and set back afterwards.
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override { setFormattingLocale(""); }
};

TEST_F(StudioCompFitTest, aCompAtTwentyFiveFramesGivesItsMarkersItsEndAndItsRate) {
    SpotComp intro = fitComp("Intro", 25, 2, 0, 10);
    intro.id = 7;
    intro.markers = {3};
    const StudioCompFit fit = studioCompFit(intro, 0, 0.4, std::nullopt);
    EXPECT_EQ(fit.rate, 25.0);
    EXPECT_DOUBLE_EQ(fit.base, 2);
    ASSERT_TRUE(fit.markers);
    // The marker at 3 s lies 1 s after the playhead at 2 s, and the work area's end at 10 s
    // becomes 8. The sentence names the end separately and so counts one marker, not two.
    ASSERT_EQ(fit.markers->size(), 2u);
    EXPECT_NEAR((*fit.markers)[0], 1, 1e-9);
    EXPECT_NEAR((*fit.markers)[1], 8, 1e-9);
    EXPECT_FALSE(fit.hitTarget); // no keyframe: the hit stays
    EXPECT_EQ(fit.sentence, "From \u201CIntro\u201D: 25 fps, ends at 8:00f, 1 marker");
    ASSERT_TRUE(fit.anchor);
    // The anchor carries the comp's name, the time 2 s and the id 7.
    EXPECT_EQ(*fit.anchor, (SpotAnchor{std::string("Intro"), 2, 0, 7, 0}));
}

TEST_F(StudioCompFitTest, aNamelessCompIsCalledTheCompAndLeavesNoAnchor) {
    const StudioCompFit fit = studioCompFit(fitComp("", 25, 0, 0, 4), 0, std::nullopt, std::nullopt);
    EXPECT_FALSE(fit.anchor);
    // A search from the back limited to position 0 matches only at the very start, which makes it
    // a test for a prefix.
    EXPECT_EQ(fit.sentence.rfind("From \u201Cthe comp\u201D: ", 0), 0u) << fit.sentence;
}

// The keyframe cases of a sound whose first layer starts at 0 s and whose mix hits at 0.5 s, in seconds.
TEST_F(StudioCompFitTest, theHitGoesOnTheKeyframeWithTheLeadItNeeds) {
    // The base is the playhead or the keyframe minus 0.5 s, whichever is earlier, but not below 0;
    // the hit is then the keyframe minus the base. With the playhead at 2 and the keyframe at 2.3
    // that gives 1.8 and 0.5. With 0 and 0.3 the base stops at 0 and the hit comes at 0.3, which
    // takes 0.2 s off the lead-in. A keyframe before the playhead moves neither.
    struct Case {
        const char* story;
        double playhead;
        double keyframe;
        double base;
        std::optional<double> hit;
        const char* tail;
    } cases[] = {
        {"the sound starts before the playhead", 2, 2.3, 1.8, 0.5,
         "hit on the keyframe at 0.50 s, the sound starts 0.20 s before the playhead"},
        {"the lead-in is shortened at the comp's start", 0, 0.3, 0, 0.3,
         "hit on the keyframe at 0.30 s, lead-in shortened by 0.20 s: the comp begins only 0.30 s before the "
         "keyframe"},
        {"a keyframe before the sound can start leaves the hit", 2, 1.4, 2, std::nullopt,
         "the selected keyframe is before the sound can start, so the hit stays"},
        {"a keyframe far enough after the playhead keeps the base", 0, 3, 0, 3, "hit on the keyframe at 3.00 s"},
    };
    for (const Case& c : cases) {
        SpotComp k = fitComp("Main", 0, c.playhead, 0, 0);
        k.keyframe = c.keyframe;
        const StudioCompFit fit = studioCompFit(k, 0, 0.5, std::nullopt);
        EXPECT_FALSE(fit.rate) << c.story;
        EXPECT_NEAR(fit.base, c.base, 1e-9) << c.story;
        EXPECT_EQ(fit.hitTarget.has_value(), c.hit.has_value()) << c.story;
        if (fit.hitTarget && c.hit) {
            EXPECT_NEAR(*fit.hitTarget, *c.hit, 1e-9) << c.story;
        }
        const std::string tail = c.tail;
        // The length is compared first: the subtraction is unsigned, and a sentence shorter than
        // the tail would make it wrap to a huge position.
        EXPECT_TRUE(fit.sentence.size() >= tail.size() &&
                    fit.sentence.compare(fit.sentence.size() - tail.size(), tail.size(), tail) == 0)
            << c.story << ": " << fit.sentence;
    }
}

TEST_F(StudioCompFitTest, aFrameRateThatIsNoVideosLeavesTheUnitsAndTheirRounding) {
    for (const double fps : {0.0, -1.0, 1e9, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        SpotComp odd = fitComp("Odd", fps, 0, 0, 1);
        odd.markers = {0.123456};
        const StudioCompFit seconds = studioCompFit(odd, 0, std::nullopt, std::nullopt);
        EXPECT_FALSE(seconds.rate) << fps;
        ASSERT_TRUE(seconds.markers) << fps;
        EXPECT_DOUBLE_EQ(seconds.markers->front(), 0.123456) << fps; // no frame rounding in seconds
        // The units must follow directly after the colon, where a usable rate would have been
        // named.
        EXPECT_EQ(seconds.sentence.find("Seconds"), seconds.sentence.find(": ") + 2) << seconds.sentence;
        // Frames already chosen stay, and round the comp's times.
        const StudioCompFit frames = studioCompFit(odd, 0, std::nullopt, 24.0);
        EXPECT_FALSE(frames.rate);
        // At 24 frames 0.123456 s is 2.96 frames, which rounds to 3, or 0.125 s.
        EXPECT_NEAR(frames.markers->front(), 3.0 / 24, 1e-12);
    }
}

TEST_F(StudioCompFitTest, aMarkerOnTheWorkAreaEndIsPlacedOnceAndCountedOnceLess) {
    SpotComp ends = fitComp("Ends", 25, 0, 0, 4);
    ends.markers = {1, 4};
    const StudioCompFit fit = studioCompFit(ends, 0, std::nullopt, std::nullopt);
    ASSERT_TRUE(fit.markers);
    // The marker at 4 s and the end of the work area are the same time, so one entry serves for
    // both, and the sentence leaves it out of the marker count because the end is already named.
    EXPECT_EQ(*fit.markers, (std::vector<double>{1, 4}));
    EXPECT_EQ(fit.sentence, "From \u201CEnds\u201D: 25 fps, ends at 4:00f, 1 marker");
}

TEST_F(StudioCompFitTest, keyframesBecomeMarkersUnlessAMarkerIsWithinAMillisecond) {
    SpotComp keys = fitComp("Keys", 0, 0, 0, 0);
    keys.markers = {1, 5};
    // Chosen around the limits: 1.0004 lies 0.4 ms from the marker at 1, 2 has no neighbour, and
    // -1 is before the playhead.
    keys.otherKeyframes = {1.0004, 2, -1};
    const StudioCompFit fit = studioCompFit(keys, 0, std::nullopt, std::nullopt);
    ASSERT_TRUE(fit.markers);
    // Markers after the work area's end (a span of 0) go without a word; the keyframes stay.
    EXPECT_EQ(*fit.markers, (std::vector<double>{1.0004, 2}));
    SpotComp wide = keys;
    wide.workDuration = 10;
    const StudioCompFit wider = studioCompFit(wide, 0, std::nullopt, std::nullopt);
    // The longer work area keeps the marker at 1, which now absorbs the keyframe at 1.0004. The
    // one at 2 remains as the "1 more keyframe", and the end adds 10.
    EXPECT_EQ(*wider.markers, (std::vector<double>{1, 2, 5, 10}));
    EXPECT_EQ(wider.sentence, "From \u201CKeys\u201D: Seconds, ends at 10.0 s, 2 markers, 1 more keyframe as markers "
                              "(right-click the ruler to put the sound on each)");
}

TEST_F(StudioCompFitTest, markersBeforeThePlayheadAreCountedAndLeftOut) {
    SpotComp late = fitComp("Late", 25, 3, 0, 10);
    late.markers = {1, 2, 4};
    const StudioCompFit fit = studioCompFit(late, 0, std::nullopt, std::nullopt);
    // Of the three markers only 4 lies after the playhead at 3, giving 1, and the end at 10 gives
    // 7. The two dropped ones are reported in the sentence.
    EXPECT_EQ(*fit.markers, (std::vector<double>{1, 7}));
    EXPECT_NE(fit.sentence.find("2 markers before the playhead left out"), std::string::npos) << fit.sentence;
}

TEST_F(StudioCompFitTest, badCompsGiveASoundThatStillReads) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SpotComp broken = fitComp("Broken", 25, nan, nan, 10);
    broken.markers = {nan, 2, std::numeric_limits<double>::infinity()};
    broken.keyframe = nan;
    broken.otherKeyframes = {nan};
    const StudioCompFit fit = studioCompFit(broken, 0, 0.5, std::nullopt);
    // A playhead or work area start that is not a number counts as 0, so the end still falls at 10
    // and the marker at 2 keeps its place. The markers and keyframes that are not finite are
    // dropped one by one.
    EXPECT_DOUBLE_EQ(fit.base, 0);
    EXPECT_EQ(*fit.markers, (std::vector<double>{2, 10}));
    EXPECT_FALSE(fit.hitTarget);

    // A reversed work area ends before the playhead: no end marker, only markers at the playhead.
    SpotComp reversed = fitComp("Reversed", 25, 5, 8, -6);
    reversed.markers = {5, 6};
    const StudioCompFit back = studioCompFit(reversed, 0, std::nullopt, std::nullopt);
    EXPECT_EQ(*back.markers, (std::vector<double>{0}));
    EXPECT_EQ(back.sentence, "From \u201CReversed\u201D: 25 fps, 1 marker");

    // Ten thousand markers over a long work area: only those within Studio's 600 s are kept.
    SpotComp crowded = fitComp("Crowded", 25, 0, 0, 10000);
    for (int i = 0; i < 10000; ++i) {
        // Markers stand 0.1 s apart, so 0 to 600 s holds 6,001 of them with both ends counted.
        // Each extra keyframe is 0.2 ms from a marker and adds nothing, and the work area's end at
        // 10,000 s is out of range.
        crowded.markers.push_back(i * 0.1);
        crowded.otherKeyframes.push_back(i * 0.1 + 0.0002);
    }
    const StudioCompFit many = studioCompFit(crowded, 0, std::nullopt, std::nullopt);
    ASSERT_TRUE(many.markers);
    EXPECT_EQ(many.markers->size(), 6001u);
    EXPECT_LE(many.markers->back(), 600.0);
    EXPECT_NE(many.sentence.find("6,001 markers"), std::string::npos) << many.sentence;
}

} // namespace
} // namespace zav
