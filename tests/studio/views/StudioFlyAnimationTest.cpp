/*
 * Checks the Studio animations that fly a snapshot from one view to another and that fade a view
 * out before hiding it. The fixture shows a real window with a source and a target, and each test
 * steps time by hand with advanceAnimations, so no test waits on the clock. Posted events are run
 * after the end of an animation, so that work queued for the event loop is done before the result
 * is checked. Reduce Motion is a process-wide setting that changes the outcome, so it is turned
 * off both before and after each test.
 */
#include "studio/views/StudioFlyAnimation.h"
#include "controls/motion/NativeLayer.h"
#include "design/SystemAccessibility.h"
#include "studio/views/StudioViewUtilities.h"

#include "QtTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace zav {
namespace {

class StudioFlyTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemAccessibility::shared().setReduceMotion(false);
        window.setGeometry(100, 100, 600, 400);
        source = new QWidget(&window);
        source->setGeometry(20, 30, 120, 60);
        target = new QWidget(&window);
        target->setGeometry(300, 200, 240, 40);
        test::showActive(window);
    }
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }

    // Finds the flying snapshot by object name among the window's descendants. A null result means
    // that no flight is under way in this window.
    QWidget* overlay() const { return window.findChild<QWidget*>(kStudioFlyKey); }

    QWidget window;
    QWidget* source = nullptr;
    QWidget* target = nullptr;
};

TEST_F(StudioFlyTest, aSnapshotFliesFromTheSourceToTheTargetAndLeavesNothingBehind) {
    animateFly(*source, *target);
    QWidget* flying = overlay();
    ASSERT_NE(flying, nullptr);
    // As a direct child of the window, the snapshot shares the coordinates of source and target,
    // which is why the centres below can be compared directly.
    EXPECT_EQ(flying->parentWidget(), &window);
    test::advanceAnimations(16);
    EXPECT_LE(std::abs(flying->geometry().center().x() - source->geometry().center().x()), 10)
        << "it starts over the source";
    test::advanceAnimations(200);
    // The centres lie at x 79 and 419. After 216 ms the snapshot must have passed 129, and by 516
    // ms the flight must be over.
    EXPECT_GT(flying->geometry().center().x(), source->geometry().center().x() + 50);
    test::advanceAnimations(300);
    test::runPostedEvents();
    EXPECT_EQ(overlay(), nullptr) << "no overlay is left once the flight ends";
    EXPECT_EQ(target->geometry(), QRect(300, 200, 240, 40)) << "the target is not changed";
}

// Each case undoes its own condition before the next one starts, so an absent overlay can be put
// down to a single cause.
TEST_F(StudioFlyTest, everyDoNothingCase) {
    SystemAccessibility::shared().setReduceMotion(true);
    animateFly(*source, *target);
    EXPECT_EQ(overlay(), nullptr) << "Reduce Motion";
    SystemAccessibility::shared().setReduceMotion(false);

    QWidget other;
    other.setGeometry(800, 100, 200, 200);
    auto* elsewhere = new QWidget(&other);
    elsewhere->setGeometry(0, 0, 100, 100);
    other.show();
    test::runPostedEvents();
    animateFly(*source, *elsewhere);
    EXPECT_EQ(overlay(), nullptr) << "two windows";
    // Both windows are searched, since a snapshot could have been put into either.
    EXPECT_EQ(other.findChild<QWidget*>(kStudioFlyKey), nullptr);

    target->hide();
    animateFly(*source, *target);
    EXPECT_EQ(overlay(), nullptr) << "a target that shows nothing";
    target->show();

    // The height stays at 60: one side of zero is enough to leave nothing to fly.
    source->resize(0, 60);
    animateFly(*source, *target);
    EXPECT_EQ(overlay(), nullptr) << "a source without width";
}

