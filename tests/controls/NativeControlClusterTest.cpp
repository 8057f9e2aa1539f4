/*
 * Checks how a control cluster builds its row of wells and dividers, picks its bar colour and
 * moves a highlight to the chosen button. The first tests read structure, sizes and colours from
 * clusters that are not shown. The motion tests show theirs in the fixture's window, since the
 * highlight needs laid-out buttons, and step time through advanceAnimations instead of waiting.
 * There selectionRect is the place the highlight is heading for and presentedRect the place it has
 * reached, so comparing them tells a slide from a jump.
 */
#include "controls/layout/NativeControlCluster.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

// The bar-relative frame of `button`, where the highlight goes.
QRectF frameInBar(const NativeControlCluster& cluster, const QWidget& button) {
    return {QPointF(button.mapTo(cluster.bar(), QPoint(0, 0))), QSizeF(button.size())};
}

// Three groups and a primary button give six views: well, divider, well, divider, well, button.
// Dividers stand between wells, and none comes before the primary button.
TEST(NativeControlCluster, wellsDividersAndThePrimaryButtonInOrder) {
    auto* play = new NativeButton("Play", QString("play.fill"));
    auto* stop = new NativeButton("Stop");
    auto* sort = new NativePopup;
    sort->addItems({"Name", "Date"});
    auto* volume = new NativeSlider(0, 1, 0.5);
    auto* pitch = new NativeSlider(-12, 12, 0);
    // The height is fixed before the cluster takes the slider, so the cluster meets a control
    // already lower than its limit of 28 and has to leave it at 18.
    pitch->setFixedHeight(18);
    auto* label = new QWidget; // not a control: keeps its height
    auto* send = new NativeButton("Send");
    NativeControlCluster cluster({{play, stop}, {sort, label}, {volume, pitch}}, send, false, false);

    const QList<QWidget*> row = cluster.row().arrangedViews();
    ASSERT_EQ(row.size(), 6);
    ASSERT_EQ(cluster.wells().size(), 3u);
    EXPECT_EQ(row[0], cluster.wells()[0]);
    EXPECT_NE(dynamic_cast<NativeToolbarDivider*>(row[1]), nullptr);
    EXPECT_EQ(row[2], cluster.wells()[1]);
    EXPECT_NE(dynamic_cast<NativeToolbarDivider*>(row[3]), nullptr);
    EXPECT_EQ(row[4], cluster.wells()[2]);
    EXPECT_EQ(row[5], send);
    EXPECT_EQ(cluster.wells()[1]->arrangedViews(), (QList<QWidget*>{sort, label}));
    EXPECT_EQ(cluster.row().stackLayout().spacing(), 4);
    EXPECT_EQ(cluster.row().stackLayout().contentsMargins(), QMargins(4, 4, 4, 4));
    EXPECT_EQ(cluster.wells()[0]->stackLayout().spacing(), 4);
    EXPECT_EQ(cluster.wells()[0]->stackLayout().stackAlignment(), StackAlignment::center);

    EXPECT_EQ(play->treatment(), ButtonTreatment::cluster);
    EXPECT_EQ(send->treatment(), ButtonTreatment::primary);
    EXPECT_TRUE(sort->embedded());
    for (QWidget* control : std::initializer_list<QWidget*>{play, stop, sort, volume, send})
        EXPECT_EQ(control->maximumHeight(), 28);
    EXPECT_EQ(pitch->height(), 18);
    EXPECT_EQ(pitch->maximumHeight(), 18);
    EXPECT_NE(label->maximumHeight(), 28);

    NativeSurface* bar = cluster.bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->radius(), 12);
    EXPECT_TRUE(bar->castsShadow());
    EXPECT_TRUE(bar->concentric());
    ASSERT_TRUE(bar->borderColour());
    EXPECT_TRUE(bar->borderColour()->isSameObject(NativePalette::cardBorder()));
    EXPECT_TRUE(bar->fillColour().isSameObject(NativePalette::wellFillOnSurface()));
    // Not selecting: no highlight, and an active button changes nothing in the cluster.
    EXPECT_EQ(cluster.selectionHighlight(), nullptr);
    // Layout runs after the change, so an empty selectionRect means the active button was ignored
    // and not that an update was still due.
    play->setActive(true);
    cluster.resize(cluster.sizeHint());
    cluster.layoutNow();
    EXPECT_FALSE(cluster.selectionRect());
    // Controls of 28 plus the row's insets of 4 above and 4 below make 36.
    EXPECT_EQ(cluster.height(), 36);
}

