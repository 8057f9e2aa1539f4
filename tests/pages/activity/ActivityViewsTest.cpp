// The activity views as widgets over a real activity center on a manual main queue: the notice cards,
// the Background Activity page, the progress bar and the pill's height.
#include "pages/activity/NativeActivityButton.h"
#include "pages/activity/NativeActivityLogController.h"
#include "pages/activity/NativeActivityOverview.h"
#include "pages/activity/NativeActivityRows.h"
#include "pages/activity/NativeProgressBar.h"
#include "pages/activity/NativeTimeSavedTile.h"
#include "pages/activity/NativeToastCard.h"
#include "pages/activity/NativeWorkspaceToast.h"

#include "QtTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/text/NativeLabel.h"
#include "design/SystemAccessibility.h"
#include "platform/ManualMainQueue.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Outcome = NativeActivityCenter::LogEntry::Outcome;

// Tests that name no outcome get `done`. The outcome sets how long a card lives: a failed notice
// counts down from 8 seconds, while a done one is gone after 5.1.
NativeActivityCenter::Notice notice(std::string id, std::string message, Outcome outcome = Outcome::done) {
    return {std::move(id), std::move(message), outcome};
}

// Keeps the order of `cards()`, which puts the newest card first, so the expected lists below read
// from front to back.
std::vector<std::string> messages(const NativeWorkspaceToast& toasts) {
    std::vector<std::string> shown;
    for (const auto& card : toasts.cards()) {
        shown.push_back(card->notice().message);
    }
    return shown;
}

// A window with a text field below the toast layer, shown and active.
class ToastTest : public ::testing::Test {
protected:
    // The field and the toast layer overlap on purpose, and the layer is created later so that it
    // lies on top: a click that misses the cards has something to land on. The window must be
    // active and the focus outside the layer, or the countdown would hold from the start.
    void SetUp() override {
        window.resize(600, 500);
        field = new QLineEdit(&window);
        field->setGeometry(10, 10, 500, 400);
        toasts = new NativeWorkspaceToast(queue, &window);
        toasts->setGeometry(200, 20, 360, 400);
        test::showActive(window);
        field->setFocus();
    }

    // Declared before the window so that it is destroyed after it: the toast layer is a child of
    // the window and works with this queue.
    ManualMainQueue queue;
    QWidget window;
    // The window owns both children. A test that takes one out of the window has to delete it
    // itself.
    QLineEdit* field = nullptr;
    NativeWorkspaceToast* toasts = nullptr;
};

TEST_F(ToastTest, sameIdIgnoredSameMessageReplacedAtMostThree) {
    toasts->show(notice("1", "Copied 3 sounds."));
    toasts->show(notice("1", "Copied 3 sounds."));
    EXPECT_EQ(toasts->cards().size(), 1u);
    EXPECT_TRUE(toasts->isVisible());
    toasts->show(notice("2", "Saved the playlist."));
    // A new id with the text of card 1: the old card leaves and the new one goes to the front, so
    // two cards remain instead of three.
    toasts->show(notice("3", "Copied 3 sounds."));
    EXPECT_EQ(messages(*toasts), (std::vector<std::string>{"Copied 3 sounds.", "Saved the playlist."}));
    EXPECT_EQ(toasts->cards().front()->notice().id, "3");
    // "Four" fills the third place. "Five" then pushes out the oldest card, "Saved the playlist.",
    // and not the one that was replaced last.
    toasts->show(notice("4", "Four"));
    toasts->show(notice("5", "Five"));
    EXPECT_EQ(messages(*toasts), (std::vector<std::string>{"Five", "Four", "Copied 3 sounds."}));
    // Fifty notices in one turn still leave three cards.
    for (int index = 0; index < 50; ++index) {
        toasts->show(notice("n" + std::to_string(index), "Notice " + std::to_string(index)));
    }
    EXPECT_EQ(toasts->cards().size(), 3u);
    EXPECT_EQ(toasts->cards().front()->notice().message, "Notice 49");
}

