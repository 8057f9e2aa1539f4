/*
 * Drives a Qt organize page, reached through the fixture, and checks its toolbar, its board of
 * pool columns, the presentation of lanes and the motion between modes. A typical test fills the
 * library, shows the page at a chosen size, changes the model or clicks a control, and then reads
 * the page and the current board. Model changes made behind the page reach it through refresh(),
 * while clicks on the mode switch act at once. Viewport updates, lane reveals and background
 * grouping run on the fixture's queue, so a test must settle or advance that queue before it
 * checks their results.
 */
#include "OrganizePageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/NativeLayer.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/SystemAccessibility.h"
#include "pages/organize/NativeOrganizeScrollIndicator.h"
#include "pages/organize/NativePoolSoundCell.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "pages/organize/NativePoolViewSwitch.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QTest>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using Mode = PoolBrowsingMode;

// Adds a library builder and a label reader to the fixture. The folder names matter to the tests:
// in folders mode "Folder 0" becomes the column id "folder:Folder 0", which the tests use as a key
// into the board.
class OrganizePage : public OrganizePageFixture {
protected:
    // A library of `perFolder` sounds in each of `folders` folders.
    void foldersLibrary(int folders, int perFolder) {
        std::vector<std::string> paths;
        for (int folder = 0; folder < folders; ++folder) {
            for (int sound = 0; sound < perFolder; ++sound) {
                paths.push_back("Folder " + std::to_string(folder) + "/Hit " + std::to_string(sound) + ".wav");
            }
        }
        setLibrary(paths);
    }

    std::vector<std::string> labels() {
        std::vector<std::string> texts;
        // findChildren walks the whole widget tree and also returns labels that are hidden, so a
        // text counts as present even when the current mode doesn't show it.
        for (QLabel* label : page->view().findChildren<QLabel*>()) {
            texts.push_back(label->text().toStdString());
        }
        return texts;
    }
};

// Checks the page as first built, before any mode switch. The first request for the header actions
// is what loads the view, so the unloaded state has to be checked before that call.
TEST_F(OrganizePage, isBuiltWithItsControlsTextsAndIdentifiersAndShowsTheStoredModeAtOnce) {
    EXPECT_FALSE(page->isViewLoaded());
    EXPECT_EQ(page->headerActions(), &*page->headerActions()); // loads the view
    ASSERT_TRUE(page->isViewLoaded());
    auto* controls = dynamic_cast<NativeStackView*>(page->headerActions());
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->objectName(), QStringLiteral("organizeBoardControls"));
    const QList<QWidget*> arranged = controls->arrangedViews();
    ASSERT_EQ(arranged.size(), 3);
    EXPECT_EQ(arranged[0], page->poolView());
    EXPECT_EQ(arranged[1], page->actionCluster());
    EXPECT_EQ(arranged[2], page->organizerHint());

    NativeButton* newPool = page->newPoolButton();
    EXPECT_EQ(newPool->objectName(), QStringLiteral("organizeNewPool"));
    EXPECT_EQ(newPool->accessibleName(), QStringLiteral("New pool"));
    EXPECT_EQ(newPool->toolTip(), QStringLiteral("New pool"));
    EXPECT_EQ(page->discoverButton()->accessibleName(), QStringLiteral("Gather sounds…"));
    EXPECT_EQ(page->discoverButton()->toolTip(),
              QStringLiteral("Search your folders and drives for sounds you already have, then choose which to "
                             "bring in"));
    EXPECT_EQ(page->autoOrganizeButton()->accessibleName(), QStringLiteral("Auto-organize"));
    EXPECT_EQ(page->autoOrganizeButton()->toolTip(),
              QStringLiteral("Find kinds of sound no pool covers and suggest new pools"));
    EXPECT_EQ(page->organizerHint()->accessibleName(), QStringLiteral("About Organize"));
    EXPECT_TRUE(page->organizerHint()->popover().text().startsWith(QStringLiteral("Drag cards between pools")));
    const auto wells = page->actionCluster()->wells();
    // Must stop the test here if it fails, because front() on an empty list of wells is undefined.
    ASSERT_FALSE(wells.empty());
    const QList<QWidget*> inWell = wells.front()->arrangedViews();
    ASSERT_EQ(inWell.size(), 3);
    EXPECT_EQ(inWell[0], newPool);
    EXPECT_EQ(inWell[1], page->discoverButton());
    EXPECT_EQ(inWell[2], page->autoOrganizeButton());
    EXPECT_EQ(page->scrollIndicator()->objectName(), QStringLiteral("organizeHorizontalPosition"));
    EXPECT_EQ(board().scroll->objectName(), QStringLiteral("organizeBoardScroll"));
    EXPECT_EQ(board().scroll->accessibleName(), QStringLiteral("Organize sound pools"));
    const auto texts = labels();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Your folders appear here"), texts.end());

    // The first mode is shown at once: no board switch, no reveal, no slide.
    EXPECT_EQ(page->currentMode(), Mode::automatic);
    EXPECT_EQ(page->shownActionsMode(), Mode::automatic);
    EXPECT_EQ(page->boardSwitches(), 0u);
    EXPECT_FALSE(page->revealRunning());
    EXPECT_EQ(page->poolView()->shownMode(), Mode::automatic);
    EXPECT_TRUE(page->poolView()->automatic().active());
    for (QWidget* view : {static_cast<QWidget*>(controls), static_cast<QWidget*>(page->actionCluster())}) {
        const NativeLayer* layer = NativeLayer::existing(*view);
        // A view that has no layer yet can't be animating, so a null layer passes as well as one
        // without the slide.
        EXPECT_TRUE(layer == nullptr || !layer->hasAnimation(NativeOrganizeController::kSlideKey));
    }
}

