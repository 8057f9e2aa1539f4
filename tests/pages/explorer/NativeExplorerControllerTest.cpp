// The Explorer page over a library model: its construction, the columns that follow the width, refresh
// and its result rows, the table's selection written into the model, and the cells' buttons.
#include "ExplorerPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativePanelSplitView.h"
#include "controls/tables/NativeSimilarDivider.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "model/SearchResultKind.h"
#include "pages/explorer/NativeExplorerCells.h"
#include "pages/explorer/NativeExplorerEmptyView.h"
#include "pages/explorer/NativeSearchKindSwitch.h"
#include "platform/AtomicFile.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zav::testing {
namespace {

using Explorer = ExplorerPageFixture;

// Drives an Explorer page over a library model and reads back what its table, bar and cells show.
// A test usually fills the library, shows the page, changes the model or publishes search rows,
// and then calls refresh(), where the page takes over the model's state. Selection, header clicks
// and cell buttons carry control the other way, into the model. Reload counters tell a real reload
// from a refresh that found nothing to do. The last tests use single cells without a page, to
// check that a reused cell shows its current content and size.
PeakSnapshot peakOf(double seconds) {
    return PeakSnapshot{seconds, 48000, 2, {20, 60, 90, 40, 10}, std::nullopt};
}

TEST_F(Explorer, buildsItsTableColumnsAndBarOnFirstUse) {
    EXPECT_FALSE(page->isViewLoaded());
    page->refresh(); // nothing before the view exists
    EXPECT_TRUE(page->renderSignature().empty());

    // The render signature is empty before this call and filled after it, so the refresh above
    // must have returned without rendering. The table is looked up after view() because building
    // the view is what creates it.
    page->view();
    ASSERT_NE(page->table(), nullptr);
    QHeaderView& header = *page->table()->horizontalHeader();
    const std::vector<QString> titles = {"",     "SOUND",   "WAVEFORM", "LENGTH", "FORMAT",    "POOL",
                                         "TAGS", "ACTIONS", "LICENSE",  "SIZE",   "MATCHED BY"};
    // The model has 11 columns even while some are hidden. Hiding is left to the view, so column
    // constants and model indexes stay valid at every width.
    ASSERT_EQ(page->tableModel()->columnCount(), 11);
    for (int column = 0; column < 11; ++column) {
        EXPECT_EQ(page->tableModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  titles[static_cast<std::size_t>(column)]);
    }
    // The role's value may combine horizontal and vertical flags, so it is masked before the
    // horizontal part is compared.
    EXPECT_EQ(page->tableModel()
                      ->headerData(kDurationColumn, Qt::Horizontal, Qt::TextAlignmentRole)
                      .value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(page->tableModel()
                      ->headerData(kActionsColumn, Qt::Horizontal, Qt::TextAlignmentRole)
                      .value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // The table hands out its header as a plain QHeaderView. The insets and identifiers exist only
    // on the derived type, and the insets are keyed by identifier, not by column number.
    auto* nativeHeader = dynamic_cast<NativeTableHeaderView*>(&header);
    ASSERT_NE(nativeHeader, nullptr);
    EXPECT_EQ(nativeHeader->leadingInsets().at("name"), 6);
    EXPECT_EQ(nativeHeader->columnIdentifier(kWhyColumn), "why");
    EXPECT_TRUE(page->table()->isColumnHidden(kSizeColumn));
    EXPECT_TRUE(page->table()->isColumnHidden(kWhyColumn));
    EXPECT_EQ(page->table()->verticalHeader()->defaultSectionSize(), 38);
    EXPECT_EQ(page->table()->selectionMode(), QAbstractItemView::ExtendedSelection);

    // The bar: Add sounds waits while the sidebar shows, the inspector starts collapsed.
    EXPECT_EQ(page->optionsBar()->objectName(), "explorerSearchOptions");
    EXPECT_EQ(page->resultCount()->objectName(), "explorerResultCount");
    EXPECT_TRUE(page->selectionCount()->isHidden());
    EXPECT_EQ(page->audioIndexButton()->objectName(), "audioSearchIndex");
    EXPECT_TRUE(page->addSoundsButton()->isHidden());
    EXPECT_EQ(page->addSoundsButton()->treatment(), ButtonTreatment::primary);
    EXPECT_TRUE(page->inspectorIsCollapsed());
    EXPECT_EQ(page->splitView()->dividerThickness(), 0);
    EXPECT_FALSE(page->renderSignature().empty()); // the build ends with a refresh

    // A collapsed inspector must not leave a divider line behind, so the thickness is 0 until the
    // inspector opens and positive afterwards.
    page->toggleInspector();
    EXPECT_FALSE(page->inspectorIsCollapsed());
    EXPECT_GT(page->splitView()->dividerThickness(), 0);
}

TEST_F(Explorer, theSidebarSwitchActsOnlyOnAChange) {
    show();
    int added = 0;
    page->onAddSounds = [&] { ++added; };
    page->setSidebarVisible(true); // already so
    EXPECT_TRUE(page->addSoundsButton()->isHidden());
    page->setSidebarVisible(false);
    EXPECT_FALSE(page->addSoundsButton()->isHidden());
    EXPECT_FALSE(page->sidebarVisible());
    page->addSoundsButton()->click();
    EXPECT_EQ(added, 1);
    // The call states the wanted visibility and is no toggle. Repeating false must leave the
    // button showing, just as repeating true left it hidden.
    page->setSidebarVisible(false);
    EXPECT_FALSE(page->addSoundsButton()->isHidden());
    page->setSidebarVisible(true);
    EXPECT_TRUE(page->addSoundsButton()->isHidden());
}

TEST_F(Explorer, columnsFollowTheWidthWithoutReloadingTheTable) {
    auto items = setLibrary({"Pack/a.wav", "Pack/b.wav", "Pack/c.wav"});
    // One tagged sound is enough to let the tags column appear; taking this tag away again near
    // the end of the test removes the column.
    model->addTag("wood", {items[0].id});
    show(1500, 600);
    page->refresh();
    // Taken after the explicit refresh, so the comparison after the loop counts reloads caused by
    // resizing and laying out alone.
    const int reloads = page->tableReloads();
    // Finds the widest chip over the model's pools, measured the way the cell draws it. The first
    // element of each entry is the pool's id, from which the name is looked up.
    double poolChip = 0;
    for (const nlohmann::json& entry : model->poolList()) {
        poolChip = std::max(poolChip, NativeExplorerPillCell::widthShowingWhole(QString::fromStdString(
                                          model->poolName(entry[0].get<std::string>()))));
    }
    // If every name fitted the standard column width, the checks on poolWidth could not tell a
    // widened pool column from an untouched one.
    ASSERT_GT(poolChip, explorerColumns()[kPoolColumn].width) << "some pool name is longer than the column";
    // The widths shrink to 420 and then jump back to 1400, so columns that were hidden on the way
    // down also have to return.
    for (const int width : {1500, 1100, 800, 600, 420, 1400}) {
        page->view().resize(width, 600);
        test::runPostedEvents();
        page->layoutColumns();
        // The expected layout is computed from the viewport's width, which is the room the columns
        // really share, not from the width given to the page. Using the same layout function means
        // the test checks that the page applies the result, not the numbers inside it.
        const ExplorerColumnLayout expected =
            layoutExplorerColumns({double(page->table()->viewport()->width()), true, true, poolChip});
        SCOPED_TRACE(page->table()->viewport()->width());
        EXPECT_EQ(!page->table()->isColumnHidden(kFavoriteColumn), expected.favorite);
        EXPECT_EQ(!page->table()->isColumnHidden(kDurationColumn), expected.duration);
        EXPECT_EQ(!page->table()->isColumnHidden(kFormatColumn), expected.format);
        EXPECT_EQ(!page->table()->isColumnHidden(kPoolColumn), expected.pool);
        EXPECT_EQ(!page->table()->isColumnHidden(kTagsColumn), expected.tags);
        EXPECT_EQ(!page->table()->isColumnHidden(kLicenseColumn), expected.license);
        EXPECT_EQ(!page->table()->isColumnHidden(kWaveColumn), expected.wave);
        // Qt keeps section widths as whole pixels, so the comparison allows a difference of one.
        EXPECT_NEAR(page->table()->columnWidth(kNameColumn), expected.nameWidth, 1);
        if (expected.wave) {
            EXPECT_NEAR(page->table()->columnWidth(kWaveColumn), expected.waveWidth, 1);
        }
        if (expected.pool) {
            EXPECT_NEAR(page->table()->columnWidth(kPoolColumn), expected.poolWidth, 1);
        }
        // Hidden columns take no room: the actions column follows the shown ones directly.
        int before = 0;
        for (int column = 0; column < kActionsColumn; ++column) {
            before += page->table()->isColumnHidden(column) ? 0 : page->table()->columnWidth(column);
        }
        EXPECT_EQ(page->table()->columnViewportPosition(kActionsColumn), before);
    }
    EXPECT_EQ(page->tableReloads(), reloads);

    // Without tags the tags column never shows; licences off hide the licence column.
    model->removeTag("wood", {items[0].id});
    model->setStateValue("zavlib:licences", false);
    // The page is made very wide so that lack of room cannot be the reason the two columns are
    // hidden. The format column, still visible, confirms it.
    page->view().resize(2200, 600);
    test::runPostedEvents();
    page->layoutColumns();
    EXPECT_TRUE(page->table()->isColumnHidden(kTagsColumn));
    EXPECT_TRUE(page->table()->isColumnHidden(kLicenseColumn));
    EXPECT_FALSE(page->table()->isColumnHidden(kFormatColumn));
}

TEST_F(Explorer, aSecondRefreshWithNothingNewDoesNothingAndPeaksReloadOnlyTheRowsInView) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav"});
    show();
    page->refresh();
    // Both counters are recorded: a full reload and a reload of the rows in view are separate
    // paths, and the steps below expect one or the other to move.
    const int reloads = page->tableReloads();
    const int visible = page->visibleReloads();
    const std::string signature = page->renderSignature();
    page->refresh();
    EXPECT_EQ(page->tableReloads(), reloads);
    EXPECT_EQ(page->visibleReloads(), visible);
    EXPECT_EQ(page->renderSignature(), signature);

    PeaksByID peaks;
    peaks[items[0].id] = peakOf(2.5);
    model->setPeaks(peaks);
    // New peaks change the content of cells but not which rows exist, so the page takes the
    // cheaper path: visibleReloads goes up by one and tableReloads stays.
    page->refresh();
    EXPECT_EQ(page->tableReloads(), reloads);
    EXPECT_EQ(page->visibleReloads(), visible + 1);
    // The row is looked up by id, because the page's order need not be the order of the items
    // list.
    const int row = page->displayed().rowOf(items[0].id).value();
    auto* length = dynamic_cast<NativeExplorerLabelCell*>(page->cellAt(row, kDurationColumn));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->text(), "2.50 s");
    auto* wave = dynamic_cast<NativeExplorerWaveCell*>(page->cellAt(row, kWaveColumn));
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(wave->waveform().peak(), nullptr);
    EXPECT_EQ(wave->waveform().peak()->d, 2.5);

    // A change of what rows show reloads the table.
    model->setStateValue("native:rowHeight", 46);
    page->refresh();
    EXPECT_EQ(page->tableReloads(), reloads + 1);
    EXPECT_EQ(page->table()->verticalHeader()->defaultSectionSize(), 46);
    // Zero, a number stored as text and an enormous number are each refused, and the row height
    // falls back to 38. The height in force before was 46, so the old value is not simply kept.
    for (const nlohmann::json& odd : {nlohmann::json(0), nlohmann::json("46"), nlohmann::json(1e9)}) {
        model->setStateValue("native:rowHeight", odd);
        page->refresh();
        EXPECT_EQ(page->table()->verticalHeader()->defaultSectionSize(), 38) << odd.dump();
    }
}

TEST_F(Explorer, thePagesOwnListIsSortedByTheClickedColumnWithTiesById) {
    const auto items = setLibrary({"Pack/one.wav", "Pack/two.wav", "Pack/three.wav", "Pack/four.wav"});
    // Two sounds share a length of 2 seconds, one has 1 second, and the fourth gets no peak at
    // all. That covers a tie and an unknown length in one list.
    PeaksByID peaks;
    peaks[items[0].id] = peakOf(2);
    peaks[items[1].id] = peakOf(2);
    peaks[items[2].id] = peakOf(1);
    model->setPeaks(peaks);
    show();
    page->headerClicked(kDurationColumn);
    ASSERT_TRUE(page->columnSort());
    EXPECT_EQ(*page->columnSort(), (ExplorerColumnSort{"duration", true}));
    // Nothing here says which of the two tied sounds has the smaller id, so the expected order is
    // worked out from the ids themselves.
    const std::string low = std::min(items[0].id, items[1].id);
    const std::string high = std::max(items[0].id, items[1].id);
    // The sound without a peak sorts below the one of 1 second, so it comes first when ascending.
    EXPECT_EQ(displayedIDs(), (std::vector<std::string>{items[3].id, items[2].id, low, high}));
    EXPECT_EQ(page->table()->horizontalHeader()->sortIndicatorSection(), kDurationColumn);

    page->headerClicked(kDurationColumn); // the same column again: descending, ties still by id
    // Reversing the ascending list would give high before low. The direction applies to the length
    // only, so the tied pair keeps its order.
    EXPECT_EQ(displayedIDs(), (std::vector<std::string>{low, high, items[2].id, items[3].id}));
    // The lookup from id to row has to be rebuilt with each sort; a stale one would still give row
    // 0 for this sound.
    EXPECT_EQ(page->displayed().rowOf(items[3].id).value(), 3);

    page->headerClicked(kWaveColumn); // not sortable: nothing changes
    EXPECT_EQ(*page->columnSort(), (ExplorerColumnSort{"duration", false}));
}

TEST_F(Explorer, theSimilarViewPutsTheColumnSortAsideAndGivesItBack) {
    setLibrary({"Pack/a.wav", "Pack/b.wav"});
    show();
    page->headerClicked(kNameColumn);
    // The filter carries the id of the sound to compare with after "similar:". Entering it moves
    // the column sort into sortBeforeSimilarity, since the list now has an order of its own.
    model->setFilter("similar:" + model->items()[0].id);
    page->refresh();
    EXPECT_FALSE(page->columnSort().has_value());
    ASSERT_TRUE(page->sortBeforeSimilarity().has_value());
    EXPECT_EQ(page->clearFilter()->title(), "Back to results");
    EXPECT_EQ(page->clearFilter()->toolTip(), "Return to your previous results");
    // A section of -1 means no column carries Qt's sort arrow.
    EXPECT_EQ(page->table()->horizontalHeader()->sortIndicatorSection(), -1);

    // Leaving the similar view moves the saved sort back and empties the saved place, so it cannot
    // be restored a second time over a later choice.
    model->setFilter("all");
    page->refresh();
    ASSERT_TRUE(page->columnSort().has_value());
    EXPECT_EQ(*page->columnSort(), (ExplorerColumnSort{"name", true}));
    EXPECT_FALSE(page->sortBeforeSimilarity().has_value());
    EXPECT_EQ(page->clearFilter()->title(), "Clear filter");
    EXPECT_TRUE(page->clearFilter()->isHidden());
}

// "Back to results" from the similar sounds of a row far down the list brings that row into view again,
// where the short similar list had left the list at its top.
TEST_F(Explorer, backToResultsReturnsToTheRowTheSimilarSoundsWereFor) {
    std::vector<std::string> paths;
    // Counting from 1000 gives the numbers equal length, so sorting them as text and as numbers
    // agrees: 1000 to 1119.
    for (int i = 0; i < 120; ++i) {
        paths.push_back("Pack/sound " + std::to_string(1000 + i) + ".wav");
    }
    const auto items = setLibrary(paths);
    show();
    page->refresh();
    QTableView& table = *page->table();
    // A row counts as showing only if its whole cell in column 1 lies inside the viewport. The row
    // is found by id each time, because rows move between the two views.
    const auto rowShows = [&](const std::string& id) {
        const std::optional<int> row = page->displayed().rowOf(id);
        return row && table.viewport()->rect().contains(table.visualRect(table.model()->index(*row, 1)));
    };
    const std::optional<int> far = page->displayed().rowOf(items[100].id);
    ASSERT_TRUE(far);
    table.scrollTo(table.model()->index(*far, 1), QAbstractItemView::PositionAtCenter);
    // These two are assertions because the rest depends on them: if the first sound were in view
    // as well, the list would not be scrolled and the return would prove nothing.
    ASSERT_TRUE(rowShows(items[100].id));
    ASSERT_FALSE(rowShows(items[0].id)) << "the list is scrolled down";

    model->showSimilarSounds(items[100], true);
    page->refresh();
    ASSERT_EQ(page->clearFilter()->title(), "Back to results");
    page->clearFilter()->click();
    test::runPostedEvents();
    EXPECT_EQ(model->filter(), "all");
    EXPECT_TRUE(rowShows(items[100].id)) << "back at the row the person was on";

    // Later refreshes leave the person's own scrolling alone.
    table.scrollToTop();
    // The row to return to is used up by the first return. If it were kept, this refresh would
    // pull the list back down to it.
    page->refresh();
    EXPECT_TRUE(rowShows(items[0].id));
}

TEST_F(Explorer, clearFilterShowsAllSounds) {
    setLibrary({"Pack/a.wav"});
    show();
    model->setFilter("favorites");
    page->refresh();
    EXPECT_FALSE(page->clearFilter()->isHidden());
    // The difference of one shows that a single click reports a single change. No refresh is
    // called after it here, yet the button is expected to be hidden already.
    const int before = changes;
    page->clearFilter()->click();
    EXPECT_EQ(model->filter(), "all");
    EXPECT_EQ(changes, before + 1);
    EXPECT_TRUE(page->clearFilter()->isHidden());
}

TEST_F(Explorer, searchRowsGetTheirGroupRowsAndHeaders) {
    const auto items = numberedLibrary(10);
    model->setQuery("chime");
    show();
    // Of 10 rows the first 3 are matches and the next 2 similar; the remaining 5 go under the name
    // group. The first header therefore lands at row 3, the second at 3 + 1 + 2 = 6, and the table
    // has 12 rows.
    publish(searchRows(items, 3, 2));
    page->refresh();
    ASSERT_EQ(page->displayed().size(), 12u);
    EXPECT_EQ(page->displayed()[3].id, kExplorerAlsoID);
    EXPECT_EQ(page->displayed()[6].id, kExplorerNamedID);
    // Group rows are part of displayed() but not of the result count, so 12 rows count as 10
    // results.
    EXPECT_EQ(page->resultRowCount(), 10);
    // Positions are rebuilt from the rows shown.
    EXPECT_EQ(page->displayed().rowOf(items[3].id).value(), 4);
    EXPECT_EQ(page->displayed().rowOf(kExplorerNamedID).value(), 6);
    // Group rows span the table, cannot be selected and show their header.
    EXPECT_EQ(page->table()->columnSpan(3, 0), 11);
    EXPECT_FALSE(page->tableModel()->flags(page->tableModel()->index(3, 1)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(page->tableModel()->flags(page->tableModel()->index(2, 1)) & Qt::ItemIsSelectable);
    // Column -1 asks for the widget that spans a group row, as such a row has no cell per column.
    auto* divider = dynamic_cast<NativeSimilarDivider*>(page->cellAt(3, -1));
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->text(), "Very similar sounds");
    EXPECT_EQ(dynamic_cast<NativeSimilarDivider*>(page->cellAt(6, -1))->text(), "By name");
    EXPECT_EQ(page->resultCount()->text(), "3 matches \u00B7 7 more to try");

    // The rule: the row before a group draws none, the last row does.
    const NativeSoundRow::Style before = page->table()->rows().styleOf(page->tableModel()->index(2, 0));
    // The divider of the group row at 3 already separates the two parts, so row 2 leaves out its
    // own line.
    EXPECT_TRUE(before.noRule);
    EXPECT_TRUE(page->table()->rows().styleOf(page->tableModel()->index(3, 0)).group);
    EXPECT_FALSE(page->table()->rows().styleOf(page->tableModel()->index(11, 0)).noRule);

    // A selection across a group row records only the sounds.
    page->table()->selectionModel()->select(
        QItemSelection(page->tableModel()->index(2, 0), page->tableModel()->index(4, 10)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(model->selectedOrder(), (std::vector<std::string>{items[2].id, items[3].id}));

    // No match at all: the similar group first, with its own header.
    publish(
        searchRows(std::vector<LibrarySnapshot::Item>(items.begin(), items.begin() + 4), 0, std::nullopt));
    // With 0 matches the similar header moves to row 0 and takes other wording. The missing third
    // count adds no name group, so 4 sounds and 1 header make 5 rows.
    model->setQuery("chimes");
    page->refresh();
    EXPECT_EQ(displayedIDs().front(), kExplorerAlsoID);
    EXPECT_EQ(page->displayed().size(), 5u);
    EXPECT_EQ(dynamic_cast<NativeSimilarDivider*>(page->cellAt(0, -1))->text(),
              "No close match \u00B7 Similar sounds");
    // Counts beyond the rows insert nothing.
    publish(searchRows(items, 40, 90));
    // Counts of 40 and 90 lie past the end of 10 rows. No header is inserted at a clamped
    // position; the list simply stays at 10.
    model->setQuery("chime 1");
    page->refresh();
    EXPECT_EQ(page->displayed().size(), 10u);
}

TEST_F(Explorer, whileASearchRunsStaleRowsStayAndDeletedSoundsGo) {
    const auto items = numberedLibrary(6);
    model->setQuery("chime");
    show();
    publish(searchRows(items, 2, 2));
    page->refresh();
    ASSERT_EQ(page->displayed().size(), 8u);

    // A new search is running: nothing published for it yet.
    publish(std::nullopt, true);
    std::vector<LibrarySnapshot::Item> remaining = items;
    // The sound taken out is one of the two matches, so its removal also shifts both group rows.
    remaining.erase(remaining.begin() + 1);
    setItems(remaining);
    model->setQuery("chime 0");
    page->refresh();
    // The kept list drops from 8 rows to 7. The first header moves from row 2 to row 1 and both
    // headers stay, since each group still has sounds under it.
    std::vector<std::string> expected = {items[0].id,      kExplorerAlsoID, items[2].id, items[3].id,
                                         kExplorerNamedID, items[4].id,     items[5].id};
    EXPECT_EQ(displayedIDs(), expected);
    EXPECT_EQ(page->resultCount()->text(), "Updating\u2026");

    // It ended with nothing: the rows go.
    publish(std::nullopt, false);
    // The pending flag is what kept the old rows. With no results and nothing running there is
    // nothing to wait for, so the empty view takes over and quotes the new query.
    model->setQuery("chime 00");
    page->refresh();
    EXPECT_TRUE(page->displayed().empty());
    EXPECT_FALSE(page->emptyView()->isHidden());
    EXPECT_EQ(page->emptyView()->titleLabel().text(), "Nothing is named or sounds like \u201Cchime 00\u201D");
}

TEST_F(Explorer, theSelectionAndTheScrollPositionStayWhileRowsComeGoAndMove) {
    const auto items = numberedLibrary(400);
    // The click further down is meant to select, so playback on click is switched off first.
    model->setStateValue("zavlib:clickplay", "off");
    model->setQuery("chime");
    show();
    // Only 300 of the 400 sounds are shown at first. The other 100 are held back to be put above
    // them in a later case.
    const std::vector<LibrarySnapshot::Item> shown(items.begin(), items.begin() + 300);
    publish(searchRows(shown, 100, 100));
    page->refresh();

    // Scrolled past the first group row; two sounds there selected by a click and Shift-Down.
    QScrollBar& scroll = *page->table()->verticalScrollBar();
    // The headers of this search lie at rows 100 and 201. Scrolling by 120 row heights puts the
    // view between them, so the positions must already account for one group row.
    scroll.setValue(120 * page->table()->rowHeight(0));
    test::runPostedEvents();
    const int offset = scroll.value();
    ASSERT_GT(offset, 0);
    // The row is taken from the middle of the viewport, so that it and the one below it are on
    // screen for the click and the Shift-Down.
    const int clicked = page->table()->rowAt(page->table()->viewport()->height() / 2);
    test::clickAt(*page->table()->viewport(),
                  page->table()->visualRect(page->tableModel()->index(clicked, kSizeColumn)).center());
    test::pressKey(*page->table(), Qt::Key_Down, Qt::ShiftModifier);
    const std::vector<std::string> selected = {page->displayed()[static_cast<std::size_t>(clicked)].id,
                                               page->displayed()[static_cast<std::size_t>(clicked) + 1].id};
    ASSERT_EQ(model->selectedOrder(), selected);

    // The list is passed by value, so erasing from it leaves the caller's vector as it was.
    const auto without = [](std::vector<LibrarySnapshot::Item> list, const std::set<std::string>& ids) {
        std::erase_if(list, [&](const LibrarySnapshot::Item& item) { return ids.contains(item.id); });
        return list;
    };
    std::vector<LibrarySnapshot::Item> reversed = shown;
    std::reverse(reversed.begin(), reversed.end());
    std::vector<LibrarySnapshot::Item> added(items.begin() + 300, items.end());
    added.insert(added.end(), shown.begin(), shown.end());
    // One selected sound leaves the search rows here but stays in the library. The model must keep
    // both ids selected while the table can mark just one row.
    const std::vector<LibrarySnapshot::Item> fewer =
        without(std::vector<LibrarySnapshot::Item>(shown.begin() + 50, shown.end()), {selected[1]});
    struct Case {
        const char* what;
        std::vector<LibrarySnapshot::Item> rows; // empty: a search runs and nothing is published yet
        std::vector<LibrarySnapshot::Item> library;
    };
    // The cases run in order on one page, and each starts from the rows and selection the last one
    // left. The final case publishes no rows, so its list must come from the rows of the case
    // before, less the two deleted sounds.
    const std::vector<Case> cases = {
        {"the rows reordered", reversed, items},
        {"rows added above", added, items},
        {"rows and a selected sound gone", fewer, items},
        {"the same rows again", fewer, items},
        {"kept while a search runs, sounds deleted", {}, without(items, {fewer[0].id, fewer[3].id})},
    };
    int query = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size is enough to notice a changed library here: the first four cases keep all 400
        // items and the last one has 398.
        if (c.library.size() != model->items().size()) {
            setItems(c.library);
        }
        if (c.rows.empty()) {
            publish(std::nullopt, true);
        } else {
            publish(searchRows(c.rows, 100, 100));
        }
        model->setQuery("chime " + std::to_string(++query));
        page->refresh();
        test::runPostedEvents();

        // The model's selection stands; the table selects exactly the rows now showing it.
        EXPECT_EQ(model->selectedOrder(), selected);
        // The expected rows are worked out from the displayed ids, so the same check holds whether
        // one or both of the selected sounds are listed.
        std::vector<int> expectedRows;
        const std::vector<std::string> ids = displayedIDs();
        for (std::size_t row = 0; row < ids.size(); ++row) {
            if (ids[row] == selected[0] || ids[row] == selected[1]) {
                expectedRows.push_back(static_cast<int>(row));
            }
        }
        // Without this, two empty lists would compare equal and a lost selection would pass.
        ASSERT_FALSE(expectedRows.empty());
        std::vector<int> tableRows;
        for (const QModelIndex& index : page->table()->selectionModel()->selectedRows()) {
            tableRows.push_back(index.row());
        }
        // Qt promises no order for the selected rows, while the expected ones were gathered from
        // top to bottom.
        std::sort(tableRows.begin(), tableRows.end());
        EXPECT_EQ(tableRows, expectedRows);

        // The list stays where it was scrolled, its cells showing the rows now at that place.
        EXPECT_EQ(scroll.value(), offset);
        const int top = page->table()->rowAt(page->table()->viewport()->height() / 2);
        // The row in the middle must be a sound, because a group row has no name cell and the cast
        // below would give null.
        ASSERT_TRUE(page->isSoundRow(top));
        auto* name = dynamic_cast<NativeExplorerNameCell*>(page->cellAt(top, kNameColumn));
        ASSERT_NE(name, nullptr);
        // A cell kept from before could still show the sound that used to be at this place, so its
        // title is compared with the row displayed there now.
        EXPECT_EQ(name->title().text().toStdString(),
                  model->displayName(page->displayed()[static_cast<std::size_t>(top)]));
    }
}

TEST_F(Explorer, theModelsOwnSearchFillsTheTableFrom256Sounds) {
    numberedLibrary(300);
    model->setQuery("chime 12");
    show();
    // The search delivers its result through the queue, so the queue has to be run until the model
    // no longer reports it as pending. The limit of 60 seconds turns a search that never ends into
    // a failed assertion.
    ASSERT_TRUE(queue.runUntil([&] { return !model->interactiveSearchPending(); }, MainQueue::Seconds(60)));
    queue.runPending();
    page->refresh();
    // The pointer and the row list are asserted before use, since front() on an empty list is
    // undefined.
    const NativeSearchRows* rows = model->interactiveResults(std::nullopt, true, false);
    ASSERT_NE(rows, nullptr);
    ASSERT_FALSE(rows->rows.empty());
    EXPECT_EQ(page->resultRowCount(), static_cast<int>(rows->rows.size()));
    EXPECT_EQ(page->displayed().front().id, rows->rows.front().id);
}

TEST_F(Explorer, theTablesSelectionGoesIntoTheModelAndAClickPlays) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav", "Pack/c.wav"});
    show();
    int selections = 0;
    page->onSelection = [&] { ++selections; };
    // Each of these spellings turns playback on click off, the upper-case one included.
    for (const char* off : {"off", "0", "false", "OFF"}) {
        model->setStateValue("zavlib:clickplay", off);
        page->table()->setCurrentIndex(page->tableModel()->index(1, 1));
        EXPECT_EQ(model->selectedOrder(), (std::vector<std::string>{page->displayed()[1].id})) << off;
        EXPECT_FALSE(model->transport().playingID().has_value()) << off;
        page->clearSelection();
    }
    // Each of the four rounds reports twice, once for selecting a row and once for clearing it: 4
    // * 2 = 8. The clearing matters, because otherwise the next round would select a row already
    // current and change nothing.
    EXPECT_EQ(selections, 8);
    model->setStateValue("zavlib:clickplay", "yes");
    page->table()->setCurrentIndex(page->tableModel()->index(2, 1));
    ASSERT_TRUE(model->transport().playingID().has_value());
    EXPECT_EQ(*model->transport().playingID(), page->displayed()[2].id);

    // The model's selection comes back into the table without telling anyone.
    const int before = selections;
    // The change starts in the model this time. If refresh() reported the table's update as a
    // user's selection, it would go round in a circle, so the counter must not move.
    model->setSelection({page->displayed()[0].id}, {page->displayed()[0].id});
    page->refresh();
    EXPECT_EQ(page->table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(page->table()->selectionModel()->selectedRows().front().row(), 0);
    EXPECT_EQ(selections, before);
    // The selected row's waveform takes the strong ink.
    auto* wave = dynamic_cast<NativeExplorerWaveCell*>(page->cellAt(0, kWaveColumn));
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->property("accented").toBool());
    EXPECT_FALSE(
        dynamic_cast<NativeExplorerWaveCell*>(page->cellAt(1, kWaveColumn))->property("accented").toBool());
}

TEST_F(Explorer, rowButtonsActOnTheirSound) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav"});
    model->setStateValue("native:default-editor", "final-cut");
    show();
    const int row = page->displayed().rowOf(items[1].id).value();

    auto* actions = dynamic_cast<NativeExplorerActionCell*>(page->cellAt(row, kActionsColumn));
    ASSERT_NE(actions, nullptr);
    // The tooltips use the display name: "b" for Pack/b.wav, without folder and extension.
    EXPECT_EQ(actions->preview().toolTip(), "Preview b");
    EXPECT_EQ(actions->send().toolTip(), "Drag b into Final Cut Pro");
    EXPECT_EQ(actions->similar().accessibleName(), "Similar sounds to b");
    EXPECT_EQ(actions->preview().sizeHint(), QSize(32, 32));
    actions->preview().click();
    ASSERT_TRUE(model->transport().playingID().has_value());
    EXPECT_EQ(*model->transport().playingID(), items[1].id);

    // The star: a press toggles the favourite; the cell redraws its star only on a change.
    auto* favorite = dynamic_cast<NativeExplorerFavoriteCell*>(page->cellAt(row, kFavoriteColumn));
    ASSERT_NE(favorite, nullptr);
    EXPECT_EQ(favorite->button().toolTip(), "Add to favorites");
    favorite->button().click();
    EXPECT_TRUE(model->favoriteIDs().contains(items[1].id));
    // The pointer to the cell is still used after this refresh, so the star has to be updated in
    // the existing cell and not by building a new one.
    page->refresh();
    EXPECT_EQ(favorite->favorite(), std::optional<bool>(true));
    EXPECT_EQ(favorite->button().toolTip(), "Remove from favorites");
    const int changesBefore = favorite->starChanges();
    favorite->setFavorite(true);
    EXPECT_EQ(favorite->starChanges(), changesBefore);
    favorite->button().setToolTip(QString());
    favorite->setFavorite(true);
    // Setting the same state again does not redraw the star, yet it writes the tooltip again if
    // that was lost.
    EXPECT_EQ(favorite->button().toolTip(), "Remove from favorites");

    // A click on the waveform selects the sound alone and plays from there.
    model->setSelection({items[0].id}, {items[0].id});
    auto* wave = dynamic_cast<NativeExplorerWaveCell*>(page->cellAt(row, kWaveColumn));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->toolTip(), "Click to play from that point");
    // The preview button started this very sound earlier. Without the stop, playingID would
    // already hold the expected id and the click would prove nothing.
    model->stopPlayback();
    test::clickAt(wave->waveform(), wave->waveform().rect().center());
    EXPECT_EQ(model->selectedOrder(), (std::vector<std::string>{items[1].id}));
    ASSERT_TRUE(model->transport().playingID().has_value());
    EXPECT_EQ(*model->transport().playingID(), items[1].id);
}