TEST_F(ToastTest, onlyTheFrontCardCountsDownAndAnUncoveredCardGetsThreeSecondsBack) {
    // A failed notice starts at 8 seconds, so 7 seconds on the queue leave exactly 1.
    toasts->show(notice("1", "Could not send.", Outcome::failed));
    queue.advance(7.0);
    ASSERT_EQ(toasts->cards().size(), 1u);
    EXPECT_DOUBLE_EQ(toasts->cards().front()->remaining(), 1.0);
    toasts->show(notice("2", "Saved."));
    // Longer than the 1 second the first card has left: if covered cards counted down too, it
    // would be gone by now.
    queue.advance(2.0);
    EXPECT_DOUBLE_EQ(toasts->cards()[1]->remaining(), 1.0); // covered: held
    // Dismissing the front card uncovers the failed one, whose 1 second is raised to 3 so that
    // there is time to read it again.
    toasts->dismiss(toasts->cards().front());
    ASSERT_EQ(toasts->cards().size(), 1u);
    EXPECT_DOUBLE_EQ(toasts->cards().front()->remaining(), 3.0);
    queue.advance(3.0);
    EXPECT_TRUE(toasts->cards().empty());
    EXPECT_FALSE(toasts->timerRunning());
    // The card list is empty and the timer stopped as soon as the countdown ends, but the layer
    // itself is checked for being hidden only after another second of queue time.
    queue.advance(1.0);
    EXPECT_FALSE(toasts->isVisible());
}

TEST_F(ToastTest, theCountdownHoldsWhileThePointerOrFocusIsInsideOrTheWindowIsInactive) {
    toasts->show(notice("1", "Saved."));
    // The 10 seconds that follow are about twice the life of a done notice, so the card survives
    // only because the countdown holds.
    toasts->hoverChanged(true);
    queue.advance(10);
    EXPECT_EQ(toasts->cards().size(), 1u);
    toasts->hoverChanged(false);
    // Leaving is counted against entering. If a surplus leave took the count to -1, the next enter
    // would bring it to 0 and the countdown would run under the pointer.
    toasts->hoverChanged(false); // never below 0
    EXPECT_EQ(toasts->hovering(), 0);
    // Focus on a control inside a card holds the countdown just as the pointer does, so a keyboard
    // user does not lose the card while on its button.
    toasts->cards().front()->closeButton().setFocus();
    queue.advance(10);
    EXPECT_EQ(toasts->cards().size(), 1u);
    // Nothing was used up during the two holds, so nearly the whole life still has to pass: 5.1
    // seconds take the card just over its end.
    field->setFocus();
    EXPECT_FALSE(toasts->countdownPaused());
    queue.advance(5.1);
    EXPECT_TRUE(toasts->cards().empty());
}

// A running screen reader holds the countdown for as long as it runs, and only then; by default the
// layer asks the desktop (off in a test run).
TEST_F(ToastTest, aRunningScreenReaderHoldsTheCountdown) {
    EXPECT_FALSE(toasts->countdownPaused());
    SystemAccessibility::shared().setScreenReaderRunning(true);
    EXPECT_TRUE(toasts->countdownPaused());
    // The accessibility object is shared by the whole process. Left on, it would hold the
    // countdown in the tests that run after this one.
    SystemAccessibility::shared().setScreenReaderRunning(false);

    bool reading = false;
    // The layer asks this function again as it goes along, so changing `reading` is enough to hold
    // or release a countdown that has already begun.
    toasts->screenReaderRunning = [&] { return reading; };
    toasts->show(notice("2", "Saved again."));
    reading = true;
    queue.advance(30);
    ASSERT_EQ(toasts->cards().size(), 1u);
    EXPECT_TRUE(toasts->countdownPaused());
    reading = false;
    queue.advance(5.1);
    EXPECT_TRUE(toasts->cards().empty());
}

