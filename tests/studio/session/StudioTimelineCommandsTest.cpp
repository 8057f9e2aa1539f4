/*
 * Runs each timeline command on a fresh session harness and reads back what it left behind: the
 * mix, the commits, the remix requests and the change notices, among them beeps. A test first puts
 * a mix in place and sets the cue, because the commands work from the playhead. Work that the
 * session only schedules shows its result after drain(). The hit field's text functions and the
 * key mapping are checked on plain values, without a session. The separation cache is shared by
 * the whole process, so the isolation test empties it before it starts.
 */
#include "StudioSessionTestSupport.h"

#include "composition/engine/StudioSeparation.h"
#include "studio/session/viewmodels/StudioHitField.h"
#include "studio/session/viewmodels/StudioTimelineKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

// Stands for a broken rate or time. Every ordered comparison with NaN is false, so a check such as
// rate <= 0 alone would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Snapping multiplies the playhead by the rate, rounds and divides back: at 25, 1.013 s is frame
// 25.325, so the marker lands on frame 25 at 1.0 s. At 24, 0.02 s is frame 0.48, which rounds down
// to 0.
TEST(StudioTimelineCommands, aMarkerLandsOnTheNearestFrameAndASecondPressAddsNone) {
    struct Case {
        std::optional<double> rate;
        double playhead;
        double marker;
    };
    // A missing, zero or NaN rate leaves the playhead time as it is. At 1e9 a frame is a
    // nanosecond, so the marker also stays at 1.013 within the tolerance.
    for (const Case c : {Case{25, 1.013, 1.0}, Case{std::nullopt, 1.013, 1.013}, Case{0, 1.013, 1.013},
                         Case{kNaN, 1.013, 1.013}, Case{1e9, 1.013, 1.013}, Case{24, 0.02, 0.0}}) {
        SessionHarness h;
        h.session.setTimeUnits(c.rate);
        h.session.setCue(c.playhead);
        h.session.addMarkerAtPlayhead();
        ASSERT_EQ(h.session.mix().markers.size(), 1u);
        EXPECT_NEAR(h.session.mix().markers[0], c.marker, 1e-9);
        EXPECT_EQ(h.session.commits.size(), 1u);
        EXPECT_EQ(h.count(Kind::markers), 1u);
        // The playhead has not moved, so the second press works out the same time as the first and
        // must add neither a marker nor an undo step.
        h.session.addMarkerAtPlayhead();
        EXPECT_EQ(h.session.mix().markers.size(), 1u);
        EXPECT_EQ(h.session.commits.size(), 1u) << "a marker already there: nothing, silently";
        EXPECT_EQ(h.count(Kind::beep), 0u);
    }
    SessionHarness empty;
    StudioMix none = StudioDocument::newSoundMix();
    none.layers.clear();
    empty.session.replaceMix(none);
    empty.session.addMarkerAtPlayhead();
    EXPECT_TRUE(empty.session.mix().markers.empty()) << "a sound without layers takes no marker";
}

// A jump ignores moments within a millisecond of the cue; otherwise a cue resting almost on a
// marker would move by an invisible amount. From 1.0005 s the marker at 1 s is only 0.5 ms back,
// so the backward jump finds nothing and leaves the cue alone.
TEST(StudioTimelineCommands, jumpingGoesToTheNextMomentBeyondAMillisecondAndBeepsWithoutOne) {
    SessionHarness h;
    StudioMix mix = h.session.mix();
    mix.markers = {1, 2};
    h.session.replaceMix(mix);
    h.session.setCue(1.0005);
    h.session.jumpToMoment(false);
    EXPECT_EQ(h.count(Kind::beep), 1u) << "1 s lies within a millisecond of the cue";
    EXPECT_DOUBLE_EQ(h.session.document().cue, 1.0005);
    h.session.jumpToMoment(true);
    EXPECT_DOUBLE_EQ(h.session.document().cue, 2);
    // The cue now stands on the last marker, so this jump beeps as well. The count runs over the
    // whole test, hence 2 and not 1.
    h.session.jumpToMoment(true);
    EXPECT_EQ(h.count(Kind::beep), 2u);
    h.session.jumpToMoment(false);
    EXPECT_DOUBLE_EQ(h.session.document().cue, 1);
}

