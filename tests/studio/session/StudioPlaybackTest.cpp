/*
 * Drives a studio session through playback with a simulated clock and checks where the sound ends,
 * loops or stops, which player runs, and what the playhead shows. The session tests put a mix in
 * place, in several cases plant a ready sine as the mixed render so that no rendering is needed,
 * start playback and move time on with the harness's queue. The results are then read from the
 * transport, the document's cue and the list of published changes. Solo mixdown and the comparison
 * mix are checked on their samples. Order matters: the mix goes in before the planted render, and
 * looping is set before playback starts.
 */
#include "StudioSessionTestSupport.h"

#include "studio/session/viewmodels/StudioPlayheadView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

// A frame clock the test ticks by hand.
class HandClock final : public FrameClock {
public:
    // The counter belongs to the test, so the number of starts can still be read after the clock
    // itself has been moved into the session.
    explicit HandClock(int& starts)
        : starts_(starts) {}
    // A second start replaces the stored callback and is counted again, which lets a test tell a
    // restart from a clock that simply kept running.
    void start(std::function<void()> tick) override {
        tick_ = std::move(tick);
        ++starts_;
    }
    // An empty callback is the stopped state, so after this isRunning() is false and tick() does
    // nothing.
    void stop() override { tick_ = nullptr; }
    bool isRunning() const override { return tick_ != nullptr; }
    void tick() {
        // The callback is copied before it is called. A tick that finds the end of the sound stops
        // this clock, which clears tick_ while the call is still running; without the copy the
        // function would be destroyed under its own feet.
        if (auto tick = tick_) {
            tick();
        }
    }

private:
    std::function<void()> tick_;
    int& starts_;
};

// One layer of `seconds` at `offset` in a sound whose play length is `composition`.
StudioMix oneLayerSound(double seconds, double offset, double composition) {
    // The composition is the play length only as long as the layer ends within it. The calls here
    // keep to that: a 2 s layer at 2 s ends at 4 s, well inside a composition of 30 s.
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(seconds, offset)};
    mix.compositionDuration = composition;
    return mix;
}

// A 1 s layer in a 2 s composition: playback ends (or loops) at the play length, after the composition's
// second of silence.
TEST(StudioPlayback, theEndOfTheSoundLoopsFromZeroUnlessNotesAreRecordedThenItStops) {
    struct Case {
        bool looping;
        bool recordingNotes;
        bool playsOn;
    };
    // Recording notes overrules looping: with both on, the sound stops at its end just as it does
    // with looping off.
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        SessionHarness h;
        h.session.replaceMix(oneLayerSound(1, 0, 2));
        // 48000 frames are 1 s of audio against a play length of 2 s, so the second half has to
        // come from the player as silence and not from the buffer.
        h.session.mutableRenderWork().mixed = sineRender(48000);
        h.session.setLooping(c.looping);
        h.session.startPlayback();
        // Recording is switched on after playback has started, so the end check has to look at the
        // state at the end and not at the one playback began with.
        if (c.recordingNotes) {
            h.session.setNoteRecording(true);
        }
        h.queue.advance(1.5);
        EXPECT_TRUE(h.session.transport().isPlaying()) << "the composition's silence after the layer plays";
        EXPECT_NEAR(h.session.playheadTime(), 1.5, 0.02);
        // 1.5 + 0.55 = 2.05 s, just past the end at 2 s. A looping playhead is then near 0.05 s,
        // which the bound of 0.1 s below allows for.
        h.queue.advance(0.55);
        EXPECT_EQ(h.session.transport().isPlaying(), c.playsOn) << c.looping << c.recordingNotes;
        // A loop leaves the cue at 0, while a stop moves it to the end of the play length, 2 s,
        // and not to the layer's end at 1 s.
        EXPECT_EQ(h.session.document().cue, c.playsOn ? 0 : 2);
        if (c.playsOn) {
            EXPECT_LT(h.session.playheadTime(), 0.1);
        } else {
            // Reaching the end while notes are recorded must raise noteTakes exactly once; a plain
            // stop must not touch it.
            EXPECT_EQ(h.session.noteTakes, c.recordingNotes ? 1 : 0);
        }
    }
}