TEST_F(StudioFlyTest, windowsClosingMidFlightTouchNothing) {
    auto second = std::make_unique<QWidget>();
    second->setGeometry(100, 100, 300, 300);
    auto* from = new QWidget(second.get());
    from->setGeometry(0, 0, 50, 50);
    auto* to = new QWidget(second.get());
    to->setGeometry(100, 100, 80, 80);
    second->show();
    test::runPostedEvents();
    animateFly(*from, *to);
    // Without this check the rest would also pass if no flight had ever started.
    ASSERT_NE(second->findChild<QWidget*>(kStudioFlyKey), nullptr);
    test::advanceAnimations(100);
    second.reset(); // the window and the snapshot go mid-flight
    // Runs well past the end of the flight, so a callback that still used the deleted views would
    // be reached here. Getting to the end without a crash is the result.
    test::advanceAnimations(500);
    test::runPostedEvents();
    SUCCEED();
}

TEST_F(StudioFlyTest, aDisappearedViewIsHiddenWithAlphaOne) {
    // The fade lasts 150 ms. At 80 ms the view is still shown but partly faded; at 230 ms it is
    // hidden.
    animateDisappear(*target);
    NativeLayer* layer = NativeLayer::existing(*target);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->hasAnimation(kStudioDisappearKey));
    EXPECT_EQ(layer->animation(kStudioDisappearKey)->duration, 0.15);
    test::advanceAnimations(80);
    EXPECT_FALSE(target->isHidden());
    EXPECT_LT(layer->presentationValue(LayerKeyPath::opacity), 0.9);
    test::advanceAnimations(150);
    test::runPostedEvents();
    EXPECT_TRUE(target->isHidden());
    // The stored opacity is 1 again once the view is hidden, so a later show() brings it back
    // fully opaque. The fade is seen in the presentation value.
    EXPECT_EQ(layer->value(LayerKeyPath::opacity), 1);
}

TEST_F(StudioFlyTest, aDisappearCutsAnAppearShort) {
    animateAppear({target}, 0);
    NativeLayer& layer = NativeLayer::of(*target);
    EXPECT_TRUE(layer.hasAnimation(kStudioAppearKey));
    test::advanceAnimations(50);
    animateDisappear(*target);
    // Appearing runs under two keys, and both have to be gone; one left behind would go on
    // changing the view during the fade.
    EXPECT_FALSE(layer.hasAnimation(kStudioAppearKey));
    EXPECT_FALSE(layer.hasAnimation(kStudioAppearFadeKey));
    EXPECT_EQ(layer.presentationValue(LayerKeyPath::translationY), 0) << "it jumps to its final place";
    EXPECT_EQ(layer.animation(kStudioDisappearKey)->from, 1) << "and fades from full opacity";
    test::advanceAnimations(300);
    test::runPostedEvents();
    EXPECT_TRUE(target->isHidden());
    EXPECT_EQ(layer.value(LayerKeyPath::opacity), 1);
}

TEST_F(StudioFlyTest, underReduceMotionADisappearHidesAtOnceWithItsAlphaUntouched) {
    SystemAccessibility::shared().setReduceMotion(true);
    // A value other than 1 shows the difference from the animated path, which ends with an opacity
    // of 1: here 0.6 must survive. No time is advanced, because the view has to be hidden when the
    // call returns.
    NativeLayer::of(*source).setValue(LayerKeyPath::opacity, 0.6);
    animateDisappear(*source);
    EXPECT_TRUE(source->isHidden());
    EXPECT_EQ(NativeLayer::of(*source).value(LayerKeyPath::opacity), 0.6);

    QWidget offscreen; // never shown: the end state at once
    animateDisappear(offscreen);
    EXPECT_TRUE(offscreen.isHidden());
}

TEST_F(StudioFlyTest, aViewDeletedWhileDisappearingIsNeverTouched) {
    auto* doomed = new QWidget(&window);
    doomed->setGeometry(0, 0, 50, 50);
    doomed->show();
    animateDisappear(*doomed);
    test::advanceAnimations(50);
    // Just the view goes, 50 ms into its fade, while its window lives on. The next 300 ms pass the
    // moment at which it would have been hidden.
    delete doomed;
    test::advanceAnimations(300);
    test::runPostedEvents();
    SUCCEED();
}

} // namespace
} // namespace zav
