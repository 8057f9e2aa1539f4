// The Cloud folder workspace: connecting through the chooser, listings of which only the last is shown,
// the selection kept by path, Disconnect, and copies into the library.
#include "ReposPageFixture.h"

#include "../../TestSounds.h"
#include "controls/buttons/NativeButton.h"
#include "controls/tables/NativeTextCell.h"
#include "controls/text/NativeLabel.h"
#include "pages/repos/NativeReposTable.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;
using Workspace = NativeReposController::Workspace;

// Gives each test a folder of three sounds outside the library, which the scripted chooser will
// hand over. The page starts unconnected, so a test clicks Connect and then calls settleCloud()
// before it reads rows.
class ReposCloudTest : public ReposPageFixture {
protected:
    void SetUp() override {
        ReposPageFixture::SetUp();
        cloud = folder / "Sounds";
        fs::create_directories(cloud / "Hits");
        // 120,000 frames at 48,000 a second last 2.5 seconds, which is the "2.50 s" a test expects
        // in the duration cell.
        writeTone(cloud / "Boom.wav", 48000 * 5 / 2);
        writeTone(cloud / "Hits" / "Clap.wav", 4800);
        // Plain text under a sound's extension: it is listed by its name, but no length can be
        // read from it, so its duration shows a dash.
        std::ofstream(cloud / "Rain.ogg") << "not measured";
        chosenFolder = cloud;
    }