// One play length for the player, its end and its loop: the larger of the content's end (layers and
// markers) and the composition, at most 600 s. The player is handed that length, runs through it and
// stops or comes round there, however short the content.
TEST(StudioPlayback, thePlayerRunsThroughThePlayLengthAndStopsOrLoopsThere) {
    struct Case {
        const char* name;
        double layerSeconds; // 0: no layer
        double layerOffset;
        double marker; // 0: none
        double composition;
        double length;
    };
    // The length column is max(content end, composition), cut at 600. A layer of 10 s at 35 s ends
    // at 45 s and beats the 30 s composition; one at 690 s would end at 700 s and is cut to 600 s.
    const Case cases[] = {
        {"content shorter than the composition", 0.6, 0, 0, 30, 30},
        {"a composition as short as its content", 0.6, 0, 0, 0.6, 0.6},
        {"a marker after the layer, within the composition", 0.6, 0, 5, 30, 30},
        {"a marker past the composition", 0.6, 0, 40, 30, 40},
        {"no layers", 0, 0, 0, 30, 30},
        {"content longer than the composition", 10, 35, 0, 30, 45},
        {"content past the longest sound", 10, 690, 0, 30, 600},
        {"a composition past the longest sound", 0.6, 0, 0, 900, 600},
    };
    for (const Case& c : cases) {
        for (const bool looping : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (looping ? ", looping" : ""));
            SessionHarness h;
            StudioMix mix = StudioDocument::newSoundMix();
            // The layers are cleared first, so that the case without layers really holds none,
            // whatever a new mix starts with.
            mix.layers.clear();
            if (c.layerSeconds > 0) {
                mix.layers.push_back(layerOf(c.layerSeconds, c.layerOffset));
            }
            if (c.marker > 0) {
                mix.markers = {c.marker};
            }
            mix.compositionDuration = c.composition;
            h.session.replaceMix(mix);
            // An assertion and not an expectation, because the time steps below are computed from
            // this length and would mean nothing if it were wrong.
            ASSERT_NEAR(h.session.playLength(), c.length, 1e-9);
            // The planted audio is 0.6 s long in all cases, even where the layer lasts 10 s. The
            // player's duration must therefore come from the play length and cannot be read off
            // the buffer.
            h.session.mutableRenderWork().mixed = sineRender(28800);
            h.session.setLooping(looping);
            h.session.startPlayback();
            EXPECT_DOUBLE_EQ(h.session.transport().player->duration(), c.length);
            h.queue.advance(c.length - 0.1);
            EXPECT_TRUE(h.session.transport().isPlaying()) << "still within the play length";
            EXPECT_NEAR(h.session.playheadTime(), c.length - 0.1, 0.02);
            // Together with the step before, this lands 0.05 s past the end: for a length of 0.6 s
            // the two stops are 0.5 s and 0.65 s.
            h.queue.advance(0.15);
            EXPECT_EQ(h.session.transport().isPlaying(), looping);
            if (looping) {
                EXPECT_LT(h.session.playheadTime(), 0.1) << "come round to the start";
                EXPECT_EQ(h.session.document().cue, 0);
            } else {
                EXPECT_NEAR(h.session.document().cue, c.length, 0.02) << "the playhead rests at the end";
            }
        }
    }
}

// The cue is held to the play length, the silence after the content included; started from the end, the
// player plays from the start.
TEST(StudioPlayback, theCueIsHeldToThePlayLengthAndACueAtTheEndPlaysFromTheStart) {
    SessionHarness h;
    h.session.replaceMix(oneLayerSound(0.6, 0, 30));
    h.session.mutableRenderWork().mixed = sineRender(28800);
    struct Case {
        double cue;
        double held;
    };
    // 29.5 s is kept although the content ends at 0.6 s, and 45 s is pulled back to 30 s. NaN
    // needs its own care: ordered comparisons with it are false, so a plain clamp would let it
    // through; it must end at 0.
    for (const Case c : {Case{12, 12}, Case{29.5, 29.5}, Case{45, 30}, Case{-3, 0}, Case{NAN, 0}}) {
        h.session.setCue(c.cue);
        EXPECT_DOUBLE_EQ(h.session.document().cue, c.held) << c.cue;
    }
    // The cue is held at 30 s, exactly the end. Playing from there would stop at once, so the
    // player has to begin at 0 instead.
    h.session.setCue(45);
    h.session.startPlayback();
    EXPECT_DOUBLE_EQ(h.session.transport().player->duration(), 30);
    EXPECT_LT(h.session.playheadTime(), 0.05);
    EXPECT_TRUE(h.session.transport().isPlaying());
}