TEST_F(Explorer, theSearchKindSwitchStoresTheChoice) {
    setLibrary({"Pack/a.wav"});
    show();
    NativeSearchKindSwitch& kind = *page->searchKind();
    EXPECT_FALSE(kind.prefersName());
    EXPECT_EQ(kind.height(), 36);
    // Taken before the click, because the choice has to raise the search revision as well as store
    // the setting. At least one step is required, not exactly one.
    const auto revision = model->searchRevision();
    kind.name().click();
    EXPECT_TRUE(prefersNameResults(model->state()));
    EXPECT_TRUE(kind.prefersName());
    EXPECT_GE(model->searchRevision(), revision + 1);
    EXPECT_TRUE(kind.name().active());
    EXPECT_FALSE(kind.meaning().active());

    // The other way round: a stored change shows at the next refresh, without a report.
    bool reported = false;
    // The page's own handler is kept and put back further down, so the switch stays connected to
    // the page after the test's handler is gone.
    auto previous = kind.onChange;
    kind.onChange = [&](bool) { reported = true; };
    model->setStateValue("native:search-result-kind", "meaning");
    // The setting was written straight into the state, past the switch, so the revision is raised
    // by hand before the refresh.
    model->librarySearch().raiseSearchRevision();
    page->refresh();
    EXPECT_FALSE(kind.prefersName());
    EXPECT_FALSE(reported);
    kind.onChange = previous;

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&kind);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Search results");
    QAccessibleInterface* name = QAccessible::queryAccessibleInterface(&kind.name());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->role(), QAccessible::RadioButton);
    // The accessible state has to follow the stored change too: of the two radio buttons, name is
    // now unchecked and meaning is checked.
    EXPECT_FALSE(name->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&kind.meaning())->state().checked);
    EXPECT_EQ(kind.meaning().toolTip(), "Show matches by meaning and sound");
    EXPECT_EQ(kind.name().objectName(), "searchKindName");
}

