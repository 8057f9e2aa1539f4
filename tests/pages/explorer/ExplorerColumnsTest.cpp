// The Explorer's columns and how a content width shares itself among them.
#include "pages/explorer/ExplorerColumns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

// The expected rows are matched by position, so a column that is added or moved needs its row at
// the same place here. The index lookup is checked against the same order.
TEST(ExplorerColumns, theElevenColumnsInOrder) {
    struct Expected {
        const char* id;
        const char* title;
        double width, minWidth;
        bool fixed, sortable, hidden;
        ExplorerColumnAlignment alignment;
    };
    using A = ExplorerColumnAlignment;
    const std::vector<Expected> expected = {
        {"favorite", "", 44, 44, true, false, false, A::natural},
        {"name", "SOUND", 240, 180, false, true, false, A::natural},
        {"wave", "WAVEFORM", 220, 120, false, false, false, A::natural},
        {"duration", "LENGTH", 88, 88, true, true, false, A::right},
        {"format", "FORMAT", 72, 72, true, true, false, A::natural},
        {"pool", "POOL", 120, 120, true, true, false, A::natural},
        {"tags", "TAGS", 140, 140, true, true, false, A::natural},
        {"actions", "ACTIONS", 120, 120, true, false, false, A::centre},
        {"license", "LICENSE", 110, 110, true, true, false, A::natural},
        {"size", "SIZE", 80, 80, false, true, true, A::right},
        {"why", "MATCHED BY", 130, 130, false, true, true, A::natural},
    };
    // ASSERT, not EXPECT: the loop below indexes both lists with one counter and would read past
    // the shorter one if the sizes differed.
    ASSERT_EQ(explorerColumns().size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const ExplorerColumnSpec& column = explorerColumns()[index];
        SCOPED_TRACE(expected[index].id);
        EXPECT_EQ(column.id, expected[index].id);
        EXPECT_EQ(column.title, expected[index].title);
        EXPECT_EQ(column.width, expected[index].width);
        // Only the name and the waveform have a minimum below their table width. For the others
        // both numbers are equal, including size and why, which are not marked as fixed.
        EXPECT_EQ(column.minWidth, expected[index].minWidth);
        EXPECT_EQ(column.fixedWidth, expected[index].fixed);
        EXPECT_EQ(column.sortable, expected[index].sortable);
        EXPECT_EQ(column.hiddenAtStart, expected[index].hidden);
        EXPECT_EQ(column.headerAlignment, expected[index].alignment);
        EXPECT_EQ(explorerColumnIndex(column.id), static_cast<int>(index));
    }
    EXPECT_EQ(explorerColumnIndex("nothing"), -1);
}

TEST(ExplorerColumns, theWorkedWidths) {
    // 500: the favourite column and the waveform, nothing optional.
    ExplorerColumnLayout narrow = layoutExplorerColumns({500, true, true});
    EXPECT_TRUE(narrow.favorite);
    EXPECT_FALSE(narrow.format || narrow.duration || narrow.pool || narrow.tags || narrow.license);
    EXPECT_TRUE(narrow.wave);
    // The fixed part is 44 for the favourite and 120 for the actions, 164 together. 500 − 164
    // leaves 336, shared as 0.64 × 336 = 215.04 for the name and 0.36 × 336 = 120.96 for the
    // waveform.
    EXPECT_NEAR(narrow.nameWidth, 215.04, 1e-9);
    EXPECT_NEAR(narrow.waveWidth, 120.96, 1e-9);

    // 1,300 with tags and licences: everything.
    ExplorerColumnLayout wide = layoutExplorerColumns({1300, true, true});
    EXPECT_TRUE(wide.format && wide.duration && wide.pool && wide.tags && wide.license && wide.wave);
    EXPECT_EQ(wide.optionalWidth, 72 + 88 + 120 + 140 + 110);
    // The optional columns take 530, so 1,300 − 164 − 530 = 606 is left; 0.64 of it is 387.84 and
    // 0.36 of it is 218.16.
    EXPECT_NEAR(wide.nameWidth, 387.84, 1e-9);
    EXPECT_NEAR(wide.waveWidth, 218.16, 1e-9);

    // 320: no favourite column, the fixed part is 120, no waveform.
    ExplorerColumnLayout tiny = layoutExplorerColumns({320, true, true});
    EXPECT_FALSE(tiny.favorite);
    EXPECT_FALSE(tiny.wave);
    // Without a waveform there is nothing to share with, so the name gets the whole 320 − 120.
    EXPECT_EQ(tiny.nameWidth, 200);
}

