/*
 * Tests the container that swaps pages, plus two layout helpers: the split view's grip and the
 * clearing of page bottom margins. When a page replaces another, the host makes it current at once
 * and keeps the old one visible as retiring until a timer on the queue hides it. During that
 * overlap clicks, focus and accessibility belong to the current page alone. Passing nullopt lets
 * the host choose the motion, while a default policy forces an immediate change. The manual queue
 * moves the retirement, not the layer animations.
 */
#include "controls/layout/NativePageHost.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativePanelSplitView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/layout/PageBottomInsets.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/NativeLayer.h"
#include "design/SystemAccessibility.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace zav {
namespace {

// A click routed as the window system routes it: to the widget under the point.
void clickThroughWindow(QWidget& window, QPoint point) {
    // Qt looks for the receiver from the window handle, so overlapping pages compete for the click
    // as they do in use.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    test::runPostedEvents();
}

// A page that counts the presses that reach it.
class CountingPage final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        // Accepting stops the press here; otherwise it would go on to the parent and the host
        // could receive it as well.
        event->accept();
    }
};

double opacityOf(QWidget& page) {
    // Looks for a layer without creating one, so the measurement does not alter the page. A page
    // without a layer is fully opaque.
    NativeLayer* layer = NativeLayer::existing(page);
    return layer != nullptr ? layer->value(LayerKeyPath::opacity) : 1;
}

class NativePageHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before any page is shown, so that retirements are timed by this queue.
        // TearDown takes it out again, before the member is destroyed.
        setMenuQueue(&queue);
        window.resize(400, 300);
        host = new NativePageHost(&window);
        host->setGeometry(0, 0, 400, 300);
        test::showActive(window);
    }
    void TearDown() override {
        SystemAccessibility::shared().setReduceMotion(false);
        setMenuQueue(nullptr);
    }

    // A page owned by the test until a host takes it.
    CountingPage* page() {
        pages.push_back(std::make_unique<CountingPage>());
        return pages.back().get();
    }

    ManualMainQueue queue;
    QWidget window;
    NativePageHost* host = nullptr; // a child of the window
    // Declared last and so destroyed first: each page removes itself from its host while the host
    // still exists, and is not deleted a second time as its child.
    std::vector<std::unique_ptr<CountingPage>> pages;
};

TEST_F(NativePageHostTest, theFirstPageIsShownAtOnceFillingTheHost) {
    CountingPage* a = page();
    host->showPage(*a, std::nullopt);
    EXPECT_EQ(host->current(), a);
    EXPECT_EQ(a->parentWidget(), host);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->geometry(), host->rect());
    EXPECT_EQ(opacityOf(*a), 1);
    // With nothing to replace there is no reveal, even on screen with full motion allowed.
    EXPECT_FALSE(NativeLayer::of(*a).hasAnimation(kRevealAnimationKey));
    EXPECT_EQ(host->retiringCount(), 0U);

    host->resize(300, 200);
    // The current page follows the host's size directly, without being shown again.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(NativePageHostTest, showingTheCurrentPageOnlyRefreshesTheWindowOrDoesNothing) {
    CountingPage* a = page();
    CountingPage* b = page();
    int refreshes = 0;
    const auto refresh = [&] { ++refreshes; };
    host->showWorkspacePage(*a, std::nullopt, refresh);
    // The refresh runs once for each call, whether the page changes or not; three calls give three
    // refreshes.
    EXPECT_EQ(refreshes, 1);
    host->showWorkspacePage(*b, std::nullopt, refresh);
    EXPECT_EQ(refreshes, 2);
    ASSERT_TRUE(host->isRetiring(*a));

    // Again the current page: a refresh, and the transition under way is left alone.
    host->showWorkspacePage(*b, std::nullopt, refresh);
    EXPECT_EQ(refreshes, 3);
    EXPECT_TRUE(host->isRetiring(*a));
    // Showing the current page again must not count as a new change, or it would cut short the
    // retirement of the other page.
    host->showPage(*b, std::nullopt);
    EXPECT_TRUE(host->isRetiring(*a));
    EXPECT_EQ(host->current(), b);
}

