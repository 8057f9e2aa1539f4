/*
 * Takes a whole NativeLibraryModel through construction, start-up and shut-down, with fake
 * services and a real state file in a temporary folder. A typical test writes the state file,
 * opens the model, settles start-up by driving the manual queue, then looks at the model and,
 * after shutDown(), at the saved file. Work posted to the queue waits until a test drives it, so
 * the order of runUntil, runPending and advance matters. State is written on a writer's queue,
 * which is why a wait, a flush or the end of the model comes before savedState().
 */
#include "ModelFixture.h"
#include "model/NativeStateFile.h"
#include "platform/AudioDevice.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/files/FolderWatcher.h"
#include "storage/library/LibraryIndex.h"

#include <future>
#include <limits>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::makeTemporaryFolder;
using testing::ModelFixture;

// Adds a start-up helper to the fixture. A test that stops early still has its model shut down by
// the fixture's TearDown.
class NativeLibraryModelTest : public ModelFixture {
protected:
    // Runs the start-up to its end.
    void startAndSettle() {
        auto job = model->startUp();
        // Call this once per model, since a second startUp() returns no job. A failed ASSERT
        // leaves only this helper; the calling test carries on.
        ASSERT_TRUE(job);
        ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
        // Work posted to the queue may still wait when the job is done; one more pass delivers it
        // before the test looks.
        queue.runPending();
    }
};

TEST_F(NativeLibraryModelTest, everyServiceIsRequired) {
    // Each round starts from a complete set and takes out one service, so the exception can only
    // come from that one. Rounds 0 to 4 reset a pointer, and round 5 clears the makeTasks
    // function.
    for (int missing = 0; missing < 6; ++missing) {
        auto services = fakes.services();
        switch (missing) {
        case 0: services.desktop.reset(); break;
        case 1: services.player.reset(); break;
        case 2: services.projects.reset(); break;
        case 3: services.settings.reset(); break;
        case 4: services.maintenance.reset(); break;
        default: services.makeTasks = nullptr; break;
        }
        EXPECT_THROW(NativeLibraryModel::make(queue, services, folder), std::invalid_argument) << missing;
    }
}

TEST_F(NativeLibraryModelTest, aNewModelIsIdleWithItsComponentsInPlace) {
    open();
    EXPECT_EQ(model->status(), "Loading library…");
    EXPECT_EQ(model->statusRevision(), 0);
    EXPECT_EQ(model->filter(), "all");
    EXPECT_EQ(model->query(), "");
    EXPECT_FALSE(model->startupStarted());
    EXPECT_FALSE(model->hasTransportTimer());
    EXPECT_EQ(queue.activeTimerCount(), 0u);
    EXPECT_EQ(queue.runPending(), 0u); // construction started nothing
    // The fakes record what the model had them make, so comparing addresses shows that the model
    // uses those very objects.
    ASSERT_EQ(fakes.tasks.size(), 1u);
    EXPECT_EQ(&model->tasks(), fakes.tasks.front());
    ASSERT_EQ(fakes.player->engines.size(), 1u);
    EXPECT_EQ(&model->audio(), fakes.player->engines.front());
    EXPECT_EQ(model->audio().generation(), 0);
    EXPECT_FALSE(model->audio().hasPlayer());
    EXPECT_FALSE(model->projectStoreWasOpened());
}

TEST_F(NativeLibraryModelTest, aPrivateModelKeepsEverythingInItsOwnFolder) {
    // Removed first so that its absence at the end proves that nothing was left there by the
    // private model.
    fs::remove_all(applicationFolder());
    open();
    EXPECT_EQ(model->stateURL(), folder / "native-state.json");
    EXPECT_EQ(model->stateFolder(), folder);
    EXPECT_EQ(model->projectStateDirectory(), folder);
    EXPECT_EQ(model->library().indexFileURLOverride, folder / "library-index.json");
    EXPECT_FALSE(model->listensAutomatically());
    EXPECT_FALSE(model->hasOutputObserver());
    EXPECT_TRUE(fakes.player->observers.empty());

    model->projects();
    EXPECT_EQ(fakes.projects->openedFolders, std::vector<fs::path>{folder});
    model->setStateValue("native:volume", 0.25);
    startAndSettle();
    model->shutDown();
    EXPECT_EQ(savedState()["native:volume"], 0.25);
    EXPECT_FALSE(fs::exists(applicationFolder()));
}

