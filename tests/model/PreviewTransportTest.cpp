/*
 * Runs the preview transport against a fake engine, fake streams and fake play tasks on a virtual
 * clock. A play sets its wanted position and play state at once, its task then starts on the
 * queue, and the test ends that task by hand with ready or fail; only then does the engine load a
 * file. From there a repeating tick notices ends, loops and failures, and parks when there is
 * nothing to follow. Tests must therefore run the queue before they answer a task, and move the
 * engine before the clock. A generation number ties each task to its play, so that a late answer
 * can be ignored.
 */
#include "ModelFixture.h"
#include "storage/app/NativeActivityCenter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace zav {
namespace {

using Kind = NativePreviewPreparation::Case;
using testing::ModelFixture;

using testing::linkedItemAt;

// Starts each test from a started model with three sounds, nothing selected and the timer parked.
// The helpers stand in for the outside world: one ends a play task, the other lets time pass.
class PreviewTransportTest : public ModelFixture {
protected:
    void SetUp() override {
        open();
        model->onTransport = [this] { ++transports; };
        model->content().setItems({door, bell, rain});
        auto job = model->startUp();
        ASSERT_TRUE(job);
        // Startup runs on the queue, so it must be driven to its end here; otherwise its leftover
        // work would mix with what the tests count.
        ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
        queue.runPending();
        queue.advance(0.05); // the first idle tick parks the timer
    }

    // Both accessors take the first fake that was made, so they fit only while the model keeps
    // using that one engine and that one set of tasks.
    fakes::FakePreviewEngine& engine() { return *fakes.player->engines.front(); }
    fakes::FakeLibraryModelTasks& tasks() { return *fakes.tasks.front(); }
    PreviewTransport& transport() { return model->transport(); }

    // The play task of the latest play ends with the sound itself loaded.
    void loadPlain(const std::string& file = "door.wav", double duration = 10) {
        // The queue runs first so that the play task has started and there is a request to answer.
        // The duration is entered before the answer because the load happens as a result of it.
        // The final false marks the file as the sound itself and not a render, so engine time and
        // source time are the same.
        queue.runPending();
        engine().durations[file] = duration;
        tasks().ready(PreparedPreview{file, duration, model->transport().region(), false});
        queue.runPending();
    }

    // Moves the virtual clock and the fake player together, one tick at a time.
    void play(double seconds) {
        // The engine moves before the clock, so each tick sees the time the sound has reached. The
        // small margin keeps rounding in the summed steps from adding one tick too many.
        for (double done = 0; done < seconds - 1e-9; done += PreviewTransport::kInterval) {
            engine().advance(PreviewTransport::kInterval);
            queue.advance(PreviewTransport::kInterval);
        }
    }

    const LibrarySnapshot::Item door = linkedItemAt("Doors/door.wav");
    const LibrarySnapshot::Item bell = linkedItemAt("Bells/bell.wav");
    const LibrarySnapshot::Item rain = linkedItemAt("rain.wav");
    int transports = 0;
};

TEST(PreviewVolumeTest, aStoredVolumeIsClampedAndNotANumberIsSilence) {
    const double infinity = std::numeric_limits<double>::infinity();
    // NaN fails every ordinary comparison, so a plain minimum and maximum could let it through; it
    // has to come out as 0. The infinities go to the nearest end of the range.
    const std::vector<std::pair<double, double>> cases = {
        {std::nan(""), 0.0}, {-infinity, 0.0}, {infinity, 1.0}, {-0.5, 0.0}, {0.3, 0.3}, {2.0, 1.0}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(clampedVolumeSetting(given), stored);
        EXPECT_EQ(clampedPreviewVolume(given), static_cast<float>(stored));
    }
}

TEST_F(PreviewTransportTest, anIdleModelRunsNoTimerAndPlayWithNothingSelectedOnlyTellsTheTransport) {
    EXPECT_TRUE(model->hasTransportTimer());
    EXPECT_FALSE(model->transportTimerIsRunning());
    EXPECT_EQ(queue.activeTimerCount(), 0u);

    // With no sound loaded and none selected the toggle still reports to the transport once, so
    // its display can refresh, but it starts no task and wakes no timer.
    model->togglePlayback();
    queue.runPending();
    EXPECT_EQ(transports, 1);
    EXPECT_TRUE(tasks().previews.empty());
    EXPECT_EQ(queue.activeTimerCount(), 0u);
    EXPECT_EQ(model->previewPreparation().kind, Kind::idle);
}

TEST_F(PreviewTransportTest, aLibrarySoundIsPreparedLoadedPlayedToItsEndAndTheTimerParksAgain) {
    // The list already holds the sound about to be played and a number. Playing door moves it to
    // the front without a second entry, and the 7 is lost on the way.
    model->setStateValue("zavlib:recent", nlohmann::json::array({bell.id, door.id, 7}));
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    // All of this holds before the queue has run: the interface can show the sound and its
    // position while the file is still being prepared.
    EXPECT_EQ(transport().playingID(), door.id);
    EXPECT_EQ(transport().pendingSourcePosition(), 0.0);
    EXPECT_TRUE(transport().wantsPlayback());
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::preparing(door.id));
    EXPECT_EQ(queue.activeTimerCount(), 1u); // woken by wanting playback
    queue.runPending();
    ASSERT_EQ(tasks().previews.size(), 1u);
    // The request carries the generation of its play, which is how its answer is recognised later.
    EXPECT_EQ(tasks().previews[0].generation, transport().generation());
    EXPECT_FALSE(tasks().previews[0].same);