// A notice whose condition ended is taken back at once, whichever card it is; an id that no card shows
// changes nothing.
TEST_F(ToastTest, aWithdrawnNoticeLeavesAndTheOthersStay) {
    // Shown first, so the second notice covers it: the withdrawal below has to find a card by its
    // id and not just take the front one.
    toasts->show(notice("folder", "Choose a source folder to begin.", Outcome::notice));
    toasts->show(notice("2", "Saved."));
    toasts->withdraw("unknown");
    EXPECT_EQ(toasts->cards().size(), 2u);
    toasts->withdraw("folder");
    EXPECT_EQ(messages(*toasts), (std::vector<std::string>{"Saved."}));
    // Withdrawing the last card also stops the timer at once, without any time passing on the
    // queue.
    toasts->withdraw("2");
    EXPECT_TRUE(toasts->cards().empty());
    EXPECT_FALSE(toasts->timerRunning());
    queue.advance(1.0);
    EXPECT_FALSE(toasts->isVisible());
}

TEST_F(ToastTest, hoveringTwoCardsSpreadsThemAndLeavingCollapsesLater) {
    toasts->show(notice("1", "First."));
    toasts->hoverChanged(true);
    EXPECT_FALSE(toasts->expanded()); // one card does not spread
    toasts->hoverChanged(false);
    toasts->show(notice("2", "Second."));
    toasts->show(notice("3", "Third."));
    // Collapsed cards peep out from behind the front one: each step back is 10 pixels narrower on
    // both sides and 8 lower. With a 360 wide layer that gives 340 at x 10 and 320 at x 20, both
    // as high as the front card whatever their own text needs.
    const auto collapsed = toasts->cardSlots();
    EXPECT_EQ(collapsed[1], QRect(10, 8, 340, collapsed[0].height()));
    EXPECT_EQ(collapsed[2], QRect(20, 16, 320, collapsed[0].height()));
    // The text of a covered card is invisible, since the card has the front card's height and not
    // one that fits its own message.
    EXPECT_EQ(toasts->cards()[1]->contentOpacity(), 0);
    toasts->hoverChanged(true);
    ASSERT_TRUE(toasts->expanded());
    const auto spread = toasts->cardSlots();
    // `QRect::bottom()` is the last row inside the rectangle, so the 1 leads to the first row
    // below the card and the 8 is the gap.
    EXPECT_EQ(spread[1].top(), spread[0].bottom() + 1 + 8);
    EXPECT_EQ(spread[1].width(), 360);
    // The collapse waits a moment. Coming back after 0.1 seconds cancels it: 0.3 seconds after
    // this leave the cards are still spread. After the second leave nothing cancels it, and 0.16
    // seconds are enough.
    toasts->hoverChanged(false);
    queue.advance(0.1);
    toasts->hoverChanged(true); // came back in time
    queue.advance(0.2);
    EXPECT_TRUE(toasts->expanded());
    toasts->hoverChanged(false);
    queue.advance(0.16);
    EXPECT_FALSE(toasts->expanded());
}