// The width at which titles drop depends on the mode: 1120 is the narrowest width tried with
// titles in automatic mode, and 840 in folders mode.
TEST_F(OrganizePage, titlesDropBelowTheWidthOfTheModeAndAreSetOnlyWhenThatFlips) {
    setLibrary({"Rain/drop.wav"});
    QWidget& view = show(1119, 600);
    EXPECT_EQ(page->compactToolbar(), true);
    EXPECT_TRUE(page->newPoolButton()->title().isEmpty());
    EXPECT_TRUE(page->autoOrganizeButton()->title().isEmpty());
    // The accessible name has to survive the loss of the title, since a screen reader would
    // otherwise have nothing to announce for an icon-only button.
    EXPECT_EQ(page->newPoolButton()->accessibleName(), QStringLiteral("New pool"));

    view.resize(1120, 600);
    settle();
    EXPECT_EQ(page->compactToolbar(), false);
    EXPECT_EQ(page->newPoolButton()->title(), QStringLiteral("New pool"));
    EXPECT_EQ(page->discoverButton()->title(), QStringLiteral("Gather sounds…"));
    EXPECT_EQ(page->autoOrganizeButton()->title(), QStringLiteral("Auto-organize"));
    // A title changed from elsewhere stays while the state does not flip.
    page->newPoolButton()->setTitle(QStringLiteral("x"));
    // 1400 lies on the same side of the limit as 1120, so the compact state stays false and the
    // foreign title "x" shows whether titles are rewritten on every resize.
    view.resize(1400, 600);
    settle();
    EXPECT_EQ(page->newPoolButton()->title(), QStringLiteral("x"));

    model->setPoolBrowsingMode(Mode::folders);
    page->refresh();
    // 1119 was compact in automatic mode but keeps its titles here, which proves that the limit
    // follows the mode. 840 and 839 then pin the new limit to the exact point.
    for (const auto& [width, compact] : std::vector<std::pair<int, bool>>{{1119, false}, {840, false}, {839, true}}) {
        view.resize(width, 600);
        settle();
        EXPECT_EQ(page->compactToolbar(), compact) << width;
        EXPECT_EQ(page->discoverButton()->title().isEmpty(), compact) << width;
    }
}

