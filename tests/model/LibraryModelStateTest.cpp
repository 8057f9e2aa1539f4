/*
 * Checks how the library model changes its state in memory, raises its revision counters, saves to
 * the state file, and undoes or redoes edits. The tests open a model, change it through calls such
 * as setStateValue or addTag, then turn the queue by hand, which is when a background save moves
 * forward. The writes object counts the writes and can hold or fail them, so a test can act while
 * a save is pending or running. Results are read from the model's counters and status line and
 * from the file on disk. Order matters throughout: a counter is read before the change it
 * measures, and an undo step is registered before its edit.
 */
#include "ModelFixture.h"
#include "model/NativeStateFile.h"
#include "platform/Diagnostics.h"
#include "platform/Failure.h"
#include "storage/app/NativeJSONSnapshot.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ModelFixture;

class LibraryModelStateTest : public ModelFixture {};

// The three numbers are the exact increments expected from a single setStateValue on the key; zero
// means the counter must stay where it is.
struct CounterCase {
    std::string key;
    int recent;
    int list;
    int metadata;
};

TEST_F(LibraryModelStateTest, eachKeyRaisesExactlyItsCounters) {
    // The last rows guard the edges of key matching. "zavlib:name:3f2a" raises two counters while
    // the bare "zavlib:name" raises none, "zavlib:tagsets" must not pass as "zavlib:tags", and the
    // capital in "Zavlib:tags" shows that case counts.
    const std::vector<CounterCase> cases = {
        {"zavlib:recent", 1, 0, 0},
        {"zavlib:pooledits", 0, 1, 1},
        {"zavlib:pool:3f2a", 0, 1, 1},
        {"zavlib:poolboard", 0, 1, 1},
        {"zavlib:name:3f2a", 0, 1, 1},
        {"zavlib:tags", 0, 1, 1},
        {"native:changedAt", 0, 1, 1},
        {"zavlib:favs", 0, 1, 0},
        {"native:search-mode", 0, 1, 0},
        {"native:search-sort", 0, 1, 0},
        {"native:search-result-kind", 0, 0, 0},
        {"native:custom-pools", 0, 0, 0},
        {"native:deleted-pools", 0, 0, 0},
        {"zavlib:name", 0, 0, 0},
        {"zavlib:tagsets", 0, 0, 0},
        {"Zavlib:tags", 0, 0, 0},
        {"native:volume", 0, 0, 0},
    };
    open();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.key);
        // One model serves all rows, so its counters keep growing; each row therefore compares
        // differences from fresh readings, not absolute values.
        const auto recent = model->recentRevision();
        const auto list = model->listRevision();
        const auto metadata = model->searchMetadataRevision();
        const auto writes = model->stateWriteRevision();
        model->setStateValue(test.key, json::array({"x"}));
        EXPECT_EQ(model->recentRevision() - recent, test.recent);
        EXPECT_EQ(model->listRevision() - list, test.list);
        EXPECT_EQ(model->searchMetadataRevision() - metadata, test.metadata);
        // The write counter rises by one even for keys that raise nothing else, because every
        // accepted change has to reach the file.
        EXPECT_EQ(model->stateWriteRevision() - writes, 1);
        EXPECT_EQ(model->state()[test.key], json::array({"x"}));
    }
    EXPECT_EQ(changes, 0); // the callers call onChange when a page must redraw
}

TEST_F(LibraryModelStateTest, aBurstInOneTurnIsOneWriteOfTheLastValue) {
    open();
    // The queue gets no turn inside the loop, so the twenty changes are all waiting when the save
    // starts. The last one is 19 / 20.0 = 0.95, and that alone must be in the file.
    for (int i = 0; i < 20; ++i) {
        model->setStateValue("native:volume", i / 20.0);
    }
    waitForWrites(1);
    EXPECT_EQ(writes->count(), 1u);
    EXPECT_EQ(savedState()["native:volume"], 19 / 20.0);
}

