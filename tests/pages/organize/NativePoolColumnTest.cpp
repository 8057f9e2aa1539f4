/*
 * Drives the pool columns of the organize page through a real page and model: a test fills a
 * library, picks a browsing mode, shows the page and then reads what the columns and their cards
 * display. Changes run from the model to the columns when the page is refreshed, and from a
 * clicked card back into the model's selection. Columns, which keep their rows and scroll
 * position, are separate from presentations, the views that are parked and handed to another
 * column when one goes out of use. Background work such as searches and the preparation of the
 * hidden board moves on only as the tests advance the manual queue, so each intermediate state can
 * be checked. Spare cards are shared through free functions, not owned by a page.
 */
#include "OrganizePageFixture.h"

#include "controls/menus/NativeCommandMenu.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/ColourHelpers.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "pages/organize/NativePoolViewSwitch.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using Mode = PoolBrowsingMode;

class PoolColumns : public OrganizePageFixture {
protected:
    // Looks in the board of the mode now shown, so the mode must be switched before the call; an
    // unknown id throws from at().
    NativePoolColumn& column(const std::string& id) { return *board().byID.at(id); }

    // The column must have its views at this moment. The reference belongs to the presentation,
    // which can pass to another column once this one is no longer presented.
    NativePoolTableView& table(NativePoolColumn& column) {
        EXPECT_TRUE(column.hasPresentation());
        return *column.presentation()->table;
    }

    // Clicks the card of `row` as a person would: on its body, left of the buttons.
    void clickCard(NativePoolColumn& column, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // A failed ASSERT leaves this helper only, and the calling test goes on to its next line.
        NativePoolSoundCell* card = table(column).existingCard(row);
        ASSERT_NE(card, nullptr) << row;
        QTest::mouseClick(card, Qt::LeftButton, keys, QPoint(40, card->height() - 20));
        settle();
    }

    // Unordered, so the tests read selectedOrder() as well wherever the sequence matters.
    std::set<std::string> selectedIDs() const { return model->selectedIDs(); }

    // The window refreshes its page after each change of the model.
    void followModel() {
        // The page is tested first because the model can change before show() has made one.
        model->onChange = [this] {
            if (page) {
                page->refresh();
            }
        };
    }

    // Runs the board preparation to its end.
    void prepare() {
        // The task is read anew on each pass, so a preparation that replaces another is followed
        // too. The limit of 5000 steps of 0.002 s, 10 s of queue time, ends a loop that would
        // otherwise hang; reaching it is not reported here, so a test that depends on the end
        // asserts isDone() itself.
        for (int step = 0; step < 5000 && page->preparationTask().isValid() && !page->preparationTask().isDone();
             ++step) {
            queue.advance(0.002);
            test::runPostedEvents();
        }
    }
};

