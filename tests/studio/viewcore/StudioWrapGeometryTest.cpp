/*
 * Checks two layout calculations on plain numbers: wrapping items into rows with an optional
 * toggle, and squeezing a toolbar until it fits. A wrap pass takes sizes, gap, width, toggle size
 * and the collapsed flag, and returns frames, hidden flags and a height. The toolbar part first
 * builds an ordered list of steps, then applies them one by one through callbacks while the
 * measured width is too large.
 */
#include "studio/viewcore/StudioToolbarSqueeze.h"
#include "studio/viewcore/StudioWrapGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

// With gaps of 8 the chips need 60 + 80 + 50 + 70 + 24 = 284 on one row.
const std::vector<StudioSize> kChips{{60, 26}, {80, 26}, {50, 26}, {70, 26}};

TEST(StudioWrap, rowsWrapLikeWordsAndTheFirstItemOfARowNeverWraps) {
    // 60 + 8 + 80 = 148 fits in 160, a third chip would reach 206, so the second row starts at 26
    // + 8 = 34.
    const StudioWrapPass pass = layoutStudioWrap(kChips, 8, 160, std::nullopt, false);
    const std::vector<StudioRect> expected{{0, 0, 60, 26}, {68, 0, 80, 26}, {0, 34, 50, 26}, {58, 34, 70, 26}};
    EXPECT_EQ(pass.frames, expected);
    EXPECT_EQ(pass.height, 60);
    EXPECT_FALSE(pass.toggleShown);

    const StudioWrapPass wide = layoutStudioWrap({{300, 20}, {40, 30}}, 8, 100, std::nullopt, false);
    EXPECT_EQ(wide.frames[0], (StudioRect{0, 0, 300, 20})) << "wider than the row, alone and whole";
    EXPECT_EQ(wide.frames[1], (StudioRect{0, 28, 40, 30}));
    EXPECT_EQ(layoutStudioWrap({}, 8, 100, StudioSize{20, 20}, true).height, 0);
}

TEST(StudioWrap, aToggleShowsOnlyWhenTheItemsNeedMoreThanOneRow) {
    const StudioWrapPass pass = layoutStudioWrap(kChips, 8, 1000, StudioSize{40, 20}, true);
    EXPECT_FALSE(pass.toggleShown);
    EXPECT_EQ(pass.hidden, std::vector<bool>(4, false)) << "collapsed has no effect on one row";
    EXPECT_EQ(pass.height, 26);
}

TEST(StudioWrap, collapsedShowsTheFirstLineBesideTheToggle) {
    // Width 200, toggle 40: 40 + 0 + 60 + 8 fits, 40 + 68 + 80 + 8 = 196 fits, 40 + 156 + 50 + 8 does not;
    // the fourth would not fit either, and is hidden even if it did.
    const StudioWrapPass pass = layoutStudioWrap(kChips, 8, 200, StudioSize{40, 20}, true);
    EXPECT_EQ(pass.hidden, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(pass.frames[1], (StudioRect{68, 0, 80, 26}));
    EXPECT_TRUE(pass.toggleShown);
    // The toggle follows the second chip at 148 + 8 and is centred on the row: (26 − 20) / 2 = 3.
    EXPECT_EQ(pass.toggleFrame, (StudioRect{156, 3, 40, 20}));
    EXPECT_EQ(pass.height, 26);

    const StudioWrapPass narrow = layoutStudioWrap(kChips, 8, 50, StudioSize{40, 20}, true);
    EXPECT_EQ(narrow.hidden, std::vector<bool>(4, true));
    EXPECT_EQ(narrow.toggleFrame, (StudioRect{0, 3, 40, 20}));
    // With every chip hidden the height ends at the toggle's bottom, 3 + 20.
    EXPECT_EQ(narrow.height, 23);
}

TEST(StudioWrap, expandedTheToggleFollowsTheLastItemOrTakesItsOwnRow) {
    const StudioWrapPass follows = layoutStudioWrap(kChips, 8, 200, StudioSize{40, 20}, false);
    // Rows: 60, 80 | 50, 70 (58 … 128); the toggle after it at 136.
    EXPECT_EQ(follows.toggleFrame, (StudioRect{136, 37, 40, 20}));
    EXPECT_EQ(follows.height, 60);
    const StudioWrapPass own = layoutStudioWrap(kChips, 8, 160, StudioSize{40, 20}, false);
    // 40 + 136 > 160: a row of its own below the last item (bottom 60).
    EXPECT_EQ(own.toggleFrame, (StudioRect{0, 71, 40, 20}));
    EXPECT_EQ(own.height, 91);
}

TEST(StudioToolbarSqueeze, stepsRunSqueezablesThenShortTitlesThenIconGroups) {
    using Kind = StudioToolbarStep::Kind;
    // 0, 1: squeezable (1 has no symbol); 2, 3, 4: tools (3 has no symbol, 4 no short title).
    const std::vector<StudioToolbarPillLook> pills{{true, false}, {false, false}, {true, true}, {false, true}, {true, false}};
    // Without groups the tools lose their titles from last to first, and pills 1 and 3 get no icon
    // step because they have no symbol to show instead.
    const std::vector<StudioToolbarStep> lastFirst = studioToolbarSqueezeSteps(pills, {0, 1}, {2, 3, 4}, {});
    const std::vector<StudioToolbarStep> expected{
        {Kind::iconOnly, {0}}, {Kind::shortTitles, {2, 3}}, {Kind::iconOnly, {4}}, {Kind::iconOnly, {2}}};
    EXPECT_EQ(lastFirst, expected);
    const std::vector<StudioToolbarStep> grouped = studioToolbarSqueezeSteps(pills, {0, 1}, {2, 3, 4}, {{2, 3}, {4}});
    // Groups run in the order given; pill 3 drops out of its group for want of a symbol.
    EXPECT_EQ(grouped[2], (StudioToolbarStep{Kind::iconOnly, {2}}));
    EXPECT_EQ(grouped[3], (StudioToolbarStep{Kind::iconOnly, {4}}));
}

TEST(StudioToolbarSqueeze, fittingMeasuresAgainBeforeEveryStep) {
    using Kind = StudioToolbarStep::Kind;
    const std::vector<StudioToolbarStep> steps{{Kind::iconOnly, {0}}, {Kind::shortTitles, {1}}, {Kind::iconOnly, {1}}};
    // The callbacks share this width by reference: each step takes 50 off and the next measurement
    // sees it. A width read only once would make the first case run all three steps.
    double natural = 300;
    int measured = 0;
    std::vector<std::size_t> applied;
    const auto measure = [&] {
        ++measured;
        return natural;
    };
    const auto apply = [&](const StudioToolbarStep& step) {
        applied.push_back(step.pills.front());
        natural -= 50;
    };
    // 300 + 32 > 282, 250 + 32 = 282 fits: one step.
    EXPECT_EQ(fitStudioToolbar(steps, 282, measure, apply), 1u);
    EXPECT_EQ(measured, 3);
    natural = 300;
    EXPECT_EQ(fitStudioToolbar(steps, 1000, measure, apply), 0u) << "wide enough: no step";
    // Earlier steps may have shrunk the width, so each case starts again from 300.
    natural = 300;
    EXPECT_EQ(fitStudioToolbar(steps, 10, measure, apply), 3u) << "narrower than its sides: every step";
}

} // namespace
} // namespace zav