    // Set while nothing is loaded yet; the engine must still have this volume when the sound
    // starts.
    model->setVolume(0.5f);
    const int changesBefore = changes;
    loadPlain();
    EXPECT_EQ(engine().loads.back(), "door.wav");
    EXPECT_TRUE(engine().playing);
    EXPECT_FLOAT_EQ(engine().volume, 0.5f);
    EXPECT_FALSE(transport().pendingSourcePosition());
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(door.id));
    EXPECT_EQ(model->status(), "");
    EXPECT_GT(changes, changesBefore);
    // Stored from the list as it reads: what is not a sound id is left out.
    EXPECT_EQ(*model->stateValue("zavlib:recent"), nlohmann::json::array({door.id, bell.id}));
    EXPECT_TRUE(model->isPlaying());
    EXPECT_DOUBLE_EQ(model->playbackDuration(), 10);

    // Slightly longer than the 10 s sound, so that a tick falls after the end and sees it.
    play(10.1); // natural end without loop
    EXPECT_FALSE(engine().playing);
    EXPECT_FALSE(transport().wantsPlayback());
    // The end itself is handled in one tick; this extra time lets the timer find nothing to do and
    // park.
    queue.advance(0.1);
    EXPECT_EQ(queue.activeTimerCount(), 0u);

    model->stopPlayback();
    EXPECT_EQ(model->previewPreparation().kind, Kind::idle);
    EXPECT_FALSE(transport().playingID());
    EXPECT_FALSE(engine().hasPlayer());
}