TEST_F(PoolColumns, cardsShowNameLengthWaveformAndATipOfThreeLines) {
    const auto items = setLibrary({"Cards/a very long name of one sound that goes on and on until the card ends.wav",
                                   "Cards/six.wav", "Cards/bare.aif"});
    // The text of a card comes from these snapshots: 2.5 with 2 channels reads "2.50 s" and
    // "Stereo", 1.5 with 6 channels reads "1.50 s" and "6 channels". The third sound gets no
    // snapshot, which is the case of a file not yet read.
    model->content().storePeaks(items[0].id, PeakSnapshot{2.5, 48000, 2, {20, 80, 40}, std::nullopt});
    model->content().storePeaks(items[1].id, PeakSnapshot{1.5, 48000, 6, {50, 60}, std::nullopt});
    model->setPoolBrowsingMode(Mode::folders);
    show();
    NativePoolColumn& cards = column("folder:Cards");
    ASSERT_EQ(table(cards).model()->rowCount(), 3);
    EXPECT_EQ(table(cards).rowHeight(0), poolCardRowHeight());

    NativePoolSoundCell& longName = *table(cards).existingCard(0);
    EXPECT_EQ(longName.boundItemID(), items[0].id);
    EXPECT_EQ(longName.metadata().text(), QStringLiteral("2.50 s"));
    // The title gives way in its middle; the length stays whole.
    const QStringList shown = longName.titleLabel().displayedLines(longName.titleLabel().width());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("a very"))) << shown.front().toStdString();
    EXPECT_TRUE(shown.front().endsWith(QStringLiteral("ends"))) << shown.front().toStdString();
    EXPECT_TRUE(shown.front().contains(QChar(0x2026)));
    // A width of at least the size hint means the length is not cut. The next two checks fix the
    // order from left to right: title, length, preview button.
    EXPECT_GE(longName.metadata().width(), longName.metadata().sizeHint().width());
    EXPECT_LE(longName.titleLabel().geometry().right(), longName.metadata().geometry().left());
    EXPECT_LT(longName.metadata().geometry().right(), longName.previewButton().geometry().left());
    EXPECT_EQ(longName.previewButton().size(), QSize(24, 24));
    EXPECT_EQ(longName.similarButton().size(), QSize(24, 24));
    // The button's own hint stays 32 × 32 while it is laid out at 24 × 24, so the card must impose
    // the size and not follow the hint.
    EXPECT_EQ(longName.similarButton().sizeHint(), QSize(32, 32));
    EXPECT_EQ(longName.well().height(), 38);
    EXPECT_EQ(longName.waveform().height(), 22);
    EXPECT_NE(longName.waveform().peak(), nullptr);
    EXPECT_EQ(longName.similarButton().accessibleName(), QStringLiteral("Similar sounds"));
    // Index 1 is the middle line of the tip; the sound with six channels below shows all three:
    // name, details, path.
    EXPECT_EQ(longName.toolTip().split('\n').at(1), QStringLiteral("2.50 s · WAV · Stereo"));

    NativePoolSoundCell& six = *table(cards).existingCard(1);
    EXPECT_EQ(six.toolTip(), QStringLiteral("six\n1.50 s · WAV · 6 channels\nCards/six.wav"));
    EXPECT_EQ(six.previewButton().toolTip(), QStringLiteral("Preview six"));
    EXPECT_EQ(six.similarButton().toolTip(), QStringLiteral("Find sounds similar to six"));

    NativePoolSoundCell& bare = *table(cards).existingCard(2);
    EXPECT_TRUE(bare.metadata().text().isEmpty());
    // Without a snapshot the length and the channels drop out together with their separators,
    // leaving the file type alone.
    EXPECT_EQ(bare.toolTip().split('\n').at(1), QStringLiteral("AIF"));
    EXPECT_EQ(bare.waveform().peak(), nullptr);
}