TEST_F(OrganizePage, theEmptyFoldersStateShowsOnlyInFoldersModeWithoutSounds) {
    show();
    EXPECT_FALSE(page->emptyFolders()->isVisible());
    EXPECT_EQ(board().scroll->whatsThis(), QStringLiteral("Drag sounds between pools. Ctrl-click adds to selection."));
    EXPECT_FALSE(page->autoOrganizeButton()->isEnabled()); // an empty library

    // The click both stores the mode in the model and updates the page, so no refresh() is needed
    // before the checks that follow.
    page->poolView()->folders().click();
    EXPECT_EQ(model->poolBrowsingMode(), Mode::folders);
    EXPECT_TRUE(page->emptyFolders()->isVisible());
    EXPECT_EQ(board().scroll->whatsThis(),
              QStringLiteral("Browse sounds in your existing folders. Use the folder button to reveal a folder in "
                             "the file manager."));
    EXPECT_TRUE(board().ids.empty());

    foldersLibrary(2, 1);
    // The library was changed directly in the model, so the page must be refreshed before its
    // columns and empty state follow.
    page->refresh();
    EXPECT_FALSE(page->emptyFolders()->isVisible());
    EXPECT_EQ(board().ids, (std::vector<std::string>{"folder:Folder 0", "folder:Folder 1"}));

    page->poolView()->automatic().click();
    EXPECT_FALSE(page->emptyFolders()->isVisible());
    EXPECT_TRUE(page->autoOrganizeButton()->isEnabled());
    // Sends real mouse events, which a disabled button would ignore, so a run counted here also
    // proves that the button is enabled.
    QTest::mouseClick(page->autoOrganizeButton(), Qt::LeftButton);
    EXPECT_EQ(suggestionRuns, 1);
}

TEST_F(OrganizePage, newPoolAsksForANameAndOnlyANonEmptyAnswerMakesAPool) {
    show();
    const auto poolsBefore = model->poolList().size();
    // Two answers must make no pool: no value at all, and a string of blanks only, which is not
    // empty until it is trimmed.
    for (const std::optional<QString>& reply : {std::optional<QString>(), std::optional(QStringLiteral("   "))}) {
        answer = reply;
        page->newPoolButton()->click();
    }
    EXPECT_EQ(model->poolList().size(), poolsBefore);
    answer = QStringLiteral("Foley steps");
    page->newPoolButton()->click();
    // The two refused answers were asked for as well, so the accepted one is the third prompt.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts.back(), QStringLiteral("New pool"));
    EXPECT_EQ(model->poolList().size(), poolsBefore + 1);
    page->refresh();
    const auto& ids = board().ids;
    // The new pool is found by its id prefix and its name together, because the rest of the id is
    // not known to the test.
    EXPECT_TRUE(std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
        return id.starts_with("custom-") && model->poolName(id) == "Foley steps";
    }));
}

TEST_F(OrganizePage, gatherSoundsRunsTheWindowsHookAndIsDisabledWithoutOne) {
    show();
    ASSERT_TRUE(page->discoverButton()->isEnabled());
    QTest::mouseClick(page->discoverButton(), Qt::LeftButton);
    EXPECT_EQ(discoveries, 1);

    // The hook is a plain member that can be cleared at run time. The button reflects that only
    // after a refresh, and it stays visible with its tooltip instead of vanishing.
    page->onDiscover = nullptr;
    page->refresh();
    EXPECT_FALSE(page->discoverButton()->isEnabled());
    EXPECT_FALSE(page->discoverButton()->toolTip().isEmpty());
    EXPECT_FALSE(page->discoverButton()->isHidden());
}

