/*
 * Drives a recording session through the take arrows, random versions and picked variations, and
 * checks the layer's sound, its take history and the renders kept beside it. A step changes the
 * sound at once but leaves rendering and mixing to queues, which run only when a test drains them;
 * tests that look at the state in between call stepTake directly. The session's render work holds
 * takes, their renders and the version prepared ahead, all found by layer id. TakesHarness brings
 * a session to the point where the first render and the next version are ready.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioKind.h"

#include <gtest/gtest.h>

#include <random>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

// A session whose selected layer is a fresh take of the first catalogue preset at `offset`, rendered and
// mixed, with its next version rendered ahead.
struct TakesHarness : SessionHarness {
    explicit TakesHarness(double offset = 0) {
        // Set before the mix is opened, so the work queued from then on already runs with it.
        session.realTakes = true;
        StudioMix mix = StudioDocument::newSoundMix();
        StudioLayer layer;
        layer.sound = StudioKind::catalogue().front().makeSound(1, 7);
        layer.offset = offset;
        // Replaces whatever layers the new mix came with, so layer 0 is the only one and the one
        // the arrows act on.
        mix.layers = {layer};
        session.openMix(mix, false);
        // The first render has to finish before the next take is asked for, and the second drain
        // then finishes that one. Tests that look into `nextTakes` depend on both.
        drain();
        session.prepareNextTake();
        drain();
    }
    // A reference into the session's current mix. Tests copy the sound before a step, since the
    // reference would not preserve the old value.
    const StudioSound& sound() const { return session.mix().layers[0].sound; }
    const std::string& id() const { return session.mix().layers[0].id; }
    void step(bool forward) {
        session.stepTake(forward);
        drain();
    }
};

TEST(StudioTakes, backOnALayerWithoutHistoryBeepsAndChangesNothing) {
    TakesHarness h;
    const StudioSound before = h.sound();
    // Opening the mix has already recorded changes. Clearing them makes the counts below cover the
    // step alone.
    h.changes.clear();
    h.step(false);
    EXPECT_EQ(h.count(Kind::beep), 1u);
    EXPECT_EQ(h.sound(), before);
    EXPECT_TRUE(h.session.commits.empty());
    // A refused step must not leave a history entry behind either; the layer gets one only when it
    // moves forward.
    EXPECT_FALSE(h.session.renderWork().takes.contains(h.id()));
}

TEST(StudioTakes, steppingWalksTheHistoryBackAndForthAndMakesOnlyPastItsEnd) {
    TakesHarness h;
    // Holds the original at index 0 and the three new versions at 1 to 3, the same positions as in
    // the session's own history.
    std::vector<StudioSound> seen{h.sound()};
    for (int i = 0; i < 3; ++i) {
        h.step(true);
        seen.push_back(h.sound());
    }
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_NE(seen[i], seen[i - 1]) << "each step forward is a new version";
        EXPECT_EQ(seen[i].name, seen[0].name);
        EXPECT_EQ(seen[i].length, seen[0].length);
    }
    h.changes.clear();
    // From index 3 the steps go to 2, to 1 and forward to 2 again. Since a version already follows
    // index 1, the history still has 4 sounds, and with 2 in use only renders 1 to 3 may remain.
    h.step(false);
    EXPECT_EQ(h.sound(), seen[2]);
    EXPECT_EQ(h.count(Kind::keySelection), 1u);
    h.step(false);
    EXPECT_EQ(h.sound(), seen[1]);
    h.step(true);
    EXPECT_EQ(h.sound(), seen[2]) << "the version after, not a new one";
    EXPECT_EQ(h.session.renderWork().takes.at(h.id()).sounds.size(), 4u);
    for (const auto& [index, render] : h.session.renderWork().takeRenders.at(h.id())) {
        EXPECT_LE(index, 3u);
        EXPECT_GE(index, 1u) << "only renders of the versions next to the one in use stay";
    }
}

TEST(StudioTakes, anEditedVersionSurvivesSteppingAwayAndBack) {
    TakesHarness h;
    h.step(true);
    StudioSound edited = h.sound();
    edited.tone = 0.9;
    // The edit has to reach the history entry at index 1 before the session moves to index 0.
    // Otherwise the step forward would bring back the version as it was first made.
    h.session.updateSelectedLayer(edited, true, false);
    h.drain();
    h.step(false);
    EXPECT_NE(h.sound(), edited);
    h.step(true);
    EXPECT_EQ(h.sound(), edited);
}

TEST(StudioTakes, aVersionPreparedAheadIsUsedOnlyWhileItFitsTheSoundsLength) {
    TakesHarness h;
    ASSERT_TRUE(h.session.renderWork().nextTakes.contains(h.id()));
    // Copied out of the map, because the step uses this entry up and a new one is prepared in its
    // place.
    const StudioSound prepared = h.session.renderWork().nextTakes.at(h.id()).sound;
    EXPECT_EQ(prepared.length, h.sound().length);
    h.step(true);
    EXPECT_EQ(h.sound(), prepared) << "the version made ahead";

    // The length changes after the next one was prepared: a fresh version of the new length is made.
    ASSERT_TRUE(h.session.renderWork().nextTakes.contains(h.id()));
    // This version was made for the old length. After 0.25 is added to the layer it no longer
    // fits, and the step must pass over it.
    const StudioSound stale = h.session.renderWork().nextTakes.at(h.id()).sound;
    StudioSound longer = h.sound();
    longer.length += 0.25;
    h.session.updateSelectedLayer(longer, true, false);
    h.drain();
    h.step(true);
    EXPECT_NE(h.sound(), stale);
    EXPECT_DOUBLE_EQ(h.sound().length, longer.length);
    ASSERT_TRUE(h.session.renderWork().nextTakes.contains(h.id()));
    EXPECT_DOUBLE_EQ(h.session.renderWork().nextTakes.at(h.id()).sound.length, longer.length)
        << "a fitting version is prepared in place of the stale one";
}

TEST(StudioTakes, recordingsInstrumentsAndFileLayersBeepOnEitherArrow) {
    struct Case {
        // Null leaves the harness's own kind in place. In that case the source path alone is what
        // rules out new versions.
        const char* kind;
        bool file;
    };
    for (const Case c : {Case{"recording", false}, Case{"instrument", false}, Case{nullptr, true},
                         Case{"custom", false}}) {
        TakesHarness h;
        StudioMix mix = h.session.mix();
        if (c.kind) {
            mix.layers[0].sound.kind = c.kind;
        }
        if (c.file) {
            mix.layers[0].sourcePath = "/sounds/door.wav";
        }
        h.session.replaceMix(mix);
        h.changes.clear();
        // Both arrows are refused at once, so the beeps are there without draining. The mix must
        // stay equal as a whole, and canMakeVersions gives the same answer for the layer.
        h.session.stepTake(true);
        h.session.stepTake(false);
        EXPECT_EQ(h.count(Kind::beep), 2u) << (c.kind ? c.kind : "file");
        EXPECT_EQ(h.session.mix(), mix);
        EXPECT_FALSE(StudioSession::canMakeVersions(mix.layers[0]));
    }
}

// A render of one second, silent but for a 10 ms burst at `seconds`.
StudioAudio burstAt(double seconds) {
    auto output = std::make_shared<StudioRenderer::Output>();
    // 48000 samples make one second at 48 kHz, so the 480 samples of the burst last 10 ms.
    // `seconds` may be at most 0.99, or the burst would run past the end.
    output->left.assign(48000, 0.0f);
    const auto start = static_cast<std::size_t>(seconds * 48000);
    for (std::size_t i = start; i < start + 480; ++i) {
        // Alternates between -0.8 on even and +0.8 on odd samples, which gives a loud stretch that
        // averages to zero.
        output->left[i] = 0.8f * static_cast<float>((i % 2) * 2) - 0.8f;
    }
    output->right = output->left;
    output->body = 48000;
    return output;
}

TEST(StudioTakes, afterAStepTheCueSitsHalfASecondBeforeTheOldHitAndTheNewVersionPlaysOnceMixed) {
    struct Case {
        double offset;
        double cue;
    };
    // With offset 2 the hit is at 2 + 0.305 = 2.305 and the cue at 1.805. With offset 0 the hit is
    // at 0.305, and half a second earlier would be before the start, so the cue stays at 0.
    for (const Case c : {Case{2, 1.8}, Case{0, 0}}) {
        TakesHarness h(c.offset);
        auto& work = h.session.mutableRenderWork();
        // Swapping in a known render puts the hit at a time the test can calculate. The burst
        // covers 0.3 to 0.31 s, so its middle is 0.305.
        work.renders[h.id()] = burstAt(0.3);
        work.processed.clear();
        const auto hit = h.session.layerHitTime(h.session.mix().layers[0], *work.renders[h.id()]);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(*hit, c.offset + 0.305, 0.002) << "the middle of the loudest 20 ms";
        // Playback is stopped first, so that the play request seen below can only come from the
        // step.
        h.session.mutableTransport().player->stop();
        h.session.stopPlayback();

        // Called without the harness's step, which would drain and hide the moment when play is
        // requested but nothing sounds yet.
        h.session.stepTake(true);
        EXPECT_NEAR(h.session.document().cue, std::max(0.0, *hit - 0.5), 1e-9);
        EXPECT_NEAR(c.cue, h.session.document().cue, 0.01);
        EXPECT_TRUE(h.session.transport().playRequested);
        EXPECT_FALSE(h.session.transport().isPlaying());
        h.drain();
        EXPECT_TRUE(h.session.transport().isPlaying()) << "the new version plays once mixed";
        // Compared only for the layer at 2 s. At offset 0, a version whose hit comes later than
        // the old one would need to start before zero to line up.
        if (c.offset > 0) {
            const auto& layer = h.session.mix().layers[0];
            const auto newHit = h.session.layerHitTime(layer, *h.session.renderWork().renders.at(layer.id));
            ASSERT_TRUE(newHit);
            EXPECT_NEAR(*newHit, *hit, 0.01) << "the new version's hit lands on the old one";
        }
    }
}

TEST(StudioTakes, aNewRandomVersionTakesNewTimingAndAPickedVariationKeepsTheName) {
    TakesHarness h;
    StudioSound current = h.sound();
    // A length set by hand, to tell the two ways apart: an arrow step would keep 3.3, while a new
    // random version drops it and keeps only the name.
    current.length = 3.3;
    current.name = "Door";
    h.session.updateSelectedLayer(current, true, false);
    h.changes.clear();
    h.session.newRandomVersion();
    EXPECT_EQ(h.sound().name, "Door");
    EXPECT_NE(h.sound().length, 3.3) << "the kind's own length";
    EXPECT_EQ(h.count(Kind::variations), 1u);
    EXPECT_EQ(h.count(Kind::keySelection), 1u) << "the canvas drops the old sound's selected key";

    StudioSound picked = StudioKind::catalogue()[1].makeSound(2, 11);
    h.session.pickVariation(picked);
    // Renamed after the call to form the expected value: everything comes from the picked sound
    // except the name, which stays "Door".
    picked.name = "Door";
    EXPECT_EQ(h.sound(), picked);
}

TEST(StudioTakes, theNextVersionIsRenderedAheadAtLowPriorityOnceAndKeptOnlyForALayerStillThere) {
    SessionServices services;
    ManualMainQueue utility;
    StudioSession::Services withUtility = services.services();
    // Utility work gets a queue of its own here, so the test can tell it apart from background and
    // main work.
    withUtility.utility = &utility;
    auto drainAll = [&] {
        // Work on one queue can post to another, so the loop goes round until a full pass over all
        // three finds nothing.
        while (utility.runPending() + services.background.runPending() + services.queue.runPending() > 0) {
        }
    };
    {
        RecordingStudioSession session{withUtility};
        session.realTakes = true;
        StudioMix mix = StudioDocument::newSoundMix();
        mix.layers[0].sound = StudioKind::catalogue().front().makeSound(1, 3);
        session.replaceMix(mix);
        const std::string id = mix.layers[0].id;

        session.prepareNextTake();
        session.prepareNextTake(); // one rendering ahead at a time
        services.drain();
        EXPECT_FALSE(session.renderWork().nextTakes.contains(id)) << "utility work waits for its executor";
        // Exactly one job, although prepareNextTake was called twice.
        EXPECT_EQ(utility.runPending(), 1u);
        drainAll();
        ASSERT_TRUE(session.renderWork().nextTakes.contains(id));
        EXPECT_EQ(session.renderWork().nextTakes.at(id).sound.length, mix.layers[0].sound.length);

        // The layer leaves the sound while its next version renders: the version is not kept.
        session.mutableRenderWork().nextTakes.clear();
        session.prepareNextTake();
        StudioMix other = StudioDocument::newSoundMix();
        session.replaceMix(other);
        drainAll();
        EXPECT_TRUE(session.renderWork().nextTakes.empty());
        EXPECT_TRUE(session.renderWork().preparingTakes.empty());
    }
    // The session is gone by now. Jobs still queued must be able to run without it.
    drainAll();
}

TEST(StudioTakes, tenThousandRapidArrowPressesLeaveOneConsistentHistory) {
    TakesHarness h;
    // A fixed seed repeats the same presses on every run, about two forward for each one back.
    // Nothing is drained in between, so renders are overtaken long before they could finish.
    std::mt19937 random(5);
    for (int i = 0; i < 10000; ++i) {
        h.session.stepTake(random() % 3 != 0);
    }
    h.drain();
    const auto& takes = h.session.renderWork().takes.at(h.id());
    // Has to hold before the index is used on the next line, hence an assertion that ends the
    // test.
    ASSERT_LT(takes.index, takes.sounds.size());
    EXPECT_EQ(h.sound(), takes.sounds[takes.index]);
    for (const auto& [index, kept] : h.session.renderWork().takeRenders.at(h.id())) {
        EXPECT_LE(index, takes.index + 1);
        // Means index >= takes.index - 1, written as a sum so that it cannot wrap round when the
        // index in use is 0.
        EXPECT_GE(index + 1, takes.index);
    }
    EXPECT_TRUE(h.session.renderWork().renderTasks.empty());
    EXPECT_TRUE(h.session.renderWork().preparingTakes.empty());
    // Far more presses than the undo history holds, so it must be exactly at its limit and not
    // beyond it.
    EXPECT_EQ(h.session.history().history.size(), StudioHistory::kLimit);
}

} // namespace
} // namespace zav
