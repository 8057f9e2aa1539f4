/*
 * Checks how a flow arranges equal tiles in rows and how suggestion cards measure, draw and run.
 * The width decides the column count, the visible tiles and the caps decide the rows, and tiles
 * left over are reported through a callback. Most tests run layout passes by hand on an unshown
 * flow; one puts the flow into a real page to see it grow and shrink. The expected positions
 * assume gaps of 12 between tiles.
 */
#include "studio/viewcore/StudioFrameGeometry.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioSuggestionCard.h"

#include "QtTestSupport.h"
#include "StudioViewsTestSupport.h"

#include <QAccessible>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zav {
namespace {

// The tiles have no content and no size of their own, so the tile size given to the flow alone
// decides the arrangement.
std::vector<QWidget*> plainTiles(int count) {
    std::vector<QWidget*> tiles;
    for (int i = 0; i < count; ++i) {
        tiles.push_back(new QWidget);
    }
    return tiles;
}

// Lays the flow out at `width` (its height for that width).
void layOut(NativeStudioFlow& flow, int width) {
    // The height is kept at 1 or more, because a flow without rows asks for 0.
    flow.resize(width, std::max(flow.heightForWidth(width), 1));
    flow.layout()->activate();
    // Resizing an unshown widget does not bring its layout up to date, so the pass is run
    // directly.
    flow.flowLayout().setGeometry(flow.rect());
}

TEST(StudioFlowView, overflowIsReportedOnTheFirstPassAndOnEachChange) {
    NativeStudioFlow flow(plainTiles(7), 100, 50);
    std::vector<int> reports;
    flow.onOverflow = [&](int overflow) { reports.push_back(overflow); };
    // Seven tiles of 100 need 7 × 112 − 12 = 772, so all of them fit on one row.
    layOut(flow, 800);
    EXPECT_EQ(reports, std::vector<int>{0}) << "the first layout reports, also 0";
    flow.setMaxRows(1);
    // Three columns need 324 and four need 436, so one row shows 3 of 7 and leaves 4.
    layOut(flow, 336); // 3 columns
    EXPECT_EQ(flow.shownTiles().size(), 3u);
    EXPECT_EQ(flow.tiles()[3]->geometry(), QRect()) << "tiles that do not show get an empty frame";
    layOut(flow, 448); // 4 columns
    // The same width again adds no report, which is why only one 3 follows the 4.
    layOut(flow, 448);
    EXPECT_EQ(reports, (std::vector<int>{0, 4, 3}));
    // The fourth column starts at 3 × (103 + 12) = 345.
    EXPECT_EQ(flow.tiles()[3]->geometry(), QRect(345, 0, 103, 50)) << "columns of (448 - 36) / 4";

    flow.setMaxRows(0);
    layOut(flow, 448);
    // With no rows allowed every tile is overflow.
    EXPECT_EQ(reports.back(), 7);
    EXPECT_EQ(flow.heightForWidth(448), 0);

    NativeStudioFlow empty({}, 100, 50);
    empty.setMaxColumns(0);
    std::vector<int> emptyReports;
    empty.onOverflow = [&](int overflow) { emptyReports.push_back(overflow); };
    layOut(empty, 0);
    EXPECT_EQ(emptyReports, std::vector<int>{0});
    EXPECT_EQ(empty.maxColumns(), 1) << "a cap of 0 columns is taken as 1";
    EXPECT_EQ(empty.heightForWidth(0), 0);
}

TEST(StudioFlowView, hiddenTilesTakeNoPlaceAndDoNotCountTowardBalance) {
    std::vector<QWidget*> tiles = plainTiles(7);
    NativeStudioFlow flow(tiles, 200, 84);
    flow.setMaxColumns(4);
    flow.setBalanced(true);
    std::vector<int> reports;
    flow.onOverflow = [&](int overflow) { reports.push_back(overflow); };
    layOut(flow, 900);
    // Four columns would fit in 900. Seven has no divisor from 2 to 4, so one column is the only
    // way to full rows; six tiles split evenly into three.
    EXPECT_EQ(flow.columnCount(), 1) << "7 visible tiles balance to one column";
    tiles[2]->hide();
    // The width stays at 900, and a pass at an unchanged width places nothing, so the hidden tile
    // has to be announced by invalidating.
    flow.flowLayout().invalidate();
    layOut(flow, 900);
    EXPECT_EQ(flow.visibleTiles().size(), 6u);
    EXPECT_EQ(flow.columnCount(), 3);
    // Columns of (900 − 24) / 3 = 292; plain tiles keep the tile's aspect: round(292 × 84 / 200) = 123.
    EXPECT_EQ(flow.rowHeight(), 123);
    // The fourth tile is now the third visible one: 2 × (292 + 12) = 608.
    EXPECT_EQ(tiles[3]->geometry(), QRect(608, 0, 292, 123)) << "the hidden tile leaves no gap";
    EXPECT_EQ(flow.heightForWidth(900), 2 * 123 + 12);
    EXPECT_EQ(reports, std::vector<int>{0});
}

TEST(StudioFlowView, cardRowsAreMeasuredAndCappedAtThreeLines) {
    const QString shortDetail = "Start from a tone.";
    const QString longDetail = QString("A long explanation that needs many lines to say what it says. ").repeated(6);
    auto* small = new NativeStudioSuggestionCard("sparkles", "Make a sound", shortDetail, {});
    auto* large = new NativeStudioSuggestionCard("Interface", "Describe it", longDetail, {});
    NativeStudioFlow flow({small, large}, 200, 84);
    flow.setMaxColumns(2);
    layOut(flow, 700); // columns of (700 − 12) / 2
    const double c = studioFlowColumnWidth(700, flow.columnCount());
    ASSERT_GE(c, 260) << "the wide form";
    const double three = NativeStudioSuggestionCard::threeLinesHeight();
    // The text block counts as at least 40 high, and 32 is added around it.
    EXPECT_EQ(large->measuredHeight(c), std::ceil(std::max(three + 20, 40.0) + 32)) << "five lines count as three";
    EXPECT_EQ(flow.rowHeight(), large->measuredHeight(c));
    // The small card is stretched to the row height set by the larger one.
    EXPECT_EQ(small->height(), int(flow.rowHeight()));
    // The narrow form stacks: 92 + 16 below the detail.
    EXPECT_EQ(large->measuredHeight(259), std::ceil(three + 108));
    EXPECT_EQ(small->measuredHeight(259),
              std::ceil(NativeStudioSuggestionCard::detailTextHeight(shortDetail, 227) + 108));

    // Width 0 with a cap: the tile height.
    EXPECT_EQ(flow.rowHeightAt(0), 84);
}

TEST(StudioFlowView, aPassAtAnUnchangedWidthPlacesNothing) {
    NativeStudioFlow flow(plainTiles(40), 120, 80);
    layOut(flow, 640);
    // Later counts are compared with this one, so the passes needed for the first layout do not
    // matter.
    const int passes = flow.flowLayout().placingPasses();
    flow.flowLayout().setGeometry(flow.rect());
    flow.flowLayout().setGeometry(flow.rect());
    EXPECT_EQ(flow.flowLayout().placingPasses(), passes);
    layOut(flow, 700);
    // The helper both activates the layout and sets its geometry, yet the new width costs a single
    // placing pass.
    EXPECT_EQ(flow.flowLayout().placingPasses(), passes + 1);
    EXPECT_EQ(flow.lastWidth(), 700);
}

TEST(StudioFlowView, aFlowInAStackGrowsWithItsRows) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* flow = new NativeStudioFlow(plainTiles(6), 100, 40);
    column->addWidget(flow);
    // The stretch takes the spare height of the page; without it the flow could be given more than
    // its rows need.
    column->addStretch();
    page.resize(336, 400); // 3 columns, 2 rows
    page.show();
    // The height follows the width through posted layout events, which must run before it is read.
    test::runPostedEvents();
    EXPECT_EQ(flow->height(), 2 * 40 + 12);
    page.resize(560, 400); // 5 columns, 2 rows; 6 × 112 − 12 = 660 for one row
    test::runPostedEvents();
    page.resize(700, 400); // 6 columns, 1 row
    test::runPostedEvents();
    // Six tiles need 660, so at 700 the second row disappears and the flow must shrink again, not
    // just grow.
    EXPECT_EQ(flow->height(), 40);
}

