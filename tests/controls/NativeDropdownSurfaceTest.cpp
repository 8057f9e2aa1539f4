/*
 * Checks a dropdown card that floats over a window's content: where it is inserted, how its shadow
 * and outline behave, and how it gives way once dismissed. The fixture puts a button under the
 * place where the dropdown opens, so tests can tell which of the two gets a click or a hover. Two
 * clocks drive the motion: advanceAnimations counts milliseconds, and the queue counts the seconds
 * until a dismissed dropdown is removed. reveal() opens a dropdown, and dismiss() makes it inert
 * before the widget itself is gone.
 */
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/buttons/NativeButton.h"
#include "controls/events/NativeHoverTracker.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include "MenuTestSupport.h"

#include <QAccessible>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QTest>

namespace zav {
namespace {

// Adds a button and a click counter to the menu fixture. The button spans x 40 to 160 and y 100 to
// 132 of the window, wholly inside the dropdown from make(), which spans x 30 to 230 and y 60 to
// 210.
class NativeDropdownSurfaceTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        button = new NativeButton("Under", QString("star"), [this] { ++clicks; }, &window);
        button->setGeometry(40, 100, 120, 32);
        QCursor::setPos(window.mapToGlobal(QPoint(600, 520)));
        test::showActive(window);
    }

    // A dropdown 200 × 150 whose top-left corner is at (30, 60) of the window, growing from a point
    // above it (as under an anchor).
    NativeDropdownSurface* make() {
        // The dropdown is placed in screen coordinates, so the frame and the origin both go
        // through the window's global position. The origin lies 20 above the card's top edge and
        // 70 in from its left.
        const QRect global(window.mapToGlobal(QPoint(30, 60)), QSize(200, 150));
        const ScreenPoint origin = screenPointFromGlobal(window.mapToGlobal(QPointF(100, 40)));
        return NativeDropdownSurface::make(window, origin, screenRectFromGlobal(QRectF(global)));
    }

    NativeButton* button = nullptr;
    int clicks = 0;
};

TEST_F(NativeDropdownSurfaceTest, itIsInsertedOnTopOfTheWindowContent) {
    NativeDropdownSurface* dropdown = make();
    EXPECT_EQ(dropdown->parentWidget(), &window);
    EXPECT_EQ(dropdown->geometry(), QRect(30, 60, 200, 150));
    EXPECT_EQ(window.children().last(), dropdown); // above every other view
    EXPECT_EQ(dropdown->identifier(), "nativeDropdown");
    NativeSurface& card = dropdown->surface();
    EXPECT_TRUE(card.fillColour().isSameObject(NativePalette::elevatedFill()));
    EXPECT_TRUE(card.borderColour()->isSameObject(NativePalette::hairline()));
    EXPECT_EQ(card.radius(), 16);
    EXPECT_EQ(card.geometry(), QRect(0, 0, 200, 150));
    // Its shadow lies just below it.
    ASSERT_NE(dropdown->shadowView(), nullptr);
    const QObjectList children = window.children();
    EXPECT_EQ(children.indexOf(dropdown->shadowView()), children.indexOf(dropdown) - 1);
    EXPECT_EQ(dropdown->shadowView()->geometry(), dropdown->geometry());
    EXPECT_EQ(dropdown->screenFrame(), screenRectFromGlobal(QRectF(window.mapToGlobal(QPoint(30, 60)), QSizeF(200, 150))));
    EXPECT_EQ(window.childAt(100, 120), &card); // the body takes the pointer over the button's row
}

// The first argument picks the larger dialog shadow, the second the stronger one for a dark
// appearance. Within each kind the appearance changes the alpha alone, such as 0.12 to 0.3; blur
// and offset stay.
TEST_F(NativeDropdownSurfaceTest, theShadowFollowsIdentifierAndAppearance) {
    EXPECT_EQ(dropdownShadowStyle(false, false), (DropdownShadowStyle{0.12, 12, 4}));
    EXPECT_EQ(dropdownShadowStyle(false, true), (DropdownShadowStyle{0.3, 12, 4}));
    EXPECT_EQ(dropdownShadowStyle(true, false), (DropdownShadowStyle{0.2, 28, 10}));
    EXPECT_EQ(dropdownShadowStyle(true, true), (DropdownShadowStyle{0.45, 28, 10}));

    NativePalette::setMode(NativePalette::Mode::light);
    NativeDropdownSurface* dropdown = make();
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(dropdown->shadowView()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->color().alphaF(), 0.12, 0.005);
    EXPECT_EQ(effect->offset(), QPointF(0, 4));
    // An appearance change re-applies it without rebuilding anything.
    NativePalette::setMode(NativePalette::Mode::dark);
    NativePalette::refreshViewTree(window);
    EXPECT_NEAR(effect->color().alphaF(), 0.3, 0.005);
    // A new identifier restyles a dropdown that is already up: dialog and dark together give 0.45,
    // 28 and 10 with no further refresh.
    dropdown->setIdentifier(kInlineDialogIdentifier);
    EXPECT_NEAR(effect->color().alphaF(), 0.45, 0.005);
    EXPECT_EQ(effect->blurRadius(), 28);
    EXPECT_EQ(effect->offset(), QPointF(0, 10));
    NativePalette::setMode(NativePalette::Mode::system);
}

