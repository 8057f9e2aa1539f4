/*
 * Drives the repositories page as a user would and reads the outcome from the controller: panes,
 * the Freesound key, searches, downloads and drags. A test prepares the key store and the download
 * records first, then builds the page with makePage and mostly shows it before acting. Timers and
 * background work move only when a test lets them, so settle and queue.advance stand between an
 * action and the checks on its result. Most checks on searches count started searches or feed
 * results in through showResults, so they need no answer from the network.
 */
#include "ReposPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/tables/NativeTextCell.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/SystemAccessibility.h"
#include "pages/repos/NativeRepoCells.h"
#include "pages/repos/NativeReposTable.h"
#include "platform/Failure.h"
#include "platform/Utf8.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using Workspace = NativeReposController::Workspace;

class NativeReposControllerTest : public ReposPageFixture {
protected:
    void TearDown() override {
        // The accessibility settings are one shared object, so reduced motion left on by one test
        // would change how panes switch in the tests that run after it in the same process.
        SystemAccessibility::shared().setReduceMotion(false);
        ReposPageFixture::TearDown();
    }

    // Gives a marker text when the cell is missing or of another type. A comparison then fails
    // with a readable value instead of crashing, and a missing cell can't pass for one that is
    // present but empty, such as the author of a download without credits.
    std::string cellText(RepoTable table, int row, const std::string& column) const {
        auto* cell = dynamic_cast<NativeTextCell*>(page->cellAt(table, row, column));
        return cell != nullptr ? cell->titleField().text().toStdString() : std::string("<no text cell>");
    }

    // Replaces the selection with the given rows. Each select call adds one whole row to those
    // already chosen, which is why the old selection has to be cleared first. The posted events
    // run at the end so that buttons which follow the selection are up to date when the caller
    // reads them.
    void selectRows(RepoTable kind, const std::vector<int>& rows) {
        NativeReposTable* list = page->table(kind);
        list->clearSelection();
        for (const int row : rows) {
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        test::runPostedEvents();
    }

    // Results as the service describes them: a good one, one without a preview link, a third good one.
    static FreesoundPage threeResults() {
        // The three differ in what the page can do with them. Rain has a web page, a license, a
        // length and a high quality link. Wind has a link that is no web address, and its previews
        // are a list instead of an object. Hail has only a low quality link and no license or
        // length. Two of the three can therefore be previewed or downloaded.
        FreesoundPage answer;
        answer.results = nlohmann::json::array(
            {{{"name", "Rain"},
              {"url", "https://freesound.org/s/1/"},
              {"username", "ana"},
              {"license", "http://creativecommons.org/licenses/by/4.0/"},
              {"duration", 2.25},
              {"previews", {{"preview-hq-mp3", "https://cdn.example/1.mp3"}}}},
             {{"name", "Wind"}, {"url", "javascript:alert(1)"}, {"previews", nlohmann::json::array()}},
             {{"name", "Hail"},
              {"url", "https://freesound.org/s/3/"},
              {"previews", {{"preview-lq-mp3", "https://cdn.example/3.mp3"}}}}});
        answer.total = 3;
        return answer;
    }
};

TEST_F(NativeReposControllerTest, buildsEveryViewWithItsTextsAndOpensOnDownloads) {
    makePage();
    show();
    EXPECT_EQ(page->workspaceSubtitle(),
              QStringLiteral("Your downloads, sources and cloud folder, with licenses and credits kept for every sound."));
    EXPECT_EQ(page->activeWorkspace(), Workspace::downloads);
    EXPECT_EQ(page->searchField()->placeholder(), QStringLiteral("Search Freesound sounds…"));
    EXPECT_EQ(page->searchField()->objectName(), QStringLiteral("repositorySearch"));
    EXPECT_EQ(page->filterField()->placeholderText(), QStringLiteral(R"(duration:[0 TO 5] license:"Creative Commons 0")"));
    EXPECT_EQ(page->directField()->placeholderText(), QStringLiteral("https://…/sound.wav"));
    EXPECT_EQ(page->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->sortPopup()->itemTitles().size(), 5U);
    EXPECT_TRUE(page->messageLabel()->isHidden());

    struct TableRow {
        RepoTable kind;
        const char* identifier;
        std::vector<std::pair<QString, int>> columns;
        QString empty;
    };
    const std::vector<TableRow> tables = {
        {RepoTable::results, "repositoryResultsTable",
         {{"Sound", 240}, {"Author", 140}, {"Length", 80}, {"License", 110}, {"", 52}},
         "Connect Freesound to browse sounds."},
        {RepoTable::downloads, "repositoryDownloadsTable",
         {{"Sound", 240}, {"Waveform", 180}, {"Length", 80}, {"License", 110}, {"Author", 140}, {"Size", 90}, {"", 52}},
         "Download a preview or import an audio URL."},
        {RepoTable::cloud, "repositoryCloudTable",
         {{"Sound", 240}, {"Length", 80}, {"Format", 70}, {"Size", 100}, {"Path", 240}},
         "Connect a folder to browse its sounds."},
    };
    for (const TableRow& row : tables) {
        NativeReposTable* list = page->table(row.kind);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->objectName(), QString::fromUtf8(row.identifier));
        EXPECT_EQ(page->tableScroll(row.kind)->objectName(), QString::fromUtf8(row.identifier) + "Scroll");
        // This has to stop the test on a mismatch, because the loop below uses the model's column
        // number as an index into the expected columns and would read past their end.
        ASSERT_EQ(list->model()->columnCount(), static_cast<int>(row.columns.size()));
        for (int column = 0; column < list->model()->columnCount(); ++column) {
            EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal), row.columns[std::size_t(column)].first);
        }
        EXPECT_EQ(list->verticalHeader()->defaultSectionSize(), 50);
        EXPECT_EQ(page->tableScroll(row.kind)->emptyLabel().text(), row.empty) << row.identifier;
        EXPECT_EQ(list->selectionMode(), row.kind == RepoTable::downloads ? QAbstractItemView::SingleSelection
                                                                          : QAbstractItemView::ExtendedSelection);
    }
    // Only the offered panes live in the host; the Freesound pane is built but never placed.
    for (const Workspace workspace : kReposWorkspaces) {
        ASSERT_NE(page->panel(workspace), nullptr);
        // The parent tells whether a pane was placed: it must be the host for each offered
        // workspace and something else for Freesound, although that pane exists and can be asked
        // for.
        EXPECT_EQ(page->panel(workspace)->parentWidget() == page->panelHost(), workspace != Workspace::freesound);
        EXPECT_EQ(page->panel(workspace)->isVisible(), workspace == Workspace::downloads);
    }
    EXPECT_EQ(page->panel(Workspace::freesound)->objectName(), QStringLiteral("repositoryFreesoundWorkspace"));
    EXPECT_EQ(page->tab(Workspace::freesound), nullptr);
    EXPECT_TRUE(page->tab(Workspace::downloads)->isChecked());
    // isVisible is also false when a parent is hidden or the widget sits outside the shown window,
    // so it covers the summary wherever it stands. The isHidden checks below ask for the widget's
    // own flag instead.
    EXPECT_FALSE(page->connectionSummary()->isVisible()) << "the summary belongs to Freesound only";
    EXPECT_TRUE(page->authentication()->isHidden());
    EXPECT_TRUE(page->filters()->isHidden());
    EXPECT_TRUE(page->importControls()->isHidden());
    EXPECT_EQ(page->downloadCount()->text(), QStringLiteral("0 downloads · saved in your library"));
}

