#include "controls/events/NativeHoverTracker.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace zav {
namespace {

// A view with a tracker that records every change of its hover.
struct Tracked {
    explicit Tracked(QWidget& view)
        : tracker(std::make_unique<NativeHoverTracker>(
              view, [this](bool hovered) { changes.push_back(hovered); })) {}
    std::vector<bool> changes;
    std::unique_ptr<NativeHoverTracker> tracker;
};

QWidget* makeChild(QWidget& parent, QRect geometry) {
    auto* child = new QWidget(&parent); // owned by its parent
    child->setGeometry(geometry);
    return child;
}

class NativeHoverTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setGeometry(100, 100, 300, 200);
        row = makeChild(window, {10, 10, 100, 40});
    }

    QWidget window;
    QWidget* row = nullptr;
};

TEST_F(NativeHoverTrackerTest, hoverFollowsThePointerInAndOut) {
    Tracked tracked(*row);
    tracked.tracker->setTracking(true);
    test::showActive(window);

    test::hoverAt(window, {50, 30});
    EXPECT_TRUE(tracked.tracker->isHovered());
    EXPECT_EQ(NativeHoverTracker::hoveredTrackers(), std::vector<NativeHoverTracker*>{tracked.tracker.get()});
    test::hoverAt(window, {50, 30}); // moving within the view changes nothing
    test::hoverAt(window, {200, 150});
    EXPECT_EQ(tracked.changes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(NativeHoverTracker::hoveredTrackers().empty());
    EXPECT_EQ(NativeHoverTracker::trackerFor(row), tracked.tracker.get());
}

TEST_F(NativeHoverTrackerTest, aViewCoveredAtThePointerIsNotHovered) {
    Tracked tracked(*row);
    tracked.tracker->setTracking(true);
    QWidget* cover = makeChild(window, {40, 0, 100, 60}); // above the row, created later
    test::showActive(window);
    test::hoverAt(window, {60, 30});

    tracked.tracker->pointerEntered(); // as a router would, although another view wins the hit test
    EXPECT_FALSE(tracked.tracker->isHovered());
    EXPECT_FALSE(tracked.tracker->pointerIsInside());

    cover->hide();
    test::runPostedEvents(); // the sweep after the cover hid confirms the hover under the resting pointer
    EXPECT_TRUE(tracked.tracker->isHovered());
    EXPECT_EQ(tracked.changes, std::vector<bool>{true});
}

TEST_F(NativeHoverTrackerTest, aWindowInFrontAtThePointerEndsHover) {
    Tracked tracked(*row);
    tracked.tracker->setTracking(true);
    test::showActive(window);
    test::hoverAt(window, {50, 30});
    ASSERT_TRUE(tracked.tracker->isHovered());

    QWidget panel; // a panel in front that does not take the focus
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    panel.setGeometry(100, 100, 200, 100);
    panel.show();
    test::runPostedEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);
    NativeHoverTracker::revalidateHovered(false);
    EXPECT_FALSE(tracked.tracker->isHovered());
}

TEST_F(NativeHoverTrackerTest, losingTheActiveWindowEndsHoverAndRegainingItDoesNotBeginIt) {
    Tracked tracked(*row);
    tracked.tracker->setTracking(true);
    test::showActive(window);
    test::hoverAt(window, {50, 30});
    ASSERT_TRUE(tracked.tracker->isHovered());

    QWidget other;
    other.setGeometry(600, 100, 100, 100);
    test::showActive(other);
    EXPECT_FALSE(tracked.tracker->isHovered());

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(tracked.tracker->isHovered());
    tracked.tracker->recheck(true); // the pointer still rests on the row: a recheck confirms it
    test::runPostedEvents();
    EXPECT_TRUE(tracked.tracker->isHovered());
    EXPECT_EQ(tracked.changes, (std::vector<bool>{true, false, true}));
}