TEST_F(NativeDropdownSurfaceTest, aRevealGrowsOutOfAStripAtTheEdgeFacingTheAnchor) {
    NativeDropdownSurface* dropdown = make();
    // Before the reveal the card shows its full outline.
    EXPECT_EQ(dropdown->presentedAperture(), fullAperture(QRectF(0, 0, 200, 150)));
    EXPECT_FALSE(dropdown->apertureShown());
    dropdown->reveal(nullptr, true);
    EXPECT_TRUE(dropdown->apertureShown());
    EXPECT_TRUE(dropdown->isApertureAnimating());
    // The strip: 94 % wide, 44 high, at the top edge, centred under the origin (x 70 in the card).
    const ApertureShape start = dropdown->apertureShape(true);
    // 94 % of 200 is 188. Centred on x 70 the strip would start at 70 - 94 = -24, outside the
    // card, so it is held at the left edge, 0.
    EXPECT_EQ(start, (ApertureShape{QRectF(0, 0, 188, 44), 16}));
    EXPECT_EQ(dropdown->presentedAperture(), start);
    EXPECT_EQ(NativeLayer::of(*dropdown).presentationValue(LayerKeyPath::opacity), 0);
    test::advanceAnimations(120);
    const ApertureShape middle = dropdown->presentedAperture();
    EXPECT_GT(middle.rect.height(), 44);
    EXPECT_LT(middle.rect.height(), 150);
    ASSERT_NE(dropdown->surface().graphicsEffect(), nullptr); // the card is cut to the outline meanwhile
    test::advanceAnimations(300);
    EXPECT_FALSE(dropdown->isApertureAnimating());
    EXPECT_EQ(dropdown->presentedAperture(), fullAperture(QRectF(0, 0, 200, 150)));
    // A widget holds one graphics effect at a time. The shadow has its own on a separate view,
    // which leaves the card's free for the cut.
    EXPECT_EQ(dropdown->surface().graphicsEffect(), nullptr); // at rest nothing clips
    EXPECT_EQ(NativeLayer::of(*dropdown).presentationValue(LayerKeyPath::opacity), 1);
}

// The running outline was worked out for 200 by 150. Carrying on would cut the larger card to an
// old shape, so the resize drops the motion and takes the full 220 by 180.
TEST_F(NativeDropdownSurfaceTest, aResizeDuringTheRevealEndsTheOutlineMotionAtOnce) {
    NativeDropdownSurface* dropdown = make();
    dropdown->reveal(nullptr, true);
    test::advanceAnimations(60);
    ASSERT_TRUE(dropdown->isApertureAnimating());
    dropdown->resize(220, 180);
    EXPECT_FALSE(dropdown->isApertureAnimating());
    EXPECT_EQ(dropdown->presentedAperture(), fullAperture(QRectF(0, 0, 220, 180)));
    EXPECT_EQ(dropdown->shadowView()->geometry(), dropdown->geometry());
}

TEST_F(NativeDropdownSurfaceTest, reduceMotionOnlyCrossfades) {
    SystemAccessibility::shared().setReduceMotion(true);
    NativeDropdownSurface* dropdown = make();
    dropdown->reveal(nullptr, true);
    EXPECT_FALSE(dropdown->isApertureAnimating());
    EXPECT_EQ(dropdown->presentedAperture(), fullAperture(QRectF(0, 0, 200, 150)));
    ASSERT_TRUE(NativeLayer::of(*dropdown).hasAnimation(kRevealAnimationKey));
    EXPECT_DOUBLE_EQ(NativeLayer::of(*dropdown).animation(kRevealAnimationKey)->duration, 0.1);
    SystemAccessibility::shared().setReduceMotion(false);
    test::advanceAnimations(200);
}

