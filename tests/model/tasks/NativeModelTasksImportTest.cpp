#include "../../TestSounds.h"
#include "../ModelFixture.h"
#include "model/tasks/NativeModelTasks.h"
#include "platform/Diagnostics.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using Outcome = NativeActivityCenter::LogEntry::Outcome;
using testing::makeTemporaryFolder;
using testing::ModelFixture;

// A model with the real task bodies over a library folder, importing files from elsewhere.
class NativeModelTasksImportTest : public ModelFixture {
protected:
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override {
        ModelFixture::TearDown();
        setFormattingLocale("");
    }

    void openLibrary(bool withFolder = true) {
        auto real = services();
        real.store.pool = &pool;
        real.makeTasks = [](LibraryModelContext& model) { return NativeModelTasks::make(model); };
        model = NativeLibraryModel::make(queue, std::move(real), folder);
        model->onChange = [this] { ++changes; };
        model->activity().setCompletionSound([](bool) {});
        if (withFolder) {
            model->library().rootURLOverride = library;
        }
    }

    fs::path sound(const std::string& name) const {
        const fs::path file = outside / name;
        EXPECT_TRUE(test_sounds::writeSound(file, test_sounds::sine(1, 2205, 44100, 441, 0.5f), 44100,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        return file;
    }

    void importAndSettle(std::vector<fs::path> files) {
        model->importSounds(std::move(files));
        ASSERT_TRUE(queue.runUntil([&] { return model->importTask().isDone(); }));
        ASSERT_TRUE(queue.runUntil([&] { return backgroundWorkEnded() && !model->busy(); }));
        queue.runPending();
    }

    ThreadPool pool{2};
    fs::path library = makeTemporaryFolder("library");
    fs::path outside = makeTemporaryFolder("outside");
};

TEST_F(NativeModelTasksImportTest, importedFilesLandInAddedAndAreCountedThenTheLibraryIsScanned) {
    openLibrary();
    importAndSettle({sound("Hit.wav")});
    EXPECT_TRUE(fs::is_regular_file(library / "Imports/Added/Hit.wav"));
    const auto& log = model->activity().log();
    const auto imported =
        std::find_if(log.begin(), log.end(), [](const auto& e) { return e.message == "Imported 1 sound"; });
    ASSERT_NE(imported, log.end());
    EXPECT_EQ(imported->outcome, Outcome::done);
    // The scan that followed shows the new sound.
    ASSERT_EQ(model->items().size(), 1u);
    EXPECT_EQ(model->items()[0].rel, "Imports/Added/Hit.wav");

    importAndSettle({sound("A.wav"), sound("B.wav")});
    EXPECT_TRUE(
        std::any_of(log.begin(), log.end(), [](const auto& e) { return e.message == "Imported 2 sounds"; }));
    EXPECT_EQ(model->items().size(), 3u);
}

TEST_F(NativeModelTasksImportTest, anImportOfNothingUsableIsNotReportedAsASuccess) {
    openLibrary();
    writeFileAtomically(outside / "Broken.wav", "");
    fs::create_symlink(outside / "Broken.wav", outside / "Link.wav");
    importAndSettle({outside / "Missing.wav", outside / "Link.wav"});
    const auto& entry = model->activity().log().back();
    EXPECT_EQ(entry.message, "Imported 0 sounds");
    EXPECT_EQ(entry.outcome, Outcome::failed);
    EXPECT_FALSE(entry.details.empty());
}

TEST_F(NativeModelTasksImportTest, theSentenceCountsInTheUsersDecimalStyleWithTheRightNoun) {
    struct Case {
        std::int64_t count;
        const char* sentence;
    };
    for (const Case& c :
         {Case{0, "Imported 0 sounds"}, Case{1, "Imported 1 sound"}, Case{12, "Imported 12 sounds"},
          Case{1'500, "Imported 1,500 sounds"}, Case{1'234'567, "Imported 1,234,567 sounds"}}) {
        EXPECT_EQ(importedSoundsSentence(c.count), c.sentence);
    }
    setFormattingLocale("de_DE");
    EXPECT_EQ(importedSoundsSentence(1'500), "Imported 1.500 sounds");
}

TEST_F(NativeModelTasksImportTest, filesThatCouldNotBeCopiedAreCountedOutAndEachIsADiagnosticLine) {
    openLibrary();
    const auto linesBefore = diagnosticLines().size();
    importAndSettle({sound("Kept.wav"), outside / "Vanished.wav"});
    const auto& entry = model->activity().log().back();
    EXPECT_EQ(entry.message, "Imported 1 sound");
    EXPECT_EQ(entry.outcome, Outcome::done);
    const auto lines = diagnosticLines();
    const std::string expected = "Could not import " + (outside / "Vanished.wav").string();
    EXPECT_EQ(
        std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end(),
                      [&](const std::string& line) { return line.find(expected) != std::string::npos; }),
        1);
    ASSERT_EQ(model->items().size(), 1u) << "the plain scan after the import";
}

TEST_F(NativeModelTasksImportTest, withoutARunningActivityNothingIsFinishedAndTheScanStillStarts) {
    openLibrary();
    const auto logBefore = model->activity().log().size();
    const auto statusBefore = model->statusRevision();
    auto job = spawn(queue, model->tasks().runImport({sound("Quiet.wav")}));
    ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }));
    // The sentence, then the scan's own status lines.
    EXPECT_GE(model->statusRevision(), statusBefore + 2);
    ASSERT_TRUE(queue.runUntil([&] { return backgroundWorkEnded() && !model->busy(); }));
    queue.runPending();
    EXPECT_EQ(model->activity().log().size(), logBefore) << "no activity was finished";
    EXPECT_EQ(model->items().size(), 1u);
}

TEST_F(NativeModelTasksImportTest, withoutALibraryFolderTheFailureIsShownAndNothingIsScanned) {
    openLibrary(false);
    const int changesBefore = changes;
    model->importSounds({sound("Hit.wav")});
    ASSERT_TRUE(queue.runUntil([&] { return model->importTask().isDone(); }));
    queue.runPending();
    const auto& entry = model->activity().log().back();
    EXPECT_EQ(entry.outcome, Outcome::failed);
    EXPECT_EQ(model->status(), entry.message);
    EXPECT_EQ(entry.message, "Choose a Source folder first");
    EXPECT_GT(changes, changesBefore);
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->loading().scanTask().isValid());
}

} // namespace
} // namespace zav