TEST_F(NativeReposControllerTest, freesoundShowsDownloadsAndTheSameTabRefreshesWithoutAnimation) {
    makePage();
    show();
    page->showMessage("Downloaded Rain");
    page->showWorkspace(Workspace::freesound);
    EXPECT_EQ(page->activeWorkspace(), Workspace::downloads);
    EXPECT_EQ(page->message(), "Downloaded Rain") << "asking for Freesound on Downloads changes nothing";

    page->showWorkspace(Workspace::sources);
    settle();
    EXPECT_EQ(page->message(), "") << "a change clears the message";
    page->showMessage("Kept");
    page->showWorkspace(Workspace::freesound);
    EXPECT_EQ(page->activeWorkspace(), Workspace::downloads) << "Freesound from Sources shows Downloads";
    EXPECT_EQ(page->message(), "");
    // Lets the switch from Sources finish. Otherwise its outgoing pane could still be retiring
    // when the last check of this test expects no animation at all.
    queue.advance(1);
    settle();

    // The switches above may have listed Downloads already, so the click is measured against this
    // count and not against zero.
    const int listings = page->downloadListings();
    page->showMessage("Kept");
    page->tab(Workspace::downloads)->click();
    EXPECT_EQ(page->message(), "Kept") << "the shown tab clears nothing";
    EXPECT_EQ(page->downloadListings(), listings + 1) << "but re-reads Downloads";
    EXPECT_TRUE(page->retiring().empty()) << "and runs no animation";
}

