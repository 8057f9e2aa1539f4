#include "pages/organize/OrganizeBoardGeometry.h"

#include "model/NativeFolderPoolIndex.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace zav {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OrganizeBoardGeometry, lanesArePitched292ApartAndTheBoardHasNoTrailingGap) {
    EXPECT_EQ(boardWidth(0), 0);
    EXPECT_EQ(boardWidth(1), 280);
    EXPECT_EQ(boardWidth(3), 864);
    EXPECT_EQ(boardWidth(2000), 292.0 * 2000 - 12);
    EXPECT_EQ(laneFrame(0, 500), (LaneFrame{0, 0, 280, 500}));
    EXPECT_EQ(laneFrame(2, 500), (LaneFrame{584, 0, 280, 500}));
    // A board with no height, or a height that is not a number, has lanes 0 high.
    EXPECT_EQ(laneFrame(1, 0).height, 0);
    EXPECT_EQ(laneFrame(1, -20).height, 0);
    EXPECT_EQ(laneFrame(1, kNaN).height, 0);
}

TEST(OrganizeBoardGeometry, theVisibleRangeCoversEveryLaneTheRectangleTouches) {
    struct Case {
        double minX;
        double maxX;
        std::size_t columns;
        std::size_t ids;
        ColumnRange range;
    };
    const Case cases[] = {
        {0, 584, 10, 10, {0, 2}},
        {0, 585, 10, 10, {0, 3}},
        {292, 584, 10, 10, {1, 2}},
        {0, 2000, 3, 10, {0, 3}},     // fewer columns than ids: the columns bound it
        {0, 2000, 10, 2, {0, 2}},     // and fewer ids than columns
        {5000, 6000, 3, 3, {3, 3}},   // scrolled past the end: nothing
        {0, 0, 10, 10, {0, 0}},       // a board 0 wide shows nothing
        {-300, 100, 10, 10, {0, 1}},  // negative offsets count as 0
        {kNaN, 600, 10, 10, {0, 3}},  // a minimum that is not a number counts as 0
        {300, kNaN, 10, 10, {1, 1}},  // a maximum that is not a number gives an empty range
        {600, 300, 10, 10, {2, 2}},   // a maximum left of the minimum: empty
        {0, 1e300, 2000, 2000, {0, 2000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleColumnRange(c.minX, c.maxX, c.columns, c.ids), c.range) << c.minX << " … " << c.maxX;
    }
}

TEST(OrganizeBoardGeometry, theToolbarDropsItsTitlesBelowTheWidthOfItsMode) {
    EXPECT_TRUE(compactToolbarFor(1119, PoolBrowsingMode::automatic));
    EXPECT_FALSE(compactToolbarFor(1120, PoolBrowsingMode::automatic));
    EXPECT_FALSE(compactToolbarFor(1119, PoolBrowsingMode::folders));
    EXPECT_FALSE(compactToolbarFor(840, PoolBrowsingMode::folders));
    EXPECT_TRUE(compactToolbarFor(839, PoolBrowsingMode::folders));
    EXPECT_TRUE(compactToolbarFor(0, PoolBrowsingMode::folders));
    EXPECT_TRUE(compactToolbarFor(kNaN, PoolBrowsingMode::automatic));
}

TEST(OrganizeBoardGeometry, theSignatureFollowsLibraryListSearchAndQuery) {
    EXPECT_EQ(boardSignature(4, 10, 3, 7, ""), "4:7:0:");
    // Peaks raise the list and peaks revisions together: the same signature.
    EXPECT_EQ(boardSignature(4, 11, 4, 7, ""), boardSignature(4, 10, 3, 7, ""));
    // Without a query the search revision does not count.
    EXPECT_EQ(boardSignature(4, 10, 3, 8, ""), boardSignature(4, 10, 3, 7, ""));
    EXPECT_EQ(boardSignature(4, 10, 3, 7, "rain"), "4:7:7:rain");
    EXPECT_NE(boardSignature(4, 10, 3, 8, "rain"), boardSignature(4, 10, 3, 7, "rain"));
    EXPECT_NE(boardSignature(5, 10, 3, 7, ""), boardSignature(4, 10, 3, 7, ""));
    EXPECT_NE(boardSignature(4, 11, 3, 7, ""), boardSignature(4, 10, 3, 7, ""));
    // A query that itself holds the separator keeps its place at the end.
    EXPECT_EQ(boardSignature(1, 1, 0, 2, "a:b"), "1:1:2:a:b");
}

TEST(OrganizeBoardGeometry, automaticIDsAreTheTextIDsOfThePoolListEachOnce) {
    const auto list = nlohmann::json::parse(R"([
        ["impacts", "Impacts", []],
        [42, "Number", []],
        [],
        "loose",
        [null],
        ["custom-ab12cd34", "Mine", ["x"]],
        ["impacts", "Again", []],
        ["misc", "Other", []]
    ])");
    EXPECT_EQ(automaticColumnIDs(list), (std::vector<std::string>{"impacts", "custom-ab12cd34", "misc"}));
    EXPECT_TRUE(automaticColumnIDs(nlohmann::json::object()).empty());
    EXPECT_TRUE(automaticColumnIDs(nlohmann::json()).empty());

    nlohmann::json many = nlohmann::json::array();
    for (int index = 0; index < 2000; ++index) {
        many.push_back({"custom-" + std::to_string(index), "Pool", nlohmann::json::array()});
    }
    const auto ids = automaticColumnIDs(many);
    ASSERT_EQ(ids.size(), 2000u);
    EXPECT_EQ(ids.front(), "custom-0");
    EXPECT_EQ(ids.back(), "custom-1999");
}