TEST_F(NativeLibraryModelTest, projectsMayLiveInAFolderOfTheirOwn) {
    // The fourth argument of make moves only the project store; without it, projects share
    // `folder` with the state file, as in the test above.
    const fs::path projects = makeTemporaryFolder("projects");
    model = NativeLibraryModel::make(queue, services(), folder, projects);
    EXPECT_EQ(model->projectStateDirectory(), projects);
    model->projects();
    model->projects();
    EXPECT_EQ(fakes.projects->openedFolders, std::vector<fs::path>{projects}); // opened once
}

TEST_F(NativeLibraryModelTest, theMainModelUsesTheApplicationFolderAndWatchesTheOutput) {
    fs::remove_all(applicationFolder());
    // Without a folder argument the model works in applicationFolder() and observes the audio
    // output. That folder is shared by the tests, so it is removed before and after.
    model = NativeLibraryModel::make(queue, services());
    EXPECT_EQ(model->stateURL(), applicationFolder() / "native-state.json");
    EXPECT_EQ(model->projectStateDirectory(), applicationFolder());
    EXPECT_FALSE(model->library().indexFileURLOverride);
    EXPECT_TRUE(model->listensAutomatically());
    ASSERT_EQ(fakes.player->observers.size(), 1u);
    const auto observer = fakes.player->observers.front();
    observer->fire(); // stops the preview; nothing plays
    model->shutDown();
    // The fake's record can still be read after the model let its observer go, which is how the
    // stop and the destruction are seen.
    EXPECT_TRUE(observer->stopped);
    EXPECT_TRUE(observer->destroyed);
    EXPECT_FALSE(model->hasOutputObserver());
    model.reset();
    fs::remove_all(applicationFolder());
}