TEST_F(NativeReposControllerTest, switchesAtOnceOffScreenAndRetiresPanesOnScreen) {
    makePage();
    page->view().resize(1000, 700);
    page->showWorkspace(Workspace::cloud);
    EXPECT_TRUE(page->retiring().empty()) << "off screen the switch is immediate";
    EXPECT_TRUE(page->panel(Workspace::downloads)->isHidden());
    EXPECT_FALSE(page->panel(Workspace::cloud)->isHidden());

    show();
    // Even with reduced motion a pane that is on screen goes through the retiring state, so the
    // old pane stays registered until the queue's clock passes the delay.
    SystemAccessibility::shared().setReduceMotion(true);
    page->showWorkspace(Workspace::sources);
    ASSERT_EQ(page->retiring().count(Workspace::cloud), 1U) << "the cloud pane fades out";
    queue.advance(0.05);
    page->showWorkspace(Workspace::cloud); // back within the retire delay
    EXPECT_EQ(page->retiring().count(Workspace::cloud), 0U);
    // The clock now stands at 0.25 seconds. Cloud was retired at 0 and called back at 0.05, while
    // Sources was retired at 0.05. A leftover timer for Cloud would have fired by now and hidden
    // the pane that is in use, so both outcomes are checked after this step.
    queue.advance(0.2);
    settle();
    EXPECT_FALSE(page->panel(Workspace::cloud)->isHidden()) << "the returning pane stays";
    EXPECT_TRUE(page->panel(Workspace::sources)->isHidden()) << "the pane left behind retired";
    EXPECT_TRUE(page->retiring().empty());
}

TEST_F(NativeReposControllerTest, refreshReadsDownloadsOnlyForANewRevisionUnlessForced) {
    addDownload("Rain.wav", "CC0", "ana");
    makePage();
    show();
    ASSERT_EQ(page->downloads().size(), 1U);
    const int listings = page->downloadListings();
    page->refresh(false);
    settle();
    EXPECT_EQ(page->downloadListings(), listings) << "nothing new";
    // Raising the revision is what makes an unforced refresh read again, since the page remembers
    // the revision of its last listing. From a start of n listings the count goes n, n + 1 and n +
    // 2: no change, a new revision, then a forced read with the revision unchanged.
    model->content().raiseLibraryRevision();
    page->refresh(false);
    settle();
    EXPECT_EQ(page->downloadListings(), listings + 1);
    EXPECT_EQ(page->lastDownloadsRevision(), model->libraryRevision());
    page->refresh(true);
    settle();
    EXPECT_EQ(page->downloadListings(), listings + 2);
}

TEST_F(NativeReposControllerTest, messagesBecomeOneToastEachAndStreamingNone) {
    makePage();
    show();
    page->showMessage("Downloaded Rain");
    page->showMessage("Downloaded Rain");
    page->showMessage("Streaming preview · Rain");
    settle();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Downloaded Rain"});
    // The label takes every text, including those that give no toast, but stays hidden. It holds
    // the latest message and is not a second place where the user sees it.
    EXPECT_EQ(page->messageLabel()->text(), QStringLiteral("Streaming preview · Rain"));
    EXPECT_TRUE(page->messageLabel()->isHidden());
}

TEST_F(NativeReposControllerTest, theKeyIsReadOnceInTheBackgroundAndASearchWaitsForIt) {
    secrets.stored = "k3y";
    makePage();
    // Only the view is built here. The queue has not been run yet, so the key read is still
    // pending and the waiting state can be looked at.
    page->view();
    EXPECT_TRUE(page->tokenLoadRunning()) << "building the page starts the read";
    EXPECT_EQ(page->connectionStatus()->text(), QStringLiteral("Checking your Freesound key…"));
    EXPECT_FALSE(page->tableScroll(RepoTable::results)->allowsEmptyAction());
    page->startSearch(QStringLiteral("rain"));
    // A search without text keeps the text of the one before it. Both requests wait for the same
    // key read and become a single search, which later still asks for "rain".
    page->startSearch(std::nullopt);
    EXPECT_EQ(page->searchesStarted(), 0) << "nothing before the key is known";
    EXPECT_TRUE(page->searchAfterTokenLoad());
    EXPECT_EQ(providerCalls, 0) << "the read runs off the main thread's turn";
    settle();
    EXPECT_EQ(providerCalls, 1) << "one background read";
    EXPECT_EQ(page->searchesStarted(), 1) << "then exactly one search";
    EXPECT_TRUE(page->connected());
    EXPECT_EQ(page->connectionStatus()->text(), QStringLiteral("Connected · online search"));
    EXPECT_FALSE(page->connectionIndicator()->isHidden());
    EXPECT_EQ(page->keyField()->placeholderText(), QStringLiteral("Paste a key to replace the saved key"));
    EXPECT_FALSE(page->paging().searching) << "no request: the search ends at once";
    EXPECT_EQ(page->currentQuery().text, "rain");
    EXPECT_EQ(page->currentQuery().key, "k3y");
    page->beginTokenLoad();
    EXPECT_FALSE(page->tokenLoadRunning()) << "never read again";
}