// Dismissal has two stages. dismiss() at once ends the dropdown's part in input, selection and
// accessibility, while the widget stays for its exit motion until the queue removes it.
TEST_F(NativeDropdownSurfaceTest, onceDismissedItTakesNothingAndGoesAwayAfterItsExit) {
    NativeDropdownSurface* dropdown = make();
    auto* row = new NativeChoiceRow(&dropdown->surface());
    // The row covers y 40 to 74 of the card, which is 100 to 134 in the window. It therefore lies
    // over the button, and both could claim the later click at (50, 110).
    row->setGeometry(6, 40, 188, 34);
    row->show();
    int chosen = 0;
    row->setChoose([&chosen] { ++chosen; });
    dropdown->setAccessibleName("Sort");
    dropdown->reveal(nullptr, false);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(dropdown);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Grouping);
    EXPECT_EQ(access->text(QAccessible::Name), "Sort");
    EXPECT_FALSE(access->state().invisible);
    EXPECT_TRUE(dropdown->isDropdownSurface());

    const QPointer<NativeDropdownSurface> guarded(dropdown);
    dropdown->dismiss();
    EXPECT_TRUE(dropdown->isDismissed());
    EXPECT_TRUE(access->state().invisible);
    EXPECT_EQ(access->childCount(), 0);
    EXPECT_FALSE(dropdown->isDropdownSurface());
    EXPECT_FALSE(row->acceptsSelection());
    EXPECT_TRUE(dropdown->isRemovalPending());
    EXPECT_FALSE(dropdown->containsEvent(row, row->mapToGlobal(QPointF(10, 10))));
    dropdown->dismiss(); // a second dismissal does nothing

    // A click during the exit reaches the button underneath; the row under it does not fire.
    clickInWindow(QPoint(50, 110));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(chosen, 0);

    test::advanceAnimations(100);
    // 0.1 s is short of the exit's 0.15 s. Another 0.06 makes 0.16 and passes it, so the removal
    // falls due between the two checks.
    queue.advance(0.1);
    EXPECT_FALSE(guarded.isNull()); // the exit motion (0.15 s) still runs
    queue.advance(0.06);
    test::runPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guarded.isNull() || guarded->isHidden());
}

TEST_F(NativeDropdownSurfaceTest, offScreenItIsRemovedAtOnce) {
    NativeDropdownSurface* dropdown = make();
    window.hide();
    const QPointer<NativeDropdownSurface> guarded(dropdown);
    dropdown->dismiss();
    EXPECT_FALSE(dropdown->isRemovalPending());
    // A hidden window does not make its children report isHidden(), so true here means the
    // dropdown itself was hidden.
    EXPECT_TRUE(dropdown->isHidden());
}

TEST_F(NativeDropdownSurfaceTest, containsOnlyEventsOfItsOwnWindowInsideIt) {
    NativeDropdownSurface* dropdown = make();
    // Both the window and the place must match. The left edge is at x 30, so 40 is inside and 20
    // is not; the good point then fails with another window's widget or with none.
    EXPECT_TRUE(dropdown->containsEvent(&window, window.mapToGlobal(QPointF(40, 70))));
    EXPECT_FALSE(dropdown->containsEvent(&window, window.mapToGlobal(QPointF(20, 70))));
    QWidget other;
    EXPECT_FALSE(dropdown->containsEvent(&other, window.mapToGlobal(QPointF(40, 70))));
    EXPECT_FALSE(dropdown->containsEvent(nullptr, window.mapToGlobal(QPointF(40, 70))));
}

TEST_F(NativeDropdownSurfaceTest, aCoveredControlLosesItsHoverOnTheFirstMoveOverTheBody) {
    test::hoverAt(window, QPoint(50, 110));
    ASSERT_TRUE(button->isHovered());
    NativeDropdownSurface* dropdown = make();
    dropdown->reveal(nullptr, false);
    // Qt says nothing to the button: the body appeared under a resting pointer. The first move does.
    test::hoverAt(window, QPoint(52, 112));
    EXPECT_FALSE(button->isHovered());
}

// The first flag says the dialog is finished and the last one asks for a backward step. Steps
// wrap: forward from index 2 gives 0, and backward from 0 gives 2.
TEST_F(NativeDropdownSurfaceTest, theDialogFocusCycleWrapsThroughItsOrder) {
    NativeDropdownSurface* dropdown = make();
    auto* first = new QLineEdit(&dropdown->surface());
    auto* second = new QLineEdit(&dropdown->surface());
    auto* third = new QLineEdit(&dropdown->surface());
    auto* outsideOrder = new QLineEdit(&dropdown->surface());
    for (QLineEdit* field : {first, second, third, outsideOrder})
        field->show();
    const std::vector<QPointer<QWidget>> order{first, second, third};

    EXPECT_TRUE(cycleDialogFocus(false, dropdown, order, third, false));
    // QWidget::focusWidget gives the window's own focus child even while the window is inactive,
    // so the check does not depend on the desktop's focus.
    EXPECT_EQ(window.focusWidget(), first);
    EXPECT_TRUE(cycleDialogFocus(false, dropdown, order, first, true));
    EXPECT_EQ(window.focusWidget(), third);
    // A view in the dialog but not in the order counts as the first entry.
    EXPECT_TRUE(cycleDialogFocus(false, dropdown, order, outsideOrder, false));
    EXPECT_EQ(window.focusWidget(), second);
    EXPECT_TRUE(cycleDialogFocus(false, dropdown, order, outsideOrder, true));
    EXPECT_EQ(window.focusWidget(), third);

    // Each refusal has a single cause, the other arguments being good: a finished dialog, a view
    // outside it, no view, and an empty order.
    EXPECT_FALSE(cycleDialogFocus(true, dropdown, order, first, false)); // finished
    EXPECT_FALSE(cycleDialogFocus(false, dropdown, order, button, false)); // not inside
    EXPECT_FALSE(cycleDialogFocus(false, dropdown, order, nullptr, false));
    EXPECT_FALSE(cycleDialogFocus(false, dropdown, {}, first, false));
}

} // namespace
} // namespace zav