// An observer that reads the output now and then reports a change a while after it happened: a preview
// asked for after the last reading that still found the old output may already play on the new one and
// goes on (a click just after an output came back plays); one asked for before stops.
TEST_F(NativeLibraryModelTest, anOutputChangeStopsOnlyAPreviewAskedForBeforeTheOldOutputWasLastSeen) {
    fs::remove_all(applicationFolder());
    model = NativeLibraryModel::make(queue, services());
    const LibrarySnapshot::Item door = linkedItemAt("Doors/door.wav");
    model->content().setItems({door});
    auto job = model->startUp();
    ASSERT_TRUE(job);
    ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
    queue.runPending();
    ASSERT_EQ(fakes.player->observers.size(), 1u);
    const auto observer = fakes.player->observers.front();
    auto& engine = *fakes.player->engines.front();
    auto& tasks = *fakes.tasks.front();
    // Asks for the preview and then plays the part of the background preparation: the first
    // runPending lets the request through, ready() hands back a prepared preview of ten seconds,
    // and the second runPending delivers it. The engine is told the duration of door.wav before
    // that delivery.
    const auto playDoor = [&] {
        model->playSound(door, false, false, std::nullopt, std::nullopt);
        queue.runPending();
        engine.durations["door.wav"] = 10;
        tasks.ready(PreparedPreview{"door.wav", 10, model->transport().region(), false});
        queue.runPending();
        return model->isPlaying();
    };

    struct Case {
        const char* when;
        // Exactly 0 stands for an observer that has no such reading, not for the moment of the
        // play.
        double lastSeenOldOutput; // seconds from the play, negative: before it
        bool plays;
    };
    for (const Case& c : {Case{"the old output last seen before the play", -0.3, true},
                          Case{"the old output seen after the play", 0.2, false},
                          Case{"an observer that hears changes as they happen", 0, false}}) {
        SCOPED_TRACE(c.when);
        const auto asked = queue.now();
        ASSERT_TRUE(playDoor());
        queue.advance(0.5);
        // With the change reported 0.5 s after the request, 0.2 gives a reading 200 ms after
        // `asked`, so the preview is stopped; -0.3 gives one 300 ms before it, so the preview goes
        // on. 0 leaves unchangedAt empty, and then the preview is stopped too.
        observer->unchangedAt = c.lastSeenOldOutput == 0
                                    ? std::nullopt
                                    : std::optional<MainQueue::Clock::time_point>(
                                          asked + std::chrono::duration_cast<MainQueue::Clock::duration>(
                                                      std::chrono::duration<double>(c.lastSeenOldOutput)));
        // The counter keeps rising from row to row, so only the difference is checked; it rises by
        // one even when the preview plays on.
        const auto changes = model->outputChanges();
        observer->fire();
        EXPECT_EQ(model->outputChanges(), changes + 1);
        EXPECT_EQ(model->isPlaying(), c.plays);
        if (!c.plays) {
            EXPECT_EQ(model->status(), "") << "stopped as Stop stops it, with no sentence";
        }
        // Ends the preview that survived the first row, so that the next row starts with nothing
        // playing.
        model->stopPlayback();
        queue.runPending();
    }

    // The change left no default output (PipeWire moved the preview onto its Dummy Output before the
    // stream heard of it): the sound was cut off, and the status line says so.
    ASSERT_TRUE(playDoor());
    queue.advance(0.5);
    observer->unchangedAt.reset();
    // This flag is the only difference from the last row of the table: the preview stops in both,
    // but here the status line gets a sentence.
    observer->outputGone = true;
    observer->fire();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->status(), kOutputStoppedMessage);
    observer->outputGone = false;
    model->postStatus("");

    // Another output came or went: the list on screen follows, and the preview plays on.
    ASSERT_TRUE(playDoor());
    int told = 0;
    // Replaced only after the preview plays, so that `told` counts the output change and not the
    // notices of the play itself.
    model->onChange = [&] { ++told; };
    const auto changes = model->outputChanges();
    observer->unchangedAt.reset();
    observer->fire(OutputChange::outputList);
    EXPECT_EQ(model->outputChanges(), changes + 1);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(model->isPlaying());
    // With nothing playing, a change of the default leaves the status line alone.
    model->stopPlayback();
    queue.runPending();
    model->postStatus("Library ready");
    observer->fire();
    EXPECT_EQ(model->status(), "Library ready");
    // The callback refers to the local `told`, so it is dropped before the model is shut down.
    model->onChange = nullptr;
    model->shutDown();
    model.reset();
    fs::remove_all(applicationFolder());
}

// A stored value of some JSON kind and the volume that construction should make of it.
struct VolumeCase {
    json stored;
    float volume;
};

TEST_F(NativeLibraryModelTest, theStoredVolumeIsReadAndClamped) {
    // Numbers, Booleans and numeric texts are read and then held between 0 and 1: 1.7 gives 1, -2
    // gives 0, true gives 1, and "1e999", too large for a double, gives 1. "nan", an array and a
    // text with a leading blank are refused and leave the default of 0.8.
    const std::vector<VolumeCase> cases = {
        {1.7, 1.0f},   {-2, 0.0f},   {"0.5", 0.5f},     {0.25, 0.25f}, {true, 1.0f},
        {"1e999", 1.0f}, {"nan", 0.8f}, {json::array(), 0.8f}, {" 0.5", 0.8f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.stored.dump());
        writeState(json{{"native:volume", test.stored}});
        open();
        EXPECT_FLOAT_EQ(model->volume(), test.volume);
        // Ends this model's writing before the next row replaces the state file that both use.
        model->shutDown();
        model.reset();
    }
    fs::remove(stateFile());
    open();
    EXPECT_FLOAT_EQ(model->volume(), 0.8f);
}

