/*
 * Follows a window through being presented and dismissed with a fade and a short drift toward a
 * source rectangle. Each present or dismissal gives the window a new generation number, and a
 * dismissal's completion acts just when its number is still the current one; that is how a window
 * shown again during its fade stays open. Tests that need the animation switch it on with
 * ScopedWindowMotion, and without it windows show and close at once. Completion takes two stages,
 * the end of the animation and then a task on the manual queue, so tests step the animations first
 * and run the queue afterwards.
 */
#include "controls/popups/NativeWindowMotion.h"
#include "design/SystemAccessibility.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace zav {
namespace {

// The drift is 8 times the offset between the centres, divided by its length but by no less than
// 1. A source centred at (80, 90) is (30, 40) away, length 50, which gives (4.8, 6.4). An offset
// of 0.5 is divided by 1 and gives 4, so the drift shrinks smoothly to nothing as the centres
// meet, with no division by zero.
TEST(NativeWindowMotion, theDriftIsEightPixelsTowardTheSource) {
    const QRectF frame(0, 0, 100, 100); // centre (50, 50)
    struct Case {
        const char* story;
        std::optional<QRectF> source;
        bool reduce;
        QPointF drift;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a 3-4-5 line", QRectF(70, 80, 20, 20), false, {4.8, 6.4}},
        {"straight up (y down)", QRectF(40, -210, 20, 20), false, {0, -8}},
        {"a source closer than a pixel still moves 8 × its offset", QRectF(40.5, 40, 20, 20), false, {4, 0}},
        {"the same centre", QRectF(25, 25, 50, 50), false, {0, 0}},
        {"no source", std::nullopt, false, {0, 0}},
        {"Reduce Motion", QRectF(70, 80, 20, 20), true, {0, 0}},
        {"a source that is not finite", QRectF(nan, 0, 10, 10), false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const QPointF drift = windowDrift(frame, c.source, c.reduce);
        // A NaN fails this comparison too, so the row with a source that is not finite would be
        // caught if it leaked into the result.
        EXPECT_NEAR(drift.x(), c.drift.x(), 1e-9);
        EXPECT_NEAR(drift.y(), c.drift.y(), 1e-9);
    }
    // Closing is quicker than opening under full motion. With Reduce Motion both take the same 0.1
    // s.
    EXPECT_EQ(windowPresentationDuration(false), 0.25);
    EXPECT_EQ(windowDismissalDuration(false), 0.15);
    EXPECT_EQ(windowPresentationDuration(true), 0.1);
    EXPECT_EQ(windowDismissalDuration(true), 0.1);
}

class NativeWindowMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        main.setGeometry(50, 50, 400, 300);
        panel.setGeometry(600, 300, 200, 120);
        // The click count tells whether the panel lets mouse input through to its contents during
        // and after a fade.
        button = new QPushButton("Go", &panel);
        button->setGeometry(10, 10, 80, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        // Shown once, so its frame is known: positions are those of the frame.
        panel.show();
        test::runPostedEvents();
        panel.hide();
        home = panel.pos();
    }

    // Reduce Motion is a setting shared by the process, so it is put back even when a test ends
    // early.
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }

    // Lets the dismissal's completion, posted on the main queue, run.
    void finish() {
        // The order matters: posted events let the ended animation put its completion on the
        // queue, and runPending() then runs it. The other way round the queue would be served
        // before the completion arrived.
        test::runPostedEvents();
        queue.runPending();
    }

    // Declared before the widgets and so destroyed after them.
    ManualMainQueue queue;
    QWidget main;
    QWidget panel;
    QPushButton* button = nullptr;
    int clicks = 0;
    QPoint home;
};

TEST_F(NativeWindowMotionTest, everyPresentOrDismissGivesTheWindowANewGeneration) {
    EXPECT_FALSE(presentationGeneration(panel).has_value());
    presentWindowWithMotion(panel, std::nullopt, queue);
    EXPECT_EQ(presentationGeneration(panel), 1);
    // Asking for the next generation also stores it, so the present that follows gets 3, not 2.
    EXPECT_EQ(nextPresentationGeneration(panel), 2);
    presentWindowWithMotion(panel, std::nullopt, queue);
    EXPECT_EQ(presentationGeneration(panel), 3);
    // Without window motion a dismissal finishes at once, and its finish forgets the generation.
    dismissWindowWithMotion(panel, std::nullopt, queue);
    EXPECT_FALSE(presentationGeneration(panel).has_value());
    // With the entry gone, counting starts again at 1.
    EXPECT_EQ(nextPresentationGeneration(panel), 1);
}

