/*
 * Checks the tab strip from its bare arithmetic up to live widgets. The first tests feed numbers
 * to free functions that place the tabs, scroll to one, find a drag's target and build the outline
 * joining the active tab to its page. The later ones put a strip and a page into a surface inside
 * a shown window, with the fixture in the role of the owner: the strip reports a selection or a
 * move through callbacks, and the fixture hands the new state back with update(). The surface then
 * redraws its outline around the active tab. Animations are advanced by hand, and shared settings
 * such as reduced motion are put back after use.
 */
#include "shell/NativeTabs.h"
#include "QtTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zav {
namespace {

// ---- Strip geometry --------------------------------------------------------------------------------

TEST(TabStripGeometry, widthsFollowTheRoomBetween96And180AndOverflowBeyond) {
    // `lead` is the room taken before the first tab, so 800 with a lead of 78 leaves 722 for tabs
    // and buttons.
    struct Case {
        double width;
        double lead;
        int count;
        bool overflowing;
        double tabWidth;
    };
    // The new-tab button takes 34 (a gap of 6 and its 28) and the gaps between tabs are 2 each.
    // The rest is shared evenly and held between 96 and 180. Six tabs get (722 - 34 - 10) / 6 =
    // 113. Eight would get 84.25, which is under 96, so they stay at 96 and overflow. Three in
    // 1200 would get about 387 and are held at 180.
    const Case cases[] = {
        {800, 78, 6, false, (722.0 - 34 - 10) / 6}, // 113 each
        {800, 78, 7, false, (722.0 - 34 - 12) / 7}, // 96.57: 7 × 96 + 12 + 34 = 718 fits 722
        {800, 78, 8, true, 96},                     // 8 × 96 + 14 + 34 = 816 > 722
        {1200, 0, 3, false, 180},                   // a wide strip: at most 180
        {300, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        const TabStripGeometry g = tabStripGeometry(c.width, 30, c.lead, c.count);
        EXPECT_EQ(g.overflowing, c.overflowing) << c.count;
        EXPECT_NEAR(g.tabWidth, c.tabWidth, 1e-9) << c.count;
        // The menu button has a place just when the tabs overflow; its optional may be read in
        // that case alone.
        EXPECT_EQ(g.allTabs.has_value(), c.overflowing);
        ASSERT_EQ(static_cast<int>(g.tabs.size()), c.count);
        for (int i = 0; i < c.count; ++i) {
            // Tab positions count from the start of the tabs and leave out `lead`: the first is at
            // 0, the next one tab width plus 2 further on. In an overflow they run on past the
            // viewport.
            EXPECT_NEAR(g.tabs[static_cast<std::size_t>(i)].left(), (c.tabWidth + 2) * i, 1e-9);
        }
    }
    // Three wide tabs: the new-tab button follows the third at 6.
    const TabStripGeometry three = tabStripGeometry(1200, 30, 0, 3);
    EXPECT_EQ(three.viewport.width(), 3 * 180 + 4);
    EXPECT_EQ(three.newTab, QRectF(3 * 180 + 4 + 6, 1, 28, 28));
    // No tabs: an empty viewport and the new-tab button 6 right of the inset.
    const TabStripGeometry none = tabStripGeometry(300, 30, 40, 0);
    EXPECT_EQ(none.viewport.width(), 0);
    EXPECT_EQ(none.newTab.left(), 46);
    // Overflow: the viewport stops where the two buttons need their room; the menu button follows.
    const TabStripGeometry eight = tabStripGeometry(800, 30, 78, 8);
    // 64 is the room for both buttons: 6 + 28 for the new-tab button, then 2 + 28 for the menu
    // button. The viewport is therefore 658 wide.
    EXPECT_EQ(eight.viewport.width(), 722 - 64);
    EXPECT_EQ(eight.allTabs->left(), eight.newTab.right() + 2);
}

// The arguments are the current offset, the content's width, the viewport's width and the tab to
// show. A tab ending at 600 needs an offset of 600 - 300 = 300. At offset 150 the view spans 150
// to 450, which already holds 200 to 300, so nothing moves. Without a tab the offset is just
// limited to 1000 - 300 = 700.
TEST(TabStripGeometry, revealingMovesTheLeastThatShowsTheWholeTab) {
    // Viewport 300 wide over content 1000.
    EXPECT_EQ(tabRevealOffset(0, 1000, 300, QRectF(500, 0, 100, 30)), 300);   // right edge to the right edge
    EXPECT_EQ(tabRevealOffset(400, 1000, 300, QRectF(100, 0, 100, 30)), 100); // left edge to the left edge
    EXPECT_EQ(tabRevealOffset(150, 1000, 300, QRectF(200, 0, 100, 30)), 150); // already in view
    EXPECT_EQ(tabRevealOffset(900, 1000, 300, std::nullopt), 700);            // kept within the content
}

TEST(TabStripGeometry, aDraggedCentreTargetsTheTabUnderItAndTheNearerTabInAGap) {
    // The gaps lie at 100 to 102 and 202 to 204, so their middles are 101 and 203. A centre at
    // 100.5 still belongs to tab 0 and one at 101.5 to tab 1. Beyond either end the outermost tab
    // is the target.
    const std::vector<QRectF> frames = {QRectF(0, 0, 100, 30), QRectF(102, 0, 100, 30),
                                        QRectF(204, 0, 100, 30)};
    struct Case {
        double centre;
        int target;
    };
    const Case cases[] = {{-50, 0}, {0, 0},     {99.9, 0},  {100.5, 0}, {101.5, 1},
                          {150, 1}, {202.4, 1}, {203.6, 2}, {303.9, 2}, {900, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(tabDragTarget(frames, c.centre), c.target) << c.centre;
    }
    // Without tabs there is no target, and -1 must not be used as an index.
    EXPECT_EQ(tabDragTarget({}, 10), -1);
}

TEST(TabStripGeometry, closeBoxTitleAndActiveShape) {
    // The box is 16 square, centred in the height (7 above and below) and 10 from the right end:
    // 150 - 10 - 16 = 124. The area that takes the press is 3 larger on every side.
    EXPECT_EQ(tabCloseBox({150, 30}), QRectF(124, 7, 16, 16));
    EXPECT_EQ(tabCloseHitArea({150, 30}), QRectF(121, 4, 22, 22));
    // With the close box the title ends 30 before the tab's right end, which is 4 before the box.
    // Without it the title may run to 12 before the end.
    EXPECT_EQ(tabTitleSpan(150, true), std::make_pair(34.0, 120.0));
    EXPECT_EQ(tabTitleSpan(150, false), std::make_pair(34.0, 138.0));
    // 40 - 30 = 10 would put the end before the start at 34, so the end is held at the start and
    // the span is empty.
    EXPECT_EQ(tabTitleSpan(40, true), std::make_pair(34.0, 34.0)); // never narrower than 0
    const QPainterPath shape = activeTabShape({100, 30});
    EXPECT_EQ(shape.boundingRect(), QRectF(0, 0, 100, 30));
    EXPECT_FALSE(shape.contains(QPointF(0.5, 0.5))); // rounded top corners
    EXPECT_TRUE(shape.contains(QPointF(0.5, 29)));   // flat bottom
}

// ---- Outline ---------------------------------------------------------------------------------------

using K = TabSurfaceSegment::Kind;

TEST(TabSurfaceOutline, aTabAboveThePageRaisesAnEarWithShouldersOf8AndCornersOf9) {
    // The strip is 30 high and the page starts right below it.
    const QRectF page(0.5, 30.5, 999, 600);
    const QRectF tab(100, 0, 150, 30);
    const TabSurfaceSegments s = tabSurfaceSegments(page, tab);
    // The order of the steps is part of the contract: the tests address corners by number, and the
    // morph pairs two outlines step by step.
    const std::array<K, 13> kinds = {K::move, K::line, K::line, K::line, K::quad, K::line, K::quad,
                                     K::line, K::quad, K::line, K::quad, K::line, K::close};
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(s[i].kind, kinds[i]) << i;
    }
    // L and R are the tab's sides, f the shoulder, r the corner, pt the page's top. The path
    // starts at the page's bottom left and reaches the tab from the right at R + f. It climbs the
    // right side, crosses the top, comes down the left side and follows the page's top to the left
    // edge, where it closes.
    const double L = 100, R = 250, f = 8, r = 9, pt = 30.5, top = 0;
    // The left edge lies 1.5 outside the page: 0.5 - 1.5 = -1 here, and 0 - 1.5 = -1.5 for the
    // page in the next test.
    EXPECT_EQ(s[0].point, QPointF(-1, page.bottom()));
    EXPECT_EQ(s[3].point, QPointF(R + f, pt));
    EXPECT_EQ(s[4].point, QPointF(R, pt - f));
    // The control point is the sharp corner where the tab's side would meet the page's top, so the
    // curve rounds exactly that corner.
    EXPECT_EQ(s[4].control, QPointF(R, pt));
    EXPECT_EQ(s[5].point, QPointF(R, top + r));
    EXPECT_EQ(s[6].point, QPointF(R - r, top));
    EXPECT_EQ(s[7].point, QPointF(L + r, top));
    EXPECT_EQ(s[8].point, QPointF(L, top + r));
    EXPECT_EQ(s[9].point, QPointF(L, pt - f));
    EXPECT_EQ(s[10].point, QPointF(L - f, pt));
    EXPECT_EQ(s[11].point, QPointF(-1, pt));
    EXPECT_EQ(tabSurfacePath(page, tab).elementCount(), tabSurfacePath(s).elementCount());
}

TEST(TabSurfaceOutline, edgeTabsNarrowTabsAndTheStub) {
    const QRectF page(0, 30, 1000, 600);
    // A first tab within 1 of the page's left edge: no left shoulder and no left corner.
    const TabSurfaceSegments edge = tabSurfaceSegments(page, QRectF(0.8, 0, 150, 30));
    EXPECT_EQ(edge[8].point, QPointF(-1.5, 0));   // L = s, rl = 0
    EXPECT_EQ(edge[10].point, QPointF(-1.5, 30)); // fl = 0
    // A tab narrower than 18 between L and R: corners of half its width.
    const TabSurfaceSegments narrow = tabSurfaceSegments(page, QRectF(100, 0, 12, 30));
    // The tab is 12 wide but is drawn at least 16 wide, so R is 116. Half of 16 limits the corner
    // to 8 instead of 9, and the two top corners meet at 108.
    EXPECT_EQ(narrow[7].point, QPointF(108, 0)); // R = L + 16, r = 8
    // A tab at the page's right end is cut 8 before the page's right edge.
    const TabSurfaceSegments right = tabSurfaceSegments(page, QRectF(900, 0, 150, 30));
    // The tab would reach to 1050. Stopping at 1000 - 8 = 992 leaves just enough room for the
    // right shoulder to end on the page's edge.
    EXPECT_EQ(right[5].point.x(), 992);
    // The stub: zero height at the page's top edge; the outline is the page's rectangle.
    const QRectF stub = tabSurfaceTabRect(std::nullopt, QRectF(0, 0, 500, 30), page);
    EXPECT_EQ(stub, QRectF(8, 30, 16, 0));
    const TabSurfaceSegments flat = tabSurfaceSegments(page, stub);
    // The stub has the same steps as a real tab with no height, so every drawn step must land on
    // the page's top or bottom line and no bump may show.
    for (const TabSurfaceSegment& segment : flat) {
        if (segment.kind != K::close && segment.kind != K::move) {
            EXPECT_TRUE(segment.point.y() == 30 || segment.point.y() == page.bottom()) << segment.point.y();
        }
    }
    // Less than 16 of the active tab in view gives the stub too; 16 or more gives the cut.
    EXPECT_EQ(tabSurfaceTabRect(QRectF(490, 0, 100, 30), QRectF(0, 0, 500, 30), page), stub);
    EXPECT_EQ(tabSurfaceTabRect(QRectF(480, 0, 100, 30), QRectF(0, 0, 500, 30), page),
              QRectF(480, 0, 20, 30));
}

TEST(TabSurfaceOutline, theMorphInterpolatesElementByElement) {
    const QRectF page(0, 30, 1000, 600);
    const TabSurfaceSegments a = tabSurfaceSegments(page, QRectF(100, 0, 150, 30));
    const TabSurfaceSegments b = tabSurfaceSegments(page, QRectF(400, 0, 150, 30));
    // The ends have to be exact, not just close, so that a finished morph shows the very outline
    // that a jump would show.
    EXPECT_EQ(interpolateTabSurface(a, b, 0), a);
    EXPECT_EQ(interpolateTabSurface(a, b, 1), b);
    const TabSurfaceSegments half = interpolateTabSurface(a, b, 0.5);
    // Points and control points both travel in a straight line to their partner. Moving just the
    // points would bend the curves out of shape on the way.
    EXPECT_EQ(half[8].point, (a[8].point + b[8].point) / 2);
    EXPECT_EQ(half[4].control, (a[4].control + b[4].control) / 2);
}

// ---- The strip and the surface as widgets ------------------------------------------------------------

class TabStripWidget : public ::testing::Test {
protected:
    // Builds the widgets and plays the strip's owner. The window is shown last, when strip, page
    // and surface already know each other.
    void SetUp() override {
        window.resize(900, 400);
        auto* column = new QVBoxLayout(surface);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        strip = new NativeTabStrip();
        strip->setFixedHeight(30);
        column->addWidget(strip);
        page = new QWidget();
        column->addWidget(page, 1);
        surface->setParent(&window);
        // The surface starts 100 away from the window's left edge, which is the state in which its
        // divider shows.
        surface->setGeometry(100, 0, 800, 400);
        // The link goes both ways: the surface needs the strip and the page to find its outline,
        // and the strip needs the surface to tell it of changes.
        surface->setStrip(strip);
        surface->setPage(page);
        strip->setConnectedSurface(surface);
        // Records the selection and gives it back to the strip through update(), which is where
        // the selected index is set.
        strip->onSelect = [this](int index) {
            selections.push_back(index);
            strip->update(strip->items(), index);
        };
        // `to` is the tab's index after it was taken out, so the erase has to come before the
        // insert. Moving 2 to 3 among four tabs turns 0 1 2 3 into 0 1 3 and then into 0 1 3 2.
        // The moved tab stays selected.
        strip->onMove = [this](int from, int to) {
            moves.emplace_back(from, to);
            auto items = strip->items();
            const auto item = items[static_cast<std::size_t>(from)];
            items.erase(items.begin() + from);
            items.insert(items.begin() + to, item);
            strip->update(items, to);
        };
        // Closing is recorded and nothing more, so the number of tabs stays the same after a
        // close.
        strip->onClose = [this](int index) { closes.push_back(index); };
        test::showActive(window);
    }

    // Replaces the tabs with `count` new ones named from "Tab 0" on. The posted events are run so
    // that the layout is in place before a test reads positions or sends clicks.
    void give(int count, int selected) {
        std::vector<NativeTabStrip::Item> items;
        for (int i = 0; i < count; ++i) {
            items.push_back({QStringLiteral("Tab %1").arg(i), std::nullopt});
        }
        strip->update(items, selected);
        test::runPostedEvents();
    }

    QWidget window;
    // Made without a parent; SetUp puts it into the window, which then deletes it together with
    // the strip and the page laid out in it.
    NativeTabSurface* surface = new NativeTabSurface();
    NativeTabStrip* strip = nullptr;
    QWidget* page = nullptr;
    std::vector<int> selections;
    std::vector<int> closes;
    std::vector<std::pair<int, int>> moves;
};

TEST_F(TabStripWidget, theCloseGlyphShowsOnlyWithTwoTabsOrMore) {
    give(1, 0);
    NativeTabButton* only = strip->buttons().front();
    EXPECT_FALSE(only->closable);
    EXPECT_TRUE(only->isActive);
    // The click lands where the close box would be. A single tab cannot be closed, so the press
    // counts as an ordinary selection.
    QTest::mouseClick(only, Qt::LeftButton, {}, tabCloseBox(only->size()).center().toPoint());
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(selections, std::vector<int>{0});

    give(3, 0);
    NativeTabButton* active = strip->buttons()[0];
    NativeTabButton* other = strip->buttons()[2];
    EXPECT_TRUE(active->closeGlyphShown());
    EXPECT_FALSE(other->closeGlyphShown()); // neither active nor hovered
    // A press on the close box of an inactive, unhovered tab selects it instead.
    QTest::mouseClick(other, Qt::LeftButton, {}, tabCloseBox(other->size()).center().toPoint());
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(selections.back(), 2);
    NativeTabButton* nowActive = strip->buttons()[2];
    // The same press on the same tab now closes it: the tab became active through the first click,
    // so its glyph shows.
    QTest::mouseClick(nowActive, Qt::LeftButton, {}, tabCloseBox(nowActive->size()).center().toPoint());
    EXPECT_EQ(closes, std::vector<int>{2});
}

TEST_F(TabStripWidget, aPressMoved3IsAClickAnd4StartsADragThatActivatesAndMovesTheTab) {
    give(4, 0);
    NativeTabButton* second = strip->buttons()[1];
    // A point clear of the close box, so that the press can become a click or a drag but not a
    // close.
    const QPoint start(40, 15);
    QTest::mousePress(second, Qt::LeftButton, {}, start);
    QTest::mouseMove(second, start + QPoint(3, 0));
    QTest::mouseRelease(second, Qt::LeftButton, {}, start + QPoint(3, 0));
    EXPECT_EQ(selections, std::vector<int>{1});
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(strip->isDragging());

    selections.clear();
    NativeTabButton* third = strip->buttons()[2];
    QTest::mousePress(third, Qt::LeftButton, {}, start);
    // A move of 4 begins the drag and selects the tab, but its centre is still over its own place,
    // so no move is reported yet.
    QTest::mouseMove(third, start + QPoint(4, 0));
    EXPECT_TRUE(strip->isDragging());
    EXPECT_EQ(selections, std::vector<int>{2}); // active at once
    EXPECT_TRUE(moves.empty());
    // Far to the right: past the last tab targets the last index.
    QTest::mouseMove(third, start + QPoint(2000, 0));
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), std::make_pair(2, 3));
    // The strip has already put the tab into its new place. The offset keeps it under the pointer
    // although its place has changed.
    EXPECT_NE(strip->buttons()[3]->dragOffset(), 0);
    // Far to the left: before the first tab targets index 0.
    QTest::mouseMove(third, start + QPoint(-2000, 0));
    // The pointer events still go to the same button: a drag belongs to the tab it began on,
    // whatever index that tab has by now. The selected index follows it to 0.
    EXPECT_EQ(moves.back().second, 0);
    EXPECT_EQ(strip->selectedIndex(), 0);
    QTest::mouseRelease(third, Qt::LeftButton, {}, start + QPoint(-2000, 0));
    EXPECT_FALSE(strip->isDragging());
    // dragOffset drops to 0 at the release itself; what is still drawn on the way back is a
    // separate value, shownOffset.
    EXPECT_EQ(strip->buttons()[0]->dragOffset(), 0);
}