// The sound is 1 s long. A comparison player of 48000 frames has the same length and is stopped at
// that point; one of 72000 frames lasts 1.5 s and must not be cut off by the shorter sound.
TEST(StudioPlayback, aComparisonPlayerReachesTheEndCheckOnlyWhenItIsAsLongAsTheSound) {
    for (const std::size_t frames : {std::size_t{48000}, std::size_t{72000}}) {
        SessionHarness h;
        h.session.replaceMix(oneLayerSound(1, 0, 1));
        h.session.mutableHistory().comparing = true;
        const StudioAudio opened = sineRender(frames);
        h.session.mutableTransport().player->play(opened->left, opened->right, false, 0);
        // The player was started directly and not through startPlayback(), so the ticker that
        // performs the end check has to be started by hand.
        h.session.startPlayheadTicker();
        // 1.25 s lies past the sound's end at 1 s but before the longer player's end at 1.5 s,
        // which is what separates the two cases.
        h.queue.advance(1.25);
        if (frames == 48000) {
            EXPECT_FALSE(h.session.transport().isPlaying()) << "as long as the sound: the end stops it";
            EXPECT_EQ(h.session.document().cue, 1);
        } else {
            EXPECT_TRUE(h.session.transport().isPlaying()) << "1.5 s against 1 s: it plays on";
            EXPECT_EQ(h.session.document().cue, 0);
            EXPECT_TRUE(h.session.comparing());
        }
    }
}

TEST(StudioPlayback, theCanvasPlayheadShowsOnlyInsideTheSelectedLayerWithoutAStepPattern) {
    SessionHarness h;
    h.session.replaceMix(oneLayerSound(2, 2, 30));
    h.session.mutableRenderWork().mixed = sineRender(48000);
    EXPECT_EQ(h.session.canvasPlayhead(), std::nullopt) << "nothing plays";

    // After the layer's end (4 s) the playhead runs on through the composition, outside the layer.
    struct Case {
        double cue;
        std::optional<double> fraction;
        double playhead;
    };
    // The layer runs from 2 s to 4 s, so a cue at 3 s gives (3 − 2) / 2 = 0.5 and one at 2 s gives
    // 0. Before and after the layer there is no fraction at all, while the timeline playhead still
    // has its value.
    for (const Case c : {Case{3, 0.5, 3}, Case{2, 0.0, 2}, Case{1, std::nullopt, 1}, Case{4.5, std::nullopt, 4.5}}) {
        h.session.setCue(c.cue);
        h.session.startPlayback();
        // The fractions can be compared exactly because no time passes between the start and the
        // reading.
        EXPECT_EQ(h.session.canvasPlayhead(), c.fraction) << c.cue;
        EXPECT_EQ(studioPlayheadView(h.session).canvasFraction, c.fraction);
        EXPECT_DOUBLE_EQ(studioPlayheadView(h.session).playhead, c.playhead);
    }

    StudioMix patterned = h.session.mix();
    patterned.layers[0].pattern = std::vector<bool>(16, true);
    h.session.replaceMix(patterned);
    // The same cue gave 0.5 without a pattern, so the empty result can only come from the pattern.
    h.session.setCue(3);
    h.session.startPlayback();
    EXPECT_EQ(h.session.canvasPlayhead(), std::nullopt) << "a step pattern has no canvas playhead";

    h.session.mutableDocument().nothingSelected = true;
    EXPECT_EQ(h.session.canvasPlayhead(), std::nullopt);
}

// Nothing has been played yet, so the player has no position to give. A tick in this state must
// return without publishing a change.
TEST(StudioPlayback, aPlayerWithoutAPositionMakesTheTickDoNothing) {
    SessionHarness h;
    h.session.playheadTick();
    EXPECT_TRUE(h.changes.empty());
}