TEST_F(ToastTest, clicksBetweenCardsPassThroughAndTheCloseButtonDismisses) {
    toasts->show(notice("1", "Saved the playlist. It holds 12 sounds."));
    // The cards get their geometry through posted events, so these must run before positions and
    // the mask are looked at.
    test::runPostedEvents();
    NativeToastCard* card = toasts->cards().front();
    // The message is split after its first sentence: the title loses its full stop and the rest
    // becomes the detail. The accessible name keeps the message whole.
    EXPECT_EQ(card->titleLabel().text(), QStringLiteral("Saved the playlist"));
    EXPECT_EQ(card->detailLabel().text(), QStringLiteral("It holds 12 sounds."));
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Saved the playlist. It holds 12 sounds."));
    // Below the card: the field underneath takes the click.
    const QPoint below = toasts->mapTo(&window, QPoint(180, 300));
    // The point is (380, 320) in the window, inside both the layer and the field. `childAt`
    // respects masks, so it finds the field only if the layer's mask leaves out the area without
    // cards.
    EXPECT_EQ(window.childAt(below), field);
    EXPECT_TRUE(toasts->mask().contains(card->geometry().center()));
    QTest::mouseClick(&card->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(toasts->cards().empty());
}

TEST_F(ToastTest, keyboardDismissalOfTheLastCardReturnsFocus) {
    toasts->show(notice("1", "Saved."));
    NativeToastCard* card = toasts->cards().front();
    // The focus came from the field, where SetUp put it. The button vanishes with its card, so
    // without the return the keyboard user would be left with no focused control.
    card->closeButton().setFocus();
    toasts->dismiss(card);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(ToastTest, messagesOfEveryShapeStayInsideTheirCard) {
    // Text without a place to break, nothing but spaces, line breaks of its own, and markup that
    // must not be interpreted.
    const std::vector<std::string> shapes{std::string(10000, 'x'), "   ", "line one\nline two\nline three",
                                          "<b>bold</b> &amp; <a href='x'>link</a>"};
    for (std::size_t index = 0; index < shapes.size(); ++index) {
        toasts->show(notice(std::to_string(index), shapes[index]));
        NativeToastCard* card = toasts->cards().front();
        // 360 is the width of the layer and thus of the front card. The lower limit of 48 keeps
        // even a blank message from collapsing its card; the upper one comes to 126.
        const int height = card->fittingHeight(360);
        EXPECT_GE(height, 48);
        // A message that does not split shows in five lines at most (the title's two and the detail's three).
        EXPECT_LE(height, 12 + 5 * 20 + 12 + 2) << index;
        EXPECT_EQ(card->titleLabel().textFormat(), Qt::PlainText);
    }
    // The last shape is in front here. Its first three characters are still the literal tag, so
    // the text was neither parsed nor stripped.
    EXPECT_EQ(toasts->cards().front()->titleLabel().displayedLines(280).join(QString()).left(3), QStringLiteral("<b>"));
}

TEST_F(ToastTest, aWindowClosedWhileCardsCountDownLeavesNothingRunning) {
    toasts->show(notice("1", "Saved."));
    toasts->show(notice("2", "Sent."));
    // Entering and leaving with two cards leaves them spread with a collapse pending, so both a
    // countdown and a delayed collapse are waiting when the layer is taken away.
    toasts->hoverChanged(true);
    toasts->hoverChanged(false);
    toasts->setParent(nullptr); // taken out of its window
    EXPECT_TRUE(toasts->cards().empty());
    EXPECT_FALSE(toasts->timerRunning());
    // Without a parent nobody else deletes the layer. The queue outlives it, so callbacks still
    // waiting there must not touch the deleted object.
    delete toasts;
    toasts = nullptr;
    queue.advance(10); // the pending collapse and tick find nothing
}

// The page over a center whose tasks the tests start and finish.
class ActivityPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = std::make_unique<NativeActivityLogController>(center, queue);
        // Both hooks read the fixture's fields at the time of the call, so a test can change
        // `stats` or `used` and then reload.
        page->libraryStats = [this] { return stats; };
        page->soundsUsed = [this] { return used; };
        page->pageView().resize(700, 900);
        // A hidden page skips its reloads, so it has to count as visible before the tests change
        // the center.
        page->setEmbeddedVisible(true);
    }

    template <typename Row>
    std::vector<Row*> rowsOf(QWidget& stack) {
        std::vector<Row*> rows;
        for (Row* row : stack.findChildren<Row*>()) {
            // `findChildren` also returns hidden rows and rows in a hidden container, which are
            // left out here. `isHidden` is asked because `isVisible` would be false for each row
            // as long as the page's window is not shown.
            if (!row->isHidden() && !row->parentWidget()->isHidden()) {
                rows.push_back(row);
            }
        }
        return rows;
    }

    // The order matters: the center is built with the queue, and the page with both. Destruction
    // runs the other way round, so the page goes first.
    ManualMainQueue queue;
    NativeActivityCenter center{queue};
    std::unique_ptr<NativeActivityLogController> page;
    NativeActivityLogController::LibraryStats stats;
    NativeActivityLogController::SoundsUsed used;
};