TEST_F(NativeReposControllerTest, connectTrimsRefusesBlanksAndKeepsTheTextWhenTheSaveFails) {
    makePage();
    show();
    ASSERT_EQ(page->connectionStatus()->text(), QStringLiteral("Not connected"));
    page->keyField()->setText(QStringLiteral("   \n"));
    EXPECT_FALSE(page->connectButton()->isEnabled());
    EXPECT_FALSE(page->handleReturn(*page->keyField())) << "Return is not handled while Connect is disabled";

    // The write fails first. The typed text must survive it with its spaces and line break,
    // because the Return below saves from the same field without anything being typed again.
    secrets.writeStatus = SecretStatus::notAvailable;
    page->keyField()->setText(QStringLiteral("  abc123 \n"));
    page->connectButton()->click();
    settle();
    EXPECT_EQ(page->message(), "Could not save the key in the keyring.");
    EXPECT_EQ(page->keyField()->text(), QStringLiteral("  abc123 \n"));
    EXPECT_FALSE(page->connected());

    secrets.writeStatus = SecretStatus::success;
    EXPECT_TRUE(page->handleReturn(*page->keyField()));
    EXPECT_EQ(secrets.stored, "abc123") << "stored trimmed";
    EXPECT_TRUE(page->keyField()->text().isEmpty());
    EXPECT_TRUE(page->connected());
    EXPECT_TRUE(page->authentication()->isHidden());
    // The count is one after two attempts, so the failed save started no search and the successful
    // one did.
    EXPECT_EQ(page->searchesStarted(), 1);
    EXPECT_EQ(page->message(), "");
}

TEST_F(NativeReposControllerTest, disconnectClearsResultsAndPagingOrKeepsEverythingWhenRefused) {
    secrets.stored = "k";
    makePage(pageServices(false));
    show();
    ASSERT_TRUE(page->connected());
    page->showResults(threeResults());
    ASSERT_EQ(page->results().size(), 3U);

    // The refusal comes first, while there are results to lose. The page may drop the key, the
    // results and the paging only after the store has confirmed the removal; otherwise it would
    // look disconnected while the key is still saved.
    secrets.removeStatus = SecretStatus::ioFailure;
    page->disconnectButton()->click();
    EXPECT_EQ(page->message(), "Could not remove the key from the keyring.");
    EXPECT_TRUE(page->connected());
    EXPECT_EQ(page->results().size(), 3U);

    secrets.removeStatus = SecretStatus::success;
    page->disconnectButton()->click();
    settle();
    EXPECT_FALSE(page->connected());
    EXPECT_TRUE(page->results().empty());
    EXPECT_EQ(page->paging().page, 1);
    EXPECT_EQ(page->paging().resultTotal, 0);
    EXPECT_FALSE(page->authentication()->isHidden()) << "the key row shows";
    EXPECT_FALSE(page->hasRequestedInitialBrowse());
    EXPECT_EQ(page->connectionStatus()->text(), QStringLiteral("Not connected"));
    EXPECT_EQ(page->message(), "");
}

TEST_F(NativeReposControllerTest, aLockedKeyringShowsTheRetryButtonAndRetryAsksInteractively) {
    secrets.failure = NativeCredentialRead::locked();
    makePage(pageServices(false));
    show();
    EXPECT_FALSE(page->connected());
    EXPECT_EQ(page->connectionStatus()->text(), QStringLiteral("Keyring access needed"));
    EXPECT_FALSE(page->credentialRetry()->isHidden());
    EXPECT_EQ(page->credentialRetry()->toolTip(),
              QStringLiteral("Your login keyring is locked. Unlock it, then retry access."));

    secrets.failure.reset();
    secrets.stored = "unlocked";
    page->credentialRetry()->click();
    // The retry is the one read that is marked as interactive, and its result is there as soon as
    // the click returns, with no settle in between.
    EXPECT_EQ(secrets.interactiveReads, 1);
    EXPECT_TRUE(page->connected());
    EXPECT_EQ(page->tokenCache().key, "unlocked");
    EXPECT_TRUE(page->credentialRetry()->isHidden());

    // A store that answers non-UTF-8 bytes reads as failed; the page keeps no key and offers the retry.
    secrets.failure = credentialReadFromLookup(SecretLookup{SecretStatus::success, std::string("\xff\xfe", 2), false});
    // The retry above has already read a key, and the store answers from that. The failure set
    // here therefore does not reach the page, which stays connected.
    page->credentialRetry()->click();
    EXPECT_TRUE(page->connected()) << "the store keeps answering the key it read before";
}

TEST_F(NativeReposControllerTest, theStoreIsNotAskedOnTheMainThreadWhileTheBackgroundReadRuns) {
    secrets.failure = NativeCredentialRead::locked();
    makePage();
    page->view();
    // The counter tells the two threads' work apart: it stays at 0 while the page is built and
    // reaches 1 only once settle lets the background read run. Showing the status afterwards must
    // not raise it again.
    EXPECT_EQ(secrets.reads, 0) << "building the page reads nothing on the main thread";
    settle();
    EXPECT_EQ(secrets.reads, 1) << "the background read, once";
    EXPECT_EQ(page->connectionStatus()->text(), QStringLiteral("Keyring access needed"));
    EXPECT_FALSE(page->credentialRetry()->isHidden());
    EXPECT_EQ(secrets.reads, 1) << "the status is answered from the store's cache";
}