// A long pool name widens the pool column out of the room beyond the name and waveform columns'
// table widths (240 + 220), never past 240 and never below 120.
TEST(ExplorerColumns, thePoolColumnGrowsForALongNameWhileTheRowHasRoom) {
    struct Case {
        double contentWidth, chip, poolWidth;
    };
    // At 1,300 with tags and licences P = 606, so 146 is spare; at 1,000 (no tags, licences) P = 556.
    const Case cases[] = {
        {1300, 0, 120},   {1300, 100, 120}, {1300, 150, 150}, {1300, 240, 240},
        {1300, 400, 240}, {1000, 180, 180}, {1000, 400, 216}, {900, 400, 120},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.contentWidth) + " / " + std::to_string(each.chip));
        const bool tags = each.contentWidth >= 1300;
        const ExplorerColumnLayout layout = layoutExplorerColumns({each.contentWidth, tags, tags, each.chip});
        // The same width without a chip is the baseline: its pool column has the table width, so
        // every difference between the two layouts comes from the chip.
        const ExplorerColumnLayout plain = layoutExplorerColumns({each.contentWidth, tags, tags});
        EXPECT_EQ(layout.poolWidth, each.poolWidth);
        const double growth = each.poolWidth - 120;
        EXPECT_EQ(layout.optionalWidth, plain.optionalWidth + growth);
        // What the pool column gains is taken from the name and the waveform together, so the row
        // as a whole keeps its width.
        EXPECT_NEAR(layout.nameWidth + layout.waveWidth, plain.nameWidth + plain.waveWidth - growth, 1e-9);
        if (growth > 0) {
            // The tolerance covers rounding in the sum: at 1,000 with a chip of 400 the two
            // columns end at the limit itself, 556 − 96 = 460.
            EXPECT_GE(layout.nameWidth + layout.waveWidth, 240 + 220 - 1e-9);
        }
        EXPECT_EQ(layout.wave, plain.wave);
    }
    // A hidden pool column keeps its table width.
    EXPECT_EQ(layoutExplorerColumns({600, false, true, 400}).poolWidth, 120);
}