// An empty group still gets its well, so wells() can be indexed by group number: six groups give
// six wells. The empty wells and surplus dividers are hidden, not left out, and one divider stays
// visible between groups 1 and 4.
TEST(NativeControlCluster, emptyGroupsLeaveNoWellOrDoubleDivider) {
    auto* one = new NativeButton("One");
    auto* two = new NativeButton("Two");
    NativeControlCluster cluster({{}, {one}, {}, {}, {two}, {}}, nullptr, true, true);
    ASSERT_EQ(cluster.wells().size(), 6u);
    QList<QWidget*> shown;
    // isHidden() reads a view's own flag. isVisible() would be false for all of them, because the
    // cluster is not on screen.
    for (QWidget* view : cluster.row().arrangedViews())
        if (!view->isHidden())
            shown.push_back(view);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], cluster.wells()[1]);
    EXPECT_NE(dynamic_cast<NativeToolbarDivider*>(shown[1]), nullptr);
    EXPECT_EQ(shown[2], cluster.wells()[4]);

    NativeControlCluster nothing({{}, {}}, nullptr, true, false);
    nothing.resize(nothing.sizeHint());
    nothing.layoutNow();
    EXPECT_FALSE(nothing.selectionRect());
    EXPECT_EQ(nothing.sizeHint().height(), 8); // the row's insets only
}

// The cluster looks up through its parents for an opaque surface. If that surface has the surface
// colour the bar takes wellFillOnSurface; with another colour, or no surface at all, it takes
// wellFill.
TEST(NativeControlCluster, theBarTakesItsFillFromTheNearestOpaqueSurface) {
    NativeSurface card(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false, false);
    // An alpha of 0.4 lets the card show through, so this surface is passed over and the card
    // behind it decides.
    auto* glass =
        new NativeSurface(NativeSurface::PaletteRole::fixed,
                          DynamicColour(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.4f)), 8, false, false, &card);
    auto* onGlass = new NativeControlCluster({{new NativeButton("A")}}, nullptr, false, false, glass);
    EXPECT_TRUE(onGlass->bar()->fillColour().isSameObject(NativePalette::wellFillOnSurface()));
    NativeSurface other(NativeSurface::PaletteRole::fixed, NativePalette::elevatedFill(), 16, false, false);
    // A new parent makes the cluster choose its fill again. Ownership moves too, so the last
    // surface it is given deletes it.
    onGlass->setParent(&other);
    EXPECT_TRUE(onGlass->bar()->fillColour().isSameObject(NativePalette::wellFill()));
    QWidget plain;
    onGlass->setParent(&plain);
    EXPECT_TRUE(onGlass->bar()->fillColour().isSameObject(NativePalette::wellFill()));
    // A copy of the surface colour counts as the surface colour.
    NativeSurface copy(NativeSurface::PaletteRole::fixed, DynamicColour([](const Appearance& a) {
                           return NativePalette::surfaceFill().resolve(a);
                       }),
                       16, false, false);
    onGlass->setParent(&copy);
    EXPECT_TRUE(onGlass->bar()->fillColour().isSameObject(NativePalette::wellFillOnSurface()));
}

class NativeClusterMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The setting is shared by the whole process, so it is set before each test and put back
        // afterwards, even when a failed ASSERT ends a test early.
        SystemAccessibility::shared().setReduceMotion(false);
        window.resize(480, 120);
    }
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }

    // Shows `segments` at its size in the window.
    void show(NativeSlidingSegments& segments) {
        segments.setParent(&window);
        segments.move(20, 20);
        segments.resize(segments.sizeHint());
        test::showActive(window);
        test::runPostedEvents();
    }

    QWidget window;
};