TEST_F(Explorer, theSearchKindSwitchStaysPutWhileTheAnalysisButtonChangesItsTitle) {
    setLibrary({"Pack/a.wav"});
    show();
    NativeSearchKindSwitch& kind = *page->searchKind();
    NativeButton& analysis = *page->audioIndexButton();
    const auto placeOf = [&] {
        // Measuring during the animation would give a position somewhere between two layouts. The
        // animations are run ahead first, then the bar's layout is applied at once, so that
        // mapTo() gives the final place.
        test::advanceAnimations(400); // the row morphs to the new title's width
        page->optionsBar()->barLayout().activate();
        return kind.mapTo(page->optionsBar(), QPoint(0, 0));
    };
    const QPoint first = placeOf();
    // The titles come from the code that supplies them, so a title added there is covered here
    // without changing the test.
    for (const std::string& title : LibrarySmartSearch::analysisActionTitles()) {
        SCOPED_TRACE(title);
        analysis.setTitle(QString::fromStdString(title));
        EXPECT_EQ(placeOf(), first);
        EXPECT_GE(analysis.width(), analysis.sizeHint().width()) << "the title is not cut";
    }
}

TEST_F(Explorer, cellsShowTheirSound) {
    // The folder "Made in Studio" in the first path is what gives that sound its mark; the second
    // sound is the counterpart without one.
    auto items = setLibrary({"Imports/Made in Studio/Whoosh.wav", "Foley/Door.aiff"});
    model->addTag("door", {items[1].id});
    PeaksByID peaks;
    peaks[items[1].id] = peakOf(1.25);
    model->setPeaks(peaks);
    show(2200, 600);
    page->refresh();
    const int studio = page->displayed().rowOf(items[0].id).value();
    const int door = page->displayed().rowOf(items[1].id).value();

    auto* studioName = dynamic_cast<NativeExplorerNameCell*>(page->cellAt(studio, kNameColumn));
    auto* doorName = dynamic_cast<NativeExplorerNameCell*>(page->cellAt(door, kNameColumn));
    ASSERT_TRUE(studioName && doorName);
    EXPECT_EQ(studioName->title().text(), "Whoosh");
    ASSERT_NE(studioName->studioMark(), nullptr);
    EXPECT_FALSE(studioName->studioMark()->isHidden());
    EXPECT_EQ(studioName->studioMark()->toolTip(), "Made in Studio \u00B7 right-click to edit it there");
    EXPECT_EQ(doorName->studioMark(), nullptr); // never made for a sound not from Studio
    // The tooltip combines the name, the pack, the audio data and the path. "Stereo" and "48.0
    // kHz" come from the 2 channels and the rate of 48000 that peakOf() puts into each peak.
    EXPECT_EQ(doorName->toolTip(), "Door\nFoley \u00B7 Stereo \u00B7 48.0 kHz\nFoley/Door.aiff");
    EXPECT_TRUE(doorName->detailField().isHidden());

    auto* format = dynamic_cast<NativeExplorerPillCell*>(page->cellAt(door, kFormatColumn));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->label().text(), "AIFF");
    auto* tags = dynamic_cast<NativeExplorerLabelCell*>(page->cellAt(door, kTagsColumn));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->text(), "door");
    EXPECT_EQ(tags->toolTip(), "door");
    auto* pool = dynamic_cast<NativeExplorerPillCell*>(page->cellAt(door, kPoolColumn));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->label().text(), QString::fromStdString(model->poolName(model->poolID(items[1]))));
    // This sound was given no peak, so its length shows as zero instead of leaving the cell blank.
    EXPECT_EQ(dynamic_cast<NativeExplorerLabelCell*>(page->cellAt(studio, kDurationColumn))->text(),
              "0.00 s");

    // A pill with no text hides itself.
    format->update(QString(), std::nullopt);
    EXPECT_TRUE(format->pill().isHidden());
}