TEST(StudioPlayback, thePlayheadRunsOnTheClockThePageHandsOverAndARunningTickerMovesToIt) {
    SessionHarness h;
    h.session.replaceMix(oneLayerSound(1, 0, 2));
    h.session.startPlayback();
    EXPECT_EQ(h.queue.activeTimerCount(), 1u) << "the session's own clock ticks on the main queue";

    int starts = 0;
    auto clock = std::make_unique<HandClock>(starts);
    // The session takes ownership of the clock, so this plain pointer is valid only while the
    // session keeps it. That holds to the end of the test, since handing over null later is
    // ignored.
    HandClock* hand = clock.get();
    h.session.setFrameClock(std::move(clock));
    // Playback is already running, so the new clock has to be started at once and the old timer
    // stopped; otherwise the playhead would freeze or be ticked twice.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(h.queue.activeTimerCount(), 0u);
    // Time passes without a tick here. The single tick that follows must report 0.5 s, which shows
    // that the position is read from the player and not added up per tick.
    h.queue.advance(0.5);
    h.changes.clear();
    hand->tick();
    EXPECT_EQ(h.count(Kind::playhead), 1u);
    EXPECT_NEAR(studioPlayheadView(h.session).playhead, 0.5, 1e-9);

    // 0.5 + 1.6 = 2.1 s, past the play length of 2 s. The end is noticed only when the clock
    // ticks, and that tick stops the clock from within its own callback.
    h.queue.advance(1.6);
    hand->tick();
    EXPECT_FALSE(h.session.transport().isPlaying());
    EXPECT_FALSE(hand->isRunning()) << "stopping playback stops the page's clock";
    h.session.setFrameClock(nullptr); // ignored
    h.session.startPlayback();
    // The count goes up to 2 on the same counter, which proves that the clock handed over earlier
    // is still the one in use.
    EXPECT_EQ(starts, 2);
}

TEST(StudioPlayback, theSoloedLayerPlaysAloneWithoutItsLevelCurveOrDucking) {
    SessionHarness h;
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(1, 0.5), layerOf(1, 0)};
    mix.layers[0].level = 1;
    // Both keys hold the value 0, so this curve would silence the layer entirely, and the full
    // ducking under the second layer would lower it too. Any sound in the solo mix shows that both
    // were passed over.
    mix.layers[0].levelKeys = std::vector<StudioKey>{{0, 0, StudioKey::Ease::linear}, {1, 0, StudioKey::Ease::linear}};
    mix.layers[0].duckUnder = mix.layers[1].id;
    mix.layers[0].duckAmount = 1;
    h.session.replaceMix(mix);
    auto& work = h.session.mutableRenderWork();
    work.renders[mix.layers[0].id] = sineRender(48000, 0.5);
    work.renders[mix.layers[1].id] = sineRender(48000, 0.5);

    // The qualified call runs the base class's own mixdown even if the harness's session overrides
    // it.
    EXPECT_EQ(h.session.StudioSession::soloMixdown(), nullptr) << "nothing soloed";
    h.session.mutableDocument().soloed = "not a layer";
    EXPECT_EQ(h.session.StudioSession::soloMixdown(), nullptr);
    h.session.mutableDocument().soloed = mix.layers[0].id;
    const StudioAudio solo = h.session.StudioSession::soloMixdown();
    ASSERT_NE(solo, nullptr);
    // An offset of 0.5 s is 24000 frames, and 24000 + 48000 rendered frames make 72000.
    ASSERT_EQ(solo->left.size(), 72000u) << "placed at its 0.5 s offset";
    float before = 0;
    float after = 0;
    for (std::size_t i = 0; i < solo->left.size(); ++i) {
        (i < 24000 ? before : after) = std::max(i < 24000 ? before : after, std::abs(solo->left[i]));
    }
    EXPECT_EQ(before, 0);
    EXPECT_NEAR(after, 0.5, 0.01) << "neither the silent level curve nor the ducking applies";

    h.session.mutableDocument().soloed = mix.layers[1].id;
    // Without a stored render the solo mixdown must give null instead of rendering the layer
    // itself.
    work.renders.erase(mix.layers[1].id);
    EXPECT_EQ(h.session.StudioSession::soloMixdown(), nullptr) << "no render of the soloed layer";
}

// An opened sound of one short catalogue-free layer, its renders and remix done.
void openShortSound(SessionHarness& h) {
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(0.5, 0)};
    mix.compositionDuration = 1;
    // The sound goes in through openMix and not replaceMix, because a comparison needs the opened
    // version kept in the session's history.
    h.session.openMix(mix, false);
    h.drain();
}

