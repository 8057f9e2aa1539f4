/*
 * Tests the loading overlay in three steps: the skeleton geometry as plain functions, the wording
 * and equality of states, then a live view over a button. A state passed to setState starts a
 * delay on a ManualMainQueue; when it elapses the view shows, shimmers and announces, provided its
 * window is visible. A later outcome is spoken only if the loading before it was. Two clocks are
 * driven by hand: queue.advance moves the delay and test::advanceAnimations moves the highlight,
 * so a test has to advance the one it depends on.
 */
#include "controls/motion/NativeLoadingView.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace zav {
namespace {

using State = NativeLoadingView::State;
using Style = NativeLoadingView::Style;

TEST(LoadingSkeleton, rowsFitWholeRowsOfAtLeast36AndAtMostTwelve) {
    // 300 high with rows of 32: rows of 36, eight of them, the first starting 6 down.
    const std::vector<QRectF> rects = loadingSkeletonRects(Style::rows, QSizeF(400, 300), 32);
    // Rows of 32 are raised to 36, and 300 / 36 leaves room for eight whole ones. Each row adds
    // five rectangles in the order icon, title, second line, middle column, right column, so row r
    // starts at index 5r.
    ASSERT_EQ(rects.size(), 8U * 5U);
    // Row r begins at 36r. The 16 high icon is centred in it, (36 - 16) / 2 = 10, and the 10 high
    // columns sit at (36 - 10) / 2 = 13.
    EXPECT_EQ(rects[0], QRectF(16, 10, 16, 16));  // icon square
    EXPECT_EQ(rects[1], QRectF(48, 6, 104, 9));   // title bar, 26 % on even rows
    EXPECT_EQ(rects[2], QRectF(48, 22, 72, 6));   // second line, 18 %
    EXPECT_EQ(rects[3], QRectF(192, 13, 96, 10)); // middle column at 48 %, 24 % wide
    EXPECT_EQ(rects[4], QRectF(312, 13, 48, 10)); // right column at 78 %, 12 % wide
    EXPECT_EQ(rects[6], QRectF(48, 42, 128, 9));  // the second row's title, 32 %
    EXPECT_EQ(rects[35], QRectF(16, 7 * 36 + 10, 16, 16));

    // 1000 / 50 would give 20 rows; the cap holds it at twelve. A height of 35 has no room for
    // even one row of 50, so the next case is empty.
    EXPECT_EQ(loadingSkeletonRects(Style::rows, QSizeF(400, 1000), 50).size(), 12U * 5U);
    EXPECT_EQ(loadingSkeletonRects(Style::rows, QSizeF(400, 35), 50).size(), 0U);
    // Without width only the icon squares have area.
    EXPECT_EQ(loadingSkeletonRects(Style::rows, QSizeF(0, 100), 50).size(), 2U);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(loadingSkeletonRects(Style::rows, QSizeF(nan, 100), 50).empty());
    EXPECT_TRUE(loadingSkeletonRects(Style::rows, QSizeF(400, -100), 50).empty());
    // A row height that is not a number falls back to the minimum: 100 / 36 gives two whole rows.
    // A bad size, as in the two cases above, yields nothing instead.
    EXPECT_EQ(loadingSkeletonRects(Style::rows, QSizeF(400, 100), nan).size(), 2U * 5U); // rows of 36
}

TEST(LoadingSkeleton, theWaveformIsTwelveBarsAcrossTheInsetBounds) {
    const std::vector<QRectF> bars = loadingSkeletonRects(Style::waveform, QSizeF(260, 40), 50);
    // With 10 off each side, 240 remain for twelve bars, so they stand 20 apart, 16 wide with a
    // gap of 4. At a width of 60 the pitch is 40 / 12, about 3.3, which is less than the gap, and
    // no bar has any width.
    ASSERT_EQ(bars.size(), 12U);
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_EQ(bars[i], QRectF(10 + 20.0 * double(i), 15, 16, 10)) << i;
    // Too narrow for a bar to have width: nothing.
    EXPECT_TRUE(loadingSkeletonRects(Style::waveform, QSizeF(60, 40), 50).empty());
    EXPECT_FALSE(loadingSkeletonPath(Style::waveform, QSizeF(260, 40), 50).isEmpty());
}

TEST(LoadingState, outcomesAreAnnouncedInTheirOwnWords) {
    EXPECT_EQ(NativeLoadingView::outcomeAnnouncement(State::ready("12 sounds")), "12 sounds");
    EXPECT_EQ(NativeLoadingView::outcomeAnnouncement(State::error("Scan again.")), "Scan again.");
    EXPECT_EQ(NativeLoadingView::outcomeAnnouncement(State::empty()), "No results");
    EXPECT_EQ(NativeLoadingView::outcomeAnnouncement(State::cancelled()), "Loading cancelled");
    EXPECT_EQ(NativeLoadingView::outcomeAnnouncement(State::idle()), "");
    EXPECT_EQ(State::loading("A"), State::loading("A"));
    // The quiet flag counts in the comparison. setState ignores an equal state, so leaving the
    // flag out would swallow a switch between quiet and visible loading.
    EXPECT_NE(State::loading("A"), State::loading("A", true));
    EXPECT_NE(State::loading("A"), State::loading("B"));
    EXPECT_NE(State::ready("A"), State::error("A"));
}

// A window with a list button under a rows overlay that records what it announces.
class NativeLoadingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setGeometry(100, 100, 400, 300);
        button = new QPushButton("Row", &window);
        button->setGeometry(0, 0, 400, 300);
        // Created after the button, the overlay is stacked above it and covers it completely. The
        // click test depends on both.
        view = new NativeLoadingView(Style::rows, queue, &window);
        view->setGeometry(0, 0, 400, 300);
        view->setAnnounce([this](const QString& text) { announced.push_back(text); });
        view->setStateDidChange([this](const State&) { ++changes; });
        test::showActive(window);
    }

    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }

    // Declared before the window and so destroyed after it: the view, a child of the window, is
    // gone before the queue it was given.
    ManualMainQueue queue;
    QWidget window;
    QPushButton* button = nullptr;
    NativeLoadingView* view = nullptr;
    std::vector<QString> announced;
    int changes = 0;
};