TEST_F(NativeClusterMotionTest, segmentsStartOnTheFirstWithoutMotionAndSlideToAPressedOne) {
    auto* segments = new NativeSlidingSegments({"Sounds", "Projects"}, {});
    int actions = 0;
    segments->setAction([&] { ++actions; });
    EXPECT_EQ(segments->selectedSegment(), 0);
    show(*segments);
    NativeControlCluster& cluster = segments->cluster();
    NativeSelectionHighlight* highlight = cluster.selectionHighlight();
    ASSERT_NE(highlight, nullptr);
    NativeSegmentButton* first = segments->buttons()[0];
    NativeSegmentButton* second = segments->buttons()[1];
    EXPECT_TRUE(first->active());
    EXPECT_EQ(first->font().weight(), QFont::DemiBold);
    EXPECT_EQ(second->font().weight(), QFont::Medium);
    ASSERT_TRUE(cluster.selectionRect());
    EXPECT_EQ(*cluster.selectionRect(), frameInBar(cluster, *first));
    EXPECT_EQ(highlight->presentedRect(), *cluster.selectionRect());
    EXPECT_TRUE(highlight->isVisibleHighlight());
    EXPECT_FALSE(highlight->isSliding());
    EXPECT_EQ(highlight->fill(), NativePalette::segmentFill().resolve(NativePalette::currentAppearance()));

    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(segments->selectedSegment(), 1);
    const QRectF from = frameInBar(cluster, *first);
    const QRectF to = frameInBar(cluster, *second);
    EXPECT_EQ(*cluster.selectionRect(), to);
    EXPECT_TRUE(highlight->isSliding());
    // 110 ms is short of the slide's length, so the highlight must lie strictly between the two
    // frames. A jump would fail the second check.
    test::advanceAnimations(110);
    const QRectF halfway = highlight->presentedRect();
    EXPECT_GT(halfway.left(), from.left());
    EXPECT_LT(halfway.left(), to.left());
    // Pressed again while moving: it turns back from where it is.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    EXPECT_EQ(actions, 2);
    test::advanceAnimations(16);
    // One pixel of slack allows for a turn that has barely begun after 16 ms. The next check rules
    // out a jump home, so the new slide must start from the presented place.
    EXPECT_LT(highlight->presentedRect().left(), halfway.left() + 1);
    EXPECT_GT(highlight->presentedRect().left(), from.left());
    test::advanceAnimations(260);
    EXPECT_FALSE(highlight->isSliding());
    EXPECT_EQ(highlight->presentedRect(), from);
    // Pressing the selected segment sends nothing.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    EXPECT_EQ(actions, 2);
}

// The action reports choices made by the user. setSelectedSegment changes the selection silently,
// while a press through the accessibility interface counts as the user's and runs the action once.
TEST_F(NativeClusterMotionTest, selectingFromCodeSendsNothing) {
    auto* segments = new NativeSlidingSegments({"List", "Grid", "Columns"}, {});
    int actions = 0;
    segments->setAction([&] { ++actions; });
    show(*segments);
    segments->setSelectedSegment(0); // the current one: nothing moves
    EXPECT_FALSE(segments->cluster().selectionHighlight()->isSliding());
    segments->setSelectedSegment(2);
    // Three segments allow 0 to 2, so 7 and -1 leave the selection at 2. Clamping would have
    // turned -1 into 0.
    segments->setSelectedSegment(7);
    segments->setSelectedSegment(-1);
    EXPECT_EQ(segments->selectedSegment(), 2);
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(segments->buttons()[2]->segmentOn());
    EXPECT_FALSE(segments->buttons()[0]->segmentOn());
    EXPECT_FALSE(segments->buttons()[0]->active());
    // Titles keep room for their semibold selves.
    const QFont semibold = systemFont(13, QFont::DemiBold);
    // The text width is rounded up before 28 is added: an advance of 26.2 would give 27 + 28 = 55.
    // Measuring in semibold for an unselected segment keeps the buttons from shifting when the
    // weight changes with the selection.
    EXPECT_EQ(segments->buttons()[1]->minimumWidth(),
              int(std::ceil(QFontMetricsF(semibold).horizontalAdvance("Grid"))) + 28);

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(segments);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(segments->buttons()[2]);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->role(), QAccessible::RadioButton);
    EXPECT_TRUE(radio->state().checked);
    radio = QAccessible::queryAccessibleInterface(segments->buttons()[1]);
    EXPECT_FALSE(radio->state().checked);
    radio->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(segments->selectedSegment(), 1);
    EXPECT_EQ(actions, 1);
}

TEST_F(NativeClusterMotionTest, symbolSegmentsAreThirtyFourWide) {
    auto* segments = new NativeSlidingSegments({}, {{"list.bullet", "List"}, {"square.grid.2x2", "Grid"}});
    show(*segments);
    for (NativeSegmentButton* button : segments->buttons()) {
        EXPECT_EQ(button->width(), 34);
        // Segment 0 is selected and is part of this loop, so a selected symbol does not take the
        // semibold weight that a selected title has.
        EXPECT_EQ(button->font().weight(), QFont::Medium);
        EXPECT_TRUE(button->title().isEmpty());
    }
    EXPECT_EQ(segments->buttons()[1]->accessibleName(), "Grid");
    EXPECT_EQ(segments->buttons()[1]->toolTip(), "Grid");
    EXPECT_EQ(segments->cluster().selectionRect()->width(), 34);
}