// Cuts and hits are stored relative to the video, so its offset is added: 0.5 + 0.5 gives 1.0, the
// same time as the marker, and 2.5 + 0.5 gives 3.0. The doubled cut adds no stop of its own, and
// the NaN cut and infinite hit must not be reached.
TEST(StudioTimelineCommands, aVideoCutAndAMarkerAtOneTimeAreOneMomentAndBrokenTimesAreSkipped) {
    SessionHarness h;
    StudioMix mix = h.session.mix();
    StudioVideo video;
    video.offset = 0.5;
    video.cuts = {0.5, 0.5, kNaN, 2.5};
    video.hits = {std::numeric_limits<double>::infinity()};
    mix.video = video;
    mix.markers = {1.0};
    h.session.replaceMix(mix);
    std::vector<double> visited;
    // Four jumps for two moments: the last two have nowhere to go, so they repeat 3.0 in the list
    // and account for the two beeps.
    for (int i = 0; i < 4; ++i) {
        h.session.jumpToMoment(true);
        visited.push_back(h.session.document().cue);
    }
    EXPECT_EQ(visited, (std::vector<double>{1.0, 3.0, 3.0, 3.0}));
    EXPECT_EQ(h.count(Kind::beep), 2u);
}

// Clip edges are fractions of the sound's length, measured from where the layer starts. The
// position is clamped to 0 to 1 when the playhead lies within one sound length of the layer, and
// refused with a beep when it is farther away.
TEST(StudioTimelineCommands, aClipEdgeAtThePlayheadClampsWithinASoundLengthAndBeepsBeyond) {
    struct Case {
        bool start;
        double playhead;
        bool beeps;
        double clipIn, clipOut, offset;
    };
    // The layer is 1 s long and starts at 2 s, so the playhead less 2 is the clip position. At 2.5
    // the start edge becomes 0.5 and the offset moves to 2.5 as well, which keeps the remaining
    // sound at its old time; the end edge leaves the offset at 2.
    const Case cases[] = {
        {true, 2.5, false, 0.5, 1, 2.5},  // "i" inside: the rest stays in place
        {false, 2.5, false, 0, 0.5, 2},   // "o" inside
        {true, 1.5, false, 0, 1, 2},      // "i" within one length before: clamped to 0
        {true, 0.0, true, 0, 1, 2},       // two lengths before
        {false, 4.5, true, 0, 1, 2},      // far past the end
        {false, 3.5, false, 0, 1, 2},     // within one length after: clamped to the end
    };
    for (const Case& c : cases) {
        SessionHarness h;
        StudioMix mix = StudioDocument::newSoundMix();
        mix.layers = {layerOf(1, 2)};
        h.session.replaceMix(mix);
        h.session.setCue(c.playhead);
        h.session.setClipAtPlayhead(c.start);
        const StudioLayer& layer = h.session.mix().layers[0];
        EXPECT_EQ(h.count(Kind::beep), c.beeps ? 1u : 0u) << c.playhead;
        // A clamped press counts as done even when the edges end up where they were: it still
        // commits once and asks for one remix. A beep does neither.
        EXPECT_EQ(h.session.commits.size(), c.beeps ? 0u : 1u);
        EXPECT_EQ(h.session.remixRequests, c.beeps ? std::vector<bool>{} : std::vector<bool>{true});
        EXPECT_NEAR(layer.clipIn, c.clipIn, 1e-9);
        EXPECT_NEAR(layer.clipOut, c.clipOut, 1e-9);
        EXPECT_NEAR(layer.offset, c.offset, 1e-9);
    }
    SessionHarness nothing;
    // With nothing selected the command has no layer to act on and sends no notice at all, not
    // even a beep.
    nothing.session.mutableDocument().nothingSelected = true;
    nothing.session.setClipAtPlayhead(true);
    EXPECT_TRUE(nothing.changes.empty());
}

// The field's state depends on what the last remix produced, so the session has to announce the
// change when a remix comes out with nothing to hear.
TEST(StudioTimelineCommands, aRemixThatLeavesNothingHeardDisablesTheHitFieldItHadEnabled) {
    SessionHarness h;
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(0.5, 0)};
    h.session.openMix(mix, false);
    h.drain();
    // Without this the final check would prove nothing, since a field that was never enabled also
    // reads as disabled.
    ASSERT_TRUE(studioHitFieldState(h.session).enabled);

    StudioMix muted = h.session.mix();
    muted.layers[0].muted = true;
    h.session.commitMix(muted);
    // Drops the notices from opening and committing, so the single hit field notice counted below
    // belongs to the remix.
    h.changes.clear();
    h.session.scheduleRemix(false);
    h.drain();
    EXPECT_EQ(h.count(Kind::hitField), 1u);
    EXPECT_FALSE(studioHitFieldState(h.session).enabled);
}

