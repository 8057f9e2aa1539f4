/*
 * Checks the layout arithmetic for segmented controls, flowing tile grids, cards and a loading
 * skeleton. For the flow, width and tile count give the columns, the columns and the row limit
 * give the number of tiles shown, and the rest is reported as overflow. Results are compared
 * exactly, which works because widths, edges and heights are rounded to whole points.
 */
#include "studio/viewcore/StudioFrameGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

TEST(StudioSegments, naturalWidthsAndFillingShareTheSpareWidthEqually) {
    const std::vector<double> titles{30.2, 41, 12.5};
    // Each title is rounded up and gets 20 points: 30.2 becomes 31 + 20 = 51.
    EXPECT_EQ(studioSegmentWidths(titles, false, 500), (std::vector<double>{51, 61, 33}));
    // Natural width 145 + 4 = 149: 150 more points give each segment 50 more.
    EXPECT_EQ(studioSegmentWidths(titles, true, 299), (std::vector<double>{101, 111, 83}));
    EXPECT_EQ(studioSegmentWidths(titles, true, 120), (std::vector<double>{51, 61, 33})) << "narrower keeps natural";
    EXPECT_TRUE(studioSegmentWidths({}, true, 300).empty());
}

TEST(StudioSegments, rectanglesAndHitsTwoPointsAboveAndBelow) {
    const std::vector<double> widths{51, 61, 33};
    EXPECT_EQ(studioSegmentRect(widths, 0, 26), (StudioRect{2, 2, 51, 22}));
    EXPECT_EQ(studioSegmentRect(widths, 2, 26), (StudioRect{114, 2, 33, 22}));
    EXPECT_FALSE(studioSegmentRect(widths, 3, 26));
    struct Case {
        double x, y;
        std::optional<std::size_t> index;
    };
    // Segments touch, and a shared edge belongs to the right one: the first covers 2 up to but not
    // including 53. Hits reach the control's full height of 26, though the drawn segment runs from
    // 2 to 24. Beyond the last segment's end at 147 nothing is hit.
    const Case cases[] = {{10, 0.5, 0}, {10, 25.5, 0}, {60, 13, 1}, {53, 13, 1}, {52.9, 13, 0},
                          {1, 13, std::nullopt}, {147.5, 13, std::nullopt}, {60, 26.5, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(studioSegmentAt(widths, 26, c.x, c.y), c.index) << c.x << "," << c.y;
    }
    EXPECT_FALSE(studioSegmentAt({}, 26, 10, 10));
}

TEST(StudioFlow, columnsFollowTheWidthTheCapAndBalance) {
    StudioFlowSettings settings{200, 84, std::nullopt, false, std::nullopt};
    EXPECT_EQ(studioFlowColumns(settings, 0, 10), 1);
    EXPECT_EQ(studioFlowColumns(settings, 199, 10), 1);
    // n columns need 200n + 12(n − 1) points, so 412 is exactly enough for two. A width too small
    // for one column still gives one.
    EXPECT_EQ(studioFlowColumns(settings, 412, 10), 2);
    EXPECT_EQ(studioFlowColumns(settings, 1000, 10), 4);
    settings.maxColumns = 3;
    EXPECT_EQ(studioFlowColumns(settings, 1000, 10), 3);
    settings.maxColumns = 0; // taken as 1
    EXPECT_EQ(studioFlowColumns(settings, 1000, 10), 1);

    settings = {200, 84, 4, true, std::nullopt};
    struct Case {
        int visible;
        int columns;
    };
    // Room for 4: 6 give 3 (two full rows), 8 give 4, 5 and 7 fall to 1, 3 tiles keep 4 (one row).
    for (const Case c : {Case{6, 3}, Case{8, 4}, Case{5, 1}, Case{7, 1}, Case{3, 4}, Case{4, 4}, Case{9, 3}}) {
        EXPECT_EQ(studioFlowColumns(settings, 1000, c.visible), c.columns) << c.visible;
    }
}

TEST(StudioFlow, maxRowsShowsWholeRowsAndCountsTheRestAsOverflow) {
    StudioFlowSettings settings{100, 50, std::nullopt, false, 1};
    // 3 columns at 336 points: 3 shown, 4 overflow; widened to 4 columns: 4 shown, 3 overflow.
    StudioFlowPass pass = layoutStudioFlow(settings, 336, 7, std::nullopt);
    EXPECT_EQ(pass.columns, 3);
    EXPECT_EQ(pass.frames.size(), 3u);
    EXPECT_EQ(pass.overflow, 4);
    pass = layoutStudioFlow(settings, 448, 7, std::nullopt);
    EXPECT_EQ(pass.frames.size(), 4u);
    EXPECT_EQ(pass.overflow, 3);

    // A limit of 0 rows is a real limit and hides all the tiles, unlike an absent one.
    settings.maxRows = 0;
    pass = layoutStudioFlow(settings, 448, 7, std::nullopt);
    EXPECT_TRUE(pass.frames.empty());
    EXPECT_EQ(pass.overflow, 7);
    EXPECT_EQ(pass.height, 0);

    settings.maxRows = std::nullopt;
    pass = layoutStudioFlow(settings, 448, 0, std::nullopt);
    EXPECT_TRUE(pass.frames.empty());
    EXPECT_EQ(pass.overflow, 0);
    EXPECT_EQ(pass.height, 0);
}

TEST(StudioFlow, framesMeetAtWholePointsWithTwelvePointGutters) {
    const StudioFlowSettings settings{100, 50, std::nullopt, false, std::nullopt};
    // 3 columns in 331 points: columns of 102.333.
    const StudioFlowPass pass = layoutStudioFlow(settings, 331, 5, std::nullopt);
    ASSERT_EQ(pass.columns, 3);
    // The edges are rounded, not the widths. The second column runs from 114.33 to 216.67, so from
    // 114 to 217, which makes it 103 wide while its neighbours have 102. Rounding widths instead
    // would let the error add up across a row.
    const std::vector<StudioRect> expected{{0, 0, 102, 50},   {114, 0, 103, 50},  {229, 0, 102, 50},
                                           {0, 62, 102, 50}, {114, 62, 103, 50}};
    EXPECT_EQ(pass.frames, expected);
    EXPECT_EQ(pass.height, 112);
    for (std::size_t i = 0; i + 1 < 3; ++i) {
        EXPECT_EQ(pass.frames[i + 1].x - pass.frames[i].maxX(), 12);
    }
}

TEST(StudioFlow, rowHeightIsTileHeightMeasuredCardsOrTheTileAspect) {
    StudioFlowSettings settings{200, 84, std::nullopt, false, std::nullopt};
    // The measured height of 130 counts only once a column cap is set.
    EXPECT_EQ(studioFlowRowHeight(settings, 900, 4, 130.0), 84) << "without a cap rows keep the tile height";
    settings.maxColumns = 4;
    EXPECT_EQ(studioFlowRowHeight(settings, 0, 1, 130.0), 84) << "width 0";
    EXPECT_EQ(studioFlowRowHeight(settings, 900, 4, 130.0), 130);
    // Columns of 216 points: 216 × 84 / 200 = 90.72, rounded 91; narrower never below 84.
    EXPECT_EQ(studioFlowRowHeight(settings, 900, 4, std::nullopt), 91);
    // Columns of 144 points would give 144 × 84 ÷ 200 = 60.48, so the tile height holds as the
    // minimum.
    EXPECT_EQ(studioFlowRowHeight(settings, 300, 2, std::nullopt), 84);
}

TEST(StudioCards, narrowAndWideFormsAndTheThreeLineCap) {
    EXPECT_EQ(studioCardDetailWidth(259), 227);
    // From 260 points on, the detail text loses 88 points of the width instead of 32, so it is
    // narrower here than in a card one point smaller.
    EXPECT_EQ(studioCardDetailWidth(260), 172);
    const double threeLines = 46;
    struct Case {
        double width, text, height;
    };
    // Text height is rounded up and cut to three lines first. The narrow form adds 108; the wide
    // form adds 20, keeps at least 40, then adds 32.
    const Case cases[] = {
        {259, 14.2, 123},  // ⌈15 + 108⌉
        {259, 75, 154},    // five lines cut to three: 46 + 108
        {260, 14.2, 72},   // max(15 + 20, 40) + 32
        {260, 30, 82},     // 30 + 20 + 32
        {260, 75, 98},     // 46 + 20 + 32
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioCardHeight(c.width, threeLines, c.text), c.height) << c.width << " " << c.text;
    }
}