TEST_F(Explorer, downloadRecordsGiveLicencesAndArriveOnlyForThePageThatAsked) {
    const std::filesystem::path root = folder / "library";
    std::filesystem::create_directories(root / "Downloads");
    writeFileAtomically(root / "Downloads" / "Rain.wav", std::string("RIFF"));
    // The listing reads the folder on disk, so the library is pointed at the temporary root before
    // the page is shown and starts its first listing.
    model->library().rootURLOverride = root;
    const auto items = setLibrary({"Downloads/Rain.wav", "Foley/Rain.wav"});
    show(2200, 600);
    ASSERT_EQ(page->downloadListings(), 1);
    // The records arrive through the queue some time after show(), so the cells are read once the
    // map is no longer empty.
    ASSERT_TRUE(queue.runUntil([&] { return !page->downloadRecords().empty(); }));
    EXPECT_TRUE(page->downloadRecords().contains("Downloads/Rain.wav"));
    const int downloaded = page->displayed().rowOf(items[0].id).value();
    const int other = page->displayed().rowOf(items[1].id).value();
    auto* licence = dynamic_cast<NativeExplorerLabelCell*>(page->cellAt(downloaded, kLicenseColumn));
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->text(), "unrecorded");
    // Both files are called Rain.wav. Records are keyed by the path within the library, so the one
    // under Foley gets no licence text, while the download without a known licence reads
    // "unrecorded".
    EXPECT_EQ(dynamic_cast<NativeExplorerLabelCell*>(page->cellAt(other, kLicenseColumn))->text(), "");

    // A listing still running when the page goes changes nothing and touches nothing.
    setLibrary({"Downloads/Rain.wav"});
    page->refresh();
    EXPECT_EQ(page->downloadListings(), 2);
    // The page is destroyed right after the second listing was started, so the result may arrive
    // when there is no page left to receive it.
    page.reset();
    // One pass is not enough: finished work can put callbacks in the queue, and running those can
    // start more work. The loop ends when the pool is idle and the queue had nothing left to run.
    do {
        ThreadPool::shared().waitUntilIdle();
    } while (queue.runPending() > 0);
}

} // namespace
} // namespace zav::testing