// A session whose last mix has its hit at `hit` seconds, its layers at `offsets`, each 2 s long.
struct HitHarness : SessionHarness {
    // Writes the mixed sound and its hit straight into the render work, so moveHit has a hit to
    // start from without a remix being scheduled and drained.
    HitHarness(double hit, std::vector<double> offsets) {
        StudioMix mix = StudioDocument::newSoundMix();
        mix.layers.clear();
        for (const double offset : offsets) {
            mix.layers.push_back(layerOf(2, offset));
        }
        session.replaceMix(mix);
        session.mutableRenderWork().mixed = sineRender(480);
        session.mutableRenderWork().mixHit = hit;
    }
};

// The new hit less the old one is the distance by which each layer moves. From 0.4 to 0.4004 is
// too little to commit, but the field is still refreshed so that it shows the real hit again.
TEST(StudioTimelineCommands, movingTheHitShiftsEveryLayerInOneStepAndATinyMoveOnlyRefreshesTheField) {
    HitHarness tiny(0.4, {0, 1});
    tiny.session.moveHit(0.4004);
    EXPECT_TRUE(tiny.session.commits.empty());
    EXPECT_EQ(tiny.count(Kind::hitField), 1u);

    HitHarness whole(0.4, {0, 1});
    whole.session.moveHit(1.4);
    ASSERT_EQ(whole.session.commits.size(), 1u);
    EXPECT_DOUBLE_EQ(whole.session.mix().layers[0].offset, 1);
    EXPECT_DOUBLE_EQ(whole.session.mix().layers[1].offset, 2);
    EXPECT_EQ(whole.session.remixRequests, std::vector<bool>{true});

    // The hit moves back by 0.5 s. The first layer would start at -0.2, so it stays at 0 and loses
    // 0.2 of its 2 s, a clip start of 0.1. The second has room and goes from 1.0 to 0.5.
    HitHarness earlier(0.6, {0.3, 1.0});
    StudioMix narrow = earlier.session.mix();
    narrow.layers.push_back(layerOf(1, 0));
    // This 1 s layer would need a clip start of 0.5, far beyond its clip end at 0.05. The start
    // therefore stops at 0.05 - 0.02 = 0.03, which keeps a little of the sound.
    narrow.layers.back().clipOut = 0.05;
    earlier.session.replaceMix(narrow);
    earlier.session.moveHit(0.1);
    const auto& layers = earlier.session.mix().layers;
    EXPECT_DOUBLE_EQ(layers[0].offset, 0);
    EXPECT_NEAR(layers[0].clipIn, 0.1, 1e-12) << "0.2 s of a 2 s sound clipped away";
    EXPECT_DOUBLE_EQ(layers[1].offset, 0.5);
    EXPECT_NEAR(layers[2].clipIn, 0.03, 1e-12) << "never past the clip end less 0.02";

    HitHarness silent(0.4, {0});
    // Without a known hit there is no distance to move by, so both a usable target and NaN leave
    // the mix alone.
    silent.session.mutableRenderWork().mixHit.reset();
    silent.session.moveHit(2);
    silent.session.moveHit(kNaN);
    EXPECT_TRUE(silent.session.commits.empty());
}

// The value stays in seconds while the spoken text follows the units: at 24, 1.25 s is one second
// and 0.25 * 24 = 6 frames, written 1:06f.
TEST(StudioTimelineCommands, theHitFieldIsEnabledOnlyWhileAMixedSoundWithAHitExists) {
    HitHarness h(1.25, {0});
    h.session.setTimeUnits(24);
    StudioHitFieldState state = studioHitFieldState(h.session);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.value, 1.25);
    EXPECT_EQ(state.accessibilityValue, "1:06f");

    // The hit itself stays at 1.25 in the render work, so this shows that both it and the mixed
    // sound are needed.
    h.session.mutableRenderWork().mixed = nullptr;
    state = studioHitFieldState(h.session);
    EXPECT_FALSE(state.enabled) << "a hit known from before does not count without a mixed sound";
    EXPECT_EQ(state.value, std::nullopt);
    EXPECT_EQ(state.accessibilityValue, "");
}

