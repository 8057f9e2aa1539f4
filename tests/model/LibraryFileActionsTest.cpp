/*
 * Exercises duplicating, trashing and importing sounds through a NativeLibraryModel, and the rule
 * that decides whether a sound counts as a generated voice. openLibrary builds the model over a
 * temporary folder of real WAV files and replaces the store's file operation with a recorder, so
 * those files stay where they are. A file action test checks what the model changed at once, then
 * calls settle to drive the queue until the action and the rescan after it have ended. The
 * recorder fills three vectors in parallel: entry i of each belongs to the i-th file the store
 * reached.
 */
#include "model/LibraryFileActions.h"
#include "../TestSounds.h"
#include "ModelFixture.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::itemAt;
using testing::makeTemporaryFolder;
using testing::ModelFixture;

// Keeps the order of the list, so comparing the result also checks that the remaining sounds did
// not change places.
std::vector<std::string> relsOf(const std::vector<LibrarySnapshot::Item>& items) {
    std::vector<std::string> rels;
    for (const auto& item : items) {
        rels.push_back(item.rel);
    }
    return rels;
}

// A model over a library folder whose file operations are recorded instead of done: each records what the
// lists held when the store reached the file.
class LibraryFileActionsTest : public ModelFixture {
protected:
    void SetUp() override { setFormattingLocale("en_US"); }
    // The formatting locale outlives a test object, so it is put back here, after the base fixture
    // has finished its own teardown under en_US.
    void TearDown() override {
        ModelFixture::TearDown();
        setFormattingLocale("");
    }

    // Puts a hand-made snapshot into the model instead of scanning, so the items appear in the
    // order of `rels`. A failed ASSERT in the loop leaves only this helper, before the snapshot is
    // applied, and the calling test goes on.
    void openLibrary(const std::vector<std::string>& rels) {
        auto withPool = services();
        // The pool has to be set before the services are moved into the model.
        withPool.store.pool = &pool;
        model = NativeLibraryModel::make(queue, std::move(withPool), folder);
        model->onChange = [this] { ++changes; };
        model->library().rootURLOverride = library;
        // Returns normally for any file, so the store counts each one as completed although
        // nothing on disk changed.
        model->library().fileActionOperationOverride = [this](const LibraryStore::FileTarget& target,
                                                              LibraryFileAction) {
            touched.push_back(target.name);
            listsWhenTouched.push_back(relsOf(model->items()));
            selectionWhenTouched.push_back(model->selectedIDs());
        };
        LibraryScanResult result;
        result.library.root = library.string();
        for (const auto& rel : rels) {
            result.library.items.push_back(itemAt(rel));
            test_files.push_back(library / rel);
            // Real sounds: a rescan names the files it cannot read.
            ASSERT_TRUE(test_sounds::writeSound(library / rel, test_sounds::sine(1, 441, 44100, 441, 0.5f), 44100,
                                                SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        }
        model->applyLibrarySnapshot(std::move(result));
    }

    // Null when no activity with this id is running. Callers look it up afresh for each check
    // instead of keeping the pointer, because the list changes as activities begin and end.
    const NativeActivityCenter::Activity* activity(const std::string& id) const {
        for (const auto& running : model->activity().activities()) {
            if (running.id == id) {
                return &running;
            }
        }
        return nullptr;
    }

    // Runs the queue until the file action and the scan it asked for ended.
    void settle(const Job<void>& action) {
        // The rescan is asked for as the action ends, so the action is awaited first: a wait for
        // an idle model alone could succeed before that rescan had begun.
        ASSERT_TRUE(queue.runUntil([&] { return action.isDone(); }));
        ASSERT_TRUE(queue.runUntil([&] { return backgroundWorkEnded() && !model->busy(); }));
        queue.runPending();
    }

    // Destroyed before the members inherited from ModelFixture, the model among them, so work on
    // the pool must be over when TearDown returns.
    ThreadPool pool{2};
    fs::path library = makeTemporaryFolder("library");
    std::vector<fs::path> test_files;
    std::vector<std::string> touched;
    std::vector<std::vector<std::string>> listsWhenTouched;
    std::vector<std::set<std::string>> selectionWhenTouched;
};

TEST_F(LibraryFileActionsTest, trashingThePlayingSoundStopsItAndTakesItOutOfTheListsBeforeItsFileMoves) {
    openLibrary({"A.wav", "B.wav", "C.wav"});
    // A copy, because the model's own list loses B.wav during the test.
    const auto items = model->items();
    // B.wav is both selected and about to play, so trashing it has to change the list, the
    // selection and the preview. C.wav is selected too and must stay so.
    model->setSelection({items[1].id, items[2].id}, {items[1].id, items[2].id});
    model->playSound(items[1], false, false, std::nullopt, true);
    ASSERT_EQ(model->transport().playingID(), items[1].id);
    // The starting values are read after selecting and playing, so that those steps do not count
    // as effects of the trash call.
    const auto statusRevision = model->statusRevision();
    const auto libraryRevision = model->libraryRevision();
    const int changesBefore = changes;

    std::vector<LibraryFileActionResult> results;
    auto action = model->duplicateOrTrashSounds(
        LibraryFileAction::trash, {items[1]},
        [&](const LibraryFileActionResult& result) { results.push_back(result); });
    ASSERT_TRUE(action);
    // At once, before the store touched anything: the status, the activity, the lists and the preview.
    EXPECT_EQ(model->status(), "Moving sounds to Trash…");
    EXPECT_EQ(model->statusRevision(), statusRevision + 1);
    ASSERT_TRUE(activity("files"));
    EXPECT_EQ(activity("files")->title, "Moving sounds to Trash…");
    EXPECT_EQ(activity("files")->total, 0);
    EXPECT_FALSE(model->transport().playingID());
    EXPECT_EQ(relsOf(model->items()), (std::vector<std::string>{"A.wav", "C.wav"}));
    EXPECT_FALSE(model->byID().contains(items[1].id));
    EXPECT_GT(model->libraryRevision(), libraryRevision);
    EXPECT_EQ(model->selectedIDs(), std::set<std::string>{items[2].id});
    // The list, selection, status and preview changes reach the listener as one notification.
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_TRUE(model->mutatingSounds());
    EXPECT_TRUE(touched.empty());

    settle(*action);
    // An ASSERT, because the next two lines index the first recorded entry.
    ASSERT_EQ(touched, std::vector<std::string>{"B.wav"});
    EXPECT_EQ(listsWhenTouched[0], (std::vector<std::string>{"A.wav", "C.wav"}));
    EXPECT_EQ(selectionWhenTouched[0], std::set<std::string>{items[2].id});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].completed, std::vector<std::string>{"B.wav"});
    EXPECT_FALSE(model->mutatingSounds());
    EXPECT_EQ(model->activity().log().back().message, "Moved to Trash 1 of 1 sounds.");
}