TEST_F(PoolColumns, theHeaderShowsTheColourNameAndACountWithItsSingular) {
    // Three sounds in two folders keep the column's own count apart from the library's total, and
    // give one column the singular and the other the plural.
    setLibrary({"One/only.wav", "Two/a.wav", "Two/b.wav"});
    model->setPoolBrowsingMode(Mode::folders);
    show();
    NativePoolColumn& one = column("folder:One");
    const NativePoolColumn::Presentation& header = *one.presentation();
    EXPECT_EQ(header.heading->text(), QString::fromStdString(model->poolName("folder:One")));
    EXPECT_EQ(header.heading->toolTip(), header.heading->text());
    EXPECT_EQ(header.count->text(), QStringLiteral("1 sound"));
    EXPECT_EQ(header.count->toolTip(), QStringLiteral("1 sound in ") + header.heading->text() +
                                           QStringLiteral(" · 3 sounds in the library"));
    const TintColours tint = tintColoursForHex(model->poolColorHex("folder:One"));
    EXPECT_EQ(header.pill->fillColour().resolve(), tint.fill.resolve());
    EXPECT_EQ(header.heading->textColour().resolve(), tint.text.resolve());
    EXPECT_EQ(header.edit->accessibleName(), QStringLiteral("Reveal folder in the file manager"));
    EXPECT_EQ(header.edit->toolTip(), QStringLiteral("Reveal this folder in the file manager"));
    EXPECT_TRUE(header.edit->isEnabled());
    EXPECT_EQ(header.edit->size(), QSize(28, 28));
    EXPECT_EQ(header.pill->height(), 28);
    // Without a library folder there is nothing to reveal.
    EXPECT_FALSE(model->library().sourceRootURL().has_value());
    // The button stays enabled even so; the action reports false, and a click on it must pass
    // without effect.
    EXPECT_FALSE(one.poolAction());
    QTest::mouseClick(header.edit, Qt::LeftButton);
    EXPECT_EQ(column("folder:Two").presentation()->count->text(), QStringLiteral("2 sounds"));

    // A pool column's button opens its pool menu as the application's command menu.
    page->poolView()->automatic().click();
    settle();
    // Taken after the switch has settled, because board() now answers with the board of pools and
    // no longer with the folders used above.
    NativePoolColumn& pool = *board().boards.front();
    ASSERT_TRUE(pool.hasPresentation());
    EXPECT_TRUE(pool.presentation()->edit->isEnabled());
    EXPECT_EQ(pool.presentation()->edit->accessibleName(), QStringLiteral("Pool actions"));
    EXPECT_EQ(pool.presentation()->edit->toolTip(),
              QStringLiteral("Edit ") + QString::fromStdString(model->poolName(pool.pool())) + QStringLiteral(" pool"));
    EXPECT_TRUE(pool.poolAction());
    ASSERT_NE(NativeCommandMenu::current(), nullptr);
    EXPECT_EQ(NativeCommandMenu::current()->level(0).entries.size(), 3U);
    // The open menu is reached through a static call and not through the page, so the test closes
    // it instead of leaving it current at its end.
    NativeCommandMenu::dismissCurrent(false);
}

TEST_F(PoolColumns, emptyColumnsSayWhyAndAQueryNarrowsEveryColumn) {
    setLibrary({"Rain/drop.wav", "Rain/drizzle.wav", "Wind/gust.wav"});
    show();
    // Most pools of the catalogue hold nothing here.
    NativePoolColumn* empty = nullptr;
    // A column out of view can be empty as well but has no label to read, so both conditions are
    // needed.
    for (NativePoolColumn* candidate : board().boards) {
        if (candidate->hasPresentation() && candidate->rows().empty()) {
            empty = candidate;
            break;
        }
    }
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->presentation()->scroll->emptyLabel().text(), QStringLiteral("Drag sounds here."));
    EXPECT_EQ(empty->presentation()->scroll->loadingView().state(), NativeLoadingView::State::empty());

    page->poolView()->folders().click();
    settle();
    // Setting the query only starts the search. followModel() is not in use in this test, so the
    // page has to be refreshed by hand here and again after the search has run.
    model->setQuery("drop");
    page->refresh();
    NativePoolColumn& wind = column("folder:Wind");
    // While the search runs, a column working its rows out keeps them under "Searching pools".
    ASSERT_TRUE(model->interactiveSearchPending());
    wind.refreshRows();
    // The one row is the old result for Wind, gust, which does not match "drop"; it goes only when
    // the search has ended and the page is refreshed.
    EXPECT_EQ(wind.rows().size(), 1u);
    EXPECT_EQ(wind.presentation()->scroll->loadingView().state(),
              NativeLoadingView::State::loading(QStringLiteral("Searching pools"), true));
    ASSERT_TRUE(runInteractive().has_value());
    page->refresh();
    settle();
    EXPECT_TRUE(wind.rows().empty());
    EXPECT_EQ(wind.presentation()->scroll->emptyLabel().text(), QStringLiteral("No matching sounds."));
    NativePoolColumn& rain = column("folder:Rain");
    ASSERT_EQ(rain.rows().size(), 1u);
    EXPECT_EQ(rain.rows().front().name, "drop");
    EXPECT_EQ(rain.presentation()->scroll->loadingView().state(),
              NativeLoadingView::State::ready(QStringLiteral("Pool results ready")));
}