TEST_F(NativeLibraryModelTest, aNonFiniteVolumeIsRefusedAndTheNextChangeIsSaved) {
    open();
    model->setStateValue("native:volume", std::numeric_limits<double>::quiet_NaN());
    startAndSettle();
    EXPECT_FLOAT_EQ(model->volume(), 0.8f); // the default stays
    // The refused value leaves no entry at all. JSON cannot express NaN or infinity, and nlohmann
    // would write either as null.
    EXPECT_EQ(model->stateValue("native:volume"), nullptr);
    // Start-up's scan has said since that there is no library folder; the next change saves.
    const std::string status = model->status();
    model->setStateValue("native:volume", std::numeric_limits<double>::infinity());
    model->setStateValue("zavlib:favs", json{{"a", 1}});
    model->flushStateSaves();
    queue.runPending();
    EXPECT_EQ(model->status(), status);
    // Comparing the whole file shows that the favourites were saved and that neither refused
    // volume left a key behind.
    EXPECT_EQ(savedState(), json({{"zavlib:favs", {{"a", 1}}}}));
}

TEST_F(NativeLibraryModelTest, constructionTakesOnlyStoredBooleansAndStartUpAlsoTexts) {
    // The text "true" is ignored by construction and taken by start-up, so loop is false first and
    // true after settling. The number 0 already counts as false at construction.
    writeState(json{{"native:loop", "true"}, {"native:feedback-sounds", 0}});
    open();
    EXPECT_FALSE(model->loop());
    EXPECT_FALSE(NativeFeedback::enabled);
    startAndSettle();
    EXPECT_TRUE(model->loop());
}

TEST_F(NativeLibraryModelTest, theFeedbackSwitchFollowsAStoredBooleanElseIsOn) {
    // Only a Boolean or a number can turn the sounds off: 0 does, while the texts "no" and "off"
    // leave them on.
    const std::vector<std::pair<json, bool>> cases = {{false, false}, {true, true}, {0, false},
                                                      {"no", true},   {"off", true}, {json::object(), true}};
    for (const auto& [stored, enabled] : cases) {
        SCOPED_TRACE(stored.dump());
        writeState(json{{"native:feedback-sounds", stored}, {"native:loop", 1}});
        // Set to the opposite of the expected value, so a constructor that left this global alone
        // would fail. TearDown puts the earlier value back.
        NativeFeedback::enabled = !enabled;
        open();
        EXPECT_EQ(NativeFeedback::enabled, enabled);
        EXPECT_TRUE(model->loop()); // a number counts as a Boolean
        model->shutDown();
        model.reset();
    }
}

TEST_F(NativeLibraryModelTest, valuesOfTheWrongKindUnderEveryKeyReadAsTheDefaults) {
    const std::vector<std::string> keys = {"native:volume", "zavlib:vol", "native:loop", "zavlib:loop",
                                           "native:feedback-sounds", "native:default-editor",
                                           "native:studio-beta-enabled", "native:migrationVersion"};
    // Each round puts the same wrong value under all the keys at once. A null that is present must
    // read like a missing key.
    for (const json& wrong : {json::array({1}), json::object({{"a", 1}}), json(nullptr)}) {
        SCOPED_TRACE(wrong.dump());
        json state = json::object();
        for (const auto& key : keys) {
            state[key] = wrong;
        }
        writeState(state);
        NativeFeedback::enabled = false;
        open();
        startAndSettle();
        EXPECT_FLOAT_EQ(model->volume(), 0.8f);
        EXPECT_FALSE(model->loop());
        EXPECT_TRUE(NativeFeedback::enabled);
        EXPECT_EQ(model->defaultEditor(), NativeEditorDestination::afterEffects);
        EXPECT_TRUE(model->studioBetaEnabled());
        model->shutDown();
        EXPECT_EQ(savedState(), state); // read, never rewritten
        model.reset();
    }
}