TEST_F(LibraryFileActionsTest, duplicatingKeepsTheListAndOnlyOneBatchRunsAtATime) {
    openLibrary({"A.wav", "B.wav"});
    const auto items = model->items();
    // The queue is not run before the second call, so this batch is still in progress when the
    // second one is refused.
    auto trash = model->duplicateOrTrashSounds(LibraryFileAction::trash, {items[0]});
    ASSERT_TRUE(trash);

    // A second batch while one runs: refused without a word.
    const auto status = model->status();
    const auto statusRevision = model->statusRevision();
    const int changesBefore = changes;
    EXPECT_FALSE(model->duplicateOrTrashSounds(LibraryFileAction::duplicate, {items[1]}));
    EXPECT_EQ(model->status(), status);
    EXPECT_EQ(model->statusRevision(), statusRevision);
    EXPECT_EQ(changes, changesBefore);
    settle(*trash);

    // Given in the reverse of list order, so that the order of the caller can be told from the
    // order of the list.
    auto duplicate = model->duplicateOrTrashSounds(LibraryFileAction::duplicate, {items[1], items[0]});
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(model->status(), "Duplicating sounds…");
    ASSERT_TRUE(activity("files"));
    EXPECT_EQ(activity("files")->title, "Duplicating sounds…");
    EXPECT_EQ(model->fileActionTask().isValid(), true);
    settle(*duplicate);
    // The relative paths go to the store in the order the sounds were given.
    EXPECT_EQ(touched, (std::vector<std::string>{"A.wav", "B.wav", "A.wav"}));
    // Entry 0 belongs to the trash batch, so entry 1 is the first duplicated file. Two sounds are
    // listed because the rescan after the trash batch found A.wav again, which the recorder had
    // left on disk.
    EXPECT_EQ(listsWhenTouched[1].size(), 2u); // duplicating takes nothing out of the list
    EXPECT_EQ(model->activity().log().back().message, "Duplicated 2 of 2 sounds.");
}