TEST_F(TabStripWidget, settlingAnimatesOnlyWithoutReduceMotion) {
    give(3, 0);
    for (const bool reduce : {false, true}) {
        SystemAccessibility::shared().setReduceMotion(reduce);
        NativeTabButton& button = *strip->buttons()[1];
        // dragOffset is where the tab belongs and shownOffset is where it is drawn. settle() sets
        // the first to 0 at once; the second runs from 30 to 0, or jumps there when motion is
        // reduced.
        button.applyDragOffset(30);
        EXPECT_EQ(button.shownOffset(), 30);
        button.settle();
        EXPECT_EQ(button.dragOffset(), 0);
        EXPECT_EQ(button.isSettleAnimating(), !reduce);
        EXPECT_EQ(button.shownOffset() == 0, reduce);
        test::advanceAnimations(400);
        EXPECT_EQ(button.shownOffset(), 0);
    }
    // The setting is shared by the whole process and the loop ends with it switched on, so it must
    // be put back for the tests that follow.
    SystemAccessibility::shared().setReduceMotion(false);
}

TEST_F(TabStripWidget, accessibilityMovesAndTheOverflowMenu) {
    give(3, 1);
    auto* first = QAccessible::queryAccessibleInterface(strip->buttons()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::RadioButton);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Tab 0"));
    QAccessibleActionInterface* actions = first->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Move left")));
    // The action is offered on the first tab too; carrying it out there simply reports no move.
    actions->doAction(QStringLiteral("Move left")); // the first tab cannot move left
    EXPECT_TRUE(moves.empty());
    actions->doAction(QStringLiteral("Move right"));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 1}}));
    auto* last = QAccessible::queryAccessibleInterface(strip->buttons()[2]);
    last->actionInterface()->doAction(QStringLiteral("Move right"));
    EXPECT_EQ(moves.size(), 1u);

    const auto menu = strip->allTabsMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->title(), QStringLiteral("Open tabs"));
    // The move above gave the order 1, 0, 2 and selected its target, index 1, so the check mark
    // sits on the second entry.
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    menu->actions()[2]->trigger();
    EXPECT_EQ(selections.back(), 2);
    // With three tabs the valid indices are 0 to 2; another index is ignored and reports no
    // selection.
    strip->chooseTab(7); // not a tab
    EXPECT_EQ(selections.back(), 2);
}