TEST_F(NativeLoadingViewTest, workThatEndsWithinTheDelayNeverShowsNorSpeaks) {
    // The delay is 0.18 s and the outcome arrives after 0.17 s. Even a full second more must show
    // nothing, as the loading is over by then. The two changes counted are the loading and the
    // outcome, so the callback runs although nothing appears.
    view->setState(State::loading("Loading sounds"), 0.18);
    queue.advance(0.17);
    EXPECT_TRUE(view->isHidden());
    view->setState(State::ready("40 sounds"), 0.18);
    queue.advance(1);
    EXPECT_TRUE(view->isHidden());
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(queue.activeTimerCount(), 0U);
}

TEST_F(NativeLoadingViewTest, aShownLoadingIsAnnouncedOnceAndItsOutcomeWhenItEnds) {
    view->setState(State::loading("Loading sounds"), 0.18);
    // The name is in place before the delay ends, so it does not depend on the view being shown.
    EXPECT_EQ(view->accessibleName(), "Loading sounds");
    queue.advance(0.18);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->delayElapsed());
    EXPECT_EQ(announced, std::vector<QString>{"Loading sounds"});
    window.hide();
    window.show(); // showing again does not repeat it
    test::runPostedEvents();
    EXPECT_EQ(announced.size(), 1U);

    view->setState(State::empty(), 0.18);
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(announced, (std::vector<QString>{"Loading sounds", "No results"}));
    // Going from an outcome to idle is silent: the outcome has already closed the announced
    // loading.
    view->setState(State::idle(), 0.18);
    EXPECT_EQ(announced.size(), 2U);

    struct Case {
        State outcome;
        const char* spoken;
    };
    for (const Case& c : {Case{State::ready("40 sounds"), "40 sounds"}, Case{State::error("Scan again."), "Scan again."},
                          Case{State::cancelled(), "Loading cancelled"}}) {
        announced.clear();
        // Every round starts from a finished state, which makes this a fresh loading that is
        // announced again once 0.2 s have passed the delay.
        view->setState(State::loading("Loading sounds"), 0.18);
        queue.advance(0.2);
        view->setState(c.outcome, 0.18);
        EXPECT_EQ(announced, (std::vector<QString>{"Loading sounds", c.spoken}));
    }
    // An outcome after a loading that was never announced stays silent.
    announced.clear();
    view->setState(State::loading("Loading sounds"), 0.18);
    // No time passes between the two states, so the loading was never spoken and an error on its
    // own would have no context.
    view->setState(State::error("Scan again."), 0.18);
    EXPECT_TRUE(announced.empty());
}