TEST_F(LibraryFileActionsTest, nothingStartsForNoSoundsOrAfterShutDown) {
    openLibrary({"A.wav"});
    const auto statusRevision = model->statusRevision();
    const int changesBefore = changes;
    EXPECT_FALSE(model->duplicateOrTrashSounds(LibraryFileAction::trash, {}));
    EXPECT_EQ(model->statusRevision(), statusRevision);
    EXPECT_EQ(changes, changesBefore);
    EXPECT_FALSE(activity("files"));
    EXPECT_FALSE(model->mutatingSounds());

    const auto item = model->items()[0];
    model->shutDown();
    EXPECT_FALSE(model->duplicateOrTrashSounds(LibraryFileAction::trash, {item}));
    // Trashing takes a sound out of the list at once, so a size of 1 shows that the call was
    // refused before it changed anything.
    EXPECT_EQ(model->items().size(), 1u);
    EXPECT_TRUE(touched.empty());
}

TEST_F(LibraryFileActionsTest, importingBeginsItsActivityAndHandsTheFilesToTheImportBody) {
    openLibrary({"A.wav"});
    // These paths need not exist: the fake task only records what it is handed.
    const std::vector<fs::path> files = {"/elsewhere/Hit.wav", "/elsewhere/Folder"};
    model->importSounds(files);
    ASSERT_TRUE(activity("import"));
    EXPECT_EQ(activity("import")->title, "Importing sounds…");
    EXPECT_EQ(activity("import")->total, 0);
    ASSERT_TRUE(queue.runUntil([&] { return model->importTask().isDone(); }));
    ASSERT_EQ(fakes.tasks.size(), 1u);
    EXPECT_EQ(fakes.tasks[0]->imports, std::vector<std::vector<fs::path>>{files});

    // Imports are not held back by a running duplicate or Trash batch.
    auto trash = model->duplicateOrTrashSounds(LibraryFileAction::trash, {model->items()[0]});
    ASSERT_TRUE(trash);
    model->importSounds({"/elsewhere/Other.wav"});
    ASSERT_TRUE(queue.runUntil([&] { return model->importTask().isDone(); }));
    // The second import reaches the same fake task, which now holds two recorded calls.
    EXPECT_EQ(fakes.tasks[0]->imports.size(), 2u);
    settle(*trash);
}

TEST_F(LibraryFileActionsTest, aSoundIsAGeneratedVoiceByItsFolderOrByItsMark) {
    open();
    const auto marked = itemAt("Voices/Hello.wav");
    const auto designed = itemAt("Imports/Voice Designer/Line.wav");
    // One letter longer than the folder that counts, so a match by prefix would wrongly accept it.
    const auto plain = itemAt("Imports/Voice Designers/Line.wav");
    EXPECT_TRUE(model->isGeneratedVoice(designed)); // no mark needed
    EXPECT_FALSE(model->isGeneratedVoice(marked));
    EXPECT_FALSE(model->isGeneratedVoice(plain));

    // `voices` is the whole stored value, not the mark of a single sound.
    struct Case {
        nlohmann::json voices;
        bool generated;
    };
    // Only the JSON value true marks a sound; false, "yes", 1 and a mark under another id do not.
    // A stored array or string counts as no marks. A braced list of string and value pairs becomes
    // a JSON object, which is why the array case has to call json::array.
    const Case cases[] = {
        {{{marked.id, true}}, true},   {{{marked.id, false}}, false},
        {{{marked.id, "yes"}}, false}, {{{marked.id, 1}}, false},
        {{{"another", true}}, false},  {nlohmann::json::array({marked.id}), false},
        {"not a dictionary", false},
    };
    for (const Case& c : cases) {
        // Replaces the whole value each round, so no mark carries over from the case before. The
        // answer follows the stored value without a rescan.
        model->setStateValue("native:generated-voices", c.voices);
        EXPECT_EQ(model->isGeneratedVoice(marked), c.generated) << c.voices.dump();
        EXPECT_TRUE(model->isGeneratedVoice(designed));
    }
}

} // namespace
} // namespace zav