TEST(ExplorerColumns, eachThresholdIsInclusive) {
    struct Case {
        double width;
        // A pointer to member lets one loop read a different flag of the layout for each row.
        bool ExplorerColumnLayout::*flag;
        double threshold;
    };
    const std::vector<Case> cases = {
        {344, &ExplorerColumnLayout::favorite, 344}, {552, &ExplorerColumnLayout::duration, 552},
        {620, &ExplorerColumnLayout::pool, 620},     {760, &ExplorerColumnLayout::format, 760},
        {1040, &ExplorerColumnLayout::tags, 1040},   {1240, &ExplorerColumnLayout::license, 1240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        // Tags and licences are both allowed here, so the width alone decides each flag. Half a
        // point below the threshold must already turn it off.
        EXPECT_TRUE(layoutExplorerColumns({c.width, true, true}).*c.flag);
        EXPECT_FALSE(layoutExplorerColumns({c.width - 0.5, true, true}).*c.flag);
    }
}

TEST(ExplorerColumns, tagsNeedATaggedSoundAndLicencesTheSetting) {
    // 1040 is the threshold for tags and 1040 + 200 = 1240 the one for licences, so each column is
    // tried at its threshold and well above it. No width makes up for the missing condition.
    for (const double width : {1040.0, 1500.0, 4000.0}) {
        EXPECT_FALSE(layoutExplorerColumns({width, false, true}).tags) << width;
        EXPECT_FALSE(layoutExplorerColumns({width + 200, true, false}).license) << width;
    }
}

TEST(ExplorerColumns, theWaveformNeedsRoomAndAWideEnoughList) {
    // 463 leaves P = 299: no waveform, the name takes all of it.
    ExplorerColumnLayout below = layoutExplorerColumns({463, true, true});
    EXPECT_FALSE(below.wave);
    EXPECT_EQ(below.nameWidth, 299);
    // 464 leaves P = 300: the waveform shows, the name keeps 0.64 × 300 = 192.
    ExplorerColumnLayout at = layoutExplorerColumns({464, true, true});
    EXPECT_TRUE(at.wave);
    EXPECT_NEAR(at.nameWidth, 192, 1e-9);
    // 0.36 × 300 would be 108, so the waveform is held at its minimum of 120.
    EXPECT_NEAR(at.waveWidth, 120, 1e-9);
    // Columns that eat the width: at 760 everything but tags and licence, P = 760 − 164 − 280 = 316.
    ExplorerColumnLayout crowded = layoutExplorerColumns({760, true, true});
    EXPECT_TRUE(crowded.wave);
    // 316 is still above the 300 that the waveform needs, so gaining the format column at 760 does
    // not cost it.
    EXPECT_NEAR(crowded.nameWidth, 0.64 * 316, 1e-9);
}

TEST(ExplorerColumns, aContentWidthOfNothingOrNotANumberCountsAsTheFloor) {
    const ExplorerColumnLayout floor = layoutExplorerColumns({300, true, true});
    EXPECT_EQ(layoutExplorerColumns({0, true, true}), floor);
    EXPECT_EQ(layoutExplorerColumns({-50, true, true}), floor);
    // Comparing whole layouts also shows that no NaN got into a field, as NaN is unequal to
    // itself.
    EXPECT_EQ(layoutExplorerColumns({std::numeric_limits<double>::quiet_NaN(), true, true}), floor);
    EXPECT_EQ(floor.usableWidth, 300);
    // 300 is below 344, so there is no favourite column and the fixed part is 120: 300 − 120 =
    // 180, the name's minimum.
    EXPECT_EQ(floor.nameWidth, 180);
    EXPECT_FALSE(floor.wave);
}

TEST(ExplorerColumns, widthsMoveOnlyBeyondHalfAPoint) {
    EXPECT_FALSE(explorerWidthChanged(215, 215.04));
    // A difference of exactly 0.5 does not count as a change; 215.5 and 215 are exact as doubles,
    // so this tests the limit itself.
    EXPECT_FALSE(explorerWidthChanged(215, 215.5));
    EXPECT_TRUE(explorerWidthChanged(215, 215.51));
    EXPECT_TRUE(explorerWidthChanged(240, 215.04));
}

TEST(ExplorerColumns, theEmptyViewIsCentredAndBounded) {
    // The view is at most 380 wide: (800 − 380) / 2 = 210 and (400 − 200) / 2 = 100. In a list 300
    // wide a margin of 24 on each side leaves 252.
    EXPECT_EQ(explorerEmptyViewFrame(800, 400, 200), (ExplorerEmptyFrame{210, 100, 380, 200}));
    EXPECT_EQ(explorerEmptyViewFrame(300, 400, 200), (ExplorerEmptyFrame{24, 100, 252, 200}));
    // Taller than the list: as high as the list. Nothing to show in: one point.
    EXPECT_EQ(explorerEmptyViewFrame(800, 150, 200), (ExplorerEmptyFrame{210, 0, 380, 150}));
    const ExplorerEmptyFrame none = explorerEmptyViewFrame(0, 0, 0);
    EXPECT_EQ(none.width, 1);
    EXPECT_EQ(none.height, 1);
}

} // namespace
} // namespace zav
