// The repository page's workspaces as a person sees them, light on the left and dark on the right,
// written to repos-workspaces.png beside the test program: Downloads with a selected row and its action
// bar, the licence details dialog over it, Sources with built-in and own rows, and the Cloud folder with
// two selected sounds.
#include "ReposPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/layout/NativeControlCluster.h"
#include "design/NativePalette.h"
#include "pages/repos/NativeReposTable.h"
#include "pages/repos/ReposSourceLinks.h"
#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// build() sets up one page with fixed content, shot() and dialogShot() take single pictures, and
// column() walks the workspaces and stacks them. The pixels are not compared with anything: the
// picture is for a person to look at, while the assertions cover row counts, the highlight's
// position and the absence of errors.
class ReposWorkspacesLook : public ReposPageFixture {
protected:
    // The palette mode is shared by the whole process, so a dark mode left behind would carry over
    // into later tests. GoogleTest runs TearDown even after a failed ASSERT, so the mode is also
    // restored then.
    void TearDown() override {
        NativePalette::setMode(savedMode);
        NativePalette::repaintAllWindows();
        ReposPageFixture::TearDown();
    }

    // Must run before the other helpers, which use the page it makes. The order inside matters as
    // well: the model is replaced first, then filled with the link and the downloads, and only
    // then is the page made on it.
    void build() {
        model->shutDown();
        ASSERT_TRUE(queue.runUntil([this] { return backgroundWorkEnded(); }));
        model.reset();
        const std::filesystem::path catalogue = folder / "catalog.json";
        writeFileAtomically(catalogue,
                            nlohmann::json{{"repositories",
                                            nlohmann::json::array({{{"name", "Freesound"},
                                                                    {"site", "https://freesound.org"},
                                                                    {"license", "Creative Commons, per sound"}},
                                                                   {{"name", "Sonniss GDC bundles"},
                                                                    {"site", "https://sonniss.com/gameaudiogdc"},
                                                                    {"license", "Royalty free"}}})}}
                                .dump());
        NativeLibraryModel::Services withCatalogue = services();
        withCatalogue.catalogFile = catalogue;
        model = NativeLibraryModel::make(queue, withCatalogue, folder);
        model->library().rootURLOverride = folder / "library";
        // One own link joins the two catalogue sources, which makes the three source rows counted
        // at the end.
        model->setStateValue(kRepositoryLinksKey,
                             nlohmann::json::array({{{"id", "A"}, {"name", "Studio archive"},
                                                     {"url", "https://archive.example.com/sounds"}}}));
        addRecordedDownload("Door slam heavy.wav", "https://creativecommons.org/publicdomain/zero/1.0/", "CC0",
                            "foley_ana");
        addRecordedDownload("Rain on tin roof.wav", "https://creativecommons.org/licenses/by/4.0/", "CC-BY",
                            "field_rec");
        // Added without a sidecar, so the table also shows a download with no recorded origin or
        // licence beside the two that have one.
        addDownload("Thunder far.mp3");
        NativeReposController::Services services = pageServices();
        // A fixed listing stands in for a connected cloud folder, so the picture does not depend
        // on an account or a network. The last entry leaves its optional value empty to show a row
        // without it.
        services.cloudSnapshot = [] {
            ReposCloudListing listing;
            listing.connected = true;
            listing.label = "Sound Drive";
            listing.entries = {{"Ambience/Forest dawn.wav", "Forest dawn.wav", 18'400'000, 96.5, "wav"},
                               {"Hits/Metal clang.aif", "Metal clang.aif", 420'000, 1.2, "aif"},
                               {"Hits/Wood knock.flac", "Wood knock.flac", 150'000, 0.48, "flac"},
                               {"Voices/Crowd.ogg", "Crowd.ogg", 2'900'000, std::nullopt, "ogg"}};
            return listing;
        };
        makePage(services);
        // Set before show, because Qt hides a visible window when its flags change.
        page->view().setWindowFlag(Qt::FramelessWindowHint);
        show(1180, 480);
        // Only two of the three downloads are scanned, so the table shows both states. The refresh
        // comes after the scans and the selection after the refresh, when the rows are in place.
        scanDownload("Door slam heavy.wav", 1.42);
        scanDownload("Rain on tin roof.wav", 12.8);
        page->refresh(true);
        settle();
        // Rows widens the single index in column 0 to the whole row.
        page->table(RepoTable::downloads)->selectionModel()->select(
            page->table(RepoTable::downloads)->model()->index(1, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // A download whose sidecar holds what a download from a page records.
    void addRecordedDownload(const std::string& file, const std::string& license, const std::string& label,
                             const std::string& author) {
        addDownload(file);
        Provenance record;
        // The title is the file name without its extension: "Door slam heavy.wav" gives "Door slam
        // heavy".
        record.title = std::filesystem::path(file).stem().string();
        record.file = file;
        record.source = "url";
        record.sourcePage = "https://sounds.example.com/" + author;
        record.author = author;
        record.license = license;
        record.licenseName = label;
        // The sidecar's name is derived from the download's file name and it lies in the same
        // folder, which ties the record to its sound.
        writeFileAtomically(downloadsFolder() / Provenance::sidecarName(file), record.encode());
    }

    // Animations and the model's queue run on separate test clocks, so both are moved forward
    // before the picture is taken. The last settle handles whatever those steps set off. RGB32
    // gives the pictures one common format for stacking.
    QImage shot() {
        page->view().update();
        settle();
        test::advanceAnimations(600);
        queue.advance(1);
        settle();
        return page->view().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The licence details dialog as the window shows it, then cancelled.
    QImage dialogShot() {
        QImage image;
        NativeReposController::Hooks hooks;
        hooks.presentError = [this](const std::string& message) { errors.push_back(message); };
        hooks.present = [this, &image](const NativeAlert& alert) {
            // The timer is started before the dialog is presented, but can fire only once events
            // are processed again. By then the dialog is up, so the callback can take the picture
            // and cancel it.
            QTimer::singleShot(0, [this, &image] {
                test::advanceAnimations(600);
                test::runPostedEvents();
                // The inline dialog is drawn inside the page's window, so grabbing the window gets
                // the dialog and the page behind it.
                image = page->view().window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                if (NativeInlineDialog* dialog = NativeInlineDialog::current()) {
                    dialog->finish(dialog->cancelIndex());
                }
            });
            return presentAlert(alert);
        };
        // The new hooks still collect error messages, so the final check for no errors covers the
        // dialog too.
        page->setHooks(hooks);
        page->showProvenance();
        // The dialog fades out before the next picture.
        for (int round = 0; round < 10; ++round) {
            // Ten rounds move the animations by 2000, the queue by 2 and real time by about 600
            // ms. The real wait lets Qt's own timers run, which the two test clocks do not drive.
            test::advanceAnimations(200);
            queue.advance(0.2);
            settle();
            QTest::qWait(60);
        }
        return image;
    }

    // The dialog is pictured while Downloads is still the shown workspace. The crops are as wide
    // as the window, 1180, and lower than its 480, so they cut away only the bottom part.
    QImage column() {
        std::vector<QImage> shots;
        page->showWorkspace(NativeReposController::Workspace::downloads);
        queue.advance(1);
        shots.push_back(shot().copy(0, 0, 1180, 330));
        shots.push_back(dialogShot());
        page->showWorkspace(NativeReposController::Workspace::sources);
        queue.advance(1);
        shots.push_back(shot().copy(0, 0, 1180, 300));
        page->showWorkspace(NativeReposController::Workspace::cloud);
        queue.advance(1);
        settle();
        NativeReposTable* cloud = page->table(RepoTable::cloud);
        for (const int row : {1, 2}) {
            // Select without Clear adds to the selection, so rows 1 and 2 both end up selected.
            // ClearAndSelect, as used for the downloads, would leave only row 2.
            cloud->selectionModel()->select(cloud->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        shots.push_back(shot().copy(0, 0, 1180, 420));
        return stackedShots(shots, 1180);
    }

    // The switcher's highlight stands under the tab of the shown workspace.
    void expectHighlightUnder(const char* tab) {
        auto* cluster = page->view().findChild<NativeControlCluster*>();
        auto* button = page->view().findChild<NativeButton*>(QString::fromUtf8(tab));
        ASSERT_NE(cluster, nullptr);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(cluster->selectionRect().has_value()) << tab;
        // The button's corner is mapped into the bar, since the cluster gives its selection
        // rectangle in the bar's coordinates. The first check below covers where the highlight
        // belongs, the second where it is drawn now.
        const QRectF expected(QPointF(button->mapTo(cluster->bar(), QPoint(0, 0))), QSizeF(button->size()));
        EXPECT_EQ(*cluster->selectionRect(), expected) << tab;
        EXPECT_EQ(cluster->selectionHighlight()->presentedRect(), expected) << tab << ": the slide has ended";
    }

    // Initialised when the fixture object is constructed, so it holds the mode from before the
    // test changed anything.
    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(ReposWorkspacesLook, theSwitchersHighlightFollowsTheShownWorkspace) {
    build();
    // Downloads comes last, so it too is reached by a switch from another tab and not merely found
    // as the starting state.
    for (const auto& [workspace, tab] :
         {std::pair{NativeReposController::Workspace::sources, "repositoryTab-sources"},
          std::pair{NativeReposController::Workspace::cloud, "repositoryTab-cloud"},
          std::pair{NativeReposController::Workspace::downloads, "repositoryTab-downloads"}}) {
        page->showWorkspace(workspace);
        // The picture is thrown away: the call is there to let the highlight's slide finish.
        shot();
        expectHighlightUnder(tab);
    }
}

TEST_F(ReposWorkspacesLook, rendersTheWorkspacesLightAndDark) {
    build();
    // Light is set explicitly, so the left half does not depend on the mode the process started
    // with. Both halves show the same page, and each needs the repaint before its pictures are
    // taken.
    NativePalette::setMode(NativePalette::Mode::light);
    NativePalette::repaintAllWindows();
    const QImage light = column();
    NativePalette::setMode(NativePalette::Mode::dark);
    NativePalette::repaintAllWindows();
    const QImage dark = column();
    const QImage sheet = lightBesideDark(light, dark);
    // Saved beside the program whatever the working directory is, replacing the picture of an
    // earlier run.
    ASSERT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("repos-workspaces.png")));
    EXPECT_EQ(page->sourceRows().size(), 3U);
    EXPECT_EQ(page->cloud().size(), 4U);
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace zav::testing