TEST(StudioSkeleton, barsChipsAndCardsOfA600By400View) {
    const std::vector<StudioSkeletonBar> bars = studioSkeletonBars(600, 400);
    std::vector<double> chipXs;
    for (const StudioSkeletonBar& bar : bars) {
        // Only the chips have their top at 66, which picks them out of the flat list of bars.
        if (bar.rect.y == 66) {
            chipXs.push_back(bar.rect.x);
        }
    }
    EXPECT_EQ(chipXs, (std::vector<double>{24, 110, 196, 282, 368, 454}));
    const StudioSkeletonGrid grid = studioSkeletonGrid(600);
    EXPECT_EQ(grid.columns, 3);
    // 600 less 24 at each side is 552, and two gaps of 12 leave 528 ÷ 3 = 176.
    EXPECT_EQ(grid.cardWidth, 176);
    EXPECT_EQ(grid.cardHeight, 124); // round(176 × 104 / 148) = 123.68
    // Header 5, chips 6, then two sections (y 116 and 116 + 22 + 124 + 24 = 286): a heading and 3 cards each.
    ASSERT_EQ(bars.size(), 5u + 6u + 8u);
    EXPECT_EQ(bars[11], (StudioSkeletonBar{{24, 116, 96, 14}, 8}));
    EXPECT_EQ(bars[12], (StudioSkeletonBar{{24, 138, 176, 124}, 16}));
    EXPECT_EQ(bars[14], (StudioSkeletonBar{{400, 138, 176, 124}, 16}));
    EXPECT_EQ(bars[15].rect.y, 286);

    EXPECT_EQ(studioSkeletonBars(600, 116).size(), 11u) << "116 points or less: header and chips only";
    EXPECT_EQ(studioSkeletonGrid(40).columns, 1);
    EXPECT_EQ(studioSkeletonGrid(5000).columns, 8);
}

} // namespace
} // namespace zav