TEST_F(NativeWindowMotionTest, withoutWindowMotionWindowsShowAndCloseAtOnce) {
    presentWindowWithMotion(panel, QRectF(0, 0, 10, 10), queue);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowOpacity(), 1);
    EXPECT_EQ(panel.pos(), home); // no drift
    EXPECT_FALSE(hasWindowMotion(panel));
    EXPECT_FALSE(windowIgnoresMouseEvents(panel));
    EXPECT_EQ(queue.runPending(), 0U); // no activation and no key re-assertion

    dismissWindowWithMotion(panel, QRectF(0, 0, 10, 10), queue);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.windowOpacity(), 1);
    EXPECT_EQ(panel.pos(), home);
    EXPECT_FALSE(windowIgnoresMouseEvents(panel));
}

TEST_F(NativeWindowMotionTest, aStaleDismissalCompletionDoesNothingAndTheCurrentOneRestoresTheOrigin) {
    presentWindowWithMotion(panel, std::nullopt, queue);
    // Stands for the start of a dismissal, generation 2, without running one. The present below
    // makes it 3, so the completion carrying 2 is out of date and may neither hide nor move the
    // panel.
    const int dismissal = nextPresentationGeneration(panel);
    panel.move(home + QPoint(40, 20)); // where a drift took it
    presentWindowWithMotion(panel, std::nullopt, queue); // presented again meanwhile
    finishWindowDismissal(panel, dismissal, home);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.pos(), home + QPoint(40, 20));

    const int current = nextPresentationGeneration(panel);
    // This number matches the current generation, so the completion hides the window, returns it
    // to the place it was given and drops the entry.
    finishWindowDismissal(panel, current, home);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.pos(), home);
    EXPECT_FALSE(presentationGeneration(panel).has_value());
    // A second completion for the same dismissal finds no entry.
    panel.show();
    finishWindowDismissal(panel, current, QPoint(0, 0));
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(NativeWindowMotionTest, presentingFadesInWhileSettlingFromEightPixelsTowardTheSource) {
    const ScopedWindowMotion motion(true);
    // The panel's centre is (700, 360) and the source's (700, 560), so the whole drift of 8 is
    // downward.
    const QRectF source(600 + 100 - 10, 300 + 60 + 200 - 10, 20, 20); // straight below the centre
    presentWindowWithMotion(panel, source, queue);
    EXPECT_TRUE(panel.isVisible());
    // The window is already displaced and fully transparent when the call returns, so no frame
    // shows it opaque at its final place first.
    EXPECT_EQ(panel.pos(), home + QPoint(0, 8));
    EXPECT_EQ(panel.windowOpacity(), 0);
    EXPECT_TRUE(hasWindowMotion(panel));

    test::advanceAnimations(120);
    EXPECT_GT(panel.windowOpacity(), 0);
    EXPECT_LT(panel.windowOpacity(), 1);
    // 270 ms in all, just past the 250 ms a presentation takes.
    test::advanceAnimations(150);
    EXPECT_EQ(panel.windowOpacity(), 1);
    EXPECT_EQ(panel.pos(), home);
    EXPECT_FALSE(hasWindowMotion(panel));

    // Already visible and settled: nothing moves or fades, it is only made active again.
    presentWindowWithMotion(panel, source, queue);
    EXPECT_FALSE(hasWindowMotion(panel));
    EXPECT_EQ(panel.pos(), home);
    EXPECT_EQ(panel.windowOpacity(), 1);
}