TEST_F(NativeLibraryModelTest, startUpTakesTheOlderVolumeAndLoopKeysAsDefaults) {
    writeState(json{{"zavlib:vol", "0.3"}, {"zavlib:loop", "on"}, {"native:migrationVersion", 1}});
    open();
    // Construction passes over the older zavlib: keys and keeps its defaults; start-up then takes
    // them, so the volume goes from 0.8 to 0.3 and loop from false to true.
    EXPECT_FLOAT_EQ(model->volume(), 0.8f);
    EXPECT_FALSE(model->loop());
    startAndSettle();
    EXPECT_FLOAT_EQ(model->volume(), 0.3f);
    EXPECT_TRUE(model->loop());
    EXPECT_EQ(model->stateWriteRevision(), 0); // defaults only: nothing written

    // Once stored, the native: keys win over the older ones: the file now holds both 0.3 and 0.6,
    // and the next start takes 0.6, just as "off" beats the older "on".
    model->setStateValue("native:volume", 0.6);
    model->setStateValue("native:loop", "off");
    model->shutDown();
    model.reset();
    open();
    startAndSettle();
    EXPECT_FLOAT_EQ(model->volume(), 0.6f);
    EXPECT_FALSE(model->loop());
}

TEST_F(NativeLibraryModelTest, aPendingWriteOfTheSameFileEndsBeforeTheFileIsRead) {
    open();
    model->setStateValue("zavlib:favs", json{{"a", 1}});
    // The change still waits for the end of the turn when a second model opens the same file.
    auto second = NativeLibraryModel::make(queue, services(), folder);
    // No turn of the queue ran since the change, so the second model can only see the favourites
    // if opening it first brought the first model's save to its end.
    EXPECT_EQ(second->state()["zavlib:favs"], json({{"a", 1}}));
    second->shutDown();
}

TEST_F(NativeLibraryModelTest, anUnreadableStateFileIsKeptAndTheFirstSaveWritesACompleteState) {
    // The text breaks off after the tags key and does not parse. Its exact bytes must be kept
    // aside while the model starts from an empty object.
    writeFileAtomically(stateFile(), R"({"zavlib:favs": {"a": 1}, "zavlib:tags": )");
    open();
    EXPECT_EQ(model->state(), json::object());
    ASSERT_TRUE(model->keptAsideStateFile());
    EXPECT_EQ(readFile(*model->keptAsideStateFile()), R"({"zavlib:favs": {"a": 1}, "zavlib:tags": )");
    // The user is told once, in the status line and the activity log, naming the kept file.
    const std::string kept = model->keptAsideStateFile()->filename().string();
    EXPECT_EQ(model->status(), "Your saved favourites, tags, pools and settings could not be read. The file was kept as " +
                                   kept + " and the library started without them.");
    const auto& log = model->activity().log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.front().message, model->status());
    EXPECT_EQ(log.front().outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    model->setStateValue("native:volume", 0.5);
    // RecordingWrites counts a write before the bytes reach the file, so waitForWrites also
    // flushes; reading on the count alone could come too early.
    waitForWrites(1);
    // The save holds just the new volume: the favourites in the unreadable text are not merged
    // into it.
    EXPECT_EQ(savedState(), json({{"native:volume", 0.5}}));
    EXPECT_TRUE(fs::exists(*model->keptAsideStateFile()));
    model->shutDown();

    // The next start reads the new file and says nothing more.
    open();
    EXPECT_FALSE(model->keptAsideStateFile());
    EXPECT_TRUE(model->activity().log().empty());
    EXPECT_EQ(model->status().find("could not be read"), std::string::npos);
}