TEST_F(TabStripWidget, overflowScrollsTheSelectionIntoViewAndTheOutlineFollowsIt) {
    // Twelve tabs at the least width need 12 × 96 + 22 = 1174, well over the surface's 800.
    give(12, 0);
    EXPECT_TRUE(strip->isOverflowing());
    EXPECT_TRUE(strip->allTabsButton().isVisible());
    EXPECT_EQ(strip->scrollOffset(), 0);
    strip->update(strip->items(), 11);
    const QRect last = strip->buttons()[11]->geometry();
    const int viewport = strip->viewport().width();
    // QRect::right() is one less than left plus width, hence the + 1. The offset is the smallest
    // one that shows the whole last tab, with its right edge on the viewport's.
    EXPECT_EQ(strip->scrollOffset(), last.right() + 1 - viewport);
    // The ear sits over the active tab, in the surface's coordinates.
    ASSERT_TRUE(surface->geometry().has_value());
    const QRectF tab = surface->geometry()->second;
    EXPECT_GT(tab.height(), 0);
    EXPECT_NEAR(tab.right(), strip->viewport().geometry().right() + 1, 1);
    // Scrolled away from the active tab, the outline is the page rectangle (the stub).
    const int builds = surface->outlineBuilds();
    // The active tab is the last one, so scrolling back to the start takes it out of view. The
    // surface has to follow the scroll bar without a call to update().
    strip->viewport().horizontalScrollBar()->setValue(0);
    EXPECT_EQ(surface->geometry()->second.height(), 0);
    EXPECT_GT(surface->outlineBuilds(), builds);
    // Nothing moved: no new outline.
    const int again = surface->outlineBuilds();
    surface->updateOutline(false);
    EXPECT_EQ(surface->outlineBuilds(), again);
}