TEST(OrganizeBoardGeometry, folderIDsNameEachFolderOnceWhateverItsPath) {
    NativeFolderPoolIndex index;
    std::string deep;
    for (int level = 0; level < 300; ++level) {
        deep += (level == 0 ? "" : "/") + std::string("d");
    }
    const std::string longName(10000, 'n');
    index.paths = {"", "Rain", "Rain//Heavy", deep, longName, "Rain"};
    const auto ids = folderColumnIDs(index);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], "folder:");
    EXPECT_EQ(ids[2], "folder:Rain//Heavy");
    EXPECT_EQ(ids[3], "folder:" + deep);
    EXPECT_EQ(ids[4], "folder:" + longName);
}

TEST(OrganizeBoardGeometry, aSoundLiesInTheFolderColumnOfItsPathWithoutEmptyParts) {
    EXPECT_EQ(folderColumnID("Rain/Heavy/drop.wav"), "folder:Rain/Heavy");
    EXPECT_EQ(folderColumnID("drop.wav"), "folder:");
    EXPECT_EQ(folderColumnID("/Rain//Heavy/drop.wav"), "folder:Rain/Heavy");
    EXPECT_EQ(folderColumnID(""), "folder:");
    EXPECT_EQ(folderColumnID("a/"), "folder:a");
}

TEST(OrganizeBoardGeometry, eachToolbarViewSlidesByItsShiftLessItsParents) {
    // The header stack moves 40 left; the cluster inside it 40 as well (so 0 of its own); the
    // button inside the cluster 100 in all (60 of its own).
    const ToolbarEdges shifts = relativeSlideShifts({500, 620, 800}, {460, 580, 700});
    EXPECT_EQ(shifts[0], 40);
    EXPECT_EQ(shifts[1], 0);
    EXPECT_EQ(shifts[2], 60);
    const ToolbarEdges none = relativeSlideShifts({10, 20, 30}, {10, 20, 30});
    EXPECT_EQ(none, (ToolbarEdges{0, 0, 0}));
}

TEST(OrganizeBoardGeometry, theScrollerShowsOnlyWhenTheBoardIsMoreThanOnePointWider) {
    EXPECT_EQ(scrollExtent(864, 900), 0);
    EXPECT_EQ(scrollExtent(901, 900), 1);
    EXPECT_FALSE(scrollerShows(scrollExtent(901, 900)));
    EXPECT_TRUE(scrollerShows(scrollExtent(901.5, 900)));
    EXPECT_EQ(scrollExtent(kNaN, 900), 0);
    EXPECT_EQ(navigationOffset(0.5, 1900, 900), 500);
    EXPECT_EQ(navigationOffset(-3, 1900, 900), 0);
    EXPECT_EQ(navigationOffset(7, 1900, 900), 1000);
    EXPECT_EQ(navigationOffset(kNaN, 1900, 900), 0);
    EXPECT_EQ(navigationOffset(1, 500, 900), 0);
}

} // namespace
} // namespace zav