TEST_F(NativeHoverTrackerTest, hoverMovesWithContentScrollingUnderARestingPointer) {
    NativeStackView stack;
    stack.setSpacing(0);
    std::vector<std::unique_ptr<Tracked>> rows;
    for (int i = 0; i < 10; ++i) {
        auto* view = new QWidget; // adopted by the stack below
        view->setFixedHeight(30);
        stack.addArrangedView(*view);
        rows.push_back(std::make_unique<Tracked>(*view));
        rows.back()->tracker->setTracking(true);
    }
    std::unique_ptr<NativeContentScrollView> scroll = makeVerticalScrollView(stack);
    scroll->setParent(&window);
    scroll->setGeometry(0, 0, 300, 100);
    scroll->show();
    test::showActive(window);
    test::hoverAt(window, {50, 45}); // the second row (30 to 60)
    ASSERT_EQ(rows[1]->changes, std::vector<bool>{true});

    scroll->verticalScrollBar()->setValue(30); // the third row slides under the pointer
    test::runPostedEvents();
    EXPECT_EQ(rows[1]->changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(rows[2]->changes, std::vector<bool>{true});
    EXPECT_TRUE(rows[0]->changes.empty());
    EXPECT_TRUE(rows[3]->changes.empty());

    // Qt never saw the pointer enter that row, so it sends it no leave: hover still ends when the
    // pointer moves off.
    test::hoverAt(window, {150, 150});
    EXPECT_EQ(rows[2]->changes, (std::vector<bool>{true, false}));
    scroll.release(); // owned by the window from here
}

TEST_F(NativeHoverTrackerTest, closingAnOverlayGivesTheButtonUnderThePointerItsHoverBack) {
    Tracked button(*row);
    button.tracker->setResumesUnderPointer(true);
    button.tracker->setTracking(true);
    test::showActive(window);
    test::hoverAt(window, {50, 30});
    ASSERT_TRUE(button.tracker->isHovered());

    QWidget* dropdown = makeChild(window, {0, 0, 200, 120}); // opens over the button
    dropdown->show();
    dropdown->raise();
    test::runPostedEvents();
    EXPECT_FALSE(button.tracker->isHovered());

    dropdown->hide();
    NativeHoverTracker::revalidateHovered(true);
    test::runPostedEvents();
    EXPECT_TRUE(button.tracker->isHovered());
    EXPECT_EQ(button.changes, (std::vector<bool>{true, false, true}));
}

// A container that routes hover for the rows inside it, as the application's table does.
class RoutingTable : public QWidget, public NativeHoverRouter {
public:
    using QWidget::QWidget;
};

TEST_F(NativeHoverTrackerTest, aRouterDeliversHoverToTheRowsInsideIt) {
    auto* table = new RoutingTable(&window); // owned by the window
    table->setGeometry(0, 60, 300, 120);
    QWidget* first = makeChild(*table, {0, 0, 300, 40});
    QWidget* second = makeChild(*table, {0, 40, 300, 40});
    Tracked a(*first);
    Tracked b(*second);
    test::showActive(window);
    a.tracker->setTracking(true);
    b.tracker->setTracking(true);
    ASSERT_EQ(a.tracker->router(), table);
    EXPECT_EQ(table->routedTrackers().size(), 2u);

    test::hoverAt(window, {50, 80}); // over the first row: the row's own enter is not taken
    EXPECT_FALSE(a.tracker->isHovered());
    table->routeHoverUnderPointer(*table);
    EXPECT_TRUE(a.tracker->isHovered());

    test::hoverAt(window, {50, 120});
    table->routeHoverUnderPointer(*table);
    EXPECT_FALSE(a.tracker->isHovered());
    EXPECT_TRUE(b.tracker->isHovered());

    test::hoverAt(window, {50, 190}); // below the table
    table->routeHoverUnderPointer(*table);
    EXPECT_FALSE(b.tracker->isHovered());

    test::hoverAt(window, {50, 120});
    table->routeHoverUnderPointer(*table);
    b.tracker->setTracking(false); // leaving the router ends its hover
    EXPECT_FALSE(b.tracker->isHovered());
    EXPECT_EQ(table->routedTrackers().size(), 1u);
}

TEST_F(NativeHoverTrackerTest, aTrackerLeavesTheRegistryWithItsView) {
    auto tracked = std::make_unique<Tracked>(*row);
    tracked->tracker->setTracking(true);
    test::showActive(window);
    test::hoverAt(window, {50, 30});
    ASSERT_EQ(NativeHoverTracker::hoveredTrackers().size(), 1u);
    tracked.reset();
    EXPECT_EQ(NativeHoverTracker::trackerFor(row), nullptr);
    EXPECT_TRUE(NativeHoverTracker::hoveredTrackers().empty());
}

} // namespace
} // namespace zav
