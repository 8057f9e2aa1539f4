/*
 * Checks the layout rules of the studio page as plain calculations from sizes, flags and stored
 * values to expected numbers, without a window. The preview tests go from the video's width beside
 * the canvas, through preferred and needed heights, to the divider positions that use them, so a
 * change to one rule shows up in the later ones. The column tests follow a stored JSON layout as
 * it is read, turned into widths and saved again. The menu tests compare titles and run entries
 * through callbacks that record the choice.
 */
#include "studio/session/viewmodels/StudioColumnLayout.h"
#include "studio/session/viewmodels/StudioPreviewLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using Place = StudioVideoPlace;
constexpr double kWide = 16.0 / 9.0;

TEST(StudioPreviewLayout, sideBySideNeedsRoomForBothTheVideoAndTheCanvas) {
    struct Case {
        double width;
        double aspect;
        double video;
        bool fits;
    };
    // The widths fit two fifths of what is left after the 12 between the panes: (1200 − 12) × 0.4
    // = 475.2, given as 475. At 2000 that would be 795, so the height limit decides: 440 × 16 / 9
    // = 782. The canvas gets the remainder, 600 − 235 − 12 = 353 in the first case.
    const std::vector<Case> cases{
        {600, kWide, 235, false},   // the canvas would keep 353 < 420
        {1000, kWide, 395, true},   // the canvas keeps 593
        {1200, kWide, 475, true},
        {2000, kWide, 782, true},   // limited by 16:9 × 440
        {900, 0.5, 220, true},      // a tall video: 0.5 × 440
        {900, 0.2, 88, false},      // narrower than 120
        {0, kWide, 0, true},        // not measured yet: counts as fitting
    };
    for (const Case& c : cases) {
        // A width of 0 stands for a page not measured yet, so only the fitting rule is checked for
        // it and not a video width.
        if (c.width > 0) {
            EXPECT_EQ(studioSideVideoWidth(c.width, c.aspect), c.video) << c.width;
        }
        EXPECT_EQ(studioSideBySideFits(c.width, c.aspect), c.fits) << c.width;
    }
    // Beside becomes above where it does not fit; the stacked places stay.
    EXPECT_EQ(studioEffectivePlace(Place::right, 600, kWide), Place::above);
    EXPECT_EQ(studioEffectivePlace(Place::left, 600, kWide), Place::above);
    // At 1200 the canvas keeps 1200 − 475 − 12 = 713, more than the 420 it needs, so the chosen
    // side stays.
    EXPECT_EQ(studioEffectivePlace(Place::left, 1200, kWide), Place::left);
    EXPECT_EQ(studioEffectivePlace(Place::below, 1200, kWide), Place::below);
}

TEST(StudioPreviewLayout, preferredHeightsFollowThePaneItsPlaceAndTheVideo) {
    // The first flag overrules the stacked rule, which at this width would give 900 × 9 / 16 =
    // 506, held to 330 per pane, and so 672 in total.
    EXPECT_EQ(studioPreferredPreviewHeight(true, false, 900, kWide), 440);
    // Stacked: the video's height at full width decides, between 240 and 330 per pane.
    EXPECT_EQ(studioPreferredPreviewHeight(false, false, 711, kWide), 2 * 330 + 12); // 399 → 330
    // 480 × 9 / 16 = 270 lies between the limits and is used as it is, once for each of the two
    // panes, plus the 12 between them.
    EXPECT_EQ(studioPreferredPreviewHeight(false, false, 480, kWide), 2 * 270 + 12);
    EXPECT_EQ(studioPreferredPreviewHeight(false, false, 400, 4.0), 492); // very wide video: 100 < 240
    // Side by side: the video's height at its width, within 240…440.
    EXPECT_EQ(studioPreferredPreviewHeight(false, true, 1200, kWide), 268); // ceil(475 / 1.777…) = 268
    // The video is 782 wide here and so about 439.9 high, which rounds up to 440 and just meets
    // the upper limit.
    EXPECT_EQ(studioPreferredPreviewHeight(false, true, 2000, kWide), 440);
    // 475 / 4 is about 119, so the lower limit of 240 decides.
    EXPECT_EQ(studioPreferredPreviewHeight(false, true, 1200, 4.0), 240);
    EXPECT_EQ(studioPreferredPreviewHeight(false, true, 600, kWide), 2 * 330 + 12); // does not fit: stacked rule
    // An unmeasured width counts as fitting, so the height is the side-by-side maximum and not a
    // stacked one.
    EXPECT_EQ(studioPreferredPreviewHeight(false, true, 0, kWide), 440);
}