TEST_F(NativeClusterMotionTest, reduceMotionCrossfadesAndResizingOrAppearanceJumps) {
    auto* segments = new NativeSlidingSegments({"Sounds", "Projects", "Pools"}, {});
    show(*segments);
    NativeControlCluster& cluster = segments->cluster();
    NativeSelectionHighlight* highlight = cluster.selectionHighlight();

    SystemAccessibility::shared().setReduceMotion(true);
    segments->setSelectedSegment(1);
    // Place and fade are separate: the rectangle is the new one at once, and a 0.1 s fade on the
    // layer softens the change.
    EXPECT_FALSE(highlight->isSliding());
    EXPECT_EQ(highlight->presentedRect(), frameInBar(cluster, *segments->buttons()[1]));
    NativeLayer* layer = NativeLayer::existing(*highlight);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->hasFadeTransition());
    EXPECT_EQ(layer->fadeTransitionDuration(), 0.1);
    SystemAccessibility::shared().setReduceMotion(false);
    test::advanceAnimations(200);

    // The cluster growing moves the buttons: the highlight follows at once.
    segments->buttons()[1]->setMinimumWidth(segments->buttons()[1]->width() + 40);
    segments->resize(segments->sizeHint());
    test::runPostedEvents();
    cluster.layoutNow();
    EXPECT_FALSE(highlight->isSliding());
    EXPECT_EQ(highlight->presentedRect(), frameInBar(cluster, *segments->buttons()[1]));
    EXPECT_EQ(*cluster.selectionRect(), frameInBar(cluster, *segments->buttons()[1]));
    // Afterwards a change slides again, until the appearance changes.
    segments->setSelectedSegment(2);
    EXPECT_TRUE(highlight->isSliding());
    QEvent change(NativePalette::appearanceChangeEvent());
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack. The
    // slide just begun ends on the third button's frame.
    QCoreApplication::sendEvent(&cluster, &change);
    EXPECT_FALSE(highlight->isSliding());
    EXPECT_EQ(highlight->presentedRect(), frameInBar(cluster, *segments->buttons()[2]));
}

TEST_F(NativeClusterMotionTest, theFirstActiveButtonCarriesTheHighlightAndItStaysWhenNoneIs) {
    auto* a = new NativeButton("Alpha");
    auto* b = new NativeButton("Beta");
    auto* c = new NativeButton("Gamma");
    auto* cluster = new NativeControlCluster({{a}, {b, c}}, nullptr, true, false, &window);
    cluster->move(10, 10);
    cluster->resize(cluster->sizeHint());
    test::showActive(window);
    cluster->layoutNow();
    EXPECT_FALSE(cluster->selectionRect());
    EXPECT_FALSE(cluster->selectionHighlight()->isVisibleHighlight()); // transparent until the first
    // First means first in row order, not first to be activated: c is set before b, yet b carries
    // the highlight. When b goes inactive it falls back to c, which is still active.
    c->setActive(true);
    b->setActive(true);
    test::advanceAnimations(400);
    EXPECT_EQ(*cluster->selectionRect(), frameInBar(*cluster, *b));
    b->setActive(false);
    test::advanceAnimations(400);
    EXPECT_EQ(*cluster->selectionRect(), frameInBar(*cluster, *c));
    c->setActive(false);
    test::advanceAnimations(400);
    // The last place is kept: with no active button, selectionRect still gives c's frame.
    EXPECT_EQ(*cluster->selectionRect(), frameInBar(*cluster, *c));
    EXPECT_TRUE(cluster->selectionHighlight()->isVisibleHighlight());
    // An accented selection takes the accent with its outline.
    a->setAccentsSelection(true);
    a->setActive(true);
    const Appearance appearance = NativePalette::currentAppearance();
    EXPECT_EQ(cluster->selectionHighlight()->fill(), NativePalette::accent().resolve(appearance));
    ASSERT_TRUE(cluster->selectionHighlight()->stroke());
    EXPECT_EQ(*cluster->selectionHighlight()->stroke(),
              withAlpha(NativePalette::accentOutline().resolve(appearance), 0.55));
}

} // namespace
} // namespace zav