TEST_F(LibraryModelStateTest, changesWhileAWriteRunsCollapseIntoOneMoreWrite) {
    open();
    writes->holdFirstWrite();
    model->setStateValue("native:volume", 0.0);
    // The count reaches 1 while the write is still held, so the changes below arrive during a
    // running write. Without this wait they would simply join the first one.
    ASSERT_TRUE(queue.runUntil([&] { return writes->count() == 1; }));
    for (int i = 1; i < 20; ++i) {
        model->setStateValue("native:volume", i / 20.0);
        queue.runPending(); // each change in a turn of its own
    }
    writes->release();
    waitForWrites(2);
    // Nineteen changes in nineteen turns still add only one write, which takes the state as it
    // stands once the first has ended.
    EXPECT_EQ(writes->count(), 2u);
    EXPECT_EQ(savedState()["native:volume"], 19 / 20.0);
}

TEST_F(LibraryModelStateTest, backgroundSavesArePrettyAndSortedImmediateSavesCompact) {
    open();
    model->setStateValue("zavlib:tags", json{{"b", json::array({"door"})}});
    model->setStateValue("native:volume", 0.5);
    waitForWrites(1);
    const std::string pretty = readFile(stateFile());
    EXPECT_NE(pretty.find('\n'), std::string::npos);
    // The tags were set before the volume, so finding "native:" ahead of "zavlib:" shows that the
    // order in the file comes from the keys and not from the order of the edits.
    EXPECT_LT(pretty.find("native:volume"), pretty.find("zavlib:tags"));

    model->setStateValue("native:loop", true);
    model->saveStateNow(); // the pending background save first, then the compact file
    EXPECT_EQ(readFile(stateFile()), encodeCompactState(model->state()));
    EXPECT_EQ(readFile(stateFile()).find('\n'), std::string::npos);
    EXPECT_EQ(savedState()["native:loop"], true);
}

TEST_F(LibraryModelStateTest, aFailedSaveShowsInTheStatusLineUntilSomethingElseChangesIt) {
    open();
    const auto revision = model->statusRevision();
    writes->failWith("No space left on device.");
    model->setStateValue("native:volume", 0.3);
    waitForWrites(1);
    EXPECT_EQ(model->status(), "Could not save changes: No space left on device.");
    EXPECT_EQ(model->statusRevision(), revision + 1);
    // A plain setStateValue does not call onChange, so this single call comes from the failure
    // appearing in the status line.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model->state()["native:volume"], 0.3); // the state in memory stays

    writes->failWith(std::nullopt);
    model->setStateValue("native:volume", 0.4);
    waitForWrites(2);
    // A later successful save neither clears the message nor raises the revision again; the text
    // stays until something else replaces it.
    EXPECT_EQ(model->status(), "Could not save changes: No space left on device.");
    EXPECT_EQ(model->statusRevision(), revision + 1);
    EXPECT_EQ(savedState()["native:volume"], 0.4); // the retry wrote the whole state
}

TEST_F(LibraryModelStateTest, onlyTheNewestWriteMayReportAFailure) {
    open();
    model->setStateValue("native:volume", 0.3);
    // Each change raises the write revision by one, so after the next change this number is one
    // behind the newest.
    const auto older = model->stateWriteRevision();
    model->setStateValue("native:volume", 0.4);
    model->flushStateSaves();
    const auto revision = model->statusRevision();
    // A failure carrying the older number is dropped, since a newer write covers the same state. A
    // success with the newest number leaves the status alone as well; only the third call, a
    // failure with the newest number, shows its message.
    model->stateSaveDidFinish("late", older);
    model->stateSaveDidFinish(std::nullopt, model->stateWriteRevision());
    EXPECT_EQ(model->statusRevision(), revision);
    model->stateSaveDidFinish("late", model->stateWriteRevision());
    EXPECT_EQ(model->status(), "Could not save changes: late");
}