TEST(StudioPreviewLayout, anAspectThatIsNotARatioIsNotTaken) {
    // The second argument is the aspect to keep when the first cannot be used. Zero, NaN, negative
    // and infinite values all fall back to it, since later rules divide by the aspect.
    EXPECT_EQ(studioAcceptedAspect(0, kWide), kWide);
    EXPECT_EQ(studioAcceptedAspect(std::nan(""), kWide), kWide);
    EXPECT_EQ(studioAcceptedAspect(-1, kWide), kWide);
    EXPECT_EQ(studioAcceptedAspect(std::numeric_limits<double>::infinity(), kWide), kWide);
    // An extreme but real ratio is taken, and every rule stays finite with it.
    EXPECT_EQ(studioAcceptedAspect(100, kWide), 100);
    for (const bool side : {false, true}) {
        // At an aspect of 100 the video would be only 12 high stacked and under 5 beside the
        // canvas, so the lower limits apply: 2 × 240 + 12 = 492 and 240. The upper bound of 672 is
        // the stacked maximum, 2 × 330 + 12.
        const double height = studioPreferredPreviewHeight(false, side, 1200, 100);
        EXPECT_TRUE(std::isfinite(height));
        EXPECT_GE(height, 240);
        EXPECT_LE(height, 672);
    }
    const StudioRect picture = studioVideoPictureRect(400, 300, 100, Place::above);
    EXPECT_DOUBLE_EQ(picture.width, 400);
    EXPECT_DOUBLE_EQ(picture.height, 4);
}

TEST(StudioPreviewLayout, neededHeightAddsTheRestOfTheStackToThePreviewsNeed) {
    // With a first height of 0 no remainder can be worked out, and the answer is the largest
    // double, which sets no practical limit.
    EXPECT_EQ(studioNeededPreviewAreaHeight(0, 300, true, false, 440), std::numeric_limits<double>::max());
    // The part of the stack outside the preview is 600 − 400 = 200, and 200 + 440 = 640. The cases
    // below use the same 200 with their own minimum for the preview.
    EXPECT_EQ(studioNeededPreviewAreaHeight(600, 400, true, false, 440), 640);
    EXPECT_EQ(studioNeededPreviewAreaHeight(600, 400, false, true, 200), 440);    // at least 240
    EXPECT_EQ(studioNeededPreviewAreaHeight(600, 400, false, false, 300), 692);   // stacked: at least 492
    EXPECT_EQ(studioNeededPreviewAreaHeight(600.2, 400, false, false, 672), 873); // rounded up
}

TEST(StudioPreviewLayout, theDividerGoesByTheVideosWidthOrHalvesTheHeight) {
    // The last flag decides which side of the divider the video's width is measured from: 1200 −
    // 475 − 12 = 713 when the video comes second, 475 when it comes first.
    EXPECT_EQ(studioPreviewDividerPosition(true, 1200, 300, kWide, false), 1200 - 475 - 12);
    EXPECT_EQ(studioPreviewDividerPosition(true, 1200, 300, kWide, true), 475);
    // (501 − 12) / 2 = 244.5 is rounded down to a whole position.
    EXPECT_EQ(studioPreviewDividerPosition(true, 600, 501, kWide, true), 244);  // does not fit: halves
    EXPECT_EQ(studioPreviewDividerPosition(false, 1200, 672, kWide, true), 330);
}