bool isolationRuns(const NativeActivityCenter& activity) {
    const auto& running = activity.activities();
    return std::any_of(running.begin(), running.end(), [](const auto& a) { return a.id == "studio-isolate"; });
}

// Asks the shared separation cache for the voice of a new input, which leaves that input wanted.
void wantASeparation(float level) {
    // Constant samples make the level stand for the input: the same level gives the same samples
    // again, a different one a new input.
    const std::vector<float> samples(4800, level);
    EXPECT_EQ(StudioSeparation::shared().lookup(samples, samples, 4800), nullptr);
}

TEST(StudioTimelineCommands, anIsolationTakesTheWantedInputsOnceAndAFailedInputIsNotTakenAgain) {
    // Inputs left wanted by an earlier test in the same process would otherwise be taken here too.
    StudioSeparation::shared().takeWanted();
    SessionHarness h;
    wantASeparation(0.25f);

    // A progress value that is present marks an isolation as under way, whatever its number.
    h.session.mutableRenderWork().isolating = 0.5;
    h.session.refreshIsolationStatus();
    EXPECT_TRUE(StudioSeparation::shared().hasWanted()) << "an isolation is shown: nothing is taken";

    // With no isolation shown the refresh takes the wanted input and starts at once: progress is
    // 0.0 and the activity is listed before any queued work has run.
    h.session.mutableRenderWork().isolating.reset();
    h.session.refreshIsolationStatus();
    EXPECT_FALSE(StudioSeparation::shared().hasWanted());
    EXPECT_EQ(h.session.renderWork().isolating, 0.0);
    EXPECT_TRUE(isolationRuns(h.activity));
    h.drain();
    EXPECT_EQ(h.session.renderWork().isolating, std::nullopt);
    EXPECT_FALSE(isolationRuns(h.activity));
    ASSERT_TRUE(h.activity.finished());
    EXPECT_EQ(h.activity.finished()->message, "The voice separation model isn't in this build.");
    EXPECT_FALSE(h.activity.finished()->succeeded);

    // The input is asked for again by the next remix: it failed, so no second run begins.
    const std::size_t logged = h.activity.log().size();
    wantASeparation(0.25f);
    h.session.refreshIsolationStatus();
    // Checked before draining as well, because a second run would set the progress right away. The
    // unchanged log then shows that no new activity was recorded either.
    EXPECT_EQ(h.session.renderWork().isolating, std::nullopt);
    h.drain();
    EXPECT_EQ(h.activity.log().size(), logged);
}

