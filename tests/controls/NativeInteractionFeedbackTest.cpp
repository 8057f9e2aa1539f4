/*
 * Checks the mapping from interaction state to opacities as a plain function first, then a
 * feedback widget inside a shown window. A test fills in a NativeInteractionState, hands it to
 * apply and reads the outcome from the selection, hover and keyboard layers: the opacity set, the
 * opacity presented, a running animation, a colour or an outline. Animation time moves through
 * test::advanceAnimations, so a fade can be stopped partway. Palette mode and Reduce Motion are
 * shared settings, which is why they are put back after use.
 */
#include "controls/tables/NativeInteractionFeedback.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(NativeInteractionFeedback, opacitiesOfEveryState) {
    struct Case {
        NativeInteractionState state;
        InteractionOpacities expected;
    };
    // Inputs run enabled, hovered, pressed, selected, keyboard focus; outputs run selection plate,
    // tint, ring. The last two rows tell selection from focus: disabled with both keeps the plate
    // at 1, disabled with focus alone gives 0 throughout.
    const Case cases[] = {
        {{true, false, false, false, false}, {0, 0, 0}},
        {{true, true, false, false, false}, {0, 0.45, 0}},
        {{true, true, true, false, false}, {0, 1, 0}},     // pressing wins over hovering
        {{true, false, false, true, true}, {1, 0, 1}},
        {{false, true, true, true, true}, {1, 0, 0}},      // disabled: no tint, no ring, the plate stays
        {{false, false, false, false, true}, {0, 0, 0}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(interactionOpacities(test.state), test.expected);
    }
}

class FeedbackOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(240, 80);
        feedback = new NativeInteractionFeedback(&window); // owned by the window
        feedback->setGeometry(10, 10, 200, 34);
        test::showActive(window);
    }

    void TearDown() override { NativePalette::setMode(NativePalette::Mode::system); }

    static double shown(NativeFeedbackShape& shape) { return shape.presentedOpacity(); }

    QWidget window;
    NativeInteractionFeedback* feedback = nullptr;
};

TEST_F(FeedbackOnScreen, hoverFadesAndTheRingSwitchesAtOnce) {
    NativeInteractionState state;
    state.isHovered = true;
    state.hasKeyboardFocus = true;
    feedback->apply(state, true);
    EXPECT_EQ(feedback->state(), state);
    // The ring shows at once; the tint fades in under "hover" over the feedback motion (0.14 s).
    EXPECT_EQ(shown(feedback->keyboardLayer()), 1);
    EXPECT_FALSE(NativeLayer::of(feedback->keyboardLayer()).hasAnimation("keyboardFocus"));
    ASSERT_TRUE(NativeLayer::of(feedback->hoverLayer()).hasAnimation("hover"));
    EXPECT_DOUBLE_EQ(NativeLayer::of(feedback->hoverLayer()).animation("hover")->duration, 0.14);
    // 70 ms is half of the 140 ms fade. The exact value depends on the curve, so the test accepts
    // anything strictly between 0 and 0.45.
    test::advanceAnimations(70);
    const double halfway = shown(feedback->hoverLayer());
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 0.45);
    // A new state mid-fade continues from what is on screen.
    state.isHovered = false;
    feedback->apply(state, true);
    // The fade out starts at the opacity on screen; starting at the target of 0.45 would make the
    // tint jump before it fades.
    EXPECT_NEAR(NativeLayer::of(feedback->hoverLayer()).animation("hover")->from, halfway, 1e-9);
    test::advanceAnimations(200);
    EXPECT_EQ(shown(feedback->hoverLayer()), 0);
    EXPECT_TRUE(feedback->hoverLayer().isHidden()); // nothing left to draw
    EXPECT_FALSE(feedback->keyboardLayer().isHidden());
}

TEST_F(FeedbackOnScreen, keyboardFocusWhileDisabledShowsOnlyWhenEnabledAgain) {
    NativeInteractionState state;
    state.isEnabled = false;
    state.hasKeyboardFocus = true;
    state.isSelected = true;
    feedback->apply(state, true);
    EXPECT_EQ(feedback->keyboardLayer().opacity(), 0);
    EXPECT_EQ(feedback->selectionLayer().opacity(), 1);
    state.isEnabled = true;
    // Focus was kept in the state while disabled, so flipping isEnabled alone is enough to bring
    // the ring up.
    feedback->apply(state, true);
    EXPECT_EQ(shown(feedback->keyboardLayer()), 1); // no fade
}

TEST_F(FeedbackOnScreen, offScreenOrReduceMotionChangesWithoutTheFullFade) {
    NativeInteractionState state;
    state.isSelected = true;
    window.hide();
    // Animation is requested here, yet the hidden window makes the plate reach 1 with no animation
    // attached.
    feedback->apply(state, true);
    EXPECT_EQ(shown(feedback->selectionLayer()), 1);
    EXPECT_FALSE(NativeLayer::of(feedback->selectionLayer()).hasAnimation("selection"));

    // The window has to be back on screen first: a hidden one would change at once and leave no
    // 0.1 s fade to measure.
    test::showActive(window);
    SystemAccessibility::shared().setReduceMotion(true);
    state.isSelected = false;
    feedback->apply(state, true);
    ASSERT_TRUE(NativeLayer::of(feedback->selectionLayer()).hasAnimation("selection"));
    EXPECT_DOUBLE_EQ(NativeLayer::of(feedback->selectionLayer()).animation("selection")->duration, 0.1);
    SystemAccessibility::shared().setReduceMotion(false);
    test::advanceAnimations(200);
}

TEST_F(FeedbackOnScreen, coloursFollowTheAppearanceWithoutAnimation) {
    NativeInteractionState state;
    state.isSelected = true;
    state.hasKeyboardFocus = true;
    NativePalette::setMode(NativePalette::Mode::light);
    feedback->apply(state, false);
    EXPECT_EQ(feedback->selectionLayer().fill(), QColor("#E4E8F1"));
    EXPECT_EQ(feedback->keyboardLayer().stroke(), QColor("#8E8E93"));
    QColor tint("#1D1D1F");
    tint.setAlphaF(0.12f);
    // Both sides are compared as 8-bit rgba, so a finer difference in the stored alpha does not
    // matter.
    EXPECT_EQ(feedback->hoverLayer().fill()->rgba(), tint.rgba());

    NativePalette::setMode(NativePalette::Mode::dark);
    NativePalette::refreshViewTree(window);
    EXPECT_EQ(feedback->selectionLayer().fill(), QColor("#363D4B"));
    EXPECT_FALSE(NativeLayer::of(feedback->selectionLayer()).hasAnimation("selection"));
}

TEST_F(FeedbackOnScreen, shapesFollowTheBoundsAndTakeNoClicks) {
    const QPainterPath path = feedback->selectionLayer().path();
    // The 200 by 34 widget is inset by 1 on each side, which leaves 198 by 32 starting at (1, 1).
    EXPECT_EQ(path.boundingRect(), QRectF(1, 1, 198, 32));
    EXPECT_EQ(window.childAt(20, 20), nullptr); // the pointer reaches what lies behind
    // A width of 2 minus the inset of 1 on both sides leaves nothing, and the path must then be
    // empty, not inverted.
    feedback->resize(2, 30);
    EXPECT_TRUE(feedback->selectionLayer().path().isEmpty());
}

} // namespace
} // namespace zav