TEST(StudioPlayback, compareNeedsAnOpenedVersionAndLayers) {
    SessionHarness h;
    h.session.toggleCompare();
    EXPECT_FALSE(h.session.comparing()) << "no opened version";

    StudioMix empty = StudioDocument::newSoundMix();
    empty.layers.clear();
    h.session.openMix(empty, false);
    h.drain();
    h.changes.clear();
    h.session.toggleCompare();
    EXPECT_FALSE(h.session.comparing()) << "no layers";
    EXPECT_TRUE(h.changes.empty());
}

TEST(StudioPlayback, compareRendersTheOpenedVersionAndPlaysItThenReturnsToTheCurrentSound) {
    SessionHarness h;
    openShortSound(h);
    StudioMix edited = h.session.mix();
    // The edit makes the current sound differ from the opened one, whose layer is 0.5 s long, so
    // that the two can be told apart.
    edited.layers[0].sound.length = 0.8;
    h.session.commitMix(edited);

    h.session.toggleCompare();
    EXPECT_TRUE(h.session.comparing());
    EXPECT_FALSE(h.session.transport().isPlaying()) << "nothing plays while the opened version renders";
    h.drain();
    ASSERT_TRUE(h.session.transport().isPlaying());
    // The expected audio is built with the same function from the opened mix. Its real frame count
    // gives the duration, which need not be the play length of the current sound.
    const StudioRenderer::Output expected = mixForComparison(*h.session.history().openedMix, {});
    EXPECT_DOUBLE_EQ(h.session.transport().player->duration(), static_cast<double>(expected.left.size()) / 48000);

    h.session.toggleCompare();
    EXPECT_FALSE(h.session.comparing());
    EXPECT_TRUE(h.session.transport().isPlaying());
    EXPECT_DOUBLE_EQ(h.session.transport().player->duration(), h.session.playLength()) << "the current sound";
}

TEST(StudioPlayback, compareSwitchedOffWhileTheOpenedVersionRendersPlaysNothing) {
    SessionHarness h;
    openShortSound(h);
    h.session.toggleCompare();
    h.session.toggleCompare(); // off again before the rendering ends: the current sound plays
    // The duration of the current sound's player is noted before the background work ends. A late
    // comparison render that took over the player would change it.
    const double current = h.session.transport().player->duration();
    h.drain();
    EXPECT_FALSE(h.session.comparing());
    EXPECT_DOUBLE_EQ(h.session.transport().player->duration(), current);

    // On, off and on again: only the last switch's rendering plays, once.
    h.session.toggleCompare();
    h.session.toggleCompare();
    h.session.toggleCompare();
    // Cleared after the last switch, so that the count below covers only what the finished renders
    // bring about. Two switches went on, so two renders can come back, and one playback change
    // must result.
    h.changes.clear();
    h.drain();
    EXPECT_TRUE(h.session.comparing());
    EXPECT_EQ(h.count(Kind::playback), 1u);
}

TEST(StudioPlayback, theComparisonMixLeavesOutMutedLayersAndPlacesEachAtItsOffsetAndLevel) {
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(0.5, 1.0), layerOf(0.5, 0), layerOf(0.5, 3)};
    // This layer carries an offset of 1 s, so its audio ends at 1.5 s, frame 72000. The muted one
    // would start at 3 s, frame 144000, which gives the two bounds on the size.
    mix.layers[0].level = 0.5;
    mix.layers[2].muted = true;
    const StudioRenderer::Output both = mixForComparison(mix, {});
    EXPECT_GE(both.left.size(), 72000u) << "the layer at 1 s ends after 1.5 s";
    EXPECT_LT(both.left.size(), 144000u) << "the muted layer at 3 s is left out";

    StudioMix alone = mix;
    // The layer at 0 s is taken out here, because its sound would fill the first second and hide
    // whether the other one starts at its offset.
    alone.layers = {mix.layers[0]};
    const StudioRenderer::Output first = mixForComparison(alone, {});
    float peakFirst = 0;
    for (std::size_t i = 48000; i < first.left.size(); ++i) {
        peakFirst = std::max(peakFirst, std::abs(first.left[i]));
    }
    for (std::size_t i = 0; i < 48000; ++i) {
        ASSERT_EQ(first.left[i], 0) << "nothing before the layer's offset";
    }
    EXPECT_GT(peakFirst, 0);
}

} // namespace
} // namespace zav