TEST_F(NativePageHostTest, underReduceMotionTheOldPageCrossfadesAndHidesAfterATenthOfASecond) {
    SystemAccessibility::shared().setReduceMotion(true);
    CountingPage* a = page();
    CountingPage* b = page();
    host->showPage(*a, std::nullopt);
    host->showPage(*b, std::nullopt);
    EXPECT_EQ(NativeMotionPolicy::resolve(host, NativeMotionKind::reveal).mode,
              NativeMotionPolicy::Mode::crossfade);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(host->isRetiring(*a));
    // Only opacity moves: no slide under Reduce Motion.
    EXPECT_EQ(NativeLayer::of(*b).value(LayerKeyPath::translationY), 0);
    // The two steps stand on either side of the 0.1 s crossfade: 0.099 s is still inside it, 0.101
    // s is past it.
    queue.advance(0.099);
    EXPECT_TRUE(a->isVisible());
    queue.advance(0.002);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(host->isRetiring(*a));
    EXPECT_EQ(a->parentWidget(), host); // hidden, not removed
    EXPECT_TRUE(b->isVisible());
}

TEST_F(NativePageHostTest, aPageShownAgainBeforeItsRetirementEndsStays) {
    // Confirms full motion first; under another mode the times below would mean something else.
    ASSERT_EQ(NativeMotionPolicy::resolve(host, NativeMotionKind::reveal).mode,
              NativeMotionPolicy::Mode::full);
    CountingPage* a = page();
    CountingPage* b = page();
    host->showPage(*a, std::nullopt);
    host->showPage(*b, std::nullopt);
    queue.advance(0.05);
    // Page a was due to hide at 0.15 s and is called back at 0.05 s, which has to cancel its timer
    // and start one for b.
    host->showPage(*a, std::nullopt);
    EXPECT_FALSE(host->isRetiring(*a));
    EXPECT_TRUE(host->isRetiring(*b));
    // The clock is now at 0.35 s, past both the old end for a at 0.15 s and the end for b at 0.05
    // + 0.15 = 0.20 s.
    queue.advance(0.3);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(host->current(), a);
    EXPECT_EQ(host->retiringCount(), 0U);
    // The page that came back is on top.
    EXPECT_EQ(host->children().back(), a);
}

TEST_F(NativePageHostTest, clicksReachTheCurrentPageNeverTheRetiringOne) {
    CountingPage* a = page();
    CountingPage* b = page();
    host->showPage(*a, std::nullopt);
    host->showPage(*b, std::nullopt);
    // The queue has not moved, so the old page is still visible at the same place and could take
    // the click if the host did not keep it out.
    ASSERT_TRUE(a->isVisible());
    clickThroughWindow(window, QPoint(200, 150));
    EXPECT_EQ(b->presses, 1);
    EXPECT_EQ(a->presses, 0);
    EXPECT_EQ(host->hitTest(QPoint(200, 150)), b);

    // Where the current page takes no clicks they reach the host, not the page below it.
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt now passes over b. The old page lies directly below it, so only an exclusion of its own
    // keeps the press from reaching it.
    clickThroughWindow(window, QPoint(200, 150));
    EXPECT_EQ(a->presses, 0);
    EXPECT_EQ(host->hitTest(QPoint(200, 150)), host);

    // x = 450 is outside the 400 wide host, which gives null; so does a hidden host. Inside a
    // visible one the host itself is the last resort.
    EXPECT_EQ(host->hitTest(QPoint(450, 150)), nullptr);
    host->hide();
    EXPECT_EQ(host->hitTest(QPoint(200, 150)), nullptr);
}

TEST_F(NativePageHostTest, hitTestingFindsTheDeepestViewOfTheCurrentPage) {
    CountingPage* a = page();
    auto* field = new QLineEdit(a);
    field->setGeometry(10, 10, 100, 24);
    host->showPage(*a, std::nullopt);
    // The position is given in the host's coordinates, and the page fills the host from (0, 0), so
    // (20, 20) falls within the field.
    EXPECT_EQ(host->hitTest(QPoint(20, 20)), field);
    EXPECT_EQ(host->hitTest(QPoint(200, 200)), a);
}

