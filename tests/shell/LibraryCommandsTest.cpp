/*
 * Runs the library commands of an opened shell against real folders on disk. A test first scripts
 * what the user will answer (the chosen folder or files, the alert's button) in the fixture's
 * prompts, then calls the command, which hands back a job. Driving that job through the fixture's
 * queue completes the work, after which the model tells the outcome through its activity log,
 * status revision and scan task. An invalid job means the command ended before any work began, so
 * there is nothing to drive.
 */
#include "ShellLifeFixture.h"
#include "TestSounds.h"
#include "controls/buttons/NativeButton.h"
#include "platform/NumberFormat.h"

#include <QAction>
#include <QMenu>

namespace zav {
namespace {

using testing::ShellLifeFixture;

// Adds the folders, the waiting and the log lookup that the tests share. The model, the queue, the
// prompts and the temporary `folder` come from the base fixture.
class LibraryCommandsTest : public ShellLifeFixture {
protected:
    // A library folder the store uses, and a folder of `count` sounds outside it to import.
    std::filesystem::path prepareFolders(int count) {
        // The library and the import source are siblings under the fixture's folder, so a scan of
        // the library does not meet the source files. Setting the override is what counts as
        // having chosen a library folder; a test that needs the state without one must not call
        // this first.
        const auto library = folder / "library";
        std::filesystem::create_directories(library);
        model->library().rootURLOverride = library;
        const auto outside = folder / "Field Recordings";
        std::filesystem::create_directories(outside);
        // The names run from "take 0.wav" to "take <count - 1>.wav". With a count of 0 the source
        // folder still exists but is empty, which is a different case from a missing folder.
        for (int i = 0; i < count; ++i) {
            test_sounds::writeSound(outside / ("take " + std::to_string(i) + ".wav"),
                                    test_sounds::silence(1, 100), 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        }
        return outside;
    }

    // Drives a started job to its end. The validity check comes first because a command that was
    // cancelled returns an invalid job. A failed ASSERT leaves just this helper, so the calling
    // test carries on after it.
    void finish(const Job<void>& job) {
        ASSERT_TRUE(job.isValid());
        ASSERT_TRUE(queue.runUntil([&job] { return job.isDone(); }));
        // Completion can leave further work in the queue; running it here lets the caller check
        // the log, the status and the scan right away.
        queue.runPending();
    }

    // The log's entries of the activity titled `title` (the log drops the title's ellipsis).
    std::vector<NativeActivityCenter::LogEntry> logOf(const std::string& title) {
        // Entries are copied in the log's own order, so back() is the newest one. The title has to
        // match exactly: "Importing sounds" finds the activity that was shown as "Importing
        // sounds…".
        std::vector<NativeActivityCenter::LogEntry> entries;
        for (const auto& entry : model->activity().log()) {
            if (entry.title == title) {
                entries.push_back(entry);
            }
        }
        return entries;
    }
};

TEST_F(LibraryCommandsTest, theLibraryMenuAlwaysListsItsFiveCommandsEnabled) {
    WorkspaceLife& life = openLife();
    // The pass without a folder has to come first, because prepareFolders sets the library folder
    // and nothing in this test clears it again.
    for (bool withFolder : {false, true}) {
        if (withFolder) {
            prepareFolders(0);
        }
        // The menu is built anew in each pass, since the text of its first item depends on the
        // folder at that moment.
        auto menu = life.library.makeLibraryMenu();
        EXPECT_EQ(menu->title(), "Source folder");
        QStringList titles;
        for (QAction* action : menu->actions()) {
            EXPECT_TRUE(action->isEnabled());
            EXPECT_TRUE(action->shortcut().isEmpty());
            titles << action->text();
        }
        // While no folder is chosen the first item chooses one.
        const QString first = withFolder ? "Change source folder…" : "Choose source folder…";
        EXPECT_EQ(titles, QStringList({first, "Scan library", "Rebuild waveforms",
                                       "Auto-organize library", "Find duplicates…"}));
    }
    // The last two reach their windows' hooks.
    auto menu = life.library.makeLibraryMenu();
    // Positions 3 and 4 are "Auto-organize library" and "Find duplicates…" in the list checked
    // above. The fixture counts how often each hook is reached.
    menu->actions().at(3)->trigger();
    menu->actions().at(4)->trigger();
    EXPECT_EQ(poolSearches, 1);
    EXPECT_EQ(duplicatesShown, 1);
}

TEST_F(LibraryCommandsTest, messagesCountInTheLocaleWithTheSkippedPartAlwaysThere) {
    // The locale is fixed because the grouping mark depends on it: under en_US 1200 is written as
    // 1,200. A count of 0 takes the plural, as in "0 sounds".
    setFormattingLocale("en_US");
    struct Case {
        std::int64_t imported, skipped;
        const char* text;
    };
    for (const Case& c :
         {Case{1, 0, "Imported 1 sound · 0 skipped"}, Case{0, 0, "Imported 0 sounds · 0 skipped"},
          Case{1200, 3, "Imported 1,200 sounds · 3 skipped"}}) {
        EXPECT_EQ(LibraryCommands::importMessage(c.imported, c.skipped), c.text);
    }
    EXPECT_EQ(LibraryCommands::collectMessage(1), "Collected 1 sound");
    EXPECT_EQ(LibraryCommands::collectMessage(0), "Collected 0 sounds");
}

TEST_F(LibraryCommandsTest, anImportCopiesSetsTheStatusFinishesTheActivityAndRescans) {
    WorkspaceLife& life = openLife();
    prompts.folder = prepareFolders(1);
    // Read before the command starts, so that the comparison after the job covers the status
    // written by the import.
    const auto revision = model->statusRevision();
    const Job<void> job = life.library.importFolder();
    // Checked before the queue is driven: the activity has to be visible as soon as the command
    // returns, not when the copying is done.
    ASSERT_EQ(model->activity().activities().size(), 1u);
    EXPECT_EQ(model->activity().activities().front().title, "Importing sounds…");
    finish(job);
    // The status line said it before the rescan began (which writes its own status after it).
    EXPECT_GE(model->statusRevision(), revision + 1);
    for (const auto& running : model->activity().activities()) {
        EXPECT_NE(running.id, "import"); // the rescan may run; the import ended
    }
    ASSERT_EQ(logOf("Importing sounds").size(), 1u);
    EXPECT_EQ(logOf("Importing sounds").front().outcome, NativeActivityCenter::LogEntry::Outcome::done);
    EXPECT_EQ(logOf("Importing sounds").front().message, "Imported 1 sound · 0 skipped");
    // The copy keeps the name of the source folder as a subfolder of Imports, so the files of
    // different sources stay apart.
    EXPECT_TRUE(std::filesystem::exists(folder / "library" / "Imports" / "Field Recordings" / "take 0.wav"));
    EXPECT_TRUE(model->loading().scanTask().isValid());
    EXPECT_TRUE(prompts.failures.empty());
}

TEST_F(LibraryCommandsTest, aFolderWithoutSoundsStillSucceedsAndRescans) {
    WorkspaceLife& life = openLife();
    prompts.folder = prepareFolders(0);
    // An empty source is not a failure: the job is valid, the log counts 0 and the rescan starts
    // as it does after a real import.
    finish(life.library.importFolder());
    EXPECT_EQ(logOf("Importing sounds").back().message, "Imported 0 sounds · 0 skipped");
    EXPECT_TRUE(model->loading().scanTask().isValid());
}

TEST_F(LibraryCommandsTest, cancellingThePanelOrTheQuestionLeavesNothing) {
    WorkspaceLife& life = openLife();
    prepareFolders(1);
    const auto revision = model->statusRevision();
    // No folder in the prompt stands for a cancelled panel. The library folder is already set, so
    // the panel is the step that stops the command.
    prompts.folder.reset();
    EXPECT_FALSE(life.library.importFolder().isValid());
    // Response 1 declines the question; the collecting test below uses response 0 to go ahead.
    prompts.answer(alertResponse(1));
    EXPECT_FALSE(life.library.collectSounds().isValid());
    // One alert in all: the import above asked for a folder without raising a question, so the
    // first entry belongs to collecting.
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts.front().messageText, "Collect sounds in All Sounds?");
    EXPECT_TRUE(model->activity().activities().empty());
    EXPECT_TRUE(model->activity().log().empty());
    EXPECT_EQ(model->statusRevision(), revision);
    EXPECT_FALSE(model->loading().scanTask().isValid());
}

TEST_F(LibraryCommandsTest, failuresFinishTheActivityAsFailedAndAreShownWithoutAScan) {
    WorkspaceLife& life = openLife();
    // No library folder chosen: the command offers to choose one first; declined, nothing runs.
    prompts.folder = folder;
    EXPECT_FALSE(life.library.importFolder().isValid());
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts.front().messageText, QStringLiteral("Choose a Source folder first"));
    EXPECT_EQ(prompts.folderPanels, 0);
    EXPECT_TRUE(logOf("Importing sounds").empty());
    // A folder that vanished before the copy began.
    prepareFolders(0);
    const auto revision = model->statusRevision();
    // This path is not created, and the command does not notice until the job runs. The job is
    // therefore valid and can be driven, and the failure shows up in the log instead of as an
    // invalid job.
    prompts.folder = folder / "gone";
    finish(life.library.importFolder());
    ASSERT_EQ(prompts.failures.size(), 1u);
    ASSERT_EQ(logOf("Importing sounds").size(), 1u);
    // The user and the log get the same text, and neither the status line nor the scan is touched
    // by a failed import.
    EXPECT_EQ(logOf("Importing sounds").back().message, prompts.failures.back());
    EXPECT_EQ(logOf("Importing sounds").back().outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    EXPECT_EQ(model->statusRevision(), revision);
    EXPECT_FALSE(model->loading().scanTask().isValid());
}

TEST_F(LibraryCommandsTest, ofTwoImportsAtOnceOnlyTheFirstFinishIsLogged) {
    WorkspaceLife& life = openLife();
    prompts.folder = prepareFolders(2);
    const auto revision = model->statusRevision();
    // Both jobs are started before either is driven, so the two imports overlap. Starting the
    // second after finish(first) would test two separate activities instead.
    const Job<void> first = life.library.importFolder();
    const Job<void> second = life.library.importFolder();
    finish(first);
    finish(second);
    EXPECT_EQ(logOf("Importing sounds").size(), 1u);
    // Both runs still wrote their status; the second found the copies of the first.
    EXPECT_GE(model->statusRevision(), revision + 2);
}

TEST_F(LibraryCommandsTest, collectingTwiceReportsNothingNewTheSecondTime) {
    WorkspaceLife& life = openLife();
    prepareFolders(0);
    // A folder inside the library, unlike the import source: collecting works on sounds that the
    // library already holds.
    const auto library = folder / "library" / "Pack";
    std::filesystem::create_directories(library);
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        test_sounds::writeSound(library / name, test_sounds::silence(1, 100), 8000,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }
    prompts.answer(alertResponse(0));
    finish(life.library.collectSounds());
    EXPECT_EQ(logOf("Collecting sounds").back().message, "Collected 3 sounds");
    // The first collection starts a scan, which has to end before the second run. A scan task that
    // is not valid counts as ended, so the wait cannot hang on a scan that was not started.
    queue.runUntil(
        [this] { return !model->loading().scanTask().isValid() || model->loading().scanTask().isDone(); });
    // The question is asked on every run, so the second one needs an answer of its own.
    prompts.answer(alertResponse(0));
    finish(life.library.collectSounds());
    EXPECT_EQ(logOf("Collecting sounds").back().message, "Collected 0 sounds");
    EXPECT_TRUE(model->loading().scanTask().isValid());
}

TEST_F(LibraryCommandsTest, addSoundsHandsTheChosenFilesToTheLibrarysImport) {
    WorkspaceLife& life = openLife();
    const auto outside = prepareFolders(1);
    // An empty list stands for a cancelled file panel, and no import task may come of it.
    prompts.files.clear();
    controller->addSounds();
    EXPECT_FALSE(model->importTask().isValid());
    prompts.files = {outside / "take 0.wav"};
    controller->addSounds();
    EXPECT_TRUE(model->importTask().isValid());
    // The import is driven to its end so that it is not still running when the fixture is torn
    // down.
    ASSERT_TRUE(queue.runUntil([this] { return model->importTask().isDone(); }));
    (void)life;
}

TEST_F(LibraryCommandsTest, theGatherButtonShowsDiscoveryAndSitsInTheExplorerHeader) {
    WorkspaceLife& life = openLife();
    NativeButton& gather = life.library.gatherButton();
    // Two calls give the same object. The header holds this very button, so a new one per call
    // would leave the caller with a button that is not on screen.
    EXPECT_EQ(&gather, &life.library.gatherButton());
    EXPECT_EQ(gather.objectName(), "headerGatherSounds");
    EXPECT_EQ(gather.title(), "Gather sounds…");
    EXPECT_TRUE(gather.toolTip().startsWith("Search your folders and drives"));
    EXPECT_TRUE(controller->headerActions().isAncestorOf(&gather));
    gather.click();
    EXPECT_EQ(discoveryShown, 1);
}

} // namespace
} // namespace zav
