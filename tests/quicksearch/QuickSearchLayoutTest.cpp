// The panel's geometry: heights with the screen's bottom margin, the card's placement and its memory,
// and the Meaning / Name control's segments.
#include "quicksearch/QuickSearchLayout.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav::testing {
namespace {

using namespace QuickSearchLayout;

// A 1440 × 900 visible frame whose bottom is 0 (y-up).
const UpFrame kScreen{0, 0, 1440, 900};

TEST(QuickSearchLayout, emptyAndFullCards) {
    EXPECT_EQ(cardHeight(0, kEmptyHeight, 0), 180);
    EXPECT_EQ(panelHeight(0, kEmptyHeight, 0), 348);
    EXPECT_EQ(panelHeight(kListHeight, 0, 64), 62 + 1 + 376 + 64 + 1 + 40 + 168);

    const CardOrigin origin = defaultCardOrigin(std::nullopt, kScreen);
    HeightInput input{0, 0, kScreen, origin.top, {100, 300, 848, 100}};
    HeightPlan empty = planHeight(input);
    EXPECT_FALSE(empty.showsList);
    EXPECT_EQ(empty.emptyHeight, 76);
    EXPECT_EQ(empty.list, 0);
    EXPECT_EQ(empty.frame, (UpFrame{100, origin.top + 84 - 348, 848, 348}));
    EXPECT_TRUE(empty.changed);

    input.rows = 3;
    input.frame = empty.frame;
    const HeightPlan full = planHeight(input);
    EXPECT_TRUE(full.showsList);
    EXPECT_EQ(full.list, 376);
    EXPECT_EQ(full.emptyHeight, 0);
    EXPECT_EQ(*full.top, origin.top) << "room enough: the top stays";

    // The voice bar's 76 counts like the notice.
    input.voiceBar = 76;
    const HeightPlan withBar = planHeight(input);
    EXPECT_EQ(withBar.frame.height, full.frame.height + 76);
    input.voiceBar = 0;
    EXPECT_EQ(full.frame.height, 62 + 1 + 376 + 1 + 40 + 168);

    // An unchanged frame is not set again.
    input.frame = full.frame;
    EXPECT_FALSE(planHeight(input).changed);
}

TEST(QuickSearchLayout, aLowCardMovesUpThenShortensItsList) {
    const struct {
        double screenHeight;
        double top;
        double wantTop;
        double wantList;
    } cases[] = {
        // Top moved up just enough for 16 above the bottom: 16 + 376 + 104 = 496.
        {900, 300, 496, 376},
        // A screen of 560: the top may rise only to 560 − 84 = 476; the list loses 20.
        {560, 200, 476, 356},
        // A 200 high screen: the top stays at 116 and no list fits.
        {200, 100, 116, 0},
        // A card already high enough keeps its place.
        {900, 700, 700, 376},
    };
    for (const auto& c : cases) {
        const UpFrame screen{0, 0, 1440, c.screenHeight};
        const HeightPlan plan = planHeight({5, 0, screen, c.top, {0, 0, 848, 348}});
        EXPECT_EQ(*plan.top, c.wantTop) << c.screenHeight << " " << c.top;
        EXPECT_EQ(plan.list, c.wantList) << c.screenHeight << " " << c.top;
        EXPECT_GE(plan.list, 0);
        const double cardBottom = *plan.top - cardHeight(plan.list, 0, 0);
        if (plan.list > 0) {
            EXPECT_GE(cardBottom, screen.minY() + 16) << "16 above the screen bottom";
        }
        if (plan.list > 0 && (*plan.top != c.top || plan.list < 376)) {
            EXPECT_EQ(cardBottom, screen.minY() + 16) << "moved or shortened just enough";
        }
    }
    // Without a known top the panel keeps its top edge and grows downwards.
    const HeightPlan unplaced = planHeight({1, 0, std::nullopt, std::nullopt, {10, 100, 848, 348}});
    EXPECT_EQ(unplaced.frame.maxY(), 448);
    EXPECT_EQ(unplaced.list, 376);
}

TEST(QuickSearchLayout, noticeHeights) {
    // 680 across the card: 22 and 16 of insets, the 16-wide symbol, 12 after it and 12 before a button.
    EXPECT_EQ(noticeLabelWidth(std::nullopt), 614);
    EXPECT_EQ(noticeLabelWidth(80), 522);
    EXPECT_EQ(noticeLabelWidth(482), 120);
    EXPECT_EQ(noticeLabelWidth(500), 120);
    EXPECT_EQ(noticeHeight(false, 200), 0);
    EXPECT_EQ(noticeHeight(true, 15), 64);
    EXPECT_EQ(noticeHeight(true, 60.2), 77);
    EXPECT_EQ(noticeHeight(true, std::numeric_limits<double>::quiet_NaN()), 64);
}

TEST(QuickSearchLayout, placementsOnlyOfTwoFiniteNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const nlohmann::json bad[] = {
        nullptr,
        nlohmann::json::array({1}),
        nlohmann::json::array({1, 2, 3}),
        nlohmann::json::array({"1", 2}),
        nlohmann::json::array({nan, 2}),
        nlohmann::json::array({1, std::numeric_limits<double>::infinity()}),
        nlohmann::json::object({{"dx", 1}, {"dy", 2}}),
        "30,40",
        nlohmann::json::array({true, 2}),
    };
    for (const auto& value : bad) {
        EXPECT_EQ(readPlacement(&value), std::nullopt) << value.dump();
        // Ignored: the card opens centred, a quarter of the height below the top.
        EXPECT_EQ(defaultCardOrigin(readPlacement(&value), kScreen), (CardOrigin{380, 675}));
    }
    EXPECT_EQ(readPlacement(nullptr), std::nullopt);
    const nlohmann::json good = nlohmann::json::array({30, 12.5});
    EXPECT_EQ(readPlacement(&good), (std::array<double, 2>{30, 12.5}));
}

TEST(QuickSearchLayout, theCardStaysOnItsScreen) {
    const struct {
        UpFrame screen;
        std::optional<std::array<double, 2>> placement;
        CardOrigin want;
    } cases[] = {
        {kScreen, std::nullopt, {380, 675}},
        {kScreen, std::array<double, 2>{30, 100}, {410, 800}},
        // Remembered far right on a wide screen, opened on a narrow one: left edge at most maxX − 680.
        {{0, 0, 1024, 768}, std::array<double, 2>{1500, 100}, {344, 668}},
        {kScreen, std::array<double, 2>{-2000, -500}, {0, 816}},
        {kScreen, std::array<double, 2>{0, 800}, {380, 496}},
        // A second screen to the right and above.
        {{1440, 200, 1920, 1080}, std::nullopt, {2060, 1010}},
        // 320 × 200: the left of the screen and the top bound win.
        {{0, 0, 320, 200}, std::nullopt, {0, 116}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultCardOrigin(c.placement, c.screen), c.want) << c.screen.width;
    }
    EXPECT_EQ(panelOrigin({380, 675}, 348), (std::array<double, 2>{296, 411}));
}

TEST(QuickSearchLayout, onlyTheUsersDragIsRemembered) {
    Placement placement;
    const CardOrigin origin = defaultCardOrigin(std::nullopt, kScreen);
    placement.placed(origin, kScreen);
    const UpFrame window{origin.x - 84, origin.top + 84 - 348, 848, 348};
    EXPECT_EQ(placement.takeStoredValue(), std::nullopt) << "placing is not a move";

    auto moved = [&](double dx, double dy) { return UpFrame{window.x + dx, window.y + dy, 848, 348}; };
    EXPECT_FALSE(placement.track(moved(30, 0), kScreen, true, true)) << "the program moving it";
    EXPECT_FALSE(placement.track(moved(30, 0), kScreen, false, false)) << "no button held";
    EXPECT_FALSE(placement.track(moved(0.4, -0.4), kScreen, false, true)) << "0.4 is not a move";
    EXPECT_EQ(placement.takeStoredValue(), std::nullopt);

    EXPECT_TRUE(placement.track(moved(30, 0), kScreen, false, true));
    const auto stored = placement.takeStoredValue();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, nlohmann::json::array({30.0, 225.0}));
    EXPECT_EQ(placement.takeStoredValue(), std::nullopt) << "stored once";