TEST_F(TabStripWidget, theMorphRunsOnlyForAnimatedChangesUnderFullMotionAndTheDividerHidesAtTheEdge) {
    give(3, 0);
    EXPECT_FALSE(surface->isMorphing());
    // Same tabs, other index: this is the kind of change that animates. Filling the strip for the
    // first time, just above, did not.
    strip->update(strip->items(), 2); // the selection moved
    EXPECT_TRUE(surface->isMorphing());
    test::advanceAnimations(400);
    EXPECT_FALSE(surface->isMorphing());
    SystemAccessibility::shared().setReduceMotion(true);
    strip->update(strip->items(), 1);
    EXPECT_FALSE(surface->isMorphing());
    SystemAccessibility::shared().setReduceMotion(false);

    EXPECT_TRUE(surface->dividerShown());
    // At x = 0 the surface touches the window's left edge and has nothing to be divided from. The
    // posted events let it notice the move.
    surface->move(0, 0);
    test::runPostedEvents();
    EXPECT_FALSE(surface->dividerShown());
}

} // namespace
} // namespace zav

namespace zav {
namespace {

// An overflowing strip over its page, light above and dark below, for a person to look at
// (workspace-tabs-overflow.png beside the test program).
TEST_F(TabStripWidget, rendersAnOverflowingStrip) {
    give(14, 12);
    // Two bands of 120, one for each mode, each holding the strip and the upper part of the page.
    QImage sheet(window.width(), 2 * 120, QImage::Format_RGB32);
    QPainter painter(&sheet);
    int y = 0;
    for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        // The mode has to be set before the palette is built, because resolve() gives the colour
        // for the mode in force at that moment.
        NativePalette::setMode(mode);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, NativePalette::windowBackground().resolve());
        window.setPalette(palette);
        window.update();
        test::runPostedEvents();
        const QImage image = window.grab(QRect(0, 0, window.width(), 120)).toImage();
        painter.drawImage(0, y, image);
        y += 120;
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    // The mode is shared by the whole program, so it goes back to following the system.
    NativePalette::setMode(NativePalette::Mode::system);
    EXPECT_TRUE(strip->isOverflowing());
    // The test checks that the picture could be written, not how it looks.
    EXPECT_TRUE(
        sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("workspace-tabs-overflow.png")));
}

} // namespace
} // namespace zav