TEST(StudioPreviewLayout, theWorkspaceDividerGrowsOnlyUntilMovedByHand) {
    // Not by hand: the need, within what the timeline leaves, at least 300.
    EXPECT_EQ(studioWorkspaceTarget(900, 640, 141, false, 500, -1), std::optional(640.0));
    // The timeline keeps its 141: 700 − 141 − 1 = 558, less than the needed 640. At 400 the same
    // sum gives 258, and the minimum of 300 wins even though it takes room from the timeline.
    EXPECT_EQ(studioWorkspaceTarget(700, 640, 141, false, 500, -1), std::optional(558.0));
    EXPECT_EQ(studioWorkspaceTarget(400, 640, 141, false, 500, -1), std::optional(300.0));
    // The target is a whole number, so a need of 640.4 gives 640.
    EXPECT_EQ(studioWorkspaceTarget(900, 640.4, 141, false, 500, -1), std::optional(640.0));
    // Already there, or already queued: nothing.
    EXPECT_EQ(studioWorkspaceTarget(900, 640, 141, false, 640.3, -1), std::nullopt);
    // The last argument is a position already queued, with −1 for none. Asking for the same one
    // again would only repeat the move.
    EXPECT_EQ(studioWorkspaceTarget(900, 640, 141, false, 500, 640), std::nullopt);
    // By hand: a taller preview shrinks to its need (at least 300); a smaller one stays.
    EXPECT_EQ(studioWorkspaceTarget(900, 440, 141, true, 700, -1), std::optional(440.0));
    EXPECT_EQ(studioWorkspaceTarget(900, 200, 141, true, 700, -1), std::optional(300.0));
    // Once the divider has been moved by hand, a need of 640 no longer enlarges a preview of 500;
    // the user's smaller choice stands.
    EXPECT_EQ(studioWorkspaceTarget(900, 640, 141, true, 500, -1), std::nullopt);
}

TEST(StudioPreviewLayout, thePictureKeepsItsShapeAgainstTheCanvasSide) {
    // With the video on the right its canvas side is the pane's left edge, so x is 0. The full
    // width of 400 gives 400 × 9 / 16 = 225, which fits the pane.
    const StudioRect right = studioVideoPictureRect(400, 400, kWide, Place::right);
    EXPECT_DOUBLE_EQ(right.x, 0);
    EXPECT_DOUBLE_EQ(right.y, 0);
    EXPECT_DOUBLE_EQ(right.width, 400);
    EXPECT_DOUBLE_EQ(right.height, 225);
    // Here the height of 100 is the limit and the picture is about 178 wide. The canvas lies to
    // the right of the pane, so the picture's right edge meets 400.
    const StudioRect left = studioVideoPictureRect(400, 100, kWide, Place::left);
    EXPECT_DOUBLE_EQ(left.height, 100);
    EXPECT_NEAR(left.maxX(), 400, 1e-9);
    EXPECT_DOUBLE_EQ(left.y, 0);
    const StudioRect above = studioVideoPictureRect(800, 300, kWide, Place::above);
    // Above or below the canvas neither side edge is the nearer one, so the picture is centred
    // across the width.
    EXPECT_DOUBLE_EQ(above.height, 300);
    EXPECT_NEAR(above.midX(), 400, 1e-9);
    // A pane without width must give an empty picture and not a negative or undefined one.
    EXPECT_EQ(studioVideoPictureRect(0, 300, kWide, Place::below).width, 0);
}

// Gives one string per entry, separators included as "-", so a position in this list is also the
// entry's index in the menu. A checked entry gets a trailing mark, which lets one comparison cover
// titles, order and state.
std::vector<std::string> studioMenuTitles(const StudioMenuModel& menu) {
    std::vector<std::string> titles;
    for (const auto& entry : menu) {
        titles.push_back(entry.separator ? "-" : entry.title + (entry.state == StudioMenuEntry::State::on ? " ✓" : ""));
    }
    return titles;
}