TEST_F(NativePageHostTest, onlyTheCurrentPageAppearsToAccessibility) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(host);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->childCount(), 0);
    CountingPage* a = page();
    CountingPage* b = page();
    host->showPage(*a, std::nullopt);
    host->showPage(*b, std::nullopt);
    // Page a is still visible and still a child at this point; leaving it out depends on being
    // current, not on visibility. The index lookup has to agree with the list.
    ASSERT_EQ(accessible->childCount(), 1);
    EXPECT_EQ(accessible->child(0)->object(), b);
    EXPECT_EQ(accessible->indexOfChild(QAccessible::queryAccessibleInterface(b)), 0);
    EXPECT_EQ(accessible->indexOfChild(QAccessible::queryAccessibleInterface(a)), -1);
}

TEST_F(NativePageHostTest, finishTransitionsEndsEveryTransitionAtOnce) {
    CountingPage* a = page();
    CountingPage* b = page();
    host->showPage(*a, std::nullopt);
    host->showPage(*b, std::nullopt);
    ASSERT_TRUE(NativeLayer::of(*b).hasAnimation(kRevealAnimationKey));
    // Ends the transition without waiting for the queue. The old page is hidden and its opacity
    // and offset return to 1 and 0, so it is ready to be shown again later.
    host->finishTransitions();
    EXPECT_EQ(host->retiringCount(), 0U);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(NativeLayer::of(*a).hasAnimation(kRevealAnimationKey));
    EXPECT_FALSE(NativeLayer::of(*a).hasAnimation(kLiftAnimationKey));
    EXPECT_EQ(opacityOf(*a), 1);
    EXPECT_EQ(NativeLayer::of(*a).value(LayerKeyPath::translationY), 0);
    EXPECT_FALSE(NativeLayer::of(*b).hasAnimation(kRevealAnimationKey));
    EXPECT_EQ(NativeLayer::of(*b).presentationValue(LayerKeyPath::opacity), 1);
    // A hidden page comes back without being added again, and a retirement cancelled never hides.
    queue.advance(1);
    EXPECT_TRUE(b->isVisible());
}

TEST_F(NativePageHostTest, anImmediateChangeHidesEveryOtherPageAndCancelsRetirements) {
    CountingPage* a = page();
    CountingPage* b = page();
    CountingPage* c = page();
    host->showPage(*a, std::nullopt);
    host->showPage(*b, std::nullopt);
    ASSERT_TRUE(host->isRetiring(*a));
    // The default policy means no motion. It also clears the retirement of a from the earlier
    // change, so no timer is left to act on a page later.
    host->showPage(*c, NativeMotionPolicy{});
    EXPECT_EQ(host->retiringCount(), 0U);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(opacityOf(*c), 1);
}