TEST_F(LibraryModelStateTest, anUnwritableStateFolderReportsInsteadOfFailing) {
    // A folder that cannot be made: its parent is a file (permissions do not stop the superuser).
    writeFileAtomically(folder / "plain-file", "x");
    const fs::path unwritable = folder / "plain-file" / "state";
    auto services = fakes.services();
    // The model must come up with an empty object even though its folder can't be created; the
    // trouble surfaces only when something is saved.
    model = NativeLibraryModel::make(queue, services, unwritable);
    EXPECT_EQ(model->state(), json::object());

    const auto revision = model->statusRevision();
    model->setStateValue("native:volume", 0.5);
    ASSERT_TRUE(queue.runUntil([&] { return model->statusRevision() != revision; }));
    EXPECT_TRUE(model->status().starts_with("Could not save changes: ")) << model->status();
    // The two ways of saving report differently: the background save puts its error in the status
    // line, while the immediate one throws to its caller. In both cases the value in memory
    // survives.
    EXPECT_THROW(model->saveStateNow(), Failure);
    EXPECT_EQ(model->state()["native:volume"], 0.5);
}

TEST_F(LibraryModelStateTest, aValueWithoutAJSONFormIsRefusedAndLaterChangesStillSave) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    const double tooLarge = std::strtod("1e400", nullptr); // overflows to an infinity
    // The json type can hold these numbers in memory, but JSON text has no form for them. The last
    // two rows hide one inside an array and an object, so checking just the outermost value would
    // not be enough.
    const std::vector<std::pair<std::string, json>> cases = {
        {"NaN", nan},
        {"infinity", infinity},
        {"minus infinity", -infinity},
        {"1e400", tooLarge},
        {"NaN inside a list", json::array({0.5, nan})},
        {"infinity inside a dictionary", json{{"sent", infinity}}},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        // Each round starts from a file with a good value and a newly opened model, so a refusal
        // can be told apart from a loss: 0.8 must still be there afterwards.
        writeState(json{{"native:volume", 0.8}});
        open();
        const auto diagnostics = diagnosticLines().size();
        model->setStateValue("native:volume", value);
        EXPECT_EQ(model->state()["native:volume"], 0.8); // refused at the door
        const auto lines = diagnosticLines();
        ASSERT_GT(lines.size(), diagnostics);
        EXPECT_NE(lines.back().find("native:volume"), std::string::npos) << lines.back();

        model->setStateValue("zavlib:tags", json{{"a", json::array({"door"})}});
        model->saveStateNow(); // the immediate save takes the whole dictionary too
        // Gives a failure that is still on its way the chance to reach the status line before that
        // line is checked.
        queue.runPending();
        EXPECT_FALSE(model->status().starts_with("Could not save changes: ")) << model->status();
        EXPECT_EQ(savedState(), json({{"native:volume", 0.8}, {"zavlib:tags", {{"a", {"door"}}}}}));
        model->shutDown();
    }
}

TEST_F(LibraryModelStateTest, aRefusedValueDoesNotStopTheBackgroundSaveOfTheNextChange) {
    open();
    model->setStateValue("native:volume", std::nan(""));
    model->setStateValue("zavlib:tags", json{{"a", json::array({"door"})}});
    waitForWrites(1);
    EXPECT_FALSE(model->status().starts_with("Could not save changes: ")) << model->status();
    // The refused key had no earlier value, so it must be missing from the file altogether, not
    // stored as null.
    EXPECT_EQ(savedState(), json({{"zavlib:tags", {{"a", {"door"}}}}}));
}

TEST_F(LibraryModelStateTest, retiredAppearanceKeysAreRemovedAndSavedOnlyWhenPresent) {
    writeState(json{{"native:volume", 0.5}});
    open();
    model->removeRetiredAppearanceKeys();
    // With no retired key present the call must not even count as a change; the turns and the
    // flush below confirm that no write follows later.
    EXPECT_EQ(model->stateWriteRevision(), 0);
    queue.runPending();
    model->flushStateSaves();
    EXPECT_EQ(writes->count(), 0u);

    model->setStateValue("native:appearance", "dark");
    model->setStateValue("zavlib:look:theme", "blue");
    waitForWrites(1);
    const auto list = model->listRevision();
    const auto written = model->stateWriteRevision();
    model->removeRetiredAppearanceKeys();
    // Two retired keys go, yet the write revision rises by one: the removal is a single change. It
    // also leaves the list counter alone, so pages have nothing to rebuild.
    EXPECT_EQ(model->stateWriteRevision(), written + 1);
    EXPECT_EQ(model->listRevision(), list);
    waitForWrites(2);
    EXPECT_EQ(savedState(), json({{"native:volume", 0.5}}));
}