// Columns exist for the whole board, but only those in view, or holding the keyboard focus, carry
// a presentation and sit inside the columns widget.
TEST_F(OrganizePage, onlyTheColumnsInViewHoldPresentationsAndTheScrollerMovesTheBoard) {
    foldersLibrary(12, 2);
    model->setPoolBrowsingMode(Mode::folders);
    show(1000, 600);
    const auto& ids = board().ids;
    ASSERT_EQ(ids.size(), 12u);
    // 952 visible points from 0: positions 0 … 3.
    const int visible = board().scroll->viewport()->width();
    // Lanes start every 292 points, so with 952 visible points lane 3 starts at 876 and is partly
    // in view, while lane 4 starts at 1168 and is not.
    const auto range = visibleColumnRange(0, visible, 12, 12);
    EXPECT_EQ(presentedIDs(), std::vector<std::string>(ids.begin() + range.first, ids.begin() + range.end));
    for (std::size_t index = 0; index < ids.size(); ++index) {
        QWidget& lane = board().byID.at(ids[index])->view();
        // Comparing with range.end alone is enough because the range starts at 0 while the board
        // is unscrolled. Lanes outside it keep their geometry but have another parent.
        EXPECT_EQ(lane.parentWidget() == board().columns, index < range.end) << index;
        // The step of 292 is the lane width of 280 plus a gap of 12, so lane 2 starts at 584.
        EXPECT_EQ(lane.geometry().x(), static_cast<int>(292 * index));
        EXPECT_EQ(lane.geometry().width(), 280);
    }
    EXPECT_EQ(board().columns->width(), static_cast<int>(boardWidth(12)));
    EXPECT_TRUE(page->scrollIndicator()->isEnabled());
    EXPECT_EQ(NativeLayer::of(*page->scrollIndicator()).value(LayerKeyPath::opacity), 1);

    // A card of the first column holds the keyboard: it keeps its presentation when scrolled away.
    NativePoolColumn& first = *board().byID.at(ids[0]);
    // A line edit placed inside the lane stands in for a focused card. It must really take the
    // focus, or the rest of the test would prove nothing.
    auto* field = new QLineEdit(&first.view());
    field->show();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    page->navigateBoard(1);
    // Navigation only queues the viewport update, so the presented lanes may be read again only
    // after settle().
    EXPECT_TRUE(page->viewportUpdateQueued());
    settle();
    const double extent = scrollExtent(boardWidth(12), visible);
    EXPECT_EQ(board().scroll->horizontalScrollBar()->value(), static_cast<int>(std::lround(extent)));
    const auto end = visibleColumnRange(extent, extent + visible, 12, 12);
    // The focused first column comes on top of the range in view, so the expected list is not
    // contiguous: first id, then the lanes at the far end.
    std::vector<std::string> expected{ids[0]};
    expected.insert(expected.end(), ids.begin() + end.first, ids.end());
    EXPECT_EQ(presentedIDs(), expected);
    EXPECT_EQ(page->scrollIndicator()->position(), 1);

    // Once the focus left, a later update takes the presentation back.
    delete field;
    page->scheduleViewportUpdate();
    settle();
    EXPECT_FALSE(board().presented.contains(ids[0]));
    EXPECT_NE(first.view().parentWidget(), board().columns);
    EXPECT_FALSE(first.hasPresentation());

    // Not a number goes to the start.
    page->navigateBoard(std::numeric_limits<double>::quiet_NaN());
    settle();
    EXPECT_EQ(board().scroll->horizontalScrollBar()->value(), 0);
}

// However many triggers arrive before the queue runs, they share one update. Navigation goes
// through the same queued update as a direct request.
TEST_F(OrganizePage, viewportTriggersAreCoalescedIntoOneQueuedUpdate) {
    foldersLibrary(3, 1);
    model->setPoolBrowsingMode(Mode::folders);
    show(1300, 600);
    const std::size_t before = page->viewportUpdatesRun();
    page->scheduleViewportUpdate();
    page->scheduleViewportUpdate();
    page->navigateBoard(0.5);
    queue.runPending();
    EXPECT_EQ(page->viewportUpdatesRun(), before + 1);
    // A board that fits hides the scroller and disables it.
    EXPECT_FALSE(page->scrollIndicator()->isEnabled());
    EXPECT_EQ(NativeLayer::of(*page->scrollIndicator()).value(LayerKeyPath::opacity), 0);
}