TEST_F(NativePageHostTest, theKeyboardFocusLeavesTheOldPage) {
    CountingPage* a = page();
    auto* field = new QLineEdit(a);
    CountingPage* b = page();
    host->showPage(*a, std::nullopt);
    field->setFocus();
    ASSERT_EQ(window.focusWidget(), field);
    host->showPage(*b, std::nullopt);
    // Without this, keys would still be typed into a field on a page that is on its way out.
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(NativePageHostTest, aPageTakenByAnotherHostLeavesTheFirst) {
    NativePageHost other(&window);
    other.setGeometry(0, 0, 200, 100);
    other.show();
    CountingPage* a = page();
    CountingPage* b = page();
    host->showPage(*a, std::nullopt);
    host->showPage(*b, std::nullopt);
    ASSERT_TRUE(host->isRetiring(*a));
    // Taking the page moves it to another parent, and the first host has to drop its retirement,
    // or its timer would hide a page it no longer holds.
    other.showPage(*a, std::nullopt);
    EXPECT_EQ(a->parentWidget(), &other);
    EXPECT_FALSE(host->isRetiring(*a));
    queue.advance(1);
    EXPECT_TRUE(a->isVisible()); // the first host's retirement no longer hides it

    other.showPage(*b, NativeMotionPolicy{});
    // The page taken was the current one. The host is then left with none, offers nothing to
    // accessibility and answers hit tests itself.
    EXPECT_EQ(host->current(), nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(host)->childCount(), 0);
    EXPECT_EQ(host->hitTest(QPoint(300, 250)), host);
    // The local host is destroyed before the fixture's list and would delete its child pages,
    // which the list would then delete again. Clearing the list first avoids that.
    pages.clear(); // the pages go before the hosts that hold them
}

TEST_F(NativePageHostTest, aZeroSizedHostShowsPagesAndGrowsThemLater) {
    host->resize(0, 0);
    CountingPage* a = page();
    CountingPage* b = page();
    host->showPage(*a, std::nullopt);
    host->showPage(*b, std::nullopt);
    EXPECT_EQ(host->current(), b);
    EXPECT_TRUE(b->geometry().isEmpty());
    queue.advance(1);
    host->resize(120, 80);
    EXPECT_EQ(b->geometry(), QRect(0, 0, 120, 80));
    // Page a was hidden when time advanced, and a resize reaches only the current page, so it
    // still has its empty frame.
    EXPECT_NE(a->geometry(), QRect(0, 0, 120, 80)); // hidden pages keep their frame
}

TEST_F(NativePageHostTest, aHostThatGoesAwayEndsItsRetirementsWithoutEffect) {
    auto owned = std::make_unique<NativePageHost>(&window);
    owned->resize(100, 100);
    owned->show();
    // Plain pointers suffice here: the host becomes the parent when it shows the pages and deletes
    // them with itself.
    auto* a = new CountingPage;
    auto* b = new CountingPage;
    owned->showPage(*a, std::nullopt);
    owned->showPage(*b, std::nullopt);
    owned.reset();
    // The retirement of a was still running; destroying the host has to cancel it, and advancing
    // the time afterwards shows that nothing calls back.
    EXPECT_EQ(queue.activeTimerCount(), 0U);
    queue.advance(1);
}

TEST_F(NativePageHostTest, liftOutDurationsFollowThePolicy) {
    // Given the reveal policy of the incoming page, the old one leaves in the exit time: 0.1 s as
    // a crossfade, 0.15 s under full motion though the reveal itself takes 0.25 s. Without motion
    // there is no duration at all, which is not the same as 0.
    EXPECT_EQ(
        NativePageHost::liftOutDuration(NativeMotionPolicy::decide(true, true, NativeMotionKind::reveal)),
        0.1);
    EXPECT_EQ(
        NativePageHost::liftOutDuration(NativeMotionPolicy::decide(true, false, NativeMotionKind::reveal)),
        0.15);
    EXPECT_EQ(NativePageHost::liftOutDuration(NativeMotionPolicy{}), std::nullopt);
}

// ---- The split view's grip --------------------------------------------------------------------------

TEST(NativePanelSplitView, theDividerIsTwelveWideOrNoneWhileTheRuleSaysSo) {
    NativePanelSplitView split;
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(400, 300);
    split.show();
    EXPECT_EQ(split.dividerThickness(), 12);
    EXPECT_EQ(split.handleWidth(), 12);
    bool hides = true;
    split.setHidesDividerWhen([&] { return hides; });
    // The rule is asked again on each read of dividerThickness, whereas handleWidth is a stored
    // value that changes when the rule is set or a layout runs.
    EXPECT_EQ(split.dividerThickness(), 0);
    EXPECT_EQ(split.handleWidth(), 0);
    hides = false;
    split.resize(420, 300); // a layout reads the rule again
    EXPECT_EQ(split.handleWidth(), 12);
    split.setHidesDividerWhen({});
    EXPECT_EQ(split.dividerThickness(), 12);
}

TEST(NativePanelSplitView, theGripIsAThinRoundedBarCentredInTheHandle) {
    // The bar is 2 by 32 and centred: (12 - 2) / 2 = 5 across and (300 - 32) / 2 = 134 along. The
    // other orientation swaps the two.
    EXPECT_EQ(NativePanelSplitView::gripRect(QSizeF(12, 300), Qt::Horizontal), QRectF(5, 134, 2, 32));
    EXPECT_EQ(NativePanelSplitView::gripRect(QSizeF(300, 12), Qt::Vertical), QRectF(134, 5, 32, 2));
    EXPECT_TRUE(NativePanelSplitView::gripRect(QSizeF(0, 300), Qt::Horizontal).isEmpty());

    // Drawn: grip pixels in the middle of the handle, nothing at its ends.
    NativePanelSplitView split;
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(412, 200);
    split.show();
    // A splitter has one handle for each widget, and the first is hidden; the one between two
    // widgets has index 1.
    QSplitterHandle* handle = split.handle(1);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(handle->width(), 12);
    QImage image(handle->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Drawing without the window background flag keeps the image transparent wherever the handle
    // itself paints nothing, so alpha alone shows the grip.
    handle->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // In a height of 200 the grip runs from y = 84 to 116 and from x = 5 to 7, so (5, 100) is
    // inside, (5, 10) above it and (1, 100) beside it.
    EXPECT_GT(qAlpha(image.pixel(5, 100)), 100);
    EXPECT_EQ(qAlpha(image.pixel(5, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 100)), 0);
}

// ---- Page bottom margins ----------------------------------------------------------------------------

TEST(PageBottomInsets, aTwentyFourPointBottomMarginIsMarkedAndZeroedOthersStay) {
    struct Case {
        int bottom;
        int expected;
    };
    for (const Case& c : {Case{24, 0}, Case{20, 20}, Case{0, 0}}) {
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(16, 16, 16, c.bottom);
        zeroPageBottomInsets(page);
        EXPECT_EQ(layout->contentsMargins(), QMargins(16, 16, 16, c.expected)) << c.bottom;
        // The mark stays readable after the margin has become 0; a margin of 20 is neither changed
        // nor marked.
        EXPECT_EQ(isMarkedPageBottomInset(*layout), c.bottom == 24) << c.bottom;
    }

    // A pin of the content 24 above the page's bottom edge, and one of 20.
    for (const Case& c : {Case{24, 0}, Case{20, 20}}) {
        QWidget page;
        auto* content = new QWidget;
        // The insets are passed as top, left, bottom, right, while QMarginsF starts with left, so
        // 8 turns up in second place below.
        pinToEdgesWithInsets(*content, page, 8, 12, c.bottom, 12);
        zeroPageBottomInsets(page);
        auto* edges = dynamic_cast<NativeEdgeLayout*>(page.layout());
        ASSERT_NE(edges, nullptr);
        EXPECT_EQ(edges->insetsOf(*content), QMarginsF(12, 8, 12, c.expected)) << c.bottom;
    }

    // A margin a page marked itself goes whatever its size.
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 30);
    markPageBottomInset(*layout);
    // The mark made beforehand replaces the test for 24, so a margin of 30 is cleared too.
    zeroPageBottomInsets(page);
    EXPECT_EQ(layout->contentsMargins().bottom(), 0);
}

TEST(PageBottomInsets, nestedPagesAreFoundByTheirStackOrHelpRoot) {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);

    // A plain container with a page stack inside; the stack's own children are not visited.
    auto* container = new QWidget;
    outer->addWidget(container);
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 24);
    auto* stack = new NativeStackView(Qt::Vertical);
    // The object name is what identifies the stack as a page; the plain container around it has
    // none and keeps its 24.
    stack->setObjectName(kWorkspacePageStackIdentifier);
    stack->setEdgeInsets(QMargins(20, 20, 20, 24));
    containerLayout->addWidget(stack);
    auto* insideStack = new QWidget;
    auto* insideLayout = new QVBoxLayout(insideStack);
    insideLayout->setContentsMargins(0, 0, 0, 24);
    stack->addArrangedView(*insideStack);

    // The help page's root, whose margin goes by the page rule.
    auto* help = new QWidget;
    help->setObjectName(kHowToRootIdentifier);
    auto* helpLayout = new QVBoxLayout(help);
    helpLayout->setContentsMargins(10, 10, 10, 24);
    outer->addWidget(help);

    for (QObject* child : window.children()) {
        // The children of a window include its layout, which is not a widget, so the cast filters
        // it out.
        if (auto* view = qobject_cast<QWidget*>(child))
            zeroNestedPageBottomInsets(*view);
    }
    EXPECT_EQ(stack->stackLayout().contentsMargins(), QMargins(20, 20, 20, 0));
    // The search ends at the stack, so an equal margin of 24 further inside is content spacing and
    // stays.
    EXPECT_EQ(insideLayout->contentsMargins().bottom(), 24);
    EXPECT_EQ(containerLayout->contentsMargins().bottom(), 24); // not a page's own margin
    EXPECT_EQ(helpLayout->contentsMargins(), QMargins(10, 10, 10, 0));
}

} // namespace
} // namespace zav