// One tag edit with undo, as the tag operations record it.
void addTag(NativeLibraryModel& model, const std::string& id, const std::string& tag) {
    // Must come before setStateValue, because the step keeps the values the keys hold at this
    // moment. When there are no tags yet it keeps their absence, and undo then removes the key.
    model.registerStateUndo({"zavlib:tags"}, "Add Tag");
    json tags = model.stateValue("zavlib:tags") != nullptr ? model.state()["zavlib:tags"] : json::object();
    // For a new id, tags[id] starts as null and push_back turns it into an array, so no separate
    // case is needed.
    tags[id].push_back(tag);
    model.setStateValue("zavlib:tags", tags);
}

TEST_F(LibraryModelStateTest, undoRestoresEachStepAndRedoTheStateBeforeTheUndo) {
    open();
    addTag(*model, "a", "door");
    addTag(*model, "a", "wood");
    UndoStack& undo = model->editUndoManager();
    EXPECT_EQ(undo.undoActionName(), "Add Tag");

    undo.undo();
    EXPECT_EQ(model->state()["zavlib:tags"], json({{"a", {"door"}}}));
    undo.undo();
    EXPECT_EQ(model->stateValue("zavlib:tags"), nullptr); // absent before the first edit
    EXPECT_FALSE(undo.canUndo());
    // The edits and undos all happened without a turn of the queue, so the first write already
    // sees the final state, and the removed key must be missing from the file too.
    waitForWrites(1);
    EXPECT_FALSE(savedState().contains("zavlib:tags"));

    undo.redo();
    EXPECT_EQ(model->state()["zavlib:tags"], json({{"a", {"door"}}}));
    // One redo has been used and the second edit is still waiting, so the name is still offered.
    EXPECT_EQ(undo.redoActionName(), "Add Tag");
    undo.redo();
    EXPECT_EQ(model->state()["zavlib:tags"], json({{"a", {"door", "wood"}}}));
    // Redo has to leave a working undo step behind: from door and wood, this goes back to door
    // alone.
    undo.undo();
    EXPECT_EQ(model->state()["zavlib:tags"], json({{"a", {"door"}}}));
}