// With a rate a bare number counts frames, so 60 at 24 is 2.5 s, while a trailing s means seconds
// whatever the units. The colon form is seconds and frames: 3:12 is 3 + 12/24 = 3.5. Without a
// usable rate a bare number is seconds, and the colon form takes 30 frames to the second, so 4:15
// is 4.5.
TEST(StudioHitField, typedTimesReadInTheFieldsUnits) {
    struct Case {
        std::optional<double> rate;
        const char* text;
        std::optional<double> seconds;
    };
    const std::string longText(500, '7');
    // Colon parts that are empty or no number are dropped, so 1:x:12 reads as 1:12, but four
    // numeric parts are refused. A comma works as a decimal point, and a unit letter without a
    // number gives nothing.
    const Case cases[] = {
        {24, "3:12f", 3.5},         {24, "3:12", 3.5},         {24, "60", 2.5},
        {24, "0.75s", 0.75},        {24, " 0.75 S ", 0.75},    {25, "1:12f", 1.48},
        {25, "37", 1.48},           {25, "1,5s", 1.5},         {std::nullopt, "4:15", 4.5},
        {std::nullopt, "3,5", 3.5}, {std::nullopt, "2,25", 2.25}, {std::nullopt, "abc", std::nullopt},
        {std::nullopt, "", std::nullopt}, {24, "∞", std::nullopt}, {24, "9:9:9:9", std::nullopt},
        {24, "f", std::nullopt},    {24, "inf", std::nullopt}, {24, "nan", std::nullopt},
        {24, "1:x:12", 1.5},        {24, "::3::12f", 3.5},     {0, "60", 60},
        {kNaN, "4:15", 4.5},        {1e9, "1e9", 1},           {24, "s", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto seconds = StudioHitField::parse(c.rate, c.text);
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.text;
        if (seconds) {
            EXPECT_NEAR(*seconds, *c.seconds, 1e-12) << c.text;
        }
    }
    // Five hundred digits exceed the largest double, so the number cannot be a finite time.
    EXPECT_EQ(StudioHitField::parse(24, longText), std::nullopt) << "a number too large for a time";
    EXPECT_EQ(StudioHitField::parse(std::nullopt, std::string(500, 'x')), std::nullopt);
}

TEST(StudioHitField, formatAndStepFollowTheUnits) {
    EXPECT_EQ(StudioHitField::format(24, 3.5), "3:12f");
    EXPECT_EQ(StudioHitField::format(std::nullopt, 0.75), "0.75 s");
    EXPECT_EQ(StudioHitField::format(std::nullopt, 12.34), "12.3 s");
    EXPECT_EQ(StudioHitField::format(0, 0.75), "0.75 s");
    EXPECT_DOUBLE_EQ(StudioHitField::step(25), 0.04);
    EXPECT_DOUBLE_EQ(StudioHitField::step(std::nullopt), 0.01);
    EXPECT_DOUBLE_EQ(StudioHitField::step(0), 0.01);
    EXPECT_DOUBLE_EQ(StudioHitField::step(kNaN), 0.01);
}

TEST(StudioTimelineKeys, theArrowsLettersAndModifiersPickTheirCommands) {
    using Arrow = StudioKeyPress::Arrow;
    using C = StudioTimelineCommand;
    struct Case {
        StudioKeyPress key;
        std::optional<C> command;
    };
    // The first flag is Shift and the third is Alt, as the Shift-Alt-Left row shows. Alt turns an
    // arrow from versions to moments, while Shift takes its command away. The last flag makes 8
    // the marker key and stops m from being one.
    const Case cases[] = {
        {{Arrow::right, "", false, false, false, false}, C::nextVersion},
        {{Arrow::left, "", false, false, false, false}, C::previousVersion},
        {{Arrow::right, "", false, false, true, false}, C::nextMoment},
        {{Arrow::left, "", false, false, true, false}, C::previousMoment},
        {{Arrow::left, "", true, false, true, false}, std::nullopt},  // Shift-Alt-Left
        {{Arrow::right, "", true, false, false, false}, std::nullopt}, // Shift-Right
        {{Arrow::none, "i", false, false, false, false}, C::clipStart},
        {{Arrow::none, "o", true, false, false, false}, C::clipEnd}, // Shift does not change a letter
        {{Arrow::none, "b", false, false, true, false}, C::compare},
        {{Arrow::none, "m", false, false, false, false}, C::marker},
        {{Arrow::none, "8", false, false, false, true}, C::marker},
        {{Arrow::none, "8", false, false, false, false}, std::nullopt},
        {{Arrow::none, "m", false, false, false, true}, std::nullopt},
        {{Arrow::none, "a", false, false, false, false}, std::nullopt},
        {{Arrow::none, "", false, false, false, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioTimelineCommand(c.key), c.command) << c.key.characters << static_cast<int>(c.key.arrow);
    }
}

// The steps build on each other: the marker placed at 0.25 s is the moment that the jump from 0
// finds.
TEST(StudioTimelineKeys, aKeyCarriesItsCommandOutOnTheSession) {
    SessionHarness h;
    h.session.setCue(0.25);
    performTimelineCommand(h.session, StudioTimelineCommand::marker);
    EXPECT_EQ(h.session.mix().markers, std::vector<double>{0.25});
    h.session.setCue(0);
    performTimelineCommand(h.session, StudioTimelineCommand::nextMoment);
    EXPECT_DOUBLE_EQ(h.session.document().cue, 0.25);
    performTimelineCommand(h.session, StudioTimelineCommand::nextVersion);
    EXPECT_EQ(h.count(Kind::beep), 1u) << "the default layer is no catalogue kind";
    // The cue is still at 0.25 s, since the beep before did not move it, so the clip end becomes
    // 0.25 / 0.5 = 0.5.
    performTimelineCommand(h.session, StudioTimelineCommand::clipEnd);
    EXPECT_NEAR(h.session.mix().layers[0].clipOut, 0.5, 1e-12) << "the half-second layer ends at 0.25 s";
}

} // namespace
} // namespace zav