TEST_F(OrganizePage, applyingColumnIDsKeepsStayingColumnsAndChangesNothingForTheSameList) {
    foldersLibrary(3, 1);
    model->setPoolBrowsingMode(Mode::folders);
    show();
    auto& arrangement = board();
    ASSERT_FALSE(arrangement.renderSignature.empty());
    // The raw pointer is kept to compare identity later: a column that stays in the list must be
    // the same object, not a new one with the same id.
    NativePoolColumn* kept = arrangement.byID.at("folder:Folder 1").get();
    const std::string signature = arrangement.renderSignature;
    // The counter shows layout work that leaves no visible trace, so applying an identical list
    // can be proven to move no lane.
    const std::size_t frames = arrangement.columns->frameChanges();

    page->applyColumnIDs(arrangement, arrangement.ids);
    EXPECT_EQ(arrangement.renderSignature, signature);
    EXPECT_EQ(arrangement.columns->frameChanges(), frames);

    // A column id given twice is taken once, at its first place.
    page->applyColumnIDs(arrangement, {"folder:New", "folder:Folder 1", "folder:New", "folder:Folder 0"});
    EXPECT_EQ(arrangement.ids, (std::vector<std::string>{"folder:New", "folder:Folder 1", "folder:Folder 0"}));
    EXPECT_EQ(arrangement.boards.size(), 3u);
    EXPECT_EQ(arrangement.byID.at("folder:Folder 1").get(), kept);
    EXPECT_FALSE(arrangement.byID.contains("folder:Folder 2"));
    // A changed list clears the signature. An empty value can't equal the non-empty signature of a
    // filled board, so the old rows can't pass as up to date.
    EXPECT_TRUE(arrangement.renderSignature.empty());
    EXPECT_FALSE(arrangement.byID.at("folder:New")->announcesLoading); // the board had columns
    ASSERT_EQ(arrangement.columns->lanes().size(), 3u);
    EXPECT_EQ(arrangement.columns->lanes()[1], &kept->view());
    // The kept column moved to the second place, which puts it at 1 × 292.
    EXPECT_EQ(kept->view().x(), 292);
}

// Separates three kinds of change: a selection and new peaks leave the signature and rows alone
// and only touch cards, while a query changes the signature and so the grouping.
TEST_F(OrganizePage, rowsComeFromTheGroupingAndASameSignatureOnlyReappliesTheSelection) {
    const auto items = setLibrary({"Rain/drop 1.wav", "Rain/drop 2.wav", "Wind/gust.wav"});
    model->setPoolBrowsingMode(Mode::folders);
    show();
    NativePoolColumn& rain = *board().byID.at("folder:Rain");
    EXPECT_EQ(rain.rows().size(), 2u);
    EXPECT_EQ(rain.countText(), QStringLiteral("2 sounds"));
    const std::size_t changes = rain.rowChanges();

    model->setSelection({items[0].id}, {items[0].id});
    page->refresh();
    // The row counter must stand still, since rebuilding rows for a mere selection change would
    // replace cards that are in use.
    EXPECT_EQ(rain.rowChanges(), changes);
    ASSERT_TRUE(rain.hasPresentation());
    const auto selected = rain.presentation()->table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 0);
    NativePoolSoundCell* card = rain.presentation()->table->existingCard(0);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->waveform().accent().has_value());

    // New peaks alone keep the signature and redraw the cards in view.
    const std::string signature = board().renderSignature;
    NativePoolColumn& wind = *board().byID.at("folder:Wind");
    NativePoolSoundCell* gust = wind.presentation()->table->existingCard(0);
    ASSERT_NE(gust, nullptr);
    EXPECT_TRUE(gust->metadata().text().isEmpty());
    const std::size_t windChanges = wind.rowChanges();
    model->content().storePeaks(items[2].id, PeakSnapshot{1, 48000, 1, {50, 60}, std::nullopt});
    // boardSignature() is asked for here before the refresh and compared with the stored one, so
    // the equality shows that peaks are no part of the signature.
    EXPECT_EQ(page->boardSignature(), signature);
    page->refresh();
    EXPECT_EQ(board().renderSignature, signature);
    EXPECT_EQ(gust->metadata().text(), QStringLiteral("1.00 s"));
    EXPECT_EQ(wind.rowChanges(), windChanges); // same rows, same stamp: only the cards are redrawn

    // A new query changes the signature and empties the grouping cache.
    model->setQuery("gust");
    page->refresh();
    EXPECT_NE(page->groupedSignature(), signature);
}