TEST(StudioPreviewLayout, thePlacementMenuChecksTheStoredPlaceOnlyWhileTheVideoShows) {
    std::vector<Place> chosen;
    int toggles = 0;
    const auto choose = [&](Place place) { chosen.push_back(place); };
    const auto toggle = [&] { ++toggles; };
    const StudioMenuModel shown = studioVideoPlacementMenu(Place::left, false, choose, toggle);
    EXPECT_EQ(studioMenuTitles(shown),
              (std::vector<std::string>{"Beside the Sound, Right", "Beside the Sound, Left ✓", "Above the Sound",
                                        "Below the Sound", "-", "Hide Video"}));
    const StudioMenuModel hidden = studioVideoPlacementMenu(Place::left, true, choose, toggle);
    EXPECT_EQ(studioMenuTitles(hidden),
              (std::vector<std::string>{"Beside the Sound, Right", "Beside the Sound, Left", "Above the Sound",
                                        "Below the Sound", "-", "Show Video"}));
    // Index 3 is the place below. The separator takes index 4, so the entry that shows or hides
    // the video is at 5.
    hidden[3].run();
    hidden[5].run();
    EXPECT_EQ(chosen, std::vector<Place>{Place::below});
    EXPECT_EQ(toggles, 1);
    for (const auto& entry : shown) {
        // None of these entries may claim a keyboard shortcut.
        EXPECT_TRUE(entry.key.empty());
    }
}

TEST(StudioPreviewLayout, theCanvasMenuOffersTheVideoLayoutOnlyWithAVideo) {
    std::vector<int> modes;
    const auto display = [&](int mode) { modes.push_back(mode); };
    // The empty callbacks belong to entries this test never runs; only the display entry is run,
    // and it reports the mode it asks for.
    const StudioMenuModel plain = studioCanvasMenu(false, false, Place::right, false, display, {}, {});
    EXPECT_EQ(studioMenuTitles(plain), std::vector<std::string>{"Show Waveform and Frequencies"});
    plain[0].run();
    const StudioMenuModel both = studioCanvasMenu(true, true, Place::below, true, display, {}, {});
    EXPECT_EQ(studioMenuTitles(both),
              (std::vector<std::string>{"Show Waveform Only", "-", "Video Layout", "Show Video"}));
    both[0].run();
    // The display entry offers the other mode each time: 2 from the plain state, 0 when both
    // displays already show.
    EXPECT_EQ(modes, (std::vector<int>{2, 0}));
    // The layout submenu marks the stored place even while the video is hidden.
    EXPECT_EQ(studioMenuTitles(both[2].submenu), (std::vector<std::string>{"Right", "Left", "Above", "Below ✓"}));
}

TEST(StudioPreviewLayout, theAIPillSaysWhetherTheAIIsOn) {
    EXPECT_EQ(studioAIPillText(false).title, "Connect AI");
    EXPECT_EQ(studioAIPillText(false).tip, "Let the AI app you already use make sounds in Studio");
    EXPECT_EQ(studioAIPillText(true).title, "Your AI");
    EXPECT_EQ(studioAIPillText(true).tip, "Your AI can work in Studio. Click to change how it works or turn it off.");
}

// ---- Columns