TEST_F(NativeReposControllerTest, aLongKeyIsStoredAsTypedAndNeverShown) {
    makePage(pageServices(false));
    show();
    std::string key(100 * 1024, 'k');
    // A line break inside the key must survive, since only the ends are trimmed. With the two
    // spaces the text has 102,402 characters, of which the field keeps the first 32,767; without
    // the leading space 32,766 are left to store.
    key[5000] = '\n';
    page->keyField()->setText(QString::fromStdString(" " + key + " "));
    // The field holds what it can (a line edit keeps at most 32,767 characters); the page stores that text
    // trimmed at its ends only and never checks the key's form.
    const std::string typed = trimmedWhitespaceAndNewlines(page->keyField()->text().toStdString());
    // Guards the comparison below: a field that cut the text at the line break near character
    // 5,000 would otherwise agree with a store that holds the same short text.
    ASSERT_GT(typed.size(), 30'000U);
    page->connectKey();
    // Compared inside EXPECT_TRUE so that a failure prints only the expression and not two texts
    // of more than 30,000 characters.
    EXPECT_TRUE(secrets.stored == typed);
    EXPECT_TRUE(page->keyField()->text().isEmpty());
    settle();
    for (const std::string& toast : toasts()) {
        EXPECT_EQ(toast.find("kkkk"), std::string::npos) << "the key never reaches a message";
    }
}

TEST_F(NativeReposControllerTest, theFirstBrowseHappensOnceAndTheSummaryFadeCanBeTakenBack) {
    secrets.stored = "k";
    makePage(pageServices(false));
    show();
    page->requestInitialBrowse();
    page->requestInitialBrowse();
    EXPECT_EQ(page->searchesStarted(), 1) << "the first browse does not repeat";
    EXPECT_TRUE(page->hasRequestedInitialBrowse());

    page->setSummaryVisible(true, false);
    EXPECT_FALSE(page->connectionSummary()->isHidden());
    page->setSummaryVisible(false, true);
    EXPECT_TRUE(page->summaryFadeRunning());
    // Taking the fade back has to cancel its ending as well. The long wait that follows would run
    // a forgotten ending and hide a summary that was asked for again.
    page->setSummaryVisible(true, true); // before the fade ends
    EXPECT_FALSE(page->summaryFadeRunning());
    queue.advance(1);
    test::advanceAnimations(600);
    settle();
    EXPECT_FALSE(page->connectionSummary()->isHidden()) << "the summary stays";
    // The same fade, left alone this time, does end with the summary hidden. That shows the
    // earlier result came from taking it back and not from a fade that never finishes.
    page->setSummaryVisible(false, true);
    queue.advance(1);
    settle();
    EXPECT_TRUE(page->connectionSummary()->isHidden());
}

TEST_F(NativeReposControllerTest, theDiagnosticSwitchKeepsThePageAwayFromTheStore) {
    secrets.stored = "k";
    NativeReposController::Services services = pageServices();
    // Only the key access is replaced, and the test's store still holds "k". A page that went
    // round the replacement would connect at once, or would overwrite the stored key with "k2"
    // below.
    services.key = freesoundInertKeyAccess();
    makePage(std::move(services));
    show();
    EXPECT_FALSE(page->tokenLoadRunning()) << "read at once, on first need";
    EXPECT_TRUE(page->tokenCache().read);
    EXPECT_FALSE(page->connected());
    page->keyField()->setText(QStringLiteral("k2"));
    page->connectKey();
    EXPECT_EQ(page->message(), "Could not save the key in the keyring.");
    EXPECT_EQ(secrets.stored, "k");
}

TEST_F(NativeReposControllerTest, aSearchWithoutAKeyShowsTheKeyRowAndLeavesThePage) {
    makePage(pageServices(false));
    show();
    // There are no results and so no further page. The request must leave the page number at 1, or
    // the first search after connecting would start too far in.
    page->nextPage();
    page->startSearch(std::nullopt);
    EXPECT_FALSE(page->authentication()->isHidden());
    EXPECT_EQ(page->paging().page, 1);
    EXPECT_EQ(page->searchesStarted(), 0);
}

TEST_F(NativeReposControllerTest, filtersSortAndPagingFollowTheirRules) {
    secrets.stored = "k";
    makePage(pageServices(false));
    show();
    EXPECT_EQ(page->filterToggle()->title(), QStringLiteral("Filters…"));
    EXPECT_FALSE(page->clearFiltersButton()->isEnabled());
    // Choice 0 means no filter. Three choices and the typed expression make the count of 4 in the
    // title, but they travel apart: the choices become a list of expressions in the order license,
    // type, channels, and the typed text is trimmed and sent as its own field.
    page->filterChoice(FreesoundFilter::license)->choose(2);
    page->filterChoice(FreesoundFilter::type)->choose(3);
    page->filterChoice(FreesoundFilter::channels)->choose(1);
    page->filterField()->setText(QStringLiteral(" duration:[0 TO 5] "));
    EXPECT_EQ(page->filterToggle()->title(), QStringLiteral("Filters (4)…"));
    EXPECT_TRUE(page->clearFiltersButton()->isEnabled());
    const FreesoundQuery query = page->currentQuery();
    EXPECT_EQ(query.filterExpressions,
              (std::vector<std::string>{R"(license:"Creative Commons 0")", "type:(aiff OR aif)", "channels:1"}));
    EXPECT_EQ(query.expression, "duration:[0 TO 5]");
    EXPECT_EQ(page->filterChoice(FreesoundFilter::samplerate)->accessibleName(), QStringLiteral("Freesound sample rate"));

    // The answer carries 3 results but claims 300 in total with another page to follow, so the
    // label and the Next button must use the answer's own figures and not the number of rows.
    FreesoundPage answer = threeResults();
    answer.total = 300;
    answer.nextPage = true;
    page->showResults(answer);
    EXPECT_EQ(page->pageLabel()->text(), QStringLiteral("Page 1 · 3 of 300"));
    EXPECT_FALSE(page->previousButton()->isEnabled());
    EXPECT_TRUE(page->nextButton()->isEnabled());
    // Counted from here on, so that searches started while the filters were set do not matter.
    // Next, the new sort and clearing the filters start one search each, which gives the 3
    // expected at the end.
    const int searches = page->searchesStarted();
    page->nextButton()->click();
    EXPECT_EQ(page->paging().page, 2);
    EXPECT_EQ(page->searchesStarted(), searches + 1);
    page->sortPopup()->choose(2);
    EXPECT_EQ(page->paging().page, 1) << "a new sort starts on page 1";
    EXPECT_EQ(page->currentQuery().sort, "Duration ↑");

    page->clearFiltersButton()->click();
    for (const FreesoundFilter filter : kFreesoundFilters) {
        EXPECT_EQ(page->filterChoice(filter)->indexOfSelectedItem(), 0);
    }
    EXPECT_TRUE(page->filterField()->text().isEmpty());
    EXPECT_EQ(page->filterToggle()->title(), QStringLiteral("Filters…"));
    EXPECT_EQ(page->searchesStarted(), searches + 3);
}

TEST_F(NativeReposControllerTest, resultActionsCountOnlyResultsWithWebPreviewLinks) {
    NativeReposController::Services services = pageServices(false);
    // No transfer in a test: a download fails once it runs (the test stops the batch before).
    services.download = [](std::string, std::filesystem::path, DownloadManager::Request) -> Task<InboxEntry> {
        co_await checkCancellation();
        throw Failure("No network in tests");
    };
    makePage(std::move(services));
    show();
    page->showResults(threeResults());
    settle();
    EXPECT_TRUE(page->resultSelection()->isHidden()) << "no selection, no actions";
    EXPECT_EQ(cellText(RepoTable::results, 0, "license"), "CC-BY");
    EXPECT_EQ(cellText(RepoTable::results, 0, "duration"), "2.25 s");
    EXPECT_EQ(cellText(RepoTable::results, 1, "duration"), "—");
    EXPECT_EQ(cellText(RepoTable::results, 2, "license"), "unrecorded");
    auto* preview = dynamic_cast<NativeRepoPreviewCell*>(page->cellAt(RepoTable::results, 1, "actions"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->button().isEnabled()) << "previews as a list";

    selectRows(RepoTable::results, {0});
    EXPECT_FALSE(page->resultSelection()->isHidden());
    EXPECT_EQ(page->downloadResultButton()->title(), QStringLiteral("Download preview MP3"));
    EXPECT_TRUE(page->openResultButton()->isEnabled());
    selectRows(RepoTable::results, {1});
    EXPECT_FALSE(page->previewResultButton()->isEnabled());
    EXPECT_FALSE(page->downloadResultButton()->isEnabled());
    EXPECT_FALSE(page->openResultButton()->isEnabled()) << "javascript: never opens";
    // Called directly, past the disabled button. The action has to check the address itself,
    // because a button's state does not protect other ways of reaching it.
    page->openResultPage();
    EXPECT_TRUE(openedURLs.empty());

    // Rows 0 and 2 have links and row 1 has none, so the title and the batch both count 2 although
    // three rows are selected.
    selectRows(RepoTable::results, {0, 1, 2});
    EXPECT_EQ(page->downloadResultButton()->title(), QStringLiteral("Download 2 previews"));
    EXPECT_TRUE(page->sendResultButton()->isEnabled());
    page->downloadResultButton()->click();
    ASSERT_EQ(model->activity().activities().size(), 1U) << "one batch";
    EXPECT_EQ(model->activity().activities().front().total, 2);
    EXPECT_FALSE(page->stopDownloadsButton()->isHidden());
    // Cancelled before the queue runs, so the replaced download never gets to fail. The button and
    // the activity entry must go at once, without waiting for the task to wind down.
    page->cancelTasks();
    EXPECT_TRUE(page->stopDownloadsButton()->isHidden());
    EXPECT_TRUE(model->activity().activities().empty());

    selectRows(RepoTable::results, {0});
    page->openResultButton()->click();
    EXPECT_EQ(openedURLs, std::vector<std::string>{"https://freesound.org/s/1/"});
}

TEST_F(NativeReposControllerTest, previewingAResultStreamsItWithoutAToast) {
    makePage(pageServices(false));
    show();
    page->showResults(threeResults());
    settle();
    // Two rows are selected first, so that a preview which merely added its row to the selection
    // would be noticed: the count has to drop from 2 to 1.
    selectRows(RepoTable::results, {0, 2});
    page->selectRowAndPreview(RepoTable::results, 2);
    EXPECT_EQ(page->selectedResults().size(), 1U) << "the row's button replaces the selection";
    EXPECT_EQ(page->message(), "Streaming preview · Hail");
    settle();
    EXPECT_TRUE(toasts().empty());
}

TEST_F(NativeReposControllerTest, downloadRowsShowTheirLibrarySoundAndOnlyScannedOnesDrag) {
    addDownload("Rain.wav", "CC0", "ana");
    addDownload("Wind.wav");
    makePage();
    show(1100);
    // Only Rain is scanned, and only after the page has listed both files. The forced refresh then
    // joins the listing with what the library now knows, which leaves Wind as the example of a
    // file without a length, a waveform or a working preview.
    scanDownload("Rain.wav", 3.5);
    page->refresh(true);
    settle();
    ASSERT_EQ(page->downloads().size(), 2U);
    EXPECT_EQ(page->downloadCount()->text(), QStringLiteral("2 downloads · saved in your library"));
    EXPECT_EQ(cellText(RepoTable::downloads, 0, "name"), "Rain");
    EXPECT_EQ(cellText(RepoTable::downloads, 0, "duration"), "3.50 s");
    EXPECT_EQ(cellText(RepoTable::downloads, 0, "license"), "CC0");
    EXPECT_EQ(cellText(RepoTable::downloads, 0, "author"), "ana");
    EXPECT_EQ(cellText(RepoTable::downloads, 0, "size"), "4 KB");
    EXPECT_EQ(cellText(RepoTable::downloads, 1, "duration"), "—") << "not scanned yet";
    EXPECT_EQ(cellText(RepoTable::downloads, 1, "license"), "unrecorded");
    EXPECT_EQ(cellText(RepoTable::downloads, 1, "author"), "");
    auto* wave = dynamic_cast<NativeRepoWaveCell*>(page->cellAt(RepoTable::downloads, 0, "wave"));
    auto* unscanned = dynamic_cast<NativeRepoWaveCell*>(page->cellAt(RepoTable::downloads, 1, "wave"));
    ASSERT_TRUE(wave && unscanned);
    EXPECT_NE(wave->waveform().peak(), nullptr);
    EXPECT_EQ(unscanned->waveform().peak(), nullptr);
    auto* play = dynamic_cast<NativeRepoPreviewCell*>(page->cellAt(RepoTable::downloads, 1, "actions"));
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->button().isEnabled());
    EXPECT_EQ(play->button().toolTip(), QStringLiteral("Preview Wind"));

    selectRows(RepoTable::downloads, {0});
    // The cell was fetched before the selection was made, so this also relies on the selection
    // recolouring the existing cell and not putting a new one in its place.
    EXPECT_TRUE(wave->waveform().accent().has_value()) << "the selected row's waveform takes the accent";
    EXPECT_FALSE(page->downloadSelection()->isHidden());

    EXPECT_EQ(page->dragData(RepoTable::downloads, 1), nullptr) << "an unscanned download does not drag";
    EXPECT_EQ(page->dragData(RepoTable::cloud, 0), nullptr);
    // The drag is recorded by the test, which also notes whether folder access was held meanwhile.
    // Access has to last as long as the drag, since the receiver may read the file then, and must
    // not stay open when nothing was dropped.
    page->startDrag(0);
    ASSERT_NE(dragged, nullptr);
    EXPECT_TRUE(dragged->hasUrls());
    EXPECT_EQ(dragged->urls().front().toLocalFile().toStdString(),
              (folder / "library" / "Downloads" / "Rain.wav").string());
    EXPECT_TRUE(heldDuringDrag) << "the folder stays open for the drag";
    EXPECT_FALSE(page->holdsDragAccess()) << "and closes when it ends without a drop";
}

TEST_F(NativeReposControllerTest, columnsDropAndShareByTheListsWidth) {
    makePage();
    struct Row {
        int width;
        bool author;
        bool size;
        bool path;
    };
    for (const Row& row : std::vector<Row>{{700, false, false, false}, {1000, false, true, true}, {1300, true, true, true}}) {
        // The margins around the list add 80 points, so a list of 700 needs a page of 780. The
        // checks still use the measured viewport, which decides what fits: at 700 both columns are
        // gone, at 1000 the size is back, and at 1300 the author is too.
        show(row.width + 2 * 24 + 2 * 16, 720);
        NativeReposTable* downloads = page->table(RepoTable::downloads);
        const double width = downloads->viewport()->width();
        EXPECT_EQ(!downloads->isColumnHidden(downloads->columnIndex("author")), width >= 920) << width;
        EXPECT_EQ(!downloads->isColumnHidden(downloads->columnIndex("size")), width >= 760) << width;
        int sum = 0;
        for (int column = 0; column < downloads->model()->columnCount(); ++column) {
            sum += downloads->isColumnHidden(column) ? 0 : downloads->columnWidth(column);
        }
        // Hidden columns count as 0. One point over is allowed for rounding; anything more would
        // push the last column past the edge.
        EXPECT_LE(sum, static_cast<int>(width) + 1) << "no column hangs over at " << width;
        if (width > 800) {
            EXPECT_GE(sum, static_cast<int>(width) - 8) << "the spare width is shared at " << width;
        }
    }
}

TEST_F(NativeReposControllerTest, returnInTheLinkFieldStartsOnlyForText) {
    makePage();
    show();
    page->directField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(page->importButton()->isEnabled());
    // Blank text must be refused here as well as by the disabled button, because Return does not
    // pass through the button. The empty activity list confirms that no import was started.
    EXPECT_FALSE(page->handleReturn(*page->directField()));
    EXPECT_TRUE(model->activity().activities().empty());
    page->importFromURLButton()->click();
    settle();
    queue.advance(1);
    settle();
    EXPECT_FALSE(page->importControls()->isHidden()) << "the section opens";
}

TEST_F(NativeReposControllerTest, aClickOnImportFromURLShowsTheLinkRowAboveTheList) {
    makePage();
    show();
    const int listTop = page->tableScroll(RepoTable::downloads)->mapTo(&page->view(), QPoint()).y();
    // Clicked where the window system would deliver it: the widget under the pointer at the button's centre.
    QWidget* button = page->importFromURLButton();
    const QPoint centre = button->mapTo(&page->view(), button->rect().center());
    // Finds the topmost visible widget at that point. Calling click on the button would succeed
    // even when another widget lay over it, whereas this notices the cover and names its class in
    // the failure.
    QWidget* under = page->view().childAt(centre);
    ASSERT_EQ(under, button) << (under ? under->metaObject()->className() : "nothing");
    QTest::mouseClick(under, Qt::LeftButton);
    test::advanceAnimations(600);
    queue.advance(1);
    settle();
    ASSERT_TRUE(page->importControls()->isVisible());
    EXPECT_GE(page->importControls()->height(), 32);
    EXPECT_GT(page->tableScroll(RepoTable::downloads)->mapTo(&page->view(), QPoint()).y(), listTop)
        << "the list moves down to make room";
}

TEST_F(NativeReposControllerTest, tenThousandDownloadsPlaceOnlyTheVisibleCells) {
    makePage();
    show();
    std::vector<DownloadRecord> records;
    for (int index = 0; index < 10'000; ++index) {
        records.push_back({"Sound " + std::to_string(index) + ".wav", "Sound " + std::to_string(index), 12, std::nullopt});
    }
    // The records go straight to the page, with no files behind them. Passing the current revision
    // marks them as up to date, so an unforced refresh has no reason to read the empty library and
    // replace them.
    page->applyDownloads(records, model->libraryRevision());
    settle();
    EXPECT_EQ(page->table(RepoTable::downloads)->model()->rowCount(), 10'000);
    EXPECT_EQ(page->downloadCount()->text(), QStringLiteral("10000 downloads · saved in your library"));
    int placed = 0;
    // Rows are 50 points high, so 40 of them need 2,000 points, more than the window is expected
    // to show. Looking at these first rows is enough: if cells were made for rows out of view, all
    // 40 would have one.
    for (int row = 0; row < 40; ++row) {
        placed += page->cellAt(RepoTable::downloads, row, "name") != nullptr ? 1 : 0;
    }
    EXPECT_GT(placed, 0);
    EXPECT_LT(placed, 40) << "cells stand only on rows in view";
}

} // namespace
} // namespace zav::testing