TEST_F(PreviewTransportTest, theStartOfAPlayFollowsTheGivenStartResumeReverseAndRegion) {
    struct Case {
        const char* name;
        bool reverse;
        std::optional<SoundRegion> region;
        bool useRegion;
        std::optional<double> start;
        std::optional<double> storedDuration;
        double expected;
    };
    // The first case depends on its place: later cases store peaks with a length of 9 s for the
    // same sound, and they stay stored. The rule runs from a given start, through the region, to
    // the whole sound: region 1 to 2 reversed starts at 2, the same region unused starts at 9, and
    // a region without a positive, finite length counts as none.
    const Case cases[] = {
        {"reversed without anything stored", true, std::nullopt, false, std::nullopt, std::nullopt, 0},
        {"given start wins", true, SoundRegion{1, 2}, true, 7.5, 9, 7.5},
        {"negative given start", false, std::nullopt, false, -3, std::nullopt, 0},
        {"reversed region from its end", true, SoundRegion{1, 2}, true, std::nullopt, 9, 2},
        {"reversed without region from the stored length", true, SoundRegion{1, 2}, false, std::nullopt, 9,
         9},
        {"region start", false, SoundRegion{1.5, 3}, true, std::nullopt, 9, 1.5},
        {"an empty region is no region", false, SoundRegion{3, 3}, true, std::nullopt, 9, 0},
        {"a reversed region is no region", false, SoundRegion{3, 1}, true, std::nullopt, 9, 0},
        {"an endless region is no region", false, SoundRegion{1, std::numeric_limits<double>::infinity()},
         true, std::nullopt, 9, 0},
        {"plain", false, std::nullopt, false, std::nullopt, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->stopPlayback();
        NativeFXSettings settings;
        settings.reverse = c.reverse;
        model->setSavedEffects(rain.id, settings);
        if (c.storedDuration) {
            // Peaks are the source of the length before anything is loaded; a reversed sound needs
            // it to know where its end is.
            tasks().model->storePeaks(rain.id,
                                      PeakSnapshot{*c.storedDuration, 48000, 1, {1, 2}, std::nullopt});
        }
        transport().setRegion(c.region);
        model->playSound(rain, c.useRegion, false, c.start, std::nullopt);
        // The queue is not run, so this is the position chosen by the play call itself, before the
        // task can correct it. The model reports the same value as its source position.
        EXPECT_DOUBLE_EQ(*transport().pendingSourcePosition(), c.expected);
        EXPECT_DOUBLE_EQ(model->sourcePosition(), c.expected);
        EXPECT_EQ(model->currentSoundIsReversed(), c.reverse);
    }
}

TEST_F(PreviewTransportTest, thePreviewActivitySaysFXWhenTheSoundHasSavedEffectsOrARegionIsHeard) {
    struct Case {
        const char* name;
        bool effects;
        std::optional<SoundRegion> region;
        bool useRegion;
        const char* title;
    };
    // A region counts only when the play uses it and it has a length: 1 to 3 unused and 3 to 3
    // used both keep the plain audio title.
    const Case cases[] = {
        {"plain", false, std::nullopt, false, PreviewPreparation::kAudioTitle},
        {"saved effects", true, std::nullopt, false, PreviewPreparation::kFXTitle},
        {"region used", false, SoundRegion{1, 3}, true, PreviewPreparation::kFXTitle},
        {"region not used", false, SoundRegion{1, 3}, false, PreviewPreparation::kAudioTitle},
        {"empty region", false, SoundRegion{3, 3}, true, PreviewPreparation::kAudioTitle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->stopPlayback();
        NativeFXSettings settings;
        // A gain of 0 leaves the settings at their defaults, and saving those does not count as
        // having effects.
        settings.gainDb = c.effects ? 6 : 0;
        model->setSavedEffects(bell.id, settings);
        transport().setRegion(c.region);
        model->playSound(bell, c.useRegion, false, std::nullopt, std::nullopt);
        // Stays empty if no preview activity was opened, so a missing activity fails the
        // comparison as well as a wrong title. The activity is opened by the play call, without
        // running the queue.
        std::optional<std::string> title;
        for (const auto& activity : model->activity().activities()) {
            if (activity.id == PreviewPreparation::kActivityID) {
                title = activity.title;
            }
        }
        EXPECT_EQ(title, c.title);
    }
}

TEST_F(PreviewTransportTest, resumingTheSameSoundKeepsItsPositionAndPlayState) {
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    loadPlain();
    play(1);
    model->togglePlayback(); // pause at 1 s
    EXPECT_FALSE(engine().playing);

    // The third argument asks to resume. Together with the same sound it keeps both the 1 s
    // position and the pause, so a sound prepared anew does not jump or start by itself.
    model->playSound(door, false, true, std::nullopt, std::nullopt);
    EXPECT_NEAR(*transport().pendingSourcePosition(), 1, 1e-9);
    EXPECT_FALSE(transport().wantsPlayback());
    queue.runPending();
    EXPECT_TRUE(tasks().previews.back().same);
    EXPECT_TRUE(tasks().previews.back().resuming);
    // Loading again must put the new player at the remembered second and leave it silent.
    loadPlain();
    EXPECT_NEAR(engine().time, 1, 1e-9);
    EXPECT_FALSE(engine().playing);

    // Without the resume flag the earlier pause is not kept: the position returns to 0 and
    // playback is wanted again.
    model->playSound(door, false, false, std::nullopt, std::nullopt); // a restart plays
    EXPECT_EQ(*transport().pendingSourcePosition(), 0);
    EXPECT_TRUE(transport().wantsPlayback());
}

TEST_F(PreviewTransportTest, aPlayTaskEndingAfterAStopOrANewerPlayChangesNothing) {
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    model->stopPlayback();
    queue.runPending();
    EXPECT_TRUE(tasks().previews.empty()); // stopped before it started: the body never runs

    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    // A copy of the request, so that it can still be answered after later plays have added their
    // own.
    const auto stale = tasks().previews.back();
    model->stopPlayback();
    const auto statusRevision = model->statusRevision();
    // Both kinds of late answer are tried, success and failure. The status revision is compared
    // because even a rewritten equal text would count as a change.
    tasks().ready(PreparedPreview{"door.wav", 10, std::nullopt, false}, stale);
    tasks().fail("late failure", true, stale);
    EXPECT_TRUE(engine().loads.empty());
    EXPECT_EQ(model->statusRevision(), statusRevision);
    EXPECT_EQ(model->previewPreparation().kind, Kind::idle);

    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    const auto older = tasks().previews.back();
    model->playSound(bell, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    // Here another play is under way, so the old answer must not load door nor end the preparation
    // of bell. The full load list at the end shows that only bell ever reached the engine.
    tasks().ready(PreparedPreview{"door.wav", 10, std::nullopt, false}, older);
    EXPECT_TRUE(engine().loads.empty());
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::preparing(bell.id));
    loadPlain("bell.wav");
    EXPECT_EQ(engine().loads, std::vector<std::filesystem::path>{"bell.wav"});
}

TEST_F(PreviewTransportTest, playSeekAndStopInAnyOrderDuringPreparation) {
    NativeFXSettings reversed;
    reversed.reverse = true;
    model->setSavedEffects(door.id, reversed);

    // Without a seek a reversed sound starts at its end; a seek during preparation wins.
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    // A reversed render runs backwards through the source: its time 0 is source second 8, so both
    // positions below describe the same point.
    tasks().ready(PreparedPreview{"door-render.wav", 8, std::nullopt, true});
    EXPECT_DOUBLE_EQ(model->sourcePosition(), 8);
    EXPECT_DOUBLE_EQ(engine().time, 0);

    model->playSound(door, false, false, std::nullopt, std::nullopt);
    // Before anything is loaded a seek only changes the pending position. It is already clamped at
    // 0, and a seek to NaN leaves 0 as well.
    model->seek(-4);
    EXPECT_EQ(*transport().pendingSourcePosition(), 0);
    model->seek(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(*transport().pendingSourcePosition(), 0);
    model->seek(3);
    // This mark is what lets the seek win over the usual start at the end of a reversed sound when
    // the task answers.
    EXPECT_TRUE(transport().pendingSeekChanged());
    model->togglePlayback();
    model->togglePlayback(); // twice: still wanted
    EXPECT_TRUE(transport().wantsPlayback());
    // The third toggle leaves playback unwanted, so the sound must load at the chosen position and
    // stay paused.
    model->togglePlayback(); // paused
    queue.runPending();
    engine().durations["door-render.wav"] = 8;
    tasks().ready(PreparedPreview{"door-render.wav", 8, std::nullopt, true});
    EXPECT_DOUBLE_EQ(model->sourcePosition(), 3);
    EXPECT_DOUBLE_EQ(engine().time, 5); // reversed: 8 − 3
    EXPECT_FALSE(engine().playing);

    // Stop during preparation, then the task ends: nothing loads.
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    model->seek(2);
    model->stopPlayback();
    // With no sound left, this seek has nothing to move; it must not bring back a pending position
    // that a later play would pick up.
    model->seek(1);
    tasks().ready(PreparedPreview{"door-render.wav", 8, std::nullopt, true});
    EXPECT_FALSE(engine().hasPlayer());
    EXPECT_FALSE(transport().pendingSourcePosition());
}

TEST_F(PreviewTransportTest, seeksAndPositionsMapThroughALoadedRender) {
    NativeFXSettings settings;
    settings.pitch = 12; // twice as fast: the render lasts half the region
    model->setSavedEffects(door.id, settings);
    transport().setRegion(SoundRegion{2, 6});
    // The last argument asks for a paused start, so the positions below change only through the
    // seeks.
    model->playSound(door, true, false, std::nullopt, false);
    queue.runPending();
    engine().durations["render.wav"] = 2;
    // Region 2 to 6 lasts 4 s and its render 2 s, so render time is (source − 2) / 2. Source
    // second 4 is render second 1, and the start of the render is source second 2.
    tasks().ready(PreparedPreview{"render.wav", 10, SoundRegion{2, 6}, true});
    EXPECT_DOUBLE_EQ(engine().time, 0);
    EXPECT_DOUBLE_EQ(model->sourcePosition(), 2);
    ASSERT_EQ(transport().previewRenders().count(door.id), 1u);
    EXPECT_EQ(transport().previewRenders().at(door.id).url, "render.wav");

    // Out-of-range seeks are held to the region, not to the whole 10 s: −1 becomes source 2 and
    // 100 becomes source 6, the two ends of the render. NaN goes to the start.
    const struct {
        double seek;
        double renderTime;
        double sourcePosition;
    } cases[] = {
        {4, 1, 4},
        {-1, 0, 2},
        {100, 2, 6},
        {std::numeric_limits<double>::infinity(), 2, 6},
        {std::numeric_limits<double>::quiet_NaN(), 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seek);
        model->seek(c.seek);
        EXPECT_DOUBLE_EQ(engine().time, c.renderTime);
        EXPECT_DOUBLE_EQ(model->sourcePosition(), c.sourcePosition);
    }

    // A sound loaded as it is: plain clamping.
    model->playSound(bell, false, false, std::nullopt, false);
    queue.runPending();
    loadPlain("bell.wav", 5);
    model->seek(9);
    EXPECT_DOUBLE_EQ(model->playbackPosition(), 5);
    model->seek(-2);
    EXPECT_DOUBLE_EQ(model->playbackPosition(), 0);
}

TEST_F(PreviewTransportTest, regionEndPausesAtTheRegionStartOrLoops) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        // Set for each pass, because the loop setting would otherwise carry over. The same region
        // and time are used twice, so the flag alone makes the difference.
        transport().setLoop(loop);
        transport().setRegion(SoundRegion{1, 2});
        model->playSound(door, true, false, std::nullopt, std::nullopt);
        queue.runPending();
        tasks().ready(PreparedPreview{"door.wav", 10, SoundRegion{1, 2}, false});
        EXPECT_DOUBLE_EQ(engine().time, 1);
        // The region lasts 1 s; the extra 0.05 s lets a tick see that its end has passed.
        play(1.05);
        // Back at the region's start, not 0 (looping, it has played on a little since).
        EXPECT_GE(engine().time, 1);
        // Paused, the time must be the start of the region up to rounding. Looping, it may have
        // moved on by a few hundredths, but not far into a second round.
        EXPECT_LT(engine().time, loop ? 1.11 : 1.0001);
        EXPECT_EQ(engine().playing, loop);
        EXPECT_EQ(transport().wantsPlayback(), loop);
        model->stopPlayback();
    }
}

TEST_F(PreviewTransportTest, aLoopedSoundRestartsAtItsNaturalEnd) {
    transport().setLoop(true);
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    loadPlain("door.wav", 0.5);
    // After 0.6 s of a 0.5 s sound, about 0.1 s of the second round has played. The timer must
    // still run, or the next end would go unnoticed.
    play(0.6);
    EXPECT_TRUE(engine().playing);
    EXPECT_LT(engine().time, 0.2);
    EXPECT_EQ(queue.activeTimerCount(), 1u);
}

TEST_F(PreviewTransportTest, playAtTheEndRestartsAndPausingStopsWanting) {
    transport().setRegion(SoundRegion{2, 9.99});
    // The final false loads the sound paused, so the first toggle below is a play and not a pause.
    model->playSound(door, true, false, std::nullopt, false);
    queue.runPending();
    tasks().ready(PreparedPreview{"door.wav", 10, SoundRegion{2, 9.99}, false});
    // The end that counts is the region's 9.99, not the file's 10. Playing on from here would stop
    // almost at once, so play goes back to second 2.
    engine().time = 9.985; // within 0.02 s of the end
    model->togglePlayback();
    EXPECT_DOUBLE_EQ(engine().time, 2);
    EXPECT_TRUE(engine().playing);
    // True with no time passed: the toggle records the state itself and does not leave it to the
    // next tick.
    EXPECT_TRUE(transport().wasPlayingAtLastTick());
    model->togglePlayback();
    EXPECT_FALSE(engine().playing);
    EXPECT_FALSE(transport().wantsPlayback());
}

TEST_F(PreviewTransportTest, anOutputThatGoesAwayIsSaidAndPlayTriesAgain) {
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    loadPlain();
    play(1);
    ASSERT_TRUE(model->isPlaying());
    // The sound server goes away while the sound plays.
    engine().playing = false;
    engine().failure = "The sound stopped: the output went away.";
    queue.advance(PreviewTransport::kInterval);
    EXPECT_EQ(model->status(), "The sound stopped: the output went away.");
    EXPECT_FALSE(transport().wantsPlayback()) << "the dock shows Play, not a sound that ended";
    EXPECT_FALSE(model->isPlaying());
    // It is back: Play plays on and the sentence goes.
    engine().failure.reset();
    // The sound is still loaded, so it plays at once, without a new play task.
    model->togglePlayback();
    EXPECT_TRUE(engine().playing);
    // The old sentence goes on a tick, not in the toggle, so the clock has to move before the
    // status is checked.
    queue.advance(PreviewTransport::kInterval);
    EXPECT_EQ(model->status(), "");
    EXPECT_TRUE(model->isPlaying());
}

// A change of the default output stops the preview as Stop does, with no sentence of its own; when the
// change is what cut the sound off (the server went before the transport's next look), the output's own
// failure stays in the status line.
TEST_F(PreviewTransportTest, anOutputChangeStopsThePreviewAndSaysWhyItEnded) {
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    loadPlain();
    play(1);
    ASSERT_TRUE(model->isPlaying());
    // The clock is not moved after this, so no tick has seen the failure when the output change
    // arrives; the stop itself must pick up the sentence.
    engine().playing = false;
    engine().failure = "The sound stopped: the output went away.";
    transport().stopForOutputChange();
    EXPECT_EQ(model->status(), "The sound stopped: the output went away.");
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(transport().wantsPlayback());

    // Another output while a sound plays on: it stops, and the status line stays as it was.
    engine().failure.reset();
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    loadPlain();
    play(1);
    ASSERT_TRUE(model->isPlaying());
    // Needed before the next part: without this tick the status would still hold the earlier
    // failure, and an unchanged status line would prove nothing.
    queue.advance(PreviewTransport::kInterval); // playing again takes the sentence away
    ASSERT_EQ(model->status(), "");
    int told = 0;
    // Replaces the fixture's counter to catch any announcement. It refers to a local variable, so
    // it has to be removed before the test ends.
    model->onChange = [&] { ++told; };
    transport().stopForOutputChange();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(transport().wantsPlayback());
    EXPECT_EQ(model->status(), "");
    EXPECT_EQ(told, 0) << "nothing to say";
    queue.advance(PreviewTransport::kInterval);
    EXPECT_EQ(model->status(), "");

    // A failure the output reports while the sound still plays is not what cut it off.
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    loadPlain();
    play(1);
    ASSERT_TRUE(model->isPlaying());
    // The engine still counts as playing here, and that is what decides: the failure text alone is
    // not taken as the reason for the stop.
    engine().failure = "The sound stopped: the output went away.";
    transport().stopForOutputChange();
    EXPECT_EQ(model->status(), "");
    engine().failure.reset();
    model->onChange = nullptr;

    // No default output left while it plays (the server moved it where nothing is heard, and the stream
    // has not heard of it yet): cut off, and said.
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    loadPlain();
    play(1);
    ASSERT_TRUE(model->isPlaying());
    // The argument says that no output is left. The engine reports no failure of its own in this
    // part, so the sentence must come from the transport.
    transport().stopForOutputChange(true);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->status(), kOutputStoppedMessage);

    // Nothing playing: nothing to say, with or without an output left.
    model->postStatus("");
    transport().stopForOutputChange();
    transport().stopForOutputChange(true);
    EXPECT_EQ(model->status(), "");
}