TEST_F(NativeLibraryModelTest, theCatalogueIsReadOnceAndAnythingUnusableIsEmpty) {
    const fs::path catalogue = folder / "catalog.json";
    // An object is taken as it is. An array, though valid JSON, and a text that breaks off both
    // give an empty object.
    const std::vector<std::pair<std::string, json>> cases = {
        {R"({"pools": [["misc", "Misc"]]})", json::parse(R"({"pools": [["misc", "Misc"]]})")},
        {R"(["pools"])", json::object()},
        {R"({"pools": )", json::object()},
    };
    for (const auto& [bytes, expected] : cases) {
        writeFileAtomically(catalogue, bytes);
        // `this->` is required: the new local variable hides the method of the same name within
        // its own initializer.
        auto services = this->services();
        services.catalogFile = catalogue;
        auto made = NativeLibraryModel::make(queue, services, folder);
        EXPECT_EQ(made->catalog(), expected) << bytes;
        made->shutDown();
    }
    auto services = this->services();
    services.catalogFile = folder / "missing.json";
    auto missing = NativeLibraryModel::make(queue, services, folder);
    EXPECT_EQ(missing->catalog(), json::object());
    missing->shutDown();

    open(); // the shipped catalogue
    EXPECT_TRUE(model->catalog().contains("pools"));
}

TEST_F(NativeLibraryModelTest, startUpRunsOnceAndNotAfterShutDown) {
    open();
    auto first = model->startUp();
    ASSERT_TRUE(first);
    EXPECT_TRUE(model->startupStarted());
    // The answer is a null job both while the first start-up runs and after it has ended, so a
    // caller must test the result before waiting on it.
    EXPECT_FALSE(model->startUp());
    ASSERT_TRUE(queue.runUntil([&] { return first->isDone(); }));
    EXPECT_FALSE(model->startupTask().isValid()); // cleared when it ended
    EXPECT_FALSE(model->startUp());

    auto other = NativeLibraryModel::make(queue, services(), makeTemporaryFolder("model"));
    other->shutDown();
    EXPECT_FALSE(other->startUp());
    EXPECT_FALSE(other->startupStarted());
}

TEST_F(NativeLibraryModelTest, startUpRemovesRetiredAppearanceKeysWithOrWithoutMigration) {
    for (const bool migrated : {true, false}) {
        SCOPED_TRACE(migrated);
        json state = {{"native:appearance", "dark"}, {"native:navigation-style", "tabs"}, {"native:volume", 0.5}};
        if (migrated) {
            state["native:migrationVersion"] = 1;
        }
        writeState(state);
        open();
        startAndSettle();
        model->shutDown();
        // The object written above becomes the expectation once the two retired keys are gone.
        // Comparing it whole also shows that the round without a migration version gets none
        // added.
        state.erase("native:appearance");
        state.erase("native:navigation-style");
        EXPECT_EQ(savedState(), state);
        model.reset();
    }
}

TEST_F(NativeLibraryModelTest, startUpMakesTheTransportTimerParkedWhileSuspended) {
    open();
    startAndSettle();
    EXPECT_TRUE(model->transportTimerIsRunning());
    EXPECT_EQ(queue.activeTimerCount(), 1u);
    queue.advance(0.2); // ticks run without effect
    model->shutDown();
    EXPECT_FALSE(model->transportTimerIsRunning());
    EXPECT_EQ(queue.activeTimerCount(), 0u);

    auto suspended = NativeLibraryModel::make(queue, services(), makeTemporaryFolder("model"));
    suspended->setTransportSuspended(true);
    auto job = suspended->startUp();
    ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
    // Having a timer and running it are separate here: start-up makes the timer even while
    // suspended but leaves it parked. The queue counts 0 active timers only because the first
    // model, on the same queue, was shut down above.
    EXPECT_TRUE(suspended->hasTransportTimer());
    EXPECT_FALSE(suspended->transportTimerIsRunning());
    EXPECT_EQ(queue.activeTimerCount(), 0u);
    suspended->shutDown();
}