TEST_F(NativeLoadingViewTest, equalStatesChangeNothingAndANewLabelRestartsTheDelaySilently) {
    view->setState(State::loading("Loading sounds"), 0.18);
    queue.advance(0.1);
    view->setState(State::loading("Loading sounds"), 0.18); // equal: the delay keeps running
    EXPECT_EQ(changes, 1);
    // 0.1 + 0.08 reaches 0.18 counted from the first call. Had the equal state restarted the
    // delay, the view would still be hidden here.
    queue.advance(0.08);
    EXPECT_TRUE(view->isVisible());
    ASSERT_EQ(announced.size(), 1U);

    view->setState(State::loading("Loading 40 sounds"), 0.18);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view->accessibleName(), "Loading 40 sounds");
    // A different label hides the view again and needs a full 0.18 s of its own: still hidden
    // after 0.1, visible after 0.18.
    EXPECT_TRUE(view->isHidden());
    queue.advance(0.1);
    EXPECT_TRUE(view->isHidden());
    queue.advance(0.08);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(announced.size(), 1U); // a loading that follows a loading is not announced again
    EXPECT_TRUE(view->announcedLoading());

    // A delay of zero or less, or not a number, shows at the next turn.
    view->setState(State::idle(), 0.18);
    // The negative delay is not run in place; it takes a turn of the queue, here runPending,
    // before the view appears.
    view->setState(State::loading("Now"), -1);
    queue.runPending();
    EXPECT_TRUE(view->isVisible());
    view->setState(State::loading("Again"), std::numeric_limits<double>::quiet_NaN());
    queue.runPending();
    EXPECT_TRUE(view->isVisible());
}

TEST_F(NativeLoadingViewTest, aQuietLoadingStaysHiddenButIsAnnounced) {
    view->setState(State::loading("Searching sounds", true), 0.18);
    queue.advance(0.18);
    // Quiet affects the picture, the highlight and the accessibility element, but not the spoken
    // label, which still waits for the delay.
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(announced, std::vector<QString>{"Searching sounds"});
    EXPECT_FALSE(view->isShimmering());
    EXPECT_FALSE(view->isAccessibilityElement());
}

TEST_F(NativeLoadingViewTest, nothingIsAnnouncedWhileTheWindowIsHiddenAndThePendingLabelWhenItShows) {
    window.hide();
    view->setState(State::loading("Loading sounds"), 0.18);
    // The delay runs out while the window is hidden. The label is kept back instead of dropped, so
    // showing the window is enough to have it spoken.
    queue.advance(0.5);
    EXPECT_TRUE(announced.empty());
    window.show();
    test::runPostedEvents();
    EXPECT_EQ(announced, std::vector<QString>{"Loading sounds"});

    // The same for a quiet loading, which never shows itself.
    view->setState(State::idle(), 0.18);
    window.hide();
    announced.clear();
    view->setState(State::loading("Searching", true), 0.18);
    queue.advance(0.5);
    EXPECT_TRUE(announced.empty());
    // A minimised window counts as not visible although it has been shown, so the label stays
    // pending until showNormal.
    window.showMinimized();
    test::runPostedEvents();
    EXPECT_TRUE(announced.empty());
    window.showNormal();
    test::runPostedEvents();
    EXPECT_EQ(announced, std::vector<QString>{"Searching"});
}

TEST_F(NativeLoadingViewTest, theHighlightRunsOnlyUnderFullMotionAndRestartsWithANewWidth) {
    view->setState(State::loading("Loading sounds"), 0.18);
    EXPECT_FALSE(view->isShimmering()); // not before the delay
    queue.advance(0.18);
    ASSERT_TRUE(view->isShimmering());
    test::advanceAnimations(400); // a quarter of 1.6 s over twice the width
    // The highlight covers 2 × 400 = 800 in 1.6 s, which is 500 per second, so 0.4 s gives 200.
    // The tolerance of 12 stands for about 24 ms of timing error.
    EXPECT_NEAR(view->shimmerOffset(), 200, 12);

    view->resize(200, 300);
    EXPECT_EQ(view->shimmerWidth(), 200);
    ASSERT_TRUE(view->isShimmering());
    // The distance depends on the width, so a resize starts the run again from 0 instead of
    // carrying an offset measured for the old width.
    EXPECT_EQ(view->shimmerOffset(), 0);
    test::advanceAnimations(800);
    EXPECT_NEAR(view->shimmerOffset(), 200, 12); // half of 2 × 200

    SystemAccessibility::shared().setReduceMotion(true);
    // The view responds within the setReduceMotion call itself: no queue turn or event run stands
    // between the call and this check, and the same holds when the setting is turned off again.
    EXPECT_FALSE(view->isShimmering());
    EXPECT_TRUE(view->isVisible()); // the skeleton stays
    SystemAccessibility::shared().setReduceMotion(false);
    EXPECT_TRUE(view->isShimmering());

    view->setState(State::ready("Done"), 0.18);
    EXPECT_FALSE(view->isShimmering());
}