TEST_F(ActivityPageTest, anEmptyPage) {
    EXPECT_TRUE(rowsOf<NativeActivityRow>(page->running()).empty());
    EXPECT_TRUE(page->runningCount().isHidden());
    EXPECT_TRUE(page->historyCount().isHidden());
    EXPECT_FALSE(page->clearButton().isEnabled());
    const auto notes = page->history().findChildren<NativeLabel*>();
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.front()->text(), QStringLiteral("No recent activity"));
    EXPECT_EQ(page->running().findChildren<NativeLabel*>().front()->text(), QStringLiteral("Nothing is running."));
    EXPECT_EQ(page->overview().tiles().size(), 2u);
}

TEST_F(ActivityPageTest, centerChangesInOneTurnGiveOneReloadAndNoneWhileHidden) {
    // Counted from here because setting up the page may already have caused reloads.
    const int before = page->reloads();
    center.recordTask("One", std::nullopt, true);
    center.recordTask("Two", std::nullopt, true);
    center.recordTask("Three", std::nullopt, false);
    // The three changes are only noted until the queue runs, and then share a single reload. The
    // count line takes in all three entries and names the one that failed as a problem.
    queue.runPending();
    EXPECT_EQ(page->reloads(), before + 1);
    EXPECT_EQ(page->historyCount().text(), QStringLiteral("3 entries · 1 problem"));
    EXPECT_TRUE(page->clearButton().isEnabled());
    page->setEmbeddedVisible(false);
    center.recordTask("Four", std::nullopt, true);
    queue.runPending();
    EXPECT_EQ(page->reloads(), before + 1);
}

TEST_F(ActivityPageTest, runningRowsUpdateInPlaceAndStopOnlyWithAStopper) {
    // The total of 1000 makes 250 come out as 25 percent. The manual clock has not moved yet, so
    // the elapsed time starts at 0:00.
    center.begin("task:a", "Importing…", 1000);
    center.progress("task:a", 250, 1000);
    queue.runPending();
    page->startTicker();
    auto rows = rowsOf<NativeActivityRow>(page->running());
    ASSERT_EQ(rows.size(), 1u);
    const int builds = page->runningBuilds();
    EXPECT_EQ(rows[0]->percent().text(), QStringLiteral("25%"));
    EXPECT_EQ(rows[0]->detail().text(), QStringLiteral("250 of 1,000 · 0:00"));
    EXPECT_TRUE(rows[0]->stopButton().isHidden());
    EXPECT_EQ(page->runningCount().text(), QStringLiteral("1 task"));
    bool stopped = false;
    // Set after the row exists: the button must appear on that same row. `rows` is not fetched
    // again, so its pointers stay usable only because the list is updated and not rebuilt.
    center.setStopper("task:a", [&] { stopped = true; });
    // 75 seconds show as 1:15, although the progress itself has not changed.
    queue.advance(75.0);
    EXPECT_EQ(page->runningBuilds(), builds); // the same ids: updated, not rebuilt
    EXPECT_EQ(rows[0]->detail().text(), QStringLiteral("250 of 1,000 · 1:15"));
    EXPECT_FALSE(rows[0]->stopButton().isHidden());
    // The button just calls the stopper, which here sets a flag. The row stays until the task ends
    // in the center, which `cancel` does below.
    rows[0]->stopButton().click();
    EXPECT_TRUE(stopped);
    center.cancel("task:a");
    queue.runPending();
    EXPECT_TRUE(rowsOf<NativeActivityRow>(page->running()).empty());
    page->stopTicker();
    EXPECT_FALSE(page->tickerRunning());
}