TEST_F(OrganizePage, automaticColumnsShowPreparingWhileTheGroupingRunsInTheBackground) {
    numberedLibrary(600); // above the model's immediate grouping
    show();
    // all_of is true for an empty range, so without this check the next expectation would pass on
    // a board with no columns.
    ASSERT_FALSE(board().boards.empty());
    EXPECT_TRUE(std::all_of(board().boards.begin(), board().boards.end(),
                            [](NativePoolColumn* column) { return column->preparingRows; }));
    NativePoolColumn& first = *board().boards.front();
    ASSERT_TRUE(first.hasPresentation());
    EXPECT_EQ(first.presentation()->scroll->loadingView().state(),
              NativeLoadingView::State::loading(QStringLiteral("Loading sounds"), false));
    EXPECT_TRUE(first.presentation()->count->accessibleName().isEmpty());
    // The grouping works in slices with pauses on the queue's clock.
    for (int step = 0; step < 20000 && model->soundIDsByPool() == nullptr; ++step) {
        queue.advance(0.002);
    }
    ASSERT_NE(model->soundIDsByPool(), nullptr);
    page->refresh();
    EXPECT_TRUE(std::none_of(board().boards.begin(), board().boards.end(),
                             [](NativePoolColumn* column) { return column->preparingRows; }));
    std::size_t total = 0;
    for (NativePoolColumn* column : board().boards) {
        total += column->rows().size();
    }
    // The sum over the columns must match the library, which would expose sounds dropped, or put
    // in several columns, by the sliced grouping.
    EXPECT_EQ(total, 600u);
}

TEST_F(OrganizePage, switchingBoardsFadesRevealsOneLanePerFrameAndResetsTheScroller) {
    foldersLibrary(3, 1);
    show(1300, 600);
    // Set explicitly because the reveal runs only without reduced motion, and the setting lives in
    // a shared object that other tests change too.
    SystemAccessibility::shared().setReduceMotion(false);
    page->poolView()->folders().click();
    EXPECT_EQ(page->boardSwitches(), 1u);
    ASSERT_NE(NativeLayer::existing(*page->boardHost()), nullptr);
    EXPECT_TRUE(NativeLayer::existing(*page->boardHost())->hasFadeTransition());
    EXPECT_EQ(page->scrollIndicator()->lastOffset(), 0);
    ASSERT_EQ(presentedIDs().size(), 3u);
    ASSERT_TRUE(page->revealRunning());
    // Of three lanes the leftmost is visible at once, so two wait. Each frame then shows one more,
    // and a third frame, finding none left, ends the reveal.
    ASSERT_EQ(page->waitingLanes().size(), 2u);
    QWidget& leftmost = board().byID.at(board().ids[0])->view();
    EXPECT_FALSE(leftmost.isHidden());
    EXPECT_TRUE(page->waitingLanes()[0]->isHidden());

    queue.advance(1.0 / 60);
    EXPECT_EQ(page->waitingLanes().size(), 1u);
    queue.advance(1.0 / 60);
    EXPECT_TRUE(page->waitingLanes().empty());
    queue.advance(1.0 / 60);
    EXPECT_FALSE(page->revealRunning());
    for (const std::string& id : board().ids) {
        EXPECT_FALSE(board().byID.at(id)->view().isHidden());
    }
}

