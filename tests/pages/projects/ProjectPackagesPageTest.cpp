// The Projects page's package commands as a person uses them: Import project… asks for a package,
// shows its preview and imports it as chosen; Share project… shows the sheet whose estimate follows the
// scope, and exports what its boxes say.
#include "ProjectsPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/text/NativeLabel.h"
#include "platform/AtomicFile.h"
#include "projects/ProjectTransfer.h"
#include "projects/views/ProjectPackageDialogs.h"
#include "storage/app/NativeActivityCenter.h"

#include <QTest>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The page's package work runs as tasks on the fixture's queue, so a test starts a command, calls
// runTasks() and then looks at what the prompts collected in asked, failures and revealed.
class ProjectPackagesPage : public ProjectsPageFixture {
protected:
    // Three linked cues of 1.5 s each and one without an id, Whoosh, of 2 s. That split gives the
    // share sheet different numbers for its two scopes.
    void fill() {
        auto items = sounds("Door", 3, "Foley");
        setItems(items);
        json cues = json::array();
        for (const auto& item : items) {
            cues.push_back({{"id", item.id}, {"rel", item.rel}, {"name", item.name}, {"dur", 1.5}});
        }
        cues.push_back({{"rel", "Gone/Whoosh.wav"}, {"name", "Whoosh"}, {"dur", 2.0}});
        setProjects(json::array({{{"id", "A"}, {"name", "Harbour"}, {"cues", cues}, {"notes", "Quiet"},
                                  {"updated", "2025-03-14T09:00:00Z"}}}));
    }
    void runTasks() {
        // A task may start the next one (opening starts the import), so the list grows meanwhile.
        for (std::size_t index = 0; index < page->packageTasks().size(); ++index) {
            const Job<void> job = page->packageTasks()[index];
            ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }));
        }
        // Runs what the finished tasks still left on the queue, so the page is up to date before
        // the test looks at it.
        queue.runPending();
    }

    fs::path downloads = makeTemporaryFolder("downloads");
    fs::path expansion = makeTemporaryFolder("expansion");
    std::vector<NativeAlert> asked;
    std::vector<std::string> failures;
    std::vector<fs::path> revealed;
};

// One test for both directions, because the import reads the very file that the export wrote.
TEST_F(ProjectPackagesPage, sharingExportsWhatTheSheetSaysAndImportingMergesIntoTheProjectOfThatName) {
    fill();
    makePage();
    show();
    page->selectProject(QStringLiteral("A"));
    test::runPostedEvents();
    page->packageDestination = downloads;
    page->packageReading.temporaryFolder = expansion;
    page->revealPackage = [this](const fs::path& package) { revealed.push_back(package); };

    std::vector<QString> estimates;
    NativeProjectsController::Prompts prompts;
    prompts.presentError = [this](const Failure& failure) { failures.push_back(failure.message()); };
    // This prompt answers two dialogs and tells them apart by the accessory: with the share sheet
    // inside it changes the choices and accepts with 0, otherwise it is the import preview, where
    // 2 is Merge.
    prompts.presentAlert = [&](const NativeAlert& alert) {
        asked.push_back(alert);
        auto* sheet = dynamic_cast<NativeShareProjectSheet*>(alert.accessory.data());
        if (!sheet) {
            return alertResponse(2); // "Merge" in the import preview
        }
        // Read before and after the change of scope. The first estimate covers all four cues; the
        // second leaves out Whoosh and sums 3 × 1.5 = 4.5 seconds.
        estimates.push_back(sheet->estimate().text());
        sheet->scope().choose(1); // as the user's pick from its menu
        estimates.push_back(sheet->estimate().text());
        sheet->includeAudio().click(); // off: the manifest alone
        sheet->includeNotes().click();
        return alertResponse(0);
    };
    // The path is worked out when the import asks for it, by which time the export has written the
    // file.
    prompts.choosePackage = [this] { return std::optional(downloads / "Harbour.zavproj"); };
    page->setPrompts(std::move(prompts));

    page->runMoreAction(0);
    runTasks();
    EXPECT_EQ(estimates, (std::vector<QString>{"4 sounds", "3 of 4 sounds · 4.5 seconds"}));
    ASSERT_EQ(failures, std::vector<std::string>{});
    ASSERT_EQ(revealed, std::vector<fs::path>{downloads / "Harbour.zavproj"});
    // Without audio the package is the manifest itself as JSON text, so it can be parsed straight
    // from the file.
    const json written = json::parse(readFile(revealed[0]));
    EXPECT_EQ(written["sounds"].size(), 3u);
    EXPECT_FALSE(written["project"].contains("notes"));
    EXPECT_EQ(written["includesAudio"], false);
    EXPECT_EQ(model->activity().log().back().message, "Shared project as Harbour.zavproj");
    EXPECT_EQ(model->activity().log().back().details,
              std::vector<std::string>{(downloads / "Harbour.zavproj").string()});

    // Import project… in the header: the preview offers Merge and Replace for the project of that name.
    QTest::mouseClick(page->importProjectButton(), Qt::LeftButton);
    runTasks();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].messageText, "Import Harbour");
    EXPECT_EQ(asked[1].informativeText, "3 sounds · 0 KB\nReferences existing library files");
    EXPECT_EQ(asked[1].buttonTitles(),
              (std::vector<QString>{"New project", "Cancel", "Merge", "Replace"}));
    EXPECT_EQ(model->activity().log().back().message, "Imported project “Harbour”");
    EXPECT_EQ(store().projects().size(), 1u);
    // The three imported sounds match cues that A already has, so the merge adds none and keeps
    // Whoosh, which was not in the package: still four.
    EXPECT_EQ(store().project("A")->at("cues").size(), 4u);
    EXPECT_EQ(page->selectedID(), QStringLiteral("A"));
    EXPECT_TRUE(failures.empty());
    // Whatever was expanded for reading has to be removed after a successful import too.
    EXPECT_TRUE(fs::is_empty(expansion));
}