TEST_F(PreviewTransportTest, aFailedPlayTaskShowsItsSentenceAndLoadsNothing) {
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    // Counted before the failure, since playing has its own effect on the engine; the failure must
    // not add another stop.
    const int stops = engine().stops;
    tasks().fail("The sound could not be accessed. Check its source folder.", false);
    EXPECT_EQ(model->status(), "The sound could not be accessed. Check its source folder.");
    EXPECT_EQ(model->previewPreparation(),
              NativePreviewPreparation::failed(door.id,
                                               "The sound could not be accessed. Check its source folder."));
    // Both the wish to play and the pending position are dropped, so nothing waits for a load that
    // will not come.
    EXPECT_FALSE(transport().wantsPlayback());
    EXPECT_FALSE(transport().pendingSourcePosition());
    EXPECT_EQ(engine().stops, stops);

    // The engine refusing the file is a failure with its sentence.
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    engine().unplayable.insert("broken.wav");
    // The task succeeds here and the refusal comes from the engine, so this failure arises while
    // loading and must reach the same end state.
    tasks().ready(PreparedPreview{"broken.wav", 3, std::nullopt, false});
    EXPECT_EQ(model->status(), "The file could not be played.");
    EXPECT_EQ(model->previewPreparation().kind, Kind::failed);
    EXPECT_FALSE(engine().hasPlayer());
    // A failed play must let the timer park too; otherwise it would keep ticking with no sound.
    queue.advance(0.2);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

TEST_F(PreviewTransportTest, externalAudioPlaysOrShowsWhyNot) {
    // A library sound is in preparation when the external one is tried. It is given up even though
    // the external file cannot be played, so no id is left behind.
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    int stopped = 0;
    engine().unplayable.insert("voice.bad");
    model->playExternalAudio("voice.bad", "Voice");
    EXPECT_EQ(model->status(), "The file could not be played.");
    EXPECT_FALSE(engine().hasPlayer());
    EXPECT_FALSE(transport().playingID());
    EXPECT_FALSE(transport().externalTitle());
    EXPECT_EQ(stopped, 0);

    PeakSnapshot voicePeaks{2, 48000, 1, {5, 6, 7}, std::nullopt};
    // Entered before the play, because the waveform is read from here once the queue runs.
    tasks().waveforms["voice.wav"] = voicePeaks;
    model->playExternalAudio("voice.wav", "Voice");
    EXPECT_TRUE(engine().playing);
    EXPECT_EQ(transport().externalTitle(), "Voice");
    // External audio plays under its title only; it has no library item, so anything that asks for
    // the current sound must cope with none.
    EXPECT_FALSE(model->currentItem());
    // The sound is heard at once while its waveform waits for the queue, so this in-between state
    // is one the interface can see.
    EXPECT_TRUE(transport().waveformLoading());
    queue.runPending();
    EXPECT_EQ(transport().playbackPeak(), voicePeaks);
    EXPECT_FALSE(transport().waveformLoading());

    transport().setExternalStop([&] { ++stopped; });
    model->stopPlayback();
    model->stopPlayback();
    // Two stops, one call: the handler belongs to a single external play and is used up by the
    // first stop.
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(transport().playbackPeak());

    model->setTransportSuspended(true);
    // External audio and streams are refused outright while suspended, unlike library sounds,
    // which still load.
    model->playExternalAudio("voice.wav", "Voice");
    model->playStream("https://example.com/a.mp3", "A");
    EXPECT_FALSE(engine().hasPlayer());
    EXPECT_TRUE(fakes.player->streams.empty());
}

TEST_F(PreviewTransportTest, aStreamPlaysLoopsEndsAndFails) {
    model->setVolume(0.3f);
    model->playStream("https://example.com/rain.mp3", "Rain");
    ASSERT_EQ(fakes.player->streams.size(), 1u);
    auto stream = fakes.player->streams.back();
    EXPECT_TRUE(stream->playing);
    EXPECT_FLOAT_EQ(stream->volume, 0.3f);
    EXPECT_EQ(queue.activeTimerCount(), 1u);
    // A stream can start before its length is known. Until then the length reads 0, which must not
    // be taken for an end already reached.
    EXPECT_DOUBLE_EQ(model->playbackDuration(), 0); // unknown yet
    stream->duration = 4;

    model->seek(1.5);
    // The seek arrives as a fraction, 900 parts of 600 per second, which is 1.5 s.
    EXPECT_EQ(stream->seeks.back(), std::make_pair(std::int64_t{900}, std::int64_t{600}));
    // 0.01 s before the end of a 4 s stream counts as the end, so the tick need not hit the exact
    // last moment.
    stream->time = 3.99;
    queue.advance(0.05); // end without loop
    EXPECT_FALSE(stream->playing);
    EXPECT_FALSE(transport().wantsPlayback());
    queue.advance(0.2);
    EXPECT_EQ(queue.activeTimerCount(), 1u); // a stream never parks

    // 4 − 3.96 = 0.04 s is left. Pressing play here would otherwise end again on the next tick.
    stream->time = 3.96; // within 0.05 s: play starts over
    model->togglePlayback();
    EXPECT_DOUBLE_EQ(stream->time, 0);
    EXPECT_TRUE(stream->playing);
    transport().setLoop(true);
    stream->time = 3.99;
    queue.advance(0.05);
    EXPECT_DOUBLE_EQ(stream->time, 0);
    EXPECT_TRUE(stream->playing);

    // The first round fails with a sentence of its own and the second with none, which is when the
    // general one is shown.
    for (const auto& failure :
         {std::optional<std::string>("The server went away."), std::optional<std::string>()}) {
        // The outer value says that the stream failed, the inner one why. Filling the outer one
        // with an empty inner one gives a failure without a reason.
        stream->failure.emplace(failure);
        const int changesBefore = changes;
        queue.advance(0.05);
        EXPECT_EQ(model->status(), failure.value_or("The preview could not be streamed."));
        // Read through the test's own handle, as the player should have let go of the stream by
        // now.
        EXPECT_TRUE(stream->destroyed);
        EXPECT_FALSE(transport().externalTitle());
        EXPECT_GT(changes, changesBefore);
        queue.advance(0.1);
        EXPECT_EQ(queue.activeTimerCount(), 0u);
        // Gives the next round a new stream to fail, and shows that plain http is accepted as well
        // as https.
        model->playStream("http://example.com/rain.mp3", "Rain");
        stream = fakes.player->streams.back();
    }
}

TEST_F(PreviewTransportTest, onlyWebURLsStream) {
    // The scheme must be http or https and something must follow it: "https:" has no host, and
    // "example.com/a.mp3" has no scheme.
    for (const char* url : {"file:///etc/passwd", "ftp://example.com/a.mp3", "javascript:alert(1)",
                            "https:", "", "example.com/a.mp3"}) {
        SCOPED_TRACE(url);
        const auto revision = model->statusRevision();
        model->playStream(url, "Bad");
        EXPECT_EQ(model->status(), "The preview could not be streamed.");
        // The text is the same in each round, so only the revision shows that the refusal was
        // announced again.
        EXPECT_EQ(model->statusRevision(), revision + 1);
        EXPECT_FALSE(transport().externalTitle());
    }
    EXPECT_TRUE(fakes.player->streams.empty());
    // The scheme is compared without regard to case.
    model->playStream("HTTPS://example.com/a.mp3", "Good");
    EXPECT_EQ(fakes.player->streams.size(), 1u);
}

TEST_F(PreviewTransportTest, regionEditingParksPlaybackAndResumesFromTheRegion) {
    model->setSelection({door.id}, {door.id});
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    loadPlain();
    play(2);
    const auto generation = transport().generation();
    // Editing a region stops the sound but remembers second 2 and that it was playing. Raising the
    // generation makes an answer to the earlier play stale.
    model->suspendForRegionEditing();
    ASSERT_TRUE(transport().regionEditing());
    EXPECT_TRUE(transport().regionEditing()->resumes);
    EXPECT_NEAR(transport().regionEditing()->position, 2, 1e-9);
    EXPECT_EQ(transport().generation(), generation + 1);
    EXPECT_FALSE(engine().playing);
    // A second call must not start over: it would record the sound as already paused and so lose
    // the wish to resume.
    model->suspendForRegionEditing(); // already editing this sound
    EXPECT_EQ(transport().generation(), generation + 1);

    // During editing there is no playback to toggle, so the button changes only what happens
    // afterwards. The second toggle sets it back for the next part.
    model->togglePlayback(); // flips whether it resumes
    EXPECT_FALSE(transport().regionEditing()->resumes);
    model->togglePlayback();

    transport().setRegion(SoundRegion{3, 5});
    model->resumeAfterRegionEditing();
    EXPECT_FALSE(transport().regionEditing());
    // The new region wins over the remembered second 2, so the sound continues at the start of
    // what was just chosen.
    EXPECT_EQ(*transport().pendingSourcePosition(), 3);
    EXPECT_TRUE(transport().wantsPlayback());
    queue.runPending();
    EXPECT_EQ(tasks().previews.back().region, (SoundRegion{3, 5}));

    // Without a region the remembered position is kept, and the play state follows the flag.
    queue.runPending();
    tasks().ready(PreparedPreview{"door.wav", 10, SoundRegion{3, 5}, false});
    model->suspendForRegionEditing();
    // Turns resuming off, so the end of this edit must leave the sound paused.
    model->togglePlayback();
    transport().setRegion(std::nullopt);
    model->resumeAfterRegionEditing();
    // Second 3 is where the loaded region began when editing started. With the region removed
    // there is no start to jump to, so it stays.
    EXPECT_EQ(*transport().pendingSourcePosition(), 3);
    EXPECT_FALSE(transport().wantsPlayback());
}

TEST_F(PreviewTransportTest, playbackWaveformsAreStoredOnceAndStaleOnesDropped) {
    PeakSnapshot peaks{10, 48000, 2, {1, 2, 3}, std::nullopt};
    tasks().waveforms["door.wav"] = peaks;
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    // The three revisions are read after the play call, so the increases below belong to the
    // waveform alone.
    const auto list = model->listRevision();
    const auto peaksRevision = model->peaksRevision();
    const auto metadata = model->searchMetadataRevision();
    transport().loadPlaybackWaveform("door.wav", door.id, false);
    queue.runPending();
    EXPECT_EQ(transport().playbackPeak(), peaks);
    EXPECT_EQ(model->peaks().at(door.id), peaks);
    // One new waveform raises each counter by exactly one. More would make the lists that follow
    // them refresh without need.
    EXPECT_EQ(model->listRevision(), list + 1);
    EXPECT_EQ(model->peaksRevision(), peaksRevision + 1);
    EXPECT_EQ(model->searchMetadataRevision(), metadata + 1);

    transport().loadPlaybackWaveform("door.wav", door.id, true); // already stored: no counters
    queue.runPending();
    EXPECT_EQ(model->peaksRevision(), peaksRevision + 1);

    tasks().waveforms["bell.wav"] = PeakSnapshot{1, 48000, 1, {9}, std::nullopt};
    transport().loadPlaybackWaveform("bell.wav", door.id, true);
    // The waveform read has been asked for but has not run. Starting another sound cancels it, so
    // running the queue must not show its peaks for the wrong sound.
    model->playSound(bell, false, false, std::nullopt, std::nullopt); // cancels the read
    queue.runPending();
    EXPECT_FALSE(transport().playbackPeak());
    EXPECT_FALSE(model->peaks().contains(bell.id));
}

TEST_F(PreviewTransportTest, selectionOrderComesFirstThenTheRestById) {
    // The first list gives the order and the second says what is selected. "gone" matches no item
    // and is left out, and bell is selected without a place in the order, so it follows at the
    // end.
    model->setSelection({rain.id, "gone", door.id}, {door.id, bell.id, rain.id, "gone"});
    std::vector<std::string> ids;
    for (const auto& item : model->selectedItems()) {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{rain.id, door.id, bell.id}));
    // With nothing playing, the first selected sound counts as the current one.
    EXPECT_EQ(model->currentItem()->id, rain.id);

    model->togglePlayback(); // nothing loaded: plays the first selected sound
    EXPECT_EQ(transport().playingID(), rain.id);
    EXPECT_EQ(model->currentItem()->id, rain.id);
}

TEST_F(PreviewTransportTest, volumesAreClampedToTheUnitRange) {
    const struct {
        float given;
        float applied;
    } cases[] = {{0.4f, 0.4f}, {-1, 0}, {3, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    // The engine is checked along with the model, since a raw value passed on to it would be heard
    // even if the model showed the right one. NaN must come out as silence.
    for (const auto& c : cases) {
        model->setVolume(c.given);
        EXPECT_FLOAT_EQ(model->volume(), c.applied);
        EXPECT_FLOAT_EQ(engine().volume, c.applied);
    }
}

TEST_F(PreviewTransportTest, aSuspendedTransportStaysParkedUntilItResumes) {
    model->setTransportSuspended(true);
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runPending();
    loadPlain();
    // Suspending stops the ticking, not the sound: this play loads and runs as usual while no
    // timer follows it.
    EXPECT_TRUE(engine().playing);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
    model->setTransportSuspended(false);
    EXPECT_EQ(queue.activeTimerCount(), 1u);
    // No time is advanced here: resuming queues a tick of its own, so the transport catches up
    // with the running sound without waiting for the first interval.
    queue.runPending(); // the immediate tick
    EXPECT_TRUE(transport().wasPlayingAtLastTick());
}

} // namespace
} // namespace zav