    // The stored value brings the card back where it was left.
    EXPECT_EQ(defaultCardOrigin(readPlacement(&*stored), kScreen), (CardOrigin{origin.x + 30, origin.top}));

    // Never placed: nothing is tracked.
    Placement fresh;
    EXPECT_FALSE(fresh.track(moved(50, 50), kScreen, false, true));
}

TEST(QuickSearchLayout, downAndUpCoordinatesMeetOnce) {
    // A 1000 high desktop: a y-down rectangle at top 100, 300 high, lies 600..900 y-up.
    const UpFrame up = UpFrame::fromDown(10, 100, 848, 300, 1000);
    EXPECT_EQ(up, (UpFrame{10, 600, 848, 300}));
    EXPECT_EQ(up.downTop(1000), 100);
}

TEST(QuickSearchLayout, kindControlSegmentsAndWell) {
    const KindSegments segments = KindSegments::fromTextWidths(52.3, 36);
    EXPECT_EQ(segments.widths, (std::array<double, 2>{73, 56}));
    EXPECT_EQ(segments.width(), 133);
    EXPECT_EQ(segments.selectionRect(0), (UpFrame{2, 2, 73, 20}));
    EXPECT_EQ(segments.selectionRect(1), (UpFrame{75, 2, 56, 20}));
    EXPECT_EQ(segments.selectionRect(4), segments.selectionRect(1));

    KindWell well;
    EXPECT_EQ(well.update(segments.selectionRect(0)), KindWell::Change::first);
    EXPECT_EQ(well.update(segments.selectionRect(0)), KindWell::Change::unchanged) << "same segment again";
    EXPECT_EQ(well.update(segments.selectionRect(1)), KindWell::Change::morph);
    EXPECT_EQ(well.update(segments.selectionRect(1)), KindWell::Change::unchanged);
}

} // namespace
} // namespace zav::testing