TEST_F(ActivityPageTest, anOpenReportStaysOpenAcrossRebuildsAndClearHidesFinishedWork) {
    center.recordTask("Copied 2 sounds.", std::nullopt, true, {"a.wav", "b.wav"});
    center.recordTask("Plain.", std::nullopt, true);
    queue.runPending();
    auto rows = rowsOf<NativeActivityLogRow>(page->history());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]->hasReport()); // newest first
    ASSERT_TRUE(rows[1]->hasReport());
    // A row without a report ignores the click; the older row, which has one, opens.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_FALSE(rows[0]->expanded());
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_TRUE(rows[1]->expanded());
    EXPECT_FALSE(rows[1]->report().isHidden());
    EXPECT_EQ(rows[1]->toolTip(), QStringLiteral("Hide the report"));
    const int builds = page->historyBuilds();
    // A running task makes the page reload but adds nothing to the log, so the history rows, and
    // with them the open report, are left alone.
    center.begin("task:x", "Working…", 0);
    queue.runPending();
    EXPECT_EQ(page->historyBuilds(), builds); // the log did not change
    center.recordTask("Third.", std::nullopt, false);
    queue.runPending();
    EXPECT_EQ(page->historyBuilds(), builds + 1);
    test::runPostedEvents();
    // The rebuild made new row widgets, so the old pointers must not be used any more. The open
    // report has moved from index 1 to index 2 because the new entry stands first.
    rows = rowsOf<NativeActivityLogRow>(page->history());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[2]->expanded());
    EXPECT_EQ(rows[2]->report().text(), QStringLiteral("a.wav\nb.wav"));
    EXPECT_EQ(page->overview().counts.failed, 1);

    // Time passes before the clearing and again after it, so the old entries lie clearly before
    // that moment and the new one clearly after it.
    queue.advance(1);
    page->clearButton().click();
    test::runPostedEvents();
    EXPECT_TRUE(rowsOf<NativeActivityLogRow>(page->history()).empty());
    EXPECT_FALSE(page->clearButton().isEnabled());
    EXPECT_EQ(page->overview().counts.finished, 0);
    queue.advance(1);
    center.recordTask("After clearing.", std::nullopt, true);
    queue.runPending();
    test::runPostedEvents();
    EXPECT_EQ(rowsOf<NativeActivityLogRow>(page->history()).size(), 1u);
    EXPECT_EQ(page->historyCount().text(), QStringLiteral("1 entry"));
    EXPECT_EQ(page->overview().counts.finished, 1);
    // Clearing changes what the page shows and counts, not the log: three entries from before plus
    // the new one. "task:x" is still running and has no entry.
    EXPECT_EQ(center.log().size(), 4u); // the center keeps everything
}

TEST_F(ActivityPageTest, theSummaryTakesTheHostsNumbers) {
    stats = {200, 50, 3};
    used = {2, 0};
    // Changing the fields notifies nobody, so the page has to be told to read them. 50 of 200
    // gives the 25 percent in the summary and brings the third tile.
    page->reload();
    EXPECT_EQ(page->overview().tiles().size(), 3u);
    EXPECT_EQ(page->overview().accessibleName(), QStringLiteral("2 sounds used. 0 tasks finished, 0 problems. Analyzed 25 percent."));
    EXPECT_EQ(page->timeSaved().accessibleName(), QStringLiteral("Time saved, about 1 min."));
    // 50 of 10 would be 500 percent, so the tile is left out instead of showing a nonsensical
    // share.
    stats = {10, 50, 0}; // more analysed than the library holds
    page->reload();
    EXPECT_EQ(page->overview().tiles().size(), 2u);
}

TEST(ActivityWidgets, theProgressBarSlidesOnlyWithAWidthAndStopsWhenDeterminate) {
    NativeProgressBar bar;
    bar.resize(0, 4);
    // No fraction means an unknown amount of work. The bar would slide then, but at width 0 there
    // is no distance to slide over.
    bar.setFraction(std::nullopt);
    bar.layoutFill(false);
    EXPECT_FALSE(bar.sliding());
    bar.resize(200, 4);
    bar.layoutFill(false);
    EXPECT_TRUE(bar.sliding());
    EXPECT_FALSE(bar.percentValue());
    // A known fraction ends the sliding: 0.4 of 200 pixels is a fill of 80, and 40 percent.
    bar.setFraction(0.4);
    bar.layoutFill(false);
    EXPECT_FALSE(bar.sliding());
    EXPECT_EQ(bar.fillFrame().width(), 80);
    EXPECT_EQ(bar.percentValue(), 40);
    // Fractions above 1 are cut to a full bar: 200 pixels and not 1400.
    bar.setFraction(7);
    bar.layoutFill(false);
    EXPECT_EQ(bar.fillFrame().width(), 200);
}

