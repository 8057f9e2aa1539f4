/*
 * Presses, holds and releases a button that confirms after 1.2 seconds, and checks what cancels
 * the hold on the way. Time is simulated: wait() moves the queue that fires the hold timer and
 * then the animations that draw the fill, so a test decides exactly how far a hold gets.
 * Confirmations end up in one counter on the fixture, which shows both a missing confirmation and
 * a doubled one. Two accessibility presses form a second route to confirming, without any hold.
 */
#include "controls/buttons/NativeHoldButton.h"
#include "design/SystemAccessibility.h"

#include "MenuTestSupport.h"

#include <QAccessible>
#include <QTest>

namespace zav {
namespace {

class NativeHoldButtonTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The window is the parent and deletes the button, so the fixture does not, and a test may
        // delete it earlier.
        button = new NativeHoldButton(
            "Delete", [this] { ++confirmations; }, &window);
        button->setGeometry(40, 40, button->sizeHint().width(), 36);
        test::showActive(window);
    }

    // The release goes to the window and not to the button, because a test may have deleted the
    // button and set the pointer to null.
    void TearDown() override {
        // No button stays down for the tests after these.
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(1, 1));
        MenuTest::TearDown();
    }

    void press() { QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 18)); }
    void release() { QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 18)); }
    // Timers and animations run on separate clocks, so both must move by the same amount. With
    // only the queue advanced, a hold would confirm while its fill stood still.
    void wait(double seconds) {
        queue.advance(seconds);
        test::advanceAnimations(static_cast<int>(seconds * 1000));
    }

    NativeHoldButton* button = nullptr;
    int confirmations = 0;
};

TEST_F(NativeHoldButtonTest, titlesFollowTheState) {
    EXPECT_EQ(NativeHoldButton::idleTitle("Delete"), "Hold to delete");
    // Only the first letter is lowered: "Move to Trash" keeps the capital of its last word.
    EXPECT_EQ(NativeHoldButton::idleTitle("Move to Trash"), "Hold to move to Trash");
    EXPECT_EQ(NativeHoldButton::idleTitle("Empty project"), "Hold to empty project");
    EXPECT_EQ(button->title(), "Hold to delete");
    EXPECT_EQ(button->treatment(), ButtonTreatment::destructive);
    EXPECT_EQ(button->accessibleName(), "Delete");
    EXPECT_EQ(button->accessibleDescription(), "Hold Space or Return for 1.2 seconds to confirm. Release to "
                                               "cancel. With VoiceOver, press twice to confirm.");
    press();
    EXPECT_EQ(button->title(), "Keep holding…");
    wait(1.2);
    EXPECT_EQ(button->title(), "Confirmed");
}

TEST_F(NativeHoldButtonTest, holdingTheMouseConfirmsOnceAndReleasingEarlyCancels) {
    press();
    // Just short of the 1.2 seconds, so the fill is nearly complete but nothing is confirmed yet.
    wait(1.1);
    EXPECT_GT(button->fillRect().width(), 0);
    release();
    EXPECT_FALSE(button->isHolding());
    EXPECT_EQ(button->title(), "Hold to delete");
    // The fill drains through an animation after the release, so its width is zero only once time
    // has passed.
    wait(0.5);
    EXPECT_EQ(confirmations, 0);
    EXPECT_DOUBLE_EQ(button->fillRect().width(), 0); // drained

    press();
    wait(1.2);
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(button->isConfirmed());
    EXPECT_EQ(lastInvokedControl(), button);
    // Confirmed stays confirmed: holds and presses are ignored.
    release();
    press();
    wait(2);
    // Clicked twice because a pair of presses can confirm without a hold; a confirmed button must
    // ignore that route too.
    button->click();
    button->click();
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(button->title(), "Confirmed");
}

TEST_F(NativeHoldButtonTest, returnRepeatsDoNotRestartTheHold) {
    button->setFocus(Qt::TabFocusReason);
    QTest::keyPress(button, Qt::Key_Return);
    wait(0.8);
    const qreal filled = button->fillRect().width();
    // An auto-repeat of the key neither restarts the fill nor the timer.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
    QCoreApplication::sendEvent(button, &repeat);
    // Some platforms send a release with each auto-repeat. It is marked as a repeat and must not
    // count as letting go of the key.
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", true);
    QCoreApplication::sendEvent(button, &repeatUp);
    EXPECT_TRUE(button->isHolding());
    EXPECT_GE(button->fillRect().width(), filled);
    // 0.8 + 0.4 reaches the 1.2 seconds only if the hold still counts from the first key press;
    // restarted at the repeat, it would be 0.8 short.
    wait(0.4);
    EXPECT_EQ(confirmations, 1);

    // It adds to the same counter as the first button, so a count that stays at 1 proves that none
    // of its three short holds confirmed.
    NativeHoldButton second(
        "Delete", [this] { ++confirmations; }, &window);
    second.setGeometry(40, 100, 170, 36);
    second.show();
    second.setFocus(Qt::TabFocusReason);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
        QTest::keyPress(&second, key);
        wait(0.6);
        QTest::keyRelease(&second, key);
        EXPECT_FALSE(second.isHolding()) << key;
        // Longer than the 0.6 seconds that were left of the hold, so a timer surviving the release
        // would fire here.
        wait(1);
    }
    EXPECT_EQ(confirmations, 1);
}