TEST_F(NativeLoadingViewTest, clicksPassThroughToTheListBelow) {
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    view->setState(State::loading("Loading sounds"), 0);
    queue.runPending();
    ASSERT_TRUE(view->isVisible());
    // The click goes to the window handle so that Qt picks the receiver. Sent straight to the
    // button, it would pass even if the overlay blocked it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    test::runPostedEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window.childAt(200, 150), button);
}

TEST_F(NativeLoadingViewTest, assistiveTechnologySeesAProgressIndicatorOnlyWhileItLoads) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    EXPECT_EQ(accessible->childCount(), 0);
    // The interface exists while the view is idle and only reports itself invisible. The same
    // pointer is read again below, so its state has to be computed when asked, not stored.
    EXPECT_TRUE(accessible->state().invisible);

    view->setState(State::loading("Loading sounds"), 0.18);
    queue.advance(0.2);
    EXPECT_TRUE(view->isAccessibilityElement());
    EXPECT_FALSE(accessible->state().invisible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Loading sounds");
    view->setState(State::empty(), 0.18);
    EXPECT_FALSE(view->isAccessibilityElement());
}

TEST_F(NativeLoadingViewTest, withoutASinkTheAnnouncementBecomesTheAccessibleName) {
    // An empty function removes the sink. The text then goes into the accessible name, which holds
    // the outcome even though the view is hidden by that time.
    view->setAnnounce({});
    view->setState(State::loading("Loading sounds"), 0.18);
    queue.advance(0.2);
    EXPECT_EQ(view->accessibleName(), "Loading sounds");
    view->setState(State::empty(), 0.18);
    EXPECT_EQ(view->accessibleName(), "No results");
}

TEST_F(NativeLoadingViewTest, theSkeletonIsDrawnOnTheSurfaceColour) {
    // The mode is shared by the whole process, so it is saved here and put back at the end.
    // TearDown takes care of Reduce Motion.
    const NativePalette::Mode saved = NativePalette::mode();
    NativePalette::setMode(NativePalette::Mode::light);
    SystemAccessibility::shared().setReduceMotion(true); // a still picture
    view->setRowHeight(50);
    view->setState(State::loading("Loading sounds"), 0);
    queue.runPending();
    const QImage image = view->grab().toImage();
    // The right column ends at 78 % + 12 % of 400, which is x = 360, so x = 380 lies beyond every
    // shape.
    EXPECT_EQ(QColor(image.pixel(380, 290)), QColor(Qt::white)); // between shapes: surfaceFill
    // With rows of 50 the first icon covers x 16 to 32 and y 17 to 33, so (24, 21) is well inside
    // it.
    const QColor shape(image.pixel(24, 21));                     // inside the first icon square
    EXPECT_LT(shape.lightness(), 255);
    EXPECT_GT(shape.lightness(), 225); // a faint grey
    NativePalette::setMode(saved);
}

TEST(NativeLoadingViewAlone, anOverlayWithoutAWindowOrDeletedWhileWaitingIsHarmless) {
    ManualMainQueue queue;
    std::vector<QString> announced;
    {
        NativeLoadingView loose(Style::waveform, queue);
        loose.setAnnounce([&](const QString& text) { announced.push_back(text); });
        loose.setState(State::loading("Loading waveform"), 0.18);
        // Without a window the delay still elapses, but there is nothing to show in: no highlight,
        // no announcement, and so no spoken error afterwards either.
        queue.advance(0.2);
        EXPECT_TRUE(loose.delayElapsed());
        EXPECT_FALSE(loose.isShimmering());
        loose.setState(State::error("Could not read the file."), 0.18);
        EXPECT_TRUE(announced.empty());

        // Leaving the scope destroys the view while its delay is running, so the queue must not
        // call into it when time moves on.
        loose.setState(State::loading("Loading waveform"), 0.18); // left pending
    }
    queue.advance(1); // the pending presentation finds the view gone
    EXPECT_EQ(queue.activeTimerCount(), 0U);

    // Moved into a shown window while loading: it presents and announces there.
    QWidget window;
    window.resize(300, 60);
    test::showActive(window);
    auto* view = new NativeLoadingView(Style::waveform, queue);
    view->setAnnounce([&](const QString& text) { announced.push_back(text); });
    view->setState(State::loading("Loading waveform"), 0);
    queue.runPending();
    EXPECT_TRUE(announced.empty());
    // The window takes ownership here. Qt hides a widget when its parent changes, so for the view
    // to be visible below it has to notice the new window and present itself; the delay had
    // already elapsed before the move.
    view->setParent(&window);
    view->setGeometry(0, 0, 300, 60);
    test::runPostedEvents();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(announced, std::vector<QString>{"Loading waveform"});
}

} // namespace
} // namespace zav