TEST_F(NativeWindowMotionTest, underReduceMotionBothWaysFadeInATenthOfASecondWithoutDrift) {
    const ScopedWindowMotion motion(true);
    SystemAccessibility::shared().setReduceMotion(true);
    // Lies up and to the left of the panel, so under full motion it would cause a drift. Staying
    // at home is therefore due to Reduce Motion.
    const QRectF source(0, 0, 20, 20);
    presentWindowWithMotion(panel, source, queue);
    EXPECT_EQ(panel.pos(), home);
    test::advanceAnimations(100);
    EXPECT_EQ(panel.windowOpacity(), 1);

    dismissWindowWithMotion(panel, source, queue);
    test::advanceAnimations(50);
    EXPECT_EQ(panel.pos(), home);
    EXPECT_LT(panel.windowOpacity(), 1);
    // 110 ms in all, past the 0.1 s fade. The panel closes once finish() has run the completion.
    test::advanceAnimations(60);
    finish();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(NativeWindowMotionTest, dismissingIgnoresThePointerDriftsAwayAndClosesAtItsOldPlace) {
    const ScopedWindowMotion motion(true);
    presentWindowWithMotion(panel, std::nullopt, queue);
    // Lets the 250 ms presentation end, so the dismissal starts from a settled, opaque window.
    test::advanceAnimations(300);
    test::showActive(panel);
    // The centres are (300, 400) apart, length 500, which gives the direction (0.6, 0.8).
    const QRectF source(600 + 100 + 300 - 10, 300 + 60 + 400 - 10, 20, 20); // 3-4-5 down and right

    dismissWindowWithMotion(panel, source, queue);
    EXPECT_TRUE(windowIgnoresMouseEvents(panel));
    // QTest delivers the click straight to the button, so it has to be stopped inside the
    // application and not just by the window system.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    test::advanceAnimations(75);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_GT(panel.windowOpacity(), 0);
    EXPECT_LT(panel.windowOpacity(), 1);
    test::advanceAnimations(100);
    EXPECT_EQ(panel.pos(), home + QPoint(5, 6)); // 8 × (0.6, 0.8), rounded
    EXPECT_TRUE(panel.isVisible()); // closing waits for the main queue
    finish();
    EXPECT_FALSE(panel.isVisible());
    // Place, opacity and mouse handling are all restored once the panel is hidden, so the next
    // presentation starts from a normal window.
    EXPECT_EQ(panel.pos(), home);
    EXPECT_EQ(panel.windowOpacity(), 1);
    EXPECT_FALSE(windowIgnoresMouseEvents(panel));
    EXPECT_FALSE(presentationGeneration(panel).has_value());
}

TEST_F(NativeWindowMotionTest, presentingAgainDuringADismissalTurnsItAround) {
    const ScopedWindowMotion motion(true);
    presentWindowWithMotion(panel, std::nullopt, queue);
    test::advanceAnimations(300);
    const QRectF source(0, 0, 20, 20);

    dismissWindowWithMotion(panel, source, queue);
    test::advanceAnimations(60);
    // Taken 60 ms into a dismissal of 150 ms, while both the fade and the drift are under way.
    const QPoint midway = panel.pos();
    const double alpha = panel.windowOpacity();
    ASSERT_LT(alpha, 1);
    presentWindowWithMotion(panel, source, queue);
    EXPECT_EQ(panel.pos(), midway); // from where it stands, with no new drift
    EXPECT_FALSE(windowIgnoresMouseEvents(panel));
    test::advanceAnimations(300);
    // Runs whatever the interrupted dismissal may have left on the queue. It must not close the
    // panel.
    finish();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowOpacity(), 1);
    // Present, dismiss and present again make 3. The entry still being there shows that the old
    // completion did not remove it.
    EXPECT_EQ(presentationGeneration(panel), 3);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // Turned around before the fade took its first step: it still comes back.
    dismissWindowWithMotion(panel, source, queue);
    presentWindowWithMotion(panel, source, queue);
    test::advanceAnimations(300);
    finish();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowOpacity(), 1);

    // Dismissed twice: only the last dismissal closes it.
    dismissWindowWithMotion(panel, source, queue);
    test::advanceAnimations(60);
    dismissWindowWithMotion(panel, source, queue);
    test::advanceAnimations(200);
    finish();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.windowOpacity(), 1);
}