    static void writeTone(const fs::path& file, std::int64_t frames) {
        // A fatal assertion leaves only this helper, and needs it to return void; the calling test
        // goes on.
        ASSERT_TRUE(test_sounds::writeSound(file, test_sounds::sine(1, frames, 48000, 440, 0.2f), 48000,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }

    void openCloud() {
        makePage();
        show();
        page->showWorkspace(Workspace::cloud);
        settleCloud();
    }

    // The first settle lets a click's posted work begin, the wait covers both listing and copy,
    // and the second settle delivers what their completion posted. Reading the page earlier could
    // show the state from before the click.
    void settleCloud() {
        settle();
        EXPECT_TRUE(queue.runUntil([this] { return !page->cloudListingRunning() && !page->cloudCopyRunning(); }));
        settle();
    }

    std::vector<std::string> shownRels() const {
        std::vector<std::string> rels;
        for (const CloudStore::Entry& entry : page->cloud()) {
            rels.push_back(entry.rel);
        }
        return rels;
    }

    // Rows are found by path in the page's current listing, so that listing must have settled. The
    // old selection is cleared first, and a path that is not listed is passed over silently.
    void selectRels(const std::vector<std::string>& rels) {
        NativeReposTable* list = page->table(RepoTable::cloud);
        list->clearSelection();
        for (std::size_t row = 0; row < page->cloud().size(); ++row) {
            if (std::find(rels.begin(), rels.end(), page->cloud()[row].rel) != rels.end()) {
                // Plain Select adds a row to those already chosen; ClearAndSelect here would leave
                // only the last match.
                list->selectionModel()->select(list->model()->index(static_cast<int>(row), 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        // Delivers posted events, so the page has reacted to the new selection before the test
        // continues.
        test::runPostedEvents();
    }

    std::vector<std::string> selectedRels() const {
        std::vector<std::string> rels;
        for (const QModelIndex& index : page->table(RepoTable::cloud)->selectionModel()->selectedRows()) {
            rels.push_back(page->cloud()[static_cast<std::size_t>(index.row())].rel);
        }
        // Selected rows come in no promised order, so the paths are sorted; expected lists must be
        // written in sorted order too.
        std::sort(rels.begin(), rels.end());
        return rels;
    }

    // A missing cell and a cell of another type both give the marker text, so a wrong layout fails
    // as a readable mismatch and not as a null pointer crash.
    std::string cellText(int row, const std::string& column) const {
        auto* cell = dynamic_cast<NativeTextCell*>(page->cellAt(RepoTable::cloud, row, column));
        return cell != nullptr ? cell->titleField().text().toStdString() : std::string("<no text cell>");
    }

    fs::path cloud;
};

TEST_F(ReposCloudTest, notConnectedShowsItsTextsAndOnlyConnectActs) {
    openCloud();
    EXPECT_FALSE(page->cloudConnected());
    EXPECT_EQ(page->cloudCount()->text(), QStringLiteral("No folder connected"));
    EXPECT_EQ(page->tableScroll(RepoTable::cloud)->emptyLabel().text(), QStringLiteral("Connect a folder to browse its sounds."));
    EXPECT_TRUE(page->cloudConnectButton()->isEnabled());
    EXPECT_FALSE(page->cloudRefreshButton()->isEnabled());
    EXPECT_FALSE(page->cloudDisconnectButton()->isEnabled());
    EXPECT_EQ(page->cloudDisconnectButton()->toolTip(), QStringLiteral("No cloud folder is connected."));

    chosenFolder.reset(); // the person cancels the chooser
    page->cloudConnectButton()->click();
    settleCloud();
    // The title is recorded even for a cancelled chooser, which proves that the click did open it,
    // exactly once.
    EXPECT_EQ(chooserTitles, (std::vector<std::string>{"Choose a cloud folder of sounds"}));
    EXPECT_FALSE(page->cloudConnected());
}

TEST_F(ReposCloudTest, connectingListsTheFolderWithItsLabelLengthsAndFormats) {
    openCloud();
    page->cloudConnectButton()->click();
    settleCloud();
    ASSERT_TRUE(page->cloudConnected());
    // Sounds at the top of the folder come before those in subfolders: sorted by path alone,
    // Hits/Clap.wav would stand before Rain.ogg.
    EXPECT_EQ(shownRels(), (std::vector<std::string>{"Boom.wav", "Rain.ogg", "Hits/Clap.wav"}));
    EXPECT_EQ(page->cloudCount()->text(), QStringLiteral("Sounds · 3 sounds"));
    // The text for an empty table follows the connection and not the number of rows: it has
    // already changed while three sounds are listed.
    EXPECT_EQ(page->tableScroll(RepoTable::cloud)->emptyLabel().text(), QStringLiteral("No supported sounds in this folder."));
    EXPECT_EQ(cellText(0, "duration"), "2.50 s");
    EXPECT_EQ(cellText(1, "duration"), "—");
    EXPECT_EQ(cellText(1, "format"), "OGG");
    EXPECT_TRUE(page->cloudRefreshButton()->isEnabled());
    EXPECT_TRUE(page->cloudDisconnectButton()->isEnabled());
    EXPECT_TRUE(page->cloudSelection()->isHidden()) << "nothing selected";

    // Two of the three sounds go, which leaves Boom.wav and brings out the singular "1 sound".
    fs::remove(cloud / "Rain.ogg");
    fs::remove_all(cloud / "Hits");
    page->cloudRefreshButton()->click();
    settleCloud();
    EXPECT_EQ(page->cloudCount()->text(), QStringLiteral("Sounds · 1 sound"));

    // Changes the stored label directly, past the page's own controls, so the new wording of the
    // count line must come from the reload.
    cloudDefaults.set(CloudStore::kLabelKey, "");
    page->reloadCloud();
    settleCloud();
    EXPECT_EQ(page->cloudCount()->text(), QStringLiteral("Connected folder · 1 sound"));
}

TEST_F(ReposCloudTest, theSelectionFollowsItsPathsAndOnlyTheLastListingIsShown) {
    openCloud();
    page->cloudConnectButton()->click();
    settleCloud();
    // Clap.wav stands in row 2 here and moves to row 3 once Anvil.wav is listed. A selection kept
    // by row number would end up on Anvil.wav.
    selectRels({"Boom.wav", "Hits/Clap.wav"});
    EXPECT_FALSE(page->cloudSelection()->isHidden());

    // A new sound sorts in between; the same two sounds stay selected in their new rows.
    writeTone(cloud / "Hits" / "Anvil.wav", 480);
    page->cloudRefreshButton()->click();
    page->cloudRefreshButton()->click(); // twice quickly: the first listing never lands
    EXPECT_TRUE(page->cloudListingRunning());
    settleCloud();
    EXPECT_EQ(shownRels(), (std::vector<std::string>{"Boom.wav", "Rain.ogg", "Hits/Anvil.wav", "Hits/Clap.wav"}));
    EXPECT_EQ(selectedRels(), (std::vector<std::string>{"Boom.wav", "Hits/Clap.wav"}));
    // The table's model is counted as well, since shownRels() reads the page's list and would not
    // notice a table left at three rows.
    EXPECT_EQ(page->table(RepoTable::cloud)->model()->rowCount(), 4);
}

// Refresh and Disconnect are clicked with no settling between them, so the listing's result can
// only arrive once the folder is forgotten. Accepting it would fill the list again on a page that
// is no longer connected.
TEST_F(ReposCloudTest, disconnectForgetsTheFolderTurnsTheControlsOffAndDropsALateListing) {
    openCloud();
    page->cloudConnectButton()->click();
    settleCloud();
    selectRels({"Boom.wav"});
    page->cloudRefreshButton()->click(); // a listing still running when the person disconnects
    page->cloudDisconnectButton()->click();
    settleCloud();
    EXPECT_FALSE(cloudDefaults.value(CloudStore::kBookmarkKey).has_value());
    EXPECT_FALSE(cloudDefaults.value(CloudStore::kLabelKey).has_value());
    EXPECT_FALSE(page->cloudConnected());
    EXPECT_TRUE(page->cloud().empty()) << "the late listing was dropped";
    EXPECT_EQ(page->cloudCount()->text(), QStringLiteral("No folder connected"));
    EXPECT_FALSE(page->cloudRefreshButton()->isEnabled());
    EXPECT_FALSE(page->cloudDisconnectButton()->isEnabled());
    EXPECT_TRUE(page->cloudSelection()->isHidden());
}

TEST_F(ReposCloudTest, aFolderThatIsGoneShowsTheConnectedStateEmptyWithItsToast) {
    openCloud();
    page->cloudConnectButton()->click();
    settleCloud();
    fs::remove_all(cloud);
    page->cloudRefreshButton()->click();
    settleCloud();
    // A failed listing does not disconnect: the label stays, the rows are emptied and the reason
    // appears as a toast, so the person can still refresh or disconnect.
    EXPECT_TRUE(page->cloudConnected());
    EXPECT_TRUE(page->cloud().empty());
    EXPECT_EQ(page->cloudCount()->text(), QStringLiteral("Sounds · 0 sounds"));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"No cloud folder is connected"}));
}

TEST_F(ReposCloudTest, addSelectedCopiesIntoTheTopOfTheLibraryThenScans) {
    openCloud();
    page->cloudConnectButton()->click();
    settleCloud();
    page->cloudAddButton()->click(); // nothing selected: nothing happens
    settleCloud();
    // No scan has run in this test yet, so a task that is still invalid shows that the click on an
    // empty selection started none.
    EXPECT_FALSE(model->loading().scanTask().isValid());

    // Takes the name Boom.wav in the library before the copy, which forces the numbered name "Boom
    // 2.wav".
    std::ofstream(folder / "library" / "Boom.wav") << "already there";
    selectRels({"Boom.wav", "Hits/Clap.wav"});
    page->cloudAddButton()->click();
    // Read before settling, while the copy is still pending; after settleCloud() the button is
    // enabled again.
    EXPECT_FALSE(page->cloudAddButton()->isEnabled()) << "one copy at a time";
    settleCloud();
    EXPECT_TRUE(fs::exists(folder / "library" / "Boom 2.wav")) << "a copy never replaces a file";
    EXPECT_TRUE(fs::exists(folder / "library" / "Clap.wav")) << "at the top of the library";
    EXPECT_TRUE(fs::exists(cloud / "Boom.wav")) << "the cloud folder is left as it was";
    EXPECT_TRUE(model->loading().scanTask().isValid());
    EXPECT_TRUE(page->cloudAddButton()->isEnabled());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReposCloudTest, aCopyThatFailsShowsItsErrorAndKeepsEarlierCopies) {
    openCloud();
    page->cloudConnectButton()->click();
    settleCloud();
    selectRels({"Boom.wav", "Hits/Clap.wav"});
    fs::remove(cloud / "Hits" / "Clap.wav"); // gone since the listing
    page->cloudAddButton()->click();
    settleCloud();
    EXPECT_TRUE(fs::exists(folder / "library" / "Boom.wav"));
    EXPECT_EQ(errors, (std::vector<std::string>{"The system would not grant access to that folder"}));
    EXPECT_FALSE(model->loading().scanTask().isValid());

    // Without a library folder the library store's sentence.
    selectRels({"Boom.wav"});
    // Kept so that the library can be put back: the last part needs a valid library folder to get
    // as far as the cloud store's refusal.
    const auto library = model->library().rootURLOverride;
    model->library().rootURLOverride.reset();
    page->cloudAddButton()->click();
    // This refusal comes within the click itself, so it is read without settling.
    EXPECT_EQ(errors.back(), "Choose a Source folder first");
    model->library().rootURLOverride = library;

    // Disconnected while the copy waits for its turn: the store's sentence, and nothing is copied.
    page->cloudAddButton()->click();
    page->cloudDisconnectButton()->click();
    settleCloud();
    EXPECT_EQ(errors.back(), "No cloud folder is connected");
    // Boom.wav is in the library from the first part, so another copy would have been named "Boom
    // 2.wav"; its absence shows that nothing was copied.
    EXPECT_FALSE(fs::exists(folder / "library" / "Boom 2.wav"));
    EXPECT_FALSE(page->cloudConnected());

}

} // namespace
} // namespace zav::testing