TEST_F(NativeLibraryModelTest, startUpWatchesTheLibraryFolderUntilShutDown) {
    const fs::path library = makeTemporaryFolder("library");
    open();
    // Set before start-up, which then makes the watcher for this folder. The model further down
    // has no library folder and gets no watcher.
    model->library().rootURLOverride = library;
    startAndSettle();
    ASSERT_NE(model->watcher(), nullptr);
    EXPECT_EQ(model->watcher()->root(), library);
    EXPECT_TRUE(model->watcher()->isWatching());
    model->shutDown();
    ASSERT_NE(model->watcher(), nullptr); // the watcher stays, without its stream
    EXPECT_FALSE(model->watcher()->isWatching());

    auto noFolder = NativeLibraryModel::make(queue, services(), makeTemporaryFolder("model"));
    auto job = noFolder->startUp();
    ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
    EXPECT_EQ(noFolder->watcher(), nullptr);
    noFolder->shutDown();
}

TEST_F(NativeLibraryModelTest, aStartUpCutShortByShutDownLeavesTheModelAlone) {
    const fs::path library = makeTemporaryFolder("library");
    open();
    model->library().rootURLOverride = library;
    // Two promises hold the cache read at a known point: `entered` tells the test that the read
    // began, and `released` keeps it there until after shutDown(). Without them start-up might end
    // first and the test would prove nothing.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The read has to happen away from the test's thread, as its wait would otherwise block
    // runUntil for good. It may also run only once, since a second set_value on the same promise
    // throws.
    model->library().cacheReadOverride = [&entered, released](const std::string&, const fs::path&) {
        entered.set_value();
        released.wait();
        return LibraryIndex::LoadResult{};
    };
    auto job = model->startUp();
    auto enteredFuture = entered.get_future();
    ASSERT_TRUE(queue.runUntil([&] {
        // A wait of zero seconds only polls, so runUntil can go on driving the queue between
        // looks.
        return enteredFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    const auto status = model->status();
    model->shutDown();
    // Released only now, so the rest of start-up meets a model already shut down; it must then add
    // no watcher, no timer and no status text.
    release.set_value();
    ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
    queue.runPending();
    EXPECT_EQ(model->watcher(), nullptr);
    EXPECT_EQ(model->status(), status);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

TEST_F(NativeLibraryModelTest, aStartUpOutlivedByItsModelEndsQuietly) {
    open();
    model->library().rootURLOverride = makeTemporaryFolder("library");
    auto job = model->startUp();
    // The test gives up its model while start-up is still under way and keeps only the job, which
    // must come to an end without it.
    model.reset();
    ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
    // result() is asked because an exception inside the job would not show in isDone().
    EXPECT_NO_THROW(job->result());
}

TEST_F(NativeLibraryModelTest, shutDownWritesThePendingStateAndProjectsAndCanBeRepeated) {
    open();
    model->projects();
    model->setStateValue("zavlib:favs", json{{"a", 1}});
    model->shutDown(); // no turn of the queue in between
    EXPECT_TRUE(model->isShuttingDown());
    EXPECT_EQ(savedState()["zavlib:favs"], json({{"a", 1}}));
    ASSERT_NE(fakes.projects->opened, nullptr);
    // The second shutDown() below must change nothing the user sees, so the status revision is
    // compared around it.
    EXPECT_EQ(fakes.projects->opened->flushes, 1);
    const auto revision = model->statusRevision();
    model->shutDown();
    EXPECT_TRUE(model->isShuttingDown());
    EXPECT_EQ(model->statusRevision(), revision);

    auto unopened = NativeLibraryModel::make(queue, services(), makeTemporaryFolder("model"));
    unopened->shutDown();
    // Both models share fakes.projects, so the one folder counted here is the one the first model
    // opened through projects().
    EXPECT_EQ(fakes.projects->openedFolders.size(), 1u); // shut-down opens no store
}

TEST_F(NativeLibraryModelTest, aModelDroppedWithoutShutDownStillWritesItsLastChange) {
    open();
    model->setStateValue("native:volume", 0.1);
    // Destroying the model has to finish the write itself: no turn of the queue ran, and the file
    // is read straight afterwards.
    model.reset();
    EXPECT_EQ(savedState()["native:volume"], 0.1);
}

TEST_F(NativeLibraryModelTest, theDefaultEditorIsTheStoredDestinationElseAfterEffects) {
    const std::vector<std::pair<json, NativeEditorDestination>> cases = {
        {"final-cut", NativeEditorDestination::finalCut},  {"premiere", NativeEditorDestination::premiere},
        {"capcut", NativeEditorDestination::capCut},       {"resolve", NativeEditorDestination::resolve},
        {"Final-Cut", NativeEditorDestination::afterEffects}, {"imovie", NativeEditorDestination::afterEffects},
        {3, NativeEditorDestination::afterEffects},        {nullptr, NativeEditorDestination::afterEffects},
    };
    open();
    EXPECT_EQ(model->defaultEditor(), NativeEditorDestination::afterEffects);
    for (const auto& [stored, destination] : cases) {
        // One model takes all the values in turn, so an earlier choice must not linger: after
        // "resolve", the misspelt "Final-Cut" gives After Effects and not the previous
        // destination.
        model->setStateValue("native:default-editor", stored);
        EXPECT_EQ(model->defaultEditor(), destination) << stored.dump();
    }
}

TEST_F(NativeLibraryModelTest, studioIsOnUnlessAStoredBooleanTurnsItOff) {
    // The number 0 counts as false and turns Studio off, but the text "false" does not and leaves
    // it on.
    const std::vector<std::pair<json, bool>> cases = {
        {false, false}, {true, true}, {0, false}, {"false", true}, {json::array(), true}};
    open();
    EXPECT_TRUE(model->studioBetaEnabled());
    for (const auto& [stored, enabled] : cases) {
        model->setStateValue("native:studio-beta-enabled", stored);
        EXPECT_EQ(model->studioBetaEnabled(), enabled) << stored.dump();
    }
}

TEST_F(NativeLibraryModelTest, aLinkCarriesTheIdAScanGivesTheSound) {
    const auto link = NativeLibraryModel::Link::fromRelativePath("abc");
    // A literal id pins the result for this path: comparing two computed ids would not notice if
    // the way of making them changed. The path need not name an existing file.
    EXPECT_EQ(link.id, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(link.rel, "abc");
}

TEST_F(NativeLibraryModelTest, projectSoundPathsResolveCuesUnderTheRealLibraryFolder) {
    open();
    EXPECT_TRUE(model->projectSoundPaths().empty()); // no library folder
    EXPECT_FALSE(model->projectStoreWasOpened());

    const fs::path real = makeTemporaryFolder("library");
    const fs::path link = folder / "library-link";
    // The library is reached through a symbolic link, so the expected paths match only if the
    // model resolves the folder first.
    fs::create_directory_symlink(real, link);
    model->library().rootURLOverride = link;

    auto store = std::make_unique<fakes::FakeProjectStore>();
    store->itemsByID["a"] = LibrarySnapshot::Item{"a", "Creak", "Creak.wav", "Doors", "Doors", "Doors/Creak.wav", 12};
    store->itemsByID["b"] = LibrarySnapshot::Item{"b", "Hit", "Hit.wav", "(root)", "(root)", "Hit.wav", 3};
    // Only cues that are objects with an id the store knows count. p1 gives Creak.wav and skips
    // the number, the unknown id and the text; p2 and p3 have no usable list; p4 adds Hit.wav and
    // names Creak.wav again. The set therefore ends with two paths.
    store->documentValue = json::parse(R"({"projects": [
        {"id": "p1", "cues": [{"id": "a"}, 5, {"id": "unknown"}, "text"]},
        {"id": "p2", "cues": "not a list"},
        {"id": "p3"},
        {"id": "p4", "cues": [{"id": "b"}, {"id": "a"}]}
    ]})");
    // Handed over before the next projectSoundPaths(), which opens the store. The first call,
    // without a library folder, returned early enough to open none.
    fakes.projects->nextStore = std::move(store);

    const fs::path resolved = fs::canonical(real);
    EXPECT_EQ(model->projectSoundPaths(),
              (std::set<std::string>{(resolved / "Doors/Creak.wav").string(), (resolved / "Hit.wav").string()}));
}

} // namespace
} // namespace zav