// Builds a package with audio by calling the exporter directly, opens it and answers Cancel.
// Afterwards the library, the running activities and the expansion folder must be as before, apart
// from one log entry.
TEST_F(ProjectPackagesPage, cancellingThePreviewLeavesOnlyTheEndedOpeningActivity) {
    fill();
    makePage();
    show();
    page->packageReading.temporaryFolder = expansion;
    ProjectTransfer::ExportOptions options;
    options.destination = downloads;
    ProjectManifest manifest;
    manifest.project.name = "Elsewhere";
    // The last value is the name of the audio file inside the package and has to equal the one
    // that the callback below writes.
    manifest.sounds.push_back({"Foley/Door.wav", "Door", "", {}, {}, {}, std::string("Door.wav")});
    const fs::path package = ProjectTransfer::exportPackage(
        manifest, {"Foley/Door.wav"}, true,
        [](const std::string&, const fs::path& audio) {
            writeFileAtomically(audio / "Door.wav", "RIFF");
            return std::optional(audio / "Door.wav");
        },
        options);
    NativeProjectsController::Prompts prompts;
    prompts.presentAlert = [&](const NativeAlert& alert) {
        asked.push_back(alert);
        EXPECT_FALSE(fs::is_empty(expansion)); // the package lies expanded while the user decides
        // Answer 1 is Cancel, the second button. No project is called Elsewhere, so Merge and
        // Replace are not offered.
        return alertResponse(1);
    };
    page->setPrompts(std::move(prompts));
    // Taken before opening, so the check below proves that cancelling adds exactly one entry, that
    // of the opening, and none for an import.
    const std::size_t logs = model->activity().log().size();
    page->openPackage(QString::fromStdString(package.string()));
    runTasks();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttonTitles(), (std::vector<QString>{"New project", "Cancel"}));
    EXPECT_NE(asked[0].informativeText.indexOf("Includes audio to copy into your library"), -1);
    EXPECT_EQ(model->activity().log().size(), logs + 1);
    EXPECT_EQ(model->activity().log().back().title, "Opening “Elsewhere”");
    EXPECT_TRUE(model->activity().activities().empty());
    EXPECT_TRUE(fs::is_empty(expansion));
    EXPECT_EQ(store().projects().size(), 1u);
}

} // namespace
} // namespace zav::testing