TEST(ActivityWidgets, thePillGrowsWithItsLineAndTicksOnlyWhileSomethingMoves) {
    // Queue and center come before the window, so the button, which the window owns, is destroyed
    // before the two objects it uses.
    ManualMainQueue queue;
    NativeActivityCenter center(queue);
    QWidget window;
    window.resize(260, 200);
    auto* layout = new QVBoxLayout(&window);
    int clicks = 0;
    auto pill = makeActivitySidebarButton(center, queue, [&] { ++clicks; });
    // The layout hands the button to the window, so the smart pointer must give it up or it would
    // be deleted twice.
    NativeActivityButton* button = pill.release();
    layout->addWidget(button);
    button->setLibraryStats([] { return std::int64_t{1}; });
    test::showActive(window);
    EXPECT_EQ(button->height(), 106);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Background activity (Ctrl+Alt+L)"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Background activity"));
    center.begin("task:1", "Importing…", 4);
    EXPECT_TRUE(button->tickerRunning());
    // Half a second in 60 frames per second. The test ticks the pill itself after moving the
    // clock, and the growth from 106 to 116 must be over by then.
    for (int frame = 0; frame < 30; ++frame) {
        queue.advance(1.0 / 60);
        button->pill().tick();
    }
    EXPECT_EQ(button->height(), 116);
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Importing, 0%"));
    center.cancel("task:1");
    // Seven seconds of frames, ticked only while the button still wants them: the ticker has to
    // stop by itself once the finished line is gone and the height is back.
    for (int frame = 0; frame < 60 * 7; ++frame) {
        queue.advance(1.0 / 60);
        if (button->tickerRunning()) {
            button->pill().tick();
        }
    }
    EXPECT_FALSE(button->tickerRunning());
    EXPECT_EQ(button->height(), 106);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Nobody sees an animation in a hidden window, so the new task sets the final height of 116
    // without starting the ticker.
    window.hide();
    center.begin("task:2", "Again…", 4);
    EXPECT_FALSE(button->tickerRunning()); // hidden: settled at once
    EXPECT_EQ(button->height(), 116);
}

} // namespace
} // namespace zav

namespace zav {
namespace {

TEST(ActivityWidgets, aLongMessageTakesTwoLinesOfItsRowAndNoMore) {
    const NativeActivityCenter::LogEntry entry{
        "Sending…", "Open After Effects and a project, then send again. You can also drag the sound into the "
                    "project panel yourself, or save it first and import it from the folder it went to.",
        {}, {}, NativeActivityCenter::LogEntry::Outcome::failed, {}};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Without margins the row gets the full 520 pixels, and the stretch below takes the spare
    // height, so the label is as high as its text needs and not as the window allows.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new NativeActivityLogRow(entry, false, [] {});
    layout->addWidget(row);
    layout->addStretch(1);
    window.resize(520, 300);
    window.show();
    test::runPostedEvents();
    // Measured from the label's own font, so the limits hold for whatever font the machine uses.
    // The few pixels either way allow for rounding.
    const int line = QFontMetrics(row->mainLabel().font()).lineSpacing();
    EXPECT_GE(row->mainLabel().height(), 2 * line - 1);
    EXPECT_LE(row->mainLabel().height(), 2 * line + 4);
    EXPECT_EQ(row->mainLabel().displayedLines(row->mainLabel().width()).size(), 2);
    // The second line must start below the message: a label given too little height would let the
    // two overlap.
    EXPECT_GE(row->secondLine().y(), row->mainLabel().geometry().bottom());
}

} // namespace
} // namespace zav