TEST(StudioSuggestionCardView, aReleaseInsideRunsAndOutsideDoesNot) {
    int runs = 0;
    NativeStudioSuggestionCard card("sparkles", "Make a sound", "Start from a tone.", [&] { ++runs; });
    card.resize(300, 90);
    test::sendMouse(card, QEvent::MouseButtonPress, 20);
    // The card is 300 wide, so 400 lies outside. The press before it must not leave anything that
    // runs later.
    test::sendMouse(card, QEvent::MouseButtonRelease, 400);
    EXPECT_EQ(runs, 0);
    test::sendMouse(card, QEvent::MouseButtonPress, 20);
    test::sendMouse(card, QEvent::MouseButtonRelease, 40);
    EXPECT_EQ(runs, 1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Make a sound");
    EXPECT_EQ(card.toolTip(), "Start from a tone.");
    // Assistive technology runs the same action without any mouse event.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(runs, 2);
}

// The icon tile's tint, probed where each form puts it: at the top left below 260 points, vertically
// centred at the left from 260 on.
TEST(StudioSuggestionCardView, narrowCardsStackTheIconAboveAndWideOnesBesideTheText) {
    const auto tinted = [](NativeStudioSuggestionCard& card, QPoint point) {
        const QImage image = card.grab().toImage();
        const QColor colour = image.pixelColor(point);
        // The margin of 8 keeps nearly neutral greys from counting as tinted.
        return colour.blue() > colour.red() + 8; // the accent wash
    };
    NativeStudioSuggestionCard narrow("sparkles", "Describe a sound", "Write what you hear.", {});
    // 259 is the last narrow width and 260 the first wide one, so the two cards differ by a single
    // point.
    narrow.resize(259, 140);
    EXPECT_TRUE(tinted(narrow, QPoint(20, 20)));
    EXPECT_FALSE(tinted(narrow, QPoint(20, 65)));
    NativeStudioSuggestionCard wide("sparkles", "Describe a sound", "Write what you hear.", {});
    wide.resize(260, 140);
    EXPECT_FALSE(tinted(wide, QPoint(20, 20)));
    // A tile 40 high centred in 140 starts at (140 − 40) / 2 = 50.
    EXPECT_TRUE(tinted(wide, QPoint(20, 65))); // the tile spans 50 … 90
}

} // namespace
} // namespace zav