TEST(StudioColumnLayout, storedWidthsApplyUnlessTheyAreNotWidthsOrSqueezeThePreview) {
    // Goes through both steps a page takes, reading the stored JSON and then choosing the widths,
    // so unusable JSON is tested by the widths it ends in.
    const auto widths = [](const nlohmann::json& stored, double page) {
        const StudioColumnWidths w = studioColumnWidths(studioStoredLayout(&stored), page);
        return std::pair(w.sources, w.inspector);
    };
    EXPECT_EQ(widths(nlohmann::json::object(), 1200), std::pair(256.0, 296.0));
    EXPECT_EQ(widths({{"sources", 300}, {"inspector", 320}}, 1200), std::pair(300.0, 320.0));
    // Text, a list, or a dictionary with a non-number: an empty layout.
    EXPECT_EQ(widths("wide", 1200), std::pair(256.0, 296.0));
    EXPECT_EQ(widths(nlohmann::json::array({300, 320}), 1200), std::pair(256.0, 296.0));
    EXPECT_EQ(widths({{"sources", 300}, {"inspector", "320"}}, 1200), std::pair(256.0, 296.0));
    // Not finite, negative, or so wide the preview would keep under 320: the default.
    EXPECT_EQ(widths({{"sources", -5}, {"inspector", 10000}}, 1200), std::pair(256.0, 296.0));
    EXPECT_EQ(widths({{"sources", 1e308 * 10}, {"inspector", 300}}, 1200), std::pair(256.0, 300.0));
    // The sources' 500 is accepted, since beside the default inspector it leaves 1200 − 500 − 296
    // = 404. An inspector of 400 would then leave 300, under the needed 320, so it falls back to
    // 296.
    EXPECT_EQ(widths({{"sources", 500}, {"inspector", 400}}, 1200), std::pair(500.0, 296.0));
    nlohmann::json nan = nlohmann::json::object();
    nan["sources"] = std::nan("");
    // NaN is still a number in JSON terms, so reading keeps the entry; only the choice of widths
    // turns it down. That is why storedSources stays true below although the default is used.
    EXPECT_EQ(studioStoredLayout(&nan).size(), 1U);
    EXPECT_EQ(widths(nan, 1200), std::pair(256.0, 296.0));
    EXPECT_TRUE(studioColumnWidths(studioStoredLayout(&nan), 1200).storedSources);
}

TEST(StudioColumnLayout, aNarrowPageShowsOneSideColumn) {
    struct Case {
        double width;
        bool blocksOpen, over;
        bool sources, inspector, keptOver;
    };
    // Both columns show at 914 but not at 900, and 0, an unmeasured page, counts as wide. When
    // narrow, the over flag picks the single column. It is kept while the blocks are closed, as
    // the last case shows, and dropped once both columns fit.
    const std::vector<Case> cases{
        {1200, true, true, true, true, false}, {914, true, false, true, true, false},
        {0, true, false, true, true, false},   {1200, false, false, false, true, false},
        {900, true, false, false, true, false}, {900, true, true, true, false, true},
        {900, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        const StudioColumnVisibility shown = studioColumnVisibility(c.width, c.blocksOpen, c.over);
        EXPECT_EQ(shown.sources, c.sources) << c.width << c.blocksOpen << c.over;
        EXPECT_EQ(shown.inspector, c.inspector) << c.width << c.blocksOpen << c.over;
        EXPECT_EQ(shown.sourcesOverInspector, c.keptOver) << c.width << c.blocksOpen << c.over;
    }
}

TEST(StudioColumnLayout, aSaveWritesOnlyWhatChangedAndDropsTheOlderKey) {
    // The timeline entry is the older key. It is missing from the expected results below, even
    // where no width was changed by hand.
    const nlohmann::json stored{{"sources", 256}, {"inspector", 296}, {"timeline", 200}};
    EXPECT_EQ(studioSavedLayout(&stored, true, 280.0, 300.0),
              std::optional(nlohmann::json{{"sources", 280.0}, {"inspector", 300.0}}));
    // A hidden column keeps its width; not by hand, nothing but the older key changes.
    EXPECT_EQ(studioSavedLayout(&stored, true, std::nullopt, 300.0),
              std::optional(nlohmann::json{{"sources", 256}, {"inspector", 300.0}}));
    EXPECT_EQ(studioSavedLayout(&stored, false, 280.0, 300.0),
              std::optional(nlohmann::json{{"sources", 256}, {"inspector", 296}}));
    const nlohmann::json same{{"sources", 280}, {"inspector", 300}};
    // The stored 280 and the new 280.0 compare equal although one is an integer, so nothing needs
    // writing and the result is empty.
    EXPECT_EQ(studioSavedLayout(&same, true, 280.0, 300.0), std::nullopt);
    // Stored text is not a layout, so the save starts from an empty object and writes only the
    // width it was given.
    const nlohmann::json text = "wide";
    EXPECT_EQ(studioSavedLayout(&text, true, 280.0, std::nullopt), std::optional(nlohmann::json{{"sources", 280.0}}));
}

} // namespace
} // namespace zav