namespace zav::testing {
namespace {

// A recycled pool chip grows with a longer name and shows it whole while its cell has room; only a
// cell too narrow for it cuts the name.
TEST(ExplorerPoolChip, showsTheWholeNameWhileTheCellHasRoom) {
    QWidget host;
    // The host is the parent and deletes the cell, so no delete is needed here.
    auto* cell = new NativeExplorerPillCell(&host);
    cell->setGeometry(0, 0, 200, 36);
    host.resize(200, 36);
    host.show();
    // The short name comes first so that the pill already has a small width. The longer names then
    // have to widen a used pill, which a new cell would not test.
    cell->update(QStringLiteral("Doors"), QStringLiteral("#FF6B6B"));
    QCoreApplication::processEvents();
    for (const QString& name : {QStringLiteral("Music & Stingers"), QStringLiteral("Alarms & Bells")}) {
        cell->update(name, QStringLiteral("#FF6B6B"));
        // Layout requests are posted, not carried out at once, so they are delivered before the
        // widths are read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QFontMetricsF metrics(cell->label().font());
        // The text's width is fractional and the label's is whole pixels, so it is rounded up. The
        // pill must also end inside the cell, at 200 - 8 = 192 at most.
        EXPECT_GE(cell->label().width(), std::ceil(metrics.horizontalAdvance(name))) << name.toStdString();
        EXPECT_LE(cell->pill().geometry().right(), cell->width() - 8) << name.toStdString();
    }
}

// A reused pill cell draws the pill of its current colour and width: a recycled cell painted with one
// pool's colour and then another's looks as a fresh cell of the second, also after it widens.
TEST(ExplorerPoolChip, aReusedPillPaintsItsCurrentColourAndWidth) {
    // Only the children are drawn, onto plain white, so two images differ just where the pill or
    // its label differs. Comparing them needs cells of one size, which is why both are 200 by 36.
    const auto painted = [](NativeExplorerPillCell& cell) {
        QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        cell.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const auto settled = [](NativeExplorerPillCell& cell, const QString& name, const QString& colour) {
        cell.update(name, colour);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    QWidget host;
    host.resize(240, 80);
    auto* reused = new NativeExplorerPillCell(&host);
    reused->setGeometry(0, 0, 200, 36);
    auto* fresh = new NativeExplorerPillCell(&host);
    fresh->setGeometry(0, 40, 200, 36);
    host.show();
    settled(*reused, QStringLiteral("Doors"), QStringLiteral("#FF6B6B"));
    const QImage first = painted(*reused);
    // The name stays the same and only the colour changes, so a pill remembered by its text or
    // width alone would be painted in the old colour.
    settled(*reused, QStringLiteral("Doors"), QStringLiteral("#3D66E0"));
    settled(*fresh, QStringLiteral("Doors"), QStringLiteral("#3D66E0"));
    const QImage second = painted(*reused);
    // This confirms that the colour is visible in the image at all; without it the comparison with
    // the fresh cell could pass on two pills that ignore their colour.
    EXPECT_NE(second, first);
    EXPECT_EQ(second, painted(*fresh));
    // Now the colour stays and the name gets longer, which checks the width on its own.
    settled(*reused, QStringLiteral("Music & Stingers"), QStringLiteral("#3D66E0"));
    settled(*fresh, QStringLiteral("Music & Stingers"), QStringLiteral("#3D66E0"));
    EXPECT_GT(reused->pill().width(), 60);
    EXPECT_EQ(painted(*reused), painted(*fresh));
}

// A reused name cell draws the row's current name cut to the title's current width: after the row's
// name changes, after the column narrows so the name is cut and after it widens again. The title is
// compared with the name drawn here directly, so a text remembered for another name or width shows.
TEST(ExplorerNameCell, aReusedCellPaintsTheRowsCurrentNameAtItsCurrentWidth) {
    NativeExplorerNameCell cell;
    cell.show();
    // Draws the reference without the label's own painting code: same font, colour and content
    // area, with the baseline one ascent below the top and the name elided to the width available.
    const auto expected = [](const NativeLabel& title, const QString& name) {
        QImage image(title.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QFontMetricsF metrics(title.font());
        const QRect content = title.contentsRect();
        painter.setFont(title.font());
        painter.setPen(title.textColour().resolve());
        painter.setClipRect(content);
        painter.drawText(QPointF(content.left(), content.top() + metrics.ascent()),
                         metrics.elidedText(name, Qt::ElideRight, content.width()));
        return image;
    };
    // Between one step and the next just one thing changes: the name at 320, the width down to 90,
    // the name while narrow, the width up again. A mismatch therefore points at either the name or
    // the width.
    const struct {
        const char* name;
        int width;
    } steps[] = {{"Door slam heavy wooden", 320},
                 {"Window creak long", 320},
                 {"Window creak long", 90},
                 {"Door slam heavy wooden", 90},
                 {"Door slam heavy wooden", 320}};
    for (const auto& step : steps) {
        const QString name = QString::fromUtf8(step.name);
        cell.update(name, QStringLiteral("name"), false);
        cell.resize(step.width, 36);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QImage title(cell.title().size(), QImage::Format_ARGB32_Premultiplied);
        title.fill(Qt::white);
        // The empty flags leave out the window background and the children, so the image holds the
        // title's own painting on white, like the reference.
        cell.title().render(&title, QPoint(), QRegion(), QWidget::RenderFlags());
        EXPECT_EQ(title, expected(cell.title(), name)) << step.name << " at " << step.width;
        // Makes sure that the narrow steps really cut the name. If it still fitted at 90, they
        // would repeat the wide case and the elision would go unchecked.
        if (step.width < 100) {
            EXPECT_NE(cell.title().displayedLines(cell.title().width()).value(0), name)
                << "cut at " << step.width;
        }
    }
}

} // namespace
} // namespace zav::testing