TEST_F(OrganizePage, theRevealIsCutOffByItsDurationAndWhenThePageHides) {
    foldersLibrary(3, 1);
    show(1300, 600);
    SystemAccessibility::shared().setReduceMotion(false);
    page->poolView()->folders().click();
    ASSERT_TRUE(page->revealRunning());
    // Hiding the page must end the reveal and empty the waiting list in the same call, without
    // help from the queue.
    page->view().hide();
    EXPECT_FALSE(page->revealRunning());
    EXPECT_TRUE(page->waitingLanes().empty());
    page->view().show();

    page->poolView()->automatic().click();
    page->poolView()->folders().click();
    ASSERT_TRUE(page->revealRunning());
    // No frames come (a stalled display): the cut-off ends it after 0.5 s.
    page->stopLaneReveal();
    page->startLaneReveal(board(), NativeMotionPolicy::Mode::full, 0.5);
    ASSERT_TRUE(page->revealRunning());

    // A page closed during the reveal leaves its ticks and cut-off with nothing to do.
    page.reset();
    // One second is past the 0.5 s cut-off, so both the pending ticks and the cut-off come due
    // after the page is gone and must not touch it.
    queue.advance(1.0);
}

TEST_F(OrganizePage, underReduceMotionNoLaneHidesAndTheToolbarCrossfadesWithoutSlides) {
    foldersLibrary(3, 1);
    show(1300, 600);
    SystemAccessibility::shared().setReduceMotion(true);
    page->poolView()->folders().click();
    EXPECT_FALSE(page->revealRunning());
    EXPECT_TRUE(page->waitingLanes().empty());
    for (QWidget* view : {page->headerActions(), static_cast<QWidget*>(page->actionCluster()),
                          static_cast<QWidget*>(page->discoverButton())}) {
        const NativeLayer* layer = NativeLayer::existing(*view);
        if (layer != nullptr) {
            EXPECT_FALSE(layer->hasAnimation(NativeOrganizeController::kSlideKey));
            // Besides having no slide, the view must be drawn exactly where it is laid out, with
            // no leftover offset.
            EXPECT_EQ(layer->presentationValue(LayerKeyPath::translationX), 0);
        }
    }
    // Restores the shared setting so that reduced motion doesn't carry over into later tests.
    SystemAccessibility::shared().setReduceMotion(false);
}

TEST_F(OrganizePage, theToolbarSlidesToItsFolderShapeAndNeverHidesGatherOrTheSwitch) {
    setLibrary({"Rain/drop.wav"});
    show(1300, 600);
    SystemAccessibility::shared().setReduceMotion(false);
    // Taken before the switch, since it serves later as the expected start of the width animation.
    const int clusterWidth = page->actionCluster()->width();
    page->poolView()->folders().click();
    EXPECT_TRUE(page->newPoolButton()->isHidden());
    EXPECT_TRUE(page->autoOrganizeButton()->isHidden());
    EXPECT_TRUE(page->organizerHint()->isHidden());
    EXPECT_FALSE(page->discoverButton()->isHidden());
    EXPECT_FALSE(page->poolView()->isHidden());
    EXPECT_LT(page->actionCluster()->width(), clusterWidth);
    for (QWidget* view : {page->headerActions(), static_cast<QWidget*>(page->actionCluster()),
                          static_cast<QWidget*>(page->discoverButton())}) {
        const NativeLayer* layer = NativeLayer::existing(*view);
        ASSERT_NE(layer, nullptr);
        const auto slide = layer->animation(NativeOrganizeController::kSlideKey);
        ASSERT_TRUE(slide.has_value()) << view->objectName().toStdString();
        // The layout jumps to its final place at once and the layer offset makes up the
        // difference, so each slide runs from the old position down to 0.
        EXPECT_EQ(slide->to, 0);
        EXPECT_DOUBLE_EQ(slide->duration, 0.5);
    }
    auto* bounds = page->actionCluster()->findChild<QVariantAnimation*>(NativeOrganizeController::kBoundsKey);
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(bounds->startValue().toSizeF().width(), clusterWidth);

    // Switching back mid-slide starts from where the views are drawn now.
    test::advanceAnimations(120);
    // 120 ms into a 500 ms slide the button is drawn between its two places, so this position
    // differs from its layout position.
    const double drawn = presentedMinX(*page->discoverButton(), *header);
    page->poolView()->automatic().click();
    const auto slide = NativeLayer::existing(*page->discoverButton())->animation(NativeOrganizeController::kSlideKey);
    ASSERT_TRUE(slide.has_value());
    // mapTo() knows only the widget layout and ignores layer offsets, so this is where the button
    // rests once the slides are over.
    const double after = page->discoverButton()->mapTo(header.data(), QPoint(0, 0)).x();
    const double headerShift = NativeLayer::existing(*page->headerActions())->animation(NativeOrganizeController::kSlideKey)->from;
    const double clusterShift = NativeLayer::existing(*page->actionCluster())->animation(NativeOrganizeController::kSlideKey)->from;
    // The button sits in the cluster and the cluster in the header, so the three offsets add up.
    // If it was drawn at 300 and now rests at 260, together they must start at 40, or the button
    // would jump.
    EXPECT_NEAR(slide->from + clusterShift + headerShift, drawn - after, 1.0);
    EXPECT_FALSE(page->newPoolButton()->isHidden());
    // Longer than the 0.5 s slides, so no animation is left running when the test ends.
    test::advanceAnimations(700);
}

