/*
 * Drives a studio session through microphone takes and note recording, with the test's own queue
 * as the clock and its own audio object as the microphone. A take runs in a set order: toggling
 * recording leaves the session asking, running the queue delivers the answer, captured samples
 * give the take its content, and a second toggle or the 30-second tick ends it. The results are
 * read back from the mix, the document's sources, the posted notices and the counts of published
 * changes. Samples and time are fed separately, so the tests can tell what depends on the captured
 * audio from what depends on the clock. The last test checks the fixed list of pills for adding a
 * source and needs no session.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioLimits.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioRecordPills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;
using Notices = std::vector<std::pair<std::string, bool>>;
using Recording = StudioLayerEditing::Recording;

// Adds the steps of a take to the shared session harness. The tests call open() to get a known
// mix, start() to reach the running state and speak() to supply sound and time together.
struct RecordingHarness : SessionHarness {
    // Leaves the session stopped with `count` layers. Commits and changes are cleared last, so
    // that later counts cover the test's own actions and not the opening of the mix. Anything a
    // test sets on the session beforehand, such as its untitled name, must be in place before this
    // call.
    void open(std::size_t count) {
        session.openMix(soundOfLayers(count), false);
        drain();
        if (session.transport().isPlaying()) {
            session.togglePlayback();
        }
        session.commits.clear();
        changes.clear();
    }
    // Starts a take and answers the microphone question.
    void start(bool intoMix) {
        // This alone gets no further than the asking state. The take starts when the pending work
        // runs, so a test that wants to act between question and answer calls toggleRecording
        // itself.
        session.toggleRecording(intoMix);
        queue.runPending();
    }
    // `seconds` of a sine from the microphone, then the clock moved on by as much.
    void speak(double seconds) {
        // At 48000 frames a second, 0.04 s gives 1920 frames and 1 s gives 48000. The cast drops
        // any fraction of a frame.
        const auto frames = static_cast<std::size_t>(seconds * 48000);
        std::vector<float> samples(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265 * 300 * static_cast<double>(i) / 48000));
        }
        // The same samples serve as both channels. They are delivered before the clock moves, so a
        // tick that ends the take during the advance finds this sound already captured.
        audio.captureInputs({samples, samples});
        queue.advance(seconds);
    }
    // Passing true asks for the pill that carries the running clock; with false the title stays
    // "Record" during a take.
    std::string pillTitle() const { return studioRecordPill(session, true).title; }
};

TEST(StudioSessionRecording, theClockShowsWholeSecondsAndTheFirstTickAtThirtySecondsEndsTheTake) {
    RecordingHarness h;
    h.open(1);
    h.start(true);
    ASSERT_EQ(h.session.layerEditing().recording, Recording::running);
    EXPECT_EQ(h.pillTitle(), "Stop · 0:00");
    EXPECT_TRUE(studioRecordPill(h.session, true).on);
    EXPECT_EQ(studioRecordPill(h.session, true).toolTip, "Click to stop recording");
    EXPECT_FALSE(studioRecordLabel(h.session).shown) << "a take into the open sound keeps the clock line hidden";

    // The advances add up: 7.1 s shows 0:07, 12.3 s shows 0:12 and 29.9 s shows 0:29. Seconds are
    // cut down, not rounded, or the last would already read 0:30.
    h.speak(7.1);
    EXPECT_EQ(h.pillTitle(), "Stop · 0:07");
    EXPECT_EQ(studioRecordPill(h.session, false).title, "Record") << "the page's own pill keeps its title";
    h.speak(5.2);
    EXPECT_EQ(h.session.layerEditing().recordClock, "0:12");
    h.speak(17.6);
    EXPECT_EQ(h.session.layerEditing().recordClock, "0:29");
    // The layer appears when the take ends, so the mix still has its single layer while recording
    // runs.
    EXPECT_EQ(h.session.mix().layers.size(), 1u);

    // Time moves from 29.9 s to 30.1 s without new samples. The take therefore holds about 29.9 s
    // of sound, which is why its length is checked as a range from 29 to 30.
    h.queue.advance(0.2); // the tick at 30.0 s
    EXPECT_EQ(h.session.layerEditing().recording, Recording::idle);
    EXPECT_FALSE(h.session.transport().recorder->isRecording());
    EXPECT_EQ(h.pillTitle(), "Record");
    EXPECT_FALSE(studioRecordPill(h.session, true).on);
    EXPECT_EQ(studioRecordPill(h.session, true).toolTip, "Record with your microphone, up to 30 seconds");
    ASSERT_EQ(h.session.mix().layers.size(), 2u);
    const StudioLayer& take = h.session.mix().layers.back();
    EXPECT_EQ(take.sound.name, "Recording");
    EXPECT_LE(take.sound.length, 30.0);
    EXPECT_GT(take.sound.length, 29.0);
    // Selection is an index, so 1 is the new second layer. The whole take counts as one commit.
    EXPECT_EQ(h.session.document().selected, 1u);
    EXPECT_EQ(h.session.commits.size(), 1u);

    // The clock stopped with the take.
    const auto published = h.count(Kind::recording);
    h.queue.advance(2);
    EXPECT_EQ(h.count(Kind::recording), published);
}

TEST(StudioSessionRecording, aNewSoundTakeOpensOneLayerUnderTheNextUntitledNameWithItsFile) {
    RecordingHarness h;
    h.session.untitledName = "Untitled 3";
    // Two layers are opened so that the single layer found after the take proves the old mix was
    // replaced, not added to.
    h.open(2);
    h.start(false);
    const auto label = studioRecordLabel(h.session);
    EXPECT_TRUE(label.shown);
    EXPECT_EQ(label.text, "0:00 · click Record to stop");
    h.speak(3.0);
    EXPECT_EQ(studioRecordLabel(h.session).text, "0:03 · click Record to stop");

    h.session.toggleRecording(true); // a stop goes where the take was started for, whatever it carries
    EXPECT_FALSE(studioRecordLabel(h.session).shown);
    const StudioMix& mix = h.session.mix();
    EXPECT_EQ(mix.name, "Untitled 3");
    ASSERT_EQ(mix.layers.size(), 1u);
    EXPECT_EQ(mix.layers[0].sound.kind, "recording");
    EXPECT_NEAR(mix.layers[0].sound.length, 3.0, 0.1);
    // The path is optional, so this must hold before it is dereferenced below.
    ASSERT_TRUE(mix.layers[0].sourcePath);
    const std::filesystem::path file = *mix.layers[0].sourcePath;
    // The file name carries exactly eight uppercase hexadecimal digits.
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("Recording [0-9A-F]{8}\\.wav")))
        << file.filename();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(h.session.document().sources.size(), 1u);
    // Sources are keyed by layer id, so the new layer's id must lead to its entry.
    EXPECT_TRUE(h.session.document().sources.contains(mix.layers[0].id));

    EXPECT_EQ(h.count(Kind::takeOpened), 1u) << "the page is told to show the take in the editor";
}

TEST(StudioSessionRecording, twoNewSoundTakesInARowAreTwoStoredSoundsListedAtOnce) {
    RecordingHarness h;
    h.session.realDrafts = true;
    std::vector<std::string> ids;
    for (int take = 1; take <= 2; ++take) {
        SCOPED_TRACE(take);
        // Counted anew on each pass, because the first take has already raised the total by the
        // time the second starts.
        const auto homes = h.count(Kind::home);
        h.start(false);
        h.speak(1.0);
        h.session.toggleRecording(false);
        ids.push_back(h.session.mix().id);
        EXPECT_GT(h.count(Kind::home), homes) << "Home and its counts refresh";
        const auto stored = h.session.storedDrafts();
        // One draft is expected after the first take and two after the second. With the check that
        // each id occurs once, this rules out a second take overwriting the first or a draft being
        // stored twice.
        ASSERT_EQ(stored.size(), ids.size());
        for (const std::string& id : ids) {
            EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [&](const auto& each) { return each->id == id; }),
                      1);
        }
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST(StudioSessionRecording, aTakeOfAFewMillisecondsRecordsNothingAndChangesNothing) {
    RecordingHarness h;
    h.open(1);
    const StudioMix before = h.session.mix();
    h.start(true);
    // 0.04 s is 1920 frames: samples do arrive, but too few to count as a recording. Compare the
    // silent take of a full second, which is kept.
    h.speak(0.04);
    h.session.toggleRecording(true);
    EXPECT_EQ(h.session.mix(), before);
    EXPECT_TRUE(h.session.document().sources.empty());
    EXPECT_EQ(postedNotices(h.activity),
              (Notices{{"Nothing was recorded. Try again a little closer to the microphone.", false}}));
}

TEST(StudioSessionRecording, aSilentTakeIsKeptWhole) {
    RecordingHarness h;
    h.open(1);
    h.start(true);
    // The samples are captured directly and the clock is not advanced. The exact length of 1.0
    // thus comes from 48000 frames at 48000 a second, and zero level does not make the take count
    // as empty.
    h.audio.captureInputs({std::vector<float>(48000, 0.0f), std::vector<float>(48000, 0.0f)});
    h.session.toggleRecording(true);
    ASSERT_EQ(h.session.mix().layers.size(), 2u);
    EXPECT_DOUBLE_EQ(h.session.mix().layers.back().sound.length, 1.0);
}

TEST(StudioSessionRecording, anAnswerAfterAnotherSoundWasOpenedStartsNothing) {
    RecordingHarness h;
    h.open(1);
    h.session.toggleRecording(true);
    EXPECT_EQ(h.session.layerEditing().recording, Recording::asking);
    // The other mix is opened while the question is still pending, so the answer run below belongs
    // to a sound that is no longer open.
    h.session.openMix(StudioDocument::newSoundMix(), false);
    // Read just before the answer runs, so that only a stream opened by that answer could change
    // the count.
    const auto streams = h.audio.openStreamCount();
    h.queue.runPending();
    EXPECT_FALSE(h.session.transport().recorder->isRecording());
    EXPECT_EQ(h.session.layerEditing().recording, Recording::idle);
    EXPECT_EQ(h.audio.openStreamCount(), streams) << "the microphone was not opened";
}

TEST(StudioSessionRecording, refusalsAndFailuresSayWhyAndLeaveNothingRunning) {
    // One refusal: `arrange` sets up the obstacle on an open one-layer mix, `act` attempts the
    // take, and `notices` is the complete list expected, so an extra notice fails the case too.
    struct Case {
        const char* name;
        std::function<void(RecordingHarness&)> arrange;
        std::function<void(RecordingHarness&)> act;
        Notices notices;
    };
    const auto startInto = [](RecordingHarness& h) { h.start(true); };
    const std::vector<Case> cases{
        {"without the usage text", [](RecordingHarness& h) { h.session.setMicrophoneDeclared(false); }, startInto,
         {{"Recording isn't available in this copy of the app. Use a sound from your library or a block instead.",
           true}}},
        {"at the layer cap", [](RecordingHarness& h) { h.open(kStudioMaxLayers); }, startInto,
         {{"A Studio sound holds up to 256 layers. Remove one to record another.", false}}},
        {"without an input device", [](RecordingHarness& h) { h.audio.setDevices({}); }, startInto,
         {{"The microphone couldn't start. Check that one is connected in Settings › Sound › Input.", true}}},
        {"access refused", [](RecordingHarness&) {},
         [](RecordingHarness& h) { h.session.microphoneAccessResolved(false, h.session.renderWork().session); },
         {{"Studio needs the microphone to record. Allow it in Settings › Privacy & Security › Microphone.", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHarness h;
        h.open(1);
        c.arrange(h);
        // These baselines are taken after `arrange` and before `act`, so whatever the setup
        // posted, changed or opened is left out of the comparison.
        const std::size_t from = h.activity.log().size();
        const StudioMix before = h.session.mix();
        const auto streams = h.audio.openStreamCount();
        c.act(h);
        h.queue.runPending();
        EXPECT_EQ(postedNotices(h.activity, from), c.notices);
        EXPECT_FALSE(h.session.transport().recorder->isRecording());
        EXPECT_EQ(h.session.layerEditing().recording, Recording::idle);
        EXPECT_EQ(h.audio.openStreamCount(), streams) << "the microphone was not opened";
        EXPECT_EQ(h.session.mix(), before);
        EXPECT_EQ(h.pillTitle(), "Record");
    }
}

TEST(StudioSessionRecording, aDeviceLostMidTakeKeepsWhatWasRecorded) {
    RecordingHarness h;
    h.open(1);
    h.start(true);
    h.speak(2.0);
    h.audio.disconnect();
    // The clock runs on for a third second with no samples. A length near 2.0 instead of 3.0 shows
    // that the take is measured by what was captured.
    h.queue.advance(1.0);
    h.session.toggleRecording(true);
    ASSERT_EQ(h.session.mix().layers.size(), 2u);
    EXPECT_NEAR(h.session.mix().layers.back().sound.length, 2.0, 0.1);
}

TEST(StudioSessionRecording, twoHundredFiftyFiveLayersStillTakeARecording) {
    RecordingHarness h;
    // One below the cap is the last count that leaves room, so the take fills the mix exactly. At
    // the cap itself the take is refused.
    h.open(kStudioMaxLayers - 1);
    h.start(true);
    h.speak(1.0);
    h.session.toggleRecording(true);
    EXPECT_EQ(h.session.mix().layers.size(), kStudioMaxLayers);
}

TEST(StudioSessionRecording, hidingStudioKeepsTheRunningTakeAndLeavingItDropsIt) {
    // Uses the page session itself over the shared services. The destructor drains while `session`
    // is still alive, since members are destroyed after the destructor body, and the services
    // outlive it as the base class.
    struct PageHarness : SessionServices {
        ~PageHarness() { drain(); }
        StudioPageSession session{services()};
    };
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leave" : "hide");
        PageHarness h;
        const std::size_t layers = h.session.mix().layers.size();
        h.session.toggleRecording(true);
        h.queue.runPending();
        ASSERT_TRUE(h.session.transport().recorder->isRecording());
        std::vector<float> tone(48000);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            tone[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
        }
        h.audio.captureInputs({tone, tone});
        h.queue.advance(1.0);
        if (leave) {
            h.session.leaveStudio();
        } else {
            h.session.studioDidHide();
        }
        EXPECT_FALSE(h.session.transport().recorder->isRecording());
        EXPECT_EQ(studioRecordPill(h.session, true).title, "Record");
        // Hiding ends the take and adds it as one more layer, while leaving ends it and keeps the
        // layer count unchanged.
        EXPECT_EQ(h.session.mix().layers.size(), leave ? layers : layers + 1);
        const auto clock = h.session.layerEditing().recordClock;
        h.queue.advance(5);
        EXPECT_EQ(h.session.layerEditing().recordClock, clock) << "the clock stopped";
    }
}

TEST(StudioSessionNoteRecording, switchingOnWhilePlayingKeepsPlaybackAndOffWhileStoppedLeavesThePlayer) {
    RecordingHarness h;
    h.open(1);
    h.session.startPlayback();
    ASSERT_TRUE(h.session.transport().isPlaying());
    // Counted after playback has begun, so a restart caused by switching note recording on would
    // show as an increase.
    const auto playbacks = h.count(Kind::playback);
    h.session.setNoteRecording(true);
    EXPECT_TRUE(h.session.transport().noteRecording);
    EXPECT_EQ(h.count(Kind::playback), playbacks) << "playback was not restarted";
    EXPECT_EQ(h.count(Kind::noteRecording), 1u);
    h.session.setNoteRecording(true);
    EXPECT_EQ(h.count(Kind::noteRecording), 1u) << "no change, nothing to do";

    // Off while playing: the take is kept and playback stops.
    h.session.setNoteRecording(false);
    EXPECT_EQ(h.session.noteTakes, 1);
    EXPECT_FALSE(h.session.transport().isPlaying());

    // On while stopped starts playback; off while stopped commits without touching the player.
    RecordingHarness stopped;
    stopped.open(1);
    stopped.session.setNoteRecording(true);
    EXPECT_TRUE(stopped.session.transport().isPlaying());
    stopped.session.togglePlayback(); // stopping ends the note recording
    EXPECT_FALSE(stopped.session.transport().noteRecording);
    // Read after the stop above, so a take counted by that stop is not mistaken for the one
    // expected below.
    const int takes = stopped.session.noteTakes;
    // Sets the flag directly, because switching it on through setNoteRecording starts playback and
    // this case needs note recording on with the player stopped.
    stopped.session.mutableTransport().noteRecording = true;
    const auto playbacks2 = stopped.count(Kind::playback);
    stopped.session.setNoteRecording(false);
    EXPECT_EQ(stopped.session.noteTakes, takes + 1);
    EXPECT_EQ(stopped.count(Kind::playback), playbacks2) << "the player was left alone";
}

} // namespace
} // namespace zav

namespace zav {
namespace {

TEST(StudioAddSourcePills, comeAsRecordFromComputerLibraryVideoWithTheirTintsAndTips) {
    const auto pills = studioAddSourcePills();
    // The checks below index the pills by position, so a wrong count has to end the test here.
    ASSERT_EQ(pills.size(), 4u);
    std::vector<std::string> titles;
    for (const auto& pill : pills) {
        titles.push_back(pill.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Record", "From Computer", "Library", "Video"}));
    EXPECT_TRUE(pills[0].toggles);
    EXPECT_EQ(pills[0].tint, kStudioRecordTint);
    EXPECT_EQ(pills[0].toolTip, "Record with your microphone, up to 30 seconds");
    // Starts at 1 because the record pill is the one that toggles and has its own tint; the other
    // three share one pair of colours.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(pills[i].toggles);
        EXPECT_EQ(pills[i].tint, (StudioPillTint{"#3D66E0", "#4F7DFF"}));
    }
    EXPECT_EQ(pills[2].toolTip, "Add a sound from your library");
    EXPECT_EQ(pills[3].symbol, "zav.film");
}

} // namespace
} // namespace zav