TEST_F(NativeWindowMotionTest, aWindowDeletedMidFadeIsNeverTouched) {
    const ScopedWindowMotion motion(true);
    // Held on the heap so that the test can delete it at a chosen moment of the fade.
    auto doomed = std::make_unique<QWidget>();
    doomed->setGeometry(100, 100, 200, 100);
    presentWindowWithMotion(*doomed, std::nullopt, queue);
    test::advanceAnimations(300);
    dismissWindowWithMotion(*doomed, QRectF(0, 0, 10, 10), queue);
    test::advanceAnimations(60);
    // Deleted while the animation is running. Stepping on and serving the queue must not reach the
    // window any more; the test has no value to compare and relies on nothing crashing.
    doomed.reset();
    test::advanceAnimations(200);
    finish();

    // Deleted after the fade ended but before its completion ran on the main queue.
    auto later = std::make_unique<QWidget>();
    later->setGeometry(100, 100, 200, 100);
    presentWindowWithMotion(*later, std::nullopt, queue);
    test::advanceAnimations(300);
    dismissWindowWithMotion(*later, std::nullopt, queue);
    test::advanceAnimations(200);
    test::runPostedEvents();
    later.reset();
    // The count proves that a completion really was waiting when the window went away, and that it
    // ran without one.
    EXPECT_GE(queue.runPending(), 1U);
}

// A panel counts as non-activating through WA_ShowWithoutActivating on a tool window or through
// WindowDoesNotAcceptFocus. Presenting one must leave the main window active.
TEST_F(NativeWindowMotionTest, aNonActivatingPanelIsShownButNeverActivated) {
    const ScopedWindowMotion motion(true);
    test::showActive(main);
    QWidget tool(nullptr, Qt::Tool);
    tool.setAttribute(Qt::WA_ShowWithoutActivating);
    tool.setGeometry(500, 500, 100, 100);
    ASSERT_TRUE(isNonActivatingPanel(tool));
    presentWindowWithMotion(tool, std::nullopt, queue);
    test::runPostedEvents();
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(queue.runPending(), 0U); // nothing to re-assert
    // Goes past the later re-assertion that an ordinary window gets about 0.3 s after being
    // presented.
    queue.advance(0.5);
    EXPECT_EQ(QApplication::activeWindow(), &main);

    QWidget unfocusable(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(isNonActivatingPanel(unfocusable));
    EXPECT_FALSE(isNonActivatingPanel(main));
}

TEST_F(NativeWindowMotionTest, bringingForwardReassertsTheWindowNowAndAfterAThirdOfASecond) {
    const ScopedWindowMotion motion(true);
    test::showActive(main);
    presentWindowWithMotion(panel, std::nullopt, queue);
    // Activation arrives through the window system's events, so the test waits for it instead of
    // reading the active window at once.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));

    // The main window takes the focus back meanwhile; both re-assertions give it to the panel again.
    test::showActive(main);
    queue.runPending();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    test::showActive(main);
    // 0.29 s is still too early and 0.31 s is late enough, which pins the second re-assertion
    // between the two.
    queue.advance(0.29);
    EXPECT_EQ(QApplication::activeWindow(), &main);
    queue.advance(0.02);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
}

TEST_F(NativeWindowMotionTest, reassertingNeverTakesTheFocusFromAPanelOrASheet) {
    test::showActive(main);
    panel.show();
    reassertKeyWindow(panel); // from a normal window without a sheet: taken
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    reassertKeyWindow(panel); // already active: nothing to do
    EXPECT_EQ(QApplication::activeWindow(), &panel);

    // A tool window counts as a panel here, so it keeps the focus although the request names
    // another visible window.
    QWidget tool(nullptr, Qt::Tool);
    tool.setGeometry(500, 500, 100, 100);
    test::showActive(tool);
    reassertKeyWindow(panel);
    test::runPostedEvents();
    EXPECT_EQ(QApplication::activeWindow(), &tool);

    // A sheet of the main window (a window-modal dialog) keeps the focus.
    test::showActive(main);
    // Declared after the fixture's main window and on the stack, so it is destroyed before its
    // parent, which then does not delete it a second time.
    QDialog sheet(&main);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setGeometry(80, 80, 200, 100);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    reassertKeyWindow(panel);
    test::runPostedEvents();
    // Checks that the panel did not take the focus, without insisting on which other window has
    // it.
    EXPECT_NE(QApplication::activeWindow(), &panel);
    sheet.hide();

    QWidget hidden;
    reassertKeyWindow(hidden); // not visible: nothing
    EXPECT_FALSE(hidden.isVisible());
}

} // namespace
} // namespace zav