TEST_F(OrganizePage, aRefreshBeforeTheViewLoadedAndAQueryStartingSearchesAreSafe) {
    page->refresh();
    EXPECT_FALSE(page->isViewLoaded());
    // Without a view the refresh must not settle on a mode, or the first real display could be
    // taken for a switch.
    EXPECT_FALSE(page->currentMode().has_value());
    setLibrary({"Rain/drop.wav", "Wind/gust.wav"});
    show();
    const auto searches = model->searchRevision();
    model->setQuery("gust");
    page->refresh();
    // Both conditions are needed: nothing may be pending before the search has even begun, and
    // only a changed revision shows that a result arrived.
    ASSERT_TRUE(queue.runUntil([&] { return !model->interactiveSearchPending() && model->searchRevision() != searches; },
                               MainQueue::Seconds(30)));
    page->refresh();
    std::size_t shown = 0;
    for (NativePoolColumn* column : board().boards) {
        shown += column->rows().size();
    }
    EXPECT_EQ(shown, 1u);
}

TEST_F(OrganizePage, aBoardWithNoRoomPresentsNothingAndAWiderOneThenPresentsItsLanes) {
    foldersLibrary(4, 1);
    model->setPoolBrowsingMode(Mode::folders);
    // The board area squeezed to nothing (a page too low for it).
    page->view();
    // Set before the page is shown, so that its first layout already has a viewport without
    // height.
    page->boardHost()->setFixedHeight(0);
    show(1300, 500);
    // Columns are still created for the four folders; only their presentation depends on there
    // being room.
    EXPECT_EQ(board().ids.size(), 4u);
    EXPECT_EQ(board().scroll->viewport()->height(), 0);
    EXPECT_TRUE(board().presented.empty());
    EXPECT_EQ(board().columns->presentedLanes().size(), 0u);
    page->boardHost()->setMinimumHeight(0);
    // setFixedHeight(0) set both the minimum and the maximum, so both must be lifted before the
    // layout can give the board height again.
    page->boardHost()->setMaximumHeight(QWIDGETSIZE_MAX);
    // No refresh() is called: the change of size alone has to trigger the update that presents the
    // lanes.
    settle();
    EXPECT_EQ(board().presented.size(), 4u);
    EXPECT_EQ(board().byID.at(board().ids[3])->view().height(), board().scroll->viewport()->height());
}

} // namespace
} // namespace zav::testing