TEST_F(PoolColumns, aCtrlClickExtendsTheSelectionAcrossColumnsAndAPlainClickReplacesIt) {
    const auto items = setLibrary({"A/one.wav", "A/two.wav", "B/three.wav", "B/four.wav"});
    model->setPoolBrowsingMode(Mode::folders);
    show();
    followModel();
    NativePoolColumn& a = column("folder:A");
    NativePoolColumn& b = column("folder:B");
    int selections = 0;
    // Counts the first column only. It must stand at 1 to the end of the clicks: the later ones
    // are made in the second column, and showing their result in the first must not count as a
    // selection made there.
    a.onSelectionChanged = [&selections] { ++selections; };

    clickCard(a, 1);
    EXPECT_EQ(selectedIDs(), std::set<std::string>{items[1].id});
    EXPECT_EQ(model->selectedOrder(), std::vector<std::string>{items[1].id});
    EXPECT_EQ(selections, 1);
    // The accent on the waveform marks a selected card, so it is checked along with the table's
    // own selection.
    EXPECT_TRUE(table(a).existingCard(1)->waveform().accent().has_value());
    EXPECT_FALSE(table(a).existingCard(0)->waveform().accent().has_value());

    clickCard(b, 0, Qt::ControlModifier);
    EXPECT_EQ(selectedIDs(), (std::set<std::string>{items[1].id, items[2].id}));
    // This column's sounds first, then the rest of the old order.
    EXPECT_EQ(model->selectedOrder(), (std::vector<std::string>{items[2].id, items[1].id}));
    // The Ctrl click in the other column leaves this column's row selected, as its sound is still
    // part of the model's selection.
    EXPECT_EQ(table(a).selectionModel()->selectedRows().size(), 1);

    clickCard(b, 1);
    EXPECT_EQ(selectedIDs(), std::set<std::string>{items[3].id});
    // The first column shows the model's selection again, without feeding it back.
    EXPECT_TRUE(table(a).selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(table(a).existingCard(1)->waveform().accent().has_value());
    EXPECT_EQ(selections, 1);

    // A selection made elsewhere (the Explorer) shows here.
    model->setSelection({items[0].id}, {items[0].id});
    page->refresh();
    ASSERT_EQ(table(a).selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table(a).selectionModel()->selectedRows().front().row(), 0);
    EXPECT_TRUE(table(b).selectionModel()->selectedRows().isEmpty());
}

TEST_F(PoolColumns, aReusedPresentationShowsItsNewColumnAndTheSavedPositionComesBackClamped) {
    std::vector<std::string> paths;
    // Forty cards make the list tall enough to scroll to 1000 and beyond, which the last part of
    // the test confirms; the short folder cannot scroll that far.
    for (int index = 0; index < 40; ++index) {
        paths.push_back("Deep/take " + std::to_string(index) + ".wav");
    }
    paths.push_back("Short/a.wav");
    paths.push_back("Short/b.wav");
    setLibrary(paths);
    model->setPoolBrowsingMode(Mode::folders);
    show();
    NativePoolColumn& deep = column("folder:Deep");
    NativePoolColumn& shallow = column("folder:Short");
    NativePoolPresentationReuse& reuse = page->presentationReuse();
    table(deep).verticalScrollBar()->setValue(1000);
    NativePoolColumn::Presentation* deepViews = deep.presentation();

    // The order matters: the views parked last are handed out first, so the deep column goes
    // second for its views to reach the short one.
    shallow.setPresented(false);
    deep.setPresented(false);
    // The position is kept by the column and not by the views, so it survives while another column
    // uses them.
    EXPECT_EQ(deep.savedScrollOrigin.y(), 1000);
    EXPECT_EQ(reuse.parkedCount(), 2u);

    // The short column takes the deep column's views: its own name, colour, rows and position.
    shallow.ensurePresentation();
    ASSERT_EQ(shallow.presentation(), deepViews);
    EXPECT_EQ(reuse.reusedCount(), 1u);
    settle();
    const NativePoolColumn::Presentation& views = *shallow.presentation();
    EXPECT_EQ(views.heading->text(), QString::fromStdString(model->poolName("folder:Short")));
    EXPECT_EQ(views.pill->fillColour().resolve(),
              tintColoursForHex(model->poolColorHex("folder:Short")).fill.resolve());
    EXPECT_EQ(views.table->model()->rowCount(), 2);
    // The same scroll bar stood at 1000 when it was parked; a value left over would show the short
    // column at the wrong place.
    EXPECT_EQ(views.table->verticalScrollBar()->value(), 0);
    EXPECT_EQ(views.count->text(), QStringLiteral("2 sounds"));
    // Cards may be carried over with the table, so each must be bound to the sound that its row
    // has in the new column.
    for (const auto& [row, card] : views.table->cardsByRow()) {
        ASSERT_TRUE(card);
        EXPECT_EQ(card->boundItemID(), shallow.rows()[static_cast<std::size_t>(row)].id);
    }

    // The deep column comes back at its place; a place past the end is clamped to the last one.
    deep.ensurePresentation();
    settle();
    EXPECT_EQ(table(deep).verticalScrollBar()->value(), 1000);
    deep.setPresented(false);
    // Written after setPresented(false), since that call stores the current position and would
    // overwrite this one.
    deep.savedScrollOrigin = QPoint(0, 1'000'000);
    deep.ensurePresentation();
    settle();
    // Total height of the rows less the visible height: the largest value at which the last row
    // still ends at the bottom edge.
    const int deepest = table(deep).verticalHeader()->length() - table(deep).viewport()->height();
    EXPECT_GT(deepest, 1000);
    EXPECT_EQ(table(deep).verticalScrollBar()->value(), deepest);
    // The restoration is used up once applied; one left pending could move the list again at a
    // later layout.
    EXPECT_FALSE(deep.pendingScrollRestoration.has_value());
}

TEST_F(PoolColumns, atMostEightPresentationsStayParked) {
    std::vector<std::string> paths;
    for (int folder = 0; folder < 10; ++folder) {
        paths.push_back("F" + std::to_string(folder) + "/s.wav");
    }
    setLibrary(paths);
    model->setPoolBrowsingMode(Mode::folders);
    // Wide enough for at least nine columns to be in view, one more than can be parked.
    show(3200, 500);
    std::vector<NativePoolColumn*> presented;
    for (NativePoolColumn* candidate : board().boards) {
        if (candidate->hasPresentation()) {
            presented.push_back(candidate);
        }
    }
    ASSERT_GE(presented.size(), 9u);
    NativePoolPresentationReuse& reuse = page->presentationReuse();
    for (std::size_t index = 0; index < 9; ++index) {
        presented[index]->setPresented(false);
        EXPECT_FALSE(presented[index]->hasPresentation());
    }
    EXPECT_EQ(reuse.parkedCount(), 8u);
    // Counts the bodies that are really children of the parking widget, so the views of the ninth
    // column must not linger there.
    EXPECT_EQ(reuse.parking().findChildren<QWidget*>(QStringLiteral("poolColumnBody"), Qt::FindDirectChildrenOnly).size(),
              8);
    // A column given views now takes a parked one, and a ninth request builds anew.
    const std::size_t made = presented[0]->presentationsMade();
    // Eight requests empty the parking and the ninth finds nothing. The first column therefore
    // keeps its number of presentations made, while the last goes from the one made by show() to
    // 2.
    for (std::size_t index = 0; index < 9; ++index) {
        presented[index]->ensurePresentation();
    }
    EXPECT_EQ(reuse.parkedCount(), 0u);
    EXPECT_EQ(reuse.reusedCount(), 8u);
    EXPECT_EQ(presented[0]->presentationsMade(), made);
    EXPECT_EQ(presented[8]->presentationsMade(), 2u);
}

TEST_F(PoolColumns, aColumnNeverOnScreenReportsNoRowsAndOutOfRangeRowsGetNoCard) {
    std::vector<std::string> paths;
    for (int folder = 0; folder < 12; ++folder) {
        paths.push_back("Folder " + std::to_string(folder) + "/a.wav");
        paths.push_back("Folder " + std::to_string(folder) + "/b.wav");
    }
    setLibrary(paths);
    model->setPoolBrowsingMode(Mode::folders);
    show(1000, 600);
    NativePoolColumn& far = *board().boards.back();
    ASSERT_FALSE(far.hasPresentation());
    // The rows are known without views; it is the presentation that decides how many of them the
    // table is told about.
    EXPECT_EQ(far.rows().size(), 2u);
    far.ensurePresentation();
    // New views start with their rows held back, so the table sees 0 rows although the column has
    // 2, and no cards are built for a column out of sight.
    EXPECT_FALSE(far.presentation()->rowsReady);
    EXPECT_EQ(far.rowCount(), 0);
    EXPECT_EQ(far.presentation()->source->rowCount(), 0);
    far.viewportDidLayout(false); // not in view: nothing
    EXPECT_EQ(far.rowCount(), 0);
    EXPECT_EQ(far.cardForRow(-1), nullptr);
    // The column has rows 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(far.cardForRow(2), nullptr);
    EXPECT_EQ(far.cardForRow(1'000'000), nullptr);
}

TEST_F(PoolColumns, spareCardsAreMadeUpToSixtyFourAndTakenBeforeNewOnes) {
    // Spares left by an earlier test would upset the counts below, so the store starts empty.
    dropSpareCards();
    // The result tells whether there is still room, not whether a card was made: a request for
    // none returns true here and again after one card has been taken from the full store.
    EXPECT_TRUE(prewarmPoolCards(0, queue));
    EXPECT_EQ(spareCardCount(), 0u);
    int batches = 0;
    while (prewarmPoolCards(4, queue)) {
        ++batches;
        ASSERT_LT(batches, 100);
    }
    // Each batch adds 4 cards. Fifteen batches give 60 and return true; the sixteenth reaches 64
    // and returns false, so the loop does not count it.
    EXPECT_EQ(batches, 15);
    EXPECT_EQ(spareCardCount(), 64u);
    EXPECT_FALSE(prewarmPoolCards(4, queue));
    EXPECT_EQ(spareCardCount(), 64u);
    EXPECT_EQ(takeSpareCard(queue)->size(), QSize(280, poolCardRowHeight()));
    EXPECT_TRUE(prewarmPoolCards(0, queue));

    // A column coming into view takes its cards from the spares.
    setLibrary({"Only/a.wav", "Only/b.wav"});
    model->setPoolBrowsingMode(Mode::folders);
    show();
    // 64 less the one taken above leaves 63, and the two cards of this column bring it to 61.
    EXPECT_EQ(spareCardCount(), 61u);
}

TEST_F(PoolColumns, thePreparationBuildsTheOtherBoardSoSwitchingIsInstant) {
    setLibrary({"Rain/drop.wav", "Rain/drizzle.wav", "Wind/gust.wav", "top.wav"});
    show();
    ASSERT_EQ(page->currentMode(), Mode::automatic);
    ASSERT_TRUE(page->preparationTask().isValid());
    const std::string signature = page->boardSignature();
    // The preparation is tied to the signature of the board on screen, which lets the finished
    // board be recognised as up to date.
    EXPECT_EQ(page->preparationSignature(), signature);
    prepare();
    ASSERT_TRUE(page->preparationTask().isDone());
    NativeOrganizeController::Arrangement& folders = page->arrangementForMode(Mode::folders);
    // The sound at the top of the library, top.wav, belongs to the folder with the empty name.
    EXPECT_EQ(folders.ids, (std::vector<std::string>{"folder:", "folder:Rain", "folder:Wind"}));
    EXPECT_EQ(folders.renderSignature, signature);
    EXPECT_EQ(folders.byID.at("folder:Rain")->rows().size(), 2u);
    EXPECT_EQ(folders.byID.at("folder:")->rows().size(), 1u);
    // The views and their rows are complete while the board is still hidden, which is what leaves
    // nothing to build on the switch.
    EXPECT_TRUE(folders.byID.at("folder:Rain")->hasPresentation());
    EXPECT_TRUE(folders.byID.at("folder:Rain")->presentation()->rowsReady);
    EXPECT_EQ(folders.renderedPeaks, model->peaksRevision());
    EXPECT_TRUE(folders.scroll->isHidden());
    EXPECT_EQ(spareCardCount(), 64u);

    // Switching takes the board as it is: no new grouping, nothing preparing.
    const std::size_t passes = page->groupingPasses();
    // Keeps the address to prove after the switch that the prepared column itself is shown, not a
    // new one with equal rows.
    NativePoolColumn* rain = folders.byID.at("folder:Rain").get();
    const std::size_t changes = rain->rowChanges();
    page->poolView()->folders().click();
    settle();
    EXPECT_EQ(page->groupingPasses(), passes);
    EXPECT_EQ(rain->rowChanges(), changes);
    EXPECT_EQ(board().byID.at("folder:Rain").get(), rain);
    EXPECT_FALSE(rain->preparingRows);
    EXPECT_EQ(table(*rain).model()->rowCount(), 2);
}

TEST_F(PoolColumns, aNewQueryEndsTheRunningPreparationAndAnUnfinishedSearchClearsItsSignature) {
    numberedLibrary(300);
    show();
    // A copy of the handle goes on referring to the first job after the page has replaced it with
    // another.
    const Job<void> first = page->preparationTask();
    ASSERT_TRUE(first.isValid());
    const std::size_t started = page->preparationsStarted();
    // One short step has to leave work over, or there would be nothing to cancel; the library of
    // 300 sounds provides it.
    queue.advance(0.002);
    ASSERT_FALSE(first.isDone());

    model->setQuery("chime");
    page->refresh();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_EQ(page->preparationsStarted(), started + 1);
    for (int step = 0; step < 200 && !page->preparationTask().isDone(); ++step) {
        queue.advance(0.002);
        test::runPostedEvents();
    }
    // Cancelling only asks the job to stop. It has to run on the queue once more before it counts
    // as done, which the loop above allows.
    EXPECT_TRUE(first.isDone());
    // Either the search ended first and the board was built, or the preparation stopped for it.
    if (!page->preparationTask().isDone()) {
        prepare();
    }
    // An empty signature means that the preparation stopped because the search was still running.
    // Finishing the search and refreshing starts one more, hence the start count plus 2; on the
    // other path the board is already built, and both must end with the same signatures.
    if (page->preparationSignature().empty()) {
        ASSERT_TRUE(runInteractive().has_value());
        page->refresh();
        settle();
        EXPECT_EQ(page->preparationsStarted(), started + 2);
        prepare();
    }
    EXPECT_EQ(page->preparationSignature(), page->boardSignature());
    EXPECT_EQ(page->arrangementForMode(Mode::folders).renderSignature, page->boardSignature());
}

TEST_F(PoolColumns, withFoldersShownThePreparationWaitsForTheModelsGroupingOfPools) {
    numberedLibrary(600); // grouped in the background
    model->setPoolBrowsingMode(Mode::folders);
    show();
    // No grouping exists yet when the preparation begins, so it has to wait for the model and not
    // build the pools from nothing.
    ASSERT_EQ(model->soundIDsByPool(), nullptr);
    prepare();
    ASSERT_TRUE(page->preparationTask().isDone());
    NativeOrganizeController::Arrangement& pools = page->arrangementForMode(Mode::automatic);
    std::size_t total = 0;
    for (NativePoolColumn* pool : pools.boards) {
        total += pool->rows().size();
        EXPECT_FALSE(pool->preparingRows);
    }
    // The columns together hold as many rows as the library has sounds, so a board built before
    // the grouping was ready would fall short.
    EXPECT_EQ(total, 600u);
    EXPECT_EQ(pools.renderSignature, page->boardSignature());
}

} // namespace
} // namespace zav::testing