TEST_F(LibraryModelStateTest, anUndoStampsTheEditTimeAndTellsThePagesOnce) {
    open();
    // Moves the clock off its starting point, so that the stamp checked below depends on the
    // current time.
    queue.advance(12.5);
    addTag(*model, "a", "door");
    const auto list = model->listRevision();
    const auto metadata = model->searchMetadataRevision();
    model->editUndoManager().undo();
    const double now = std::chrono::duration<double>(queue.date().time_since_epoch()).count();
    EXPECT_EQ(model->state()["native:changedAt"], now);
    // Undo changes both the tags and "native:changedAt", and either key set by itself would raise
    // these counters. The pages must still see one step, so each counter rises by one, not two.
    EXPECT_EQ(model->listRevision(), list + 1);
    EXPECT_EQ(model->searchMetadataRevision(), metadata + 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(LibraryModelStateTest, undoingATagRenameMovesTheTagFilterBackAndRedoForward) {
    open();
    model->setStateValue("zavlib:tags", json{{"a", {"noisy"}}});
    // The pair holds the name after the edit first and the name before it second. Undo moves a
    // filter on the first to the second, and redo moves it back.
    model->registerStateUndo({"zavlib:tags"}, "Rename Tag", LibraryModelState::TagPair{"loud", "noisy"});
    model->setStateValue("zavlib:tags", json{{"a", {"loud"}}});
    model->setFilter("tag:loud");

    model->editUndoManager().undo();
    EXPECT_EQ(model->filter(), "tag:noisy");
    EXPECT_EQ(model->state()["zavlib:tags"], json({{"a", {"noisy"}}}));
    model->editUndoManager().redo();
    EXPECT_EQ(model->filter(), "tag:loud");

    model->setFilter("recent"); // another filter stays
    model->editUndoManager().undo();
    EXPECT_EQ(model->filter(), "recent");
}

TEST_F(LibraryModelStateTest, severalKeysAreOneStepAndAStoredNullIsNotAnAbsentKey) {
    open();
    model->setStateValue("zavlib:pool:a", "doors");
    model->setStateValue("zavlib:pool:b", nullptr);
    // The step covers three different starting points: "a" holds text, "b" holds a stored null and
    // "c" has no key. One undo must bring back all three as they were.
    model->registerStateUndo(NativeLibraryModel::poolPlacementKeys({"a", "b", "c"}), "Move Sounds to Pool");
    model->setStateValue("zavlib:pool:a", "impacts");
    model->setStateValue("zavlib:pool:b", "impacts");
    model->setStateValue("zavlib:pool:c", "impacts");
    model->editUndoManager().undo();
    EXPECT_EQ(model->state()["zavlib:pool:a"], "doors");
    // stateValue gives a null pointer for an absent key and a pointer to a json null for a stored
    // one. The assertion also protects the dereference on the next line.
    ASSERT_NE(model->stateValue("zavlib:pool:b"), nullptr);
    EXPECT_TRUE(model->stateValue("zavlib:pool:b")->is_null());
    EXPECT_EQ(model->stateValue("zavlib:pool:c"), nullptr);
}

// Saves convert only what changed since the last one; whatever wrote the state, the file written holds
// exactly the state as it is.
TEST_F(LibraryModelStateTest, theSavedFileMatchesTheStateAfterEveryKindOfChange) {
    writeState({{"zavlib:tags", {{"a", {"door"}}, {"b", {"wood", "door"}}}},
                {"zavlib:favs", {{"a", 1}}},
                {"native:color-theme", "dark"},
                {"zavlib:pool:a", "impacts"}});
    open();
    struct Step {
        std::string name;
        std::function<void()> run;
    };
    // The steps run in order on one model and build on each other, so moving or removing one
    // changes what the later ones meet, undo in particular.
    const std::vector<Step> steps = {
        {"a setting", [&] { model->setStateValue("native:volume", 0.25); }},
        {"a tag added to a tagged and an untagged sound", [&] { model->addTag("metal", {"a", "c"}); }},
        {"a tag removed", [&] { model->removeTag("door", {"b"}); }},
        {"a tag renamed", [&] { model->renameTag("door", "gate"); }},
        {"a sound placed in a pool", [&] { model->moveSoundsToPool({"c"}, "doors"); }},
        {"sounds used counted", [&] { model->addSoundsUsed(2, false); }},
        {"retired keys removed", [&] { model->removeRetiredAppearanceKeys(); }},
        {"a pool deleted with its sounds",
         [&] {
             const auto pool = model->createCustomPool("Mine");
             ASSERT_TRUE(pool);
             model->moveSoundsToPool({"a"}, *pool);
             model->deletePool(*pool);
         }},
        {"undo", [&] { model->editUndoManager().undo(); }},
        {"undo of a tag rename", [&] {
             // Undoes the steps lying above the rename first. The loop relies on the rename step
             // earlier in this list still being on the undo stack.
             while (model->editUndoManager().undoActionName() != "Rename Tag") {
                 model->editUndoManager().undo();
             }
             model->editUndoManager().undo();
         }},
        {"redo", [&] { model->editUndoManager().redo(); }},
        {"many keys in one turn",
         [&] {
             for (int i = 0; i < 600; ++i) {
                 model->setStateValue("zavlib:name:" + std::to_string(i), "Sound " + std::to_string(i));
             }
         }},
        {"one more tag after them", [&] { model->addTag("last", {"b"}); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // Through the background save: its turns, then whatever is left.
        queue.runPending();
        model->flushStateSaves();
        queue.runPending();
        // The expected text is built from the whole state at once, so a part wrongly kept from an
        // earlier save shows up as a difference.
        EXPECT_EQ(readFile(stateFile()), makeSnapshotNow(model->state()).serialized());
    }
    // Sound b starts with wood and door, and loses door in the removal step. The undos stop at the
    // rename, so that removal stands, and the last step adds "last".
    EXPECT_EQ(model->state()["zavlib:tags"]["b"], json::array({"wood", "last"}));
}

TEST_F(LibraryModelStateTest, anEditWhileTheSaveBeforeItIsPreparedOrWrittenIsSavedToo) {
    json state = json::object();
    for (int i = 0; i < 30000; ++i) { // a copy of many slices
        state["zavlib:name:" + std::to_string(i)] = "Sound " + std::to_string(i);
    }
    state["zavlib:tags"] = {{"a", {"door"}}};
    writeState(state);
    open();
    writes->holdFirstWrite();
    model->addTag("first", {"a"});
    // The first save copies the whole state in slices: an edit arrives between two of them.
    ASSERT_TRUE(queue.runNext());
    ASSERT_TRUE(queue.runNext());
    ASSERT_EQ(writes->count(), 0u);
    model->addTag("second", {"b"});
    ASSERT_TRUE(queue.runUntil([&] { return writes->count() == 1; }));
    // And one while the writer is busy with that save.
    model->addTag("third", {"c"});
    queue.runPending();
    writes->release();
    waitForWrites(2);
    model->flushStateSaves();
    EXPECT_EQ(savedState()["zavlib:tags"], json({{"a", {"door", "first"}}, {"b", {"second"}}, {"c", {"third"}}}));
    // The tags key existed from the start, so the edits add no top-level key: 30,000 names and the
    // tags make 30,001 before and after. A slice lost during the copy would lower the count.
    EXPECT_EQ(savedState().size(), state.size());
}

TEST_F(LibraryModelStateTest, quittingRightAfterAnEditWritesIt) {
    for (const bool savedBefore : {false, true}) {
        SCOPED_TRACE(savedBefore ? "after an earlier save" : "the first edit");
        // The first round leaves a file behind; removing it lets the second round start with no
        // tags either.
        std::filesystem::remove(stateFile());
        open();
        if (savedBefore) {
            model->addTag("earlier", {"a"});
            queue.runPending();
            model->flushStateSaves();
        }
        model->addTag("last", {"a"});
        // With no turn to start a background save, shutDown itself has to get the pending edit
        // onto disk before it returns.
        model->shutDown(); // no turn of the queue in between
        model.reset();
        const json expected = savedBefore ? json::array({"earlier", "last"}) : json::array({"last"});
        EXPECT_EQ(savedState()["zavlib:tags"]["a"], expected);
    }
}

TEST_F(LibraryModelStateTest, shutDownForgetsUndoAndLateOutcomesChangeNothing) {
    open();
    addTag(*model, "a", "door");
    writes->failWith("gone");
    model->setStateValue("native:volume", 0.2);
    const auto revision = model->statusRevision();
    model->shutDown();
    EXPECT_FALSE(model->editUndoManager().canUndo());
    // Runs whatever the failed save left on the queue. After shutDown that outcome must touch
    // neither the status line nor onChange.
    queue.runPending();
    EXPECT_EQ(model->statusRevision(), revision);
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace zav

namespace zav {
namespace {

class TemporaryAudioFoldersTest : public testing::ModelFixture {};

TEST_F(TemporaryAudioFoldersTest, previewedTakesFoldersAreRemovedWhenTheModelShutsDown) {
    open();
    const std::filesystem::path take = folder / "zav-native-voice-take";
    std::filesystem::create_directories(take);
    writeFileAtomically(take / "Voice.wav", "RIFF");
    model->addTemporaryAudioFolder(take);
    // A folder that doesn't exist must not keep shutDown from removing the others or from emptying
    // the list.
    model->addTemporaryAudioFolder(folder / "already gone");
    EXPECT_TRUE(std::filesystem::exists(take / "Voice.wav")) << "kept while the model lives";
    model->shutDown();
    EXPECT_FALSE(std::filesystem::exists(take));
    EXPECT_TRUE(model->temporaryAudioFolders().empty());
}

} // namespace
} // namespace zav
