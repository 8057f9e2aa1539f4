/*
 * Checks the plain functions that decide what first-run setup shows: the order of its pages, the
 * footer, the page dots, the shortcut presets and whether the background choice must be applied.
 * Each test passes values in and compares the result, with no widget, queue or stored file
 * involved.
 */
#include "pages/setup/SetupFlow.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(SetupFlow, pagesComeInTheirOrderAndRawValuesOutsideGiveNone) {
    EXPECT_EQ(setupPageFromRaw(0), SetupPage::welcome);
    EXPECT_EQ(setupPageFromRaw(3), SetupPage::library);
    // The raw values -1 and 4 lie just outside the range 0 to 3, so they catch a bound that is off
    // by one.
    EXPECT_EQ(setupPageFromRaw(-1), std::nullopt);
    EXPECT_EQ(setupPageFromRaw(4), std::nullopt);
    EXPECT_EQ(setupPageAfter(SetupPage::shortcut), SetupPage::library);
    EXPECT_EQ(setupPageAfter(SetupPage::library), std::nullopt);
    EXPECT_EQ(setupPageBefore(SetupPage::practice), SetupPage::welcome);
    EXPECT_EQ(setupPageBefore(SetupPage::welcome), std::nullopt);
}

TEST(SetupFlow, theFooterShowsWhatEachPageNeeds) {
    struct Case {
        SetupPage page;
        SetupFooter footer;
    };
    const Case cases[] = {
        {SetupPage::welcome, {false, false, false, false, QStringLiteral("Continue")}},
        {SetupPage::practice, {true, true, true, true, QStringLiteral("Continue")}},
        {SetupPage::shortcut, {true, true, true, true, QStringLiteral("Continue")}},
        {SetupPage::library, {true, true, false, true, QStringLiteral("Open my library")}},
    };
    for (const Case& c : cases) {
        // Footers are compared whole, so a new field needs a value in every row above; the page's
        // index is printed on a failure.
        EXPECT_EQ(setupFooter(c.page), c.footer) << setupPageIndex(c.page);
    }
}

TEST(SetupFlow, theIndicatorIsFiftyFourWideForFourPagesWithTheCurrentDotAPill) {
    // Three dots of 6, a pill of 18 and three gaps of 6 make 54. With no pages the width of the
    // pill alone remains.
    EXPECT_EQ(setupDotsSize(4), QSizeF(54, 8));
    EXPECT_EQ(setupDotsSize(0), QSizeF(18, 8));
    const auto dots = setupDotRects(4, 2);
    ASSERT_EQ(dots.size(), 4U);
    EXPECT_EQ(dots[0], QRectF(0, 1, 6, 6));
    EXPECT_EQ(dots[1], QRectF(12, 1, 6, 6));
    EXPECT_EQ(dots[2], QRectF(24, 1, 18, 6));
    // The pill ends at 24 + 18 = 42, and the gap of 6 puts the next dot at 48.
    EXPECT_EQ(dots[3], QRectF(48, 1, 6, 6));
    EXPECT_EQ(dots.back().right(), setupDotsSize(4).width());
}

TEST(SetupFlow, presetsAreMatchedByKeyAndEveryModifierBit) {
    EXPECT_EQ(quickSearchPresetIndex(NativeHotKey::optionSpace()), 0);
    EXPECT_EQ(quickSearchPresetIndex(NativeHotKey{49, 0x1800}), 1);
    // The key is the same as in the second preset, but the added Shift bit rules out a match.
    EXPECT_EQ(quickSearchPresetIndex(NativeHotKey{49, 0x1800 | NativeHotKey::kShift}), -1);
    EXPECT_EQ(quickSearchPresetIndex(NativeHotKey{40, NativeHotKey::kCommand | NativeHotKey::kShift}), -1);
    EXPECT_EQ(setupShortcutTitle(NativeHotKey::controlOptionSpace()),
              QStringLiteral("Ctrl+Alt+Space opens Quick search.\nPress it now."));
    EXPECT_EQ(setupShortcutWaitingText(NativeHotKey::optionSpace()), QStringLiteral("Waiting for Alt+Space…"));
}

TEST(SetupFlow, theBackgroundChoiceStartsOnForANewcomerAndIsAppliedOnlyWhenItChanges) {
    struct Case {
        nlohmann::json state;
        bool initial;
        bool applyOn;
        bool applyOff;
    };
    const Case cases[] = {
        {nlohmann::json::object(), true, true, true},
        {{{"native:background-consent", 1}, {"native:keep-running", true}}, true, false, true},
        {{{"native:background-consent", 1}, {"native:keep-running", false}}, false, true, false},
        {{{"native:background-consent", 0}, {"native:keep-running", true}}, true, true, true},
        {{{"native:background-consent", "1"}, {"native:keep-running", false}}, true, true, true},
    };
    // Only a consent stored as the number 1 counts. Without it, and also with 0 or the text "1",
    // the choice starts on and either answer must be applied; with it, only an answer that differs
    // from the stored keep-running value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.dump());
        EXPECT_EQ(initialBackgroundChoice(c.state), c.initial);
        EXPECT_EQ(backgroundChoiceNeedsApplying(c.state, true), c.applyOn);
        EXPECT_EQ(backgroundChoiceNeedsApplying(c.state, false), c.applyOff);
    }
}

} // namespace
} // namespace zav