TEST_F(NativeHoldButtonTest, draggingMoreThanEightPointsAwayCancels) {
    const int right = button->width();
    struct Case {
        QPoint to;
        bool cancels;
    };
    // Distances count from the nearest edge, and the limit itself is still inside: y = -8 is 8
    // above and keeps the hold, while y = 45 is 9 below the height of 36 and cancels it.
    for (const Case& c : {Case{{right + 8, 18}, false}, Case{{20, -8}, false}, Case{{right + 9, 18}, true},
                          Case{{20, 36 + 9}, true}}) {
        NativeHoldButton probe(
            "Delete", [] {}, &window);
        probe.setGeometry(40, 200, right, 36);
        probe.show();
        QTest::mousePress(&probe, Qt::LeftButton, {}, QPoint(20, 18));
        // A move is not caused by a button, hence NoButton, but the left one is still listed as
        // held down.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.to), probe.mapToGlobal(QPointF(c.to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&probe, &move);
        EXPECT_EQ(probe.isHolding(), !c.cancels) << c.to.x() << "," << c.to.y();
        probe.cancelHold();
    }
}

TEST_F(NativeHoldButtonTest,
       anotherWindowBecomingActiveCancelsAndATimerOutsideTheActiveWindowConfirmsNothing) {
    press();
    wait(0.5);
    QWidget other;
    other.setGeometry(900, 100, 200, 100);
    // This window stays active until the test ends, which keeps the button's own window inactive
    // for the second half as well.
    test::showActive(other);
    EXPECT_FALSE(button->isHolding());
    wait(1);
    EXPECT_EQ(confirmations, 0);

    // Started from code while the window is not active: the timer finds it inactive and cancels.
    button->beginHold();
    wait(1.2);
    EXPECT_EQ(confirmations, 0);
    EXPECT_FALSE(button->isHolding());
}

TEST_F(NativeHoldButtonTest, reduceMotionShowsNoFillButStillConfirms) {
    SystemAccessibility::shared().setReduceMotion(true);
    press();
    wait(0.6);
    EXPECT_DOUBLE_EQ(button->fillRect().width(), 0);
    wait(0.6);
    EXPECT_EQ(confirmations, 1);
    // The setting is shared by the whole process, so it has to be put back or later tests would
    // see no fill.
    SystemAccessibility::shared().setReduceMotion(false);
}

TEST_F(NativeHoldButtonTest, twoAccessibilityPressesConfirmAndMovingTheFocusDisarms) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(button->isArmed());
    EXPECT_EQ(button->title(), "Press again to confirm");
    // Moving the focus away disarms.
    button->setFocus(Qt::TabFocusReason);
    auto* elsewhere = new QWidget(&window);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->show();
    elsewhere->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(button->isArmed());
    EXPECT_EQ(button->title(), "Hold to delete");
    EXPECT_EQ(confirmations, 0);

    // The press made before the focus moved no longer counts: the first of these arms the button
    // again and the second confirms.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(confirmations, 1);
}

TEST_F(NativeHoldButtonTest, aDisabledButtonIgnoresEverythingAndDisablingMidHoldCancels) {
    press();
    wait(0.6);
    button->setEnabled(false);
    EXPECT_FALSE(button->isHolding());
    release();
    press();
    button->setFocus(Qt::TabFocusReason);
    QTest::keyPress(button, Qt::Key_Space);
    button->click();
    button->click();
    // Well past 1.2 seconds, so neither the cancelled hold nor a press on the disabled button can
    // still be pending.
    wait(2);
    EXPECT_EQ(confirmations, 0);
    EXPECT_FALSE(button->isArmed());
}

TEST_F(NativeHoldButtonTest, theSizeStaysWhateverTheTitle) {
    const QSize idle = button->sizeHint();
    EXPECT_GE(idle.width(), 160);
    EXPECT_EQ(idle.height(), 36);
    press();
    EXPECT_EQ(button->sizeHint(), idle);
    release();
    button->requestConfirmation();
    EXPECT_EQ(button->sizeHint(), idle);
    // 160 is a minimum and not a fixed width: a long title makes the button wider.
    NativeHoldButton wide("Delete every sound in this very long list", [] {});
    EXPECT_GT(wide.sizeHint().width(), 160);
}

TEST_F(NativeHoldButtonTest, theFillGrowsFromTheLeftInsideAndIsGoneWhenTheButtonGoes) {
    press();
    wait(0.6);
    const QRectF fill = button->fillRect();
    // The fill keeps 1 point clear of the edges, so 36 leaves a height of 34. After 0.6 of 1.2
    // seconds it covers half of the inner width, give or take 3 points.
    EXPECT_DOUBLE_EQ(fill.x(), 1);
    EXPECT_DOUBLE_EQ(fill.height(), 34);
    EXPECT_NEAR(fill.width(), (button->width() - 2) / 2.0, 3);
    // The timer holds the button weakly: deleting it mid-hold is safe.
    delete button;
    button = nullptr;
    wait(1);
    EXPECT_EQ(confirmations, 0);
}

} // namespace
} // namespace zav
