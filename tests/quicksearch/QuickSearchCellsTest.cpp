// What a result row says and draws: durations, details, the glyph's state, the wave's bars and when a
// cell has to redraw.
#include "quicksearch/QuickSearchCells.h"

#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

TEST(QuickSearchCells, durationsAndDetails) {
    // Below 60 the value is rounded to tenths, and the choice is made before rounding: 59.96 gives
    // "60.0 s", not "1:00". From 60 on, fractions are cut, so 125.9 is 2:05, and minutes run past
    // 59 without an hour part. Negative and non-finite values give no text.
    const std::vector<std::pair<double, std::string>> durations = {
        {0, "0.0 s"},    {59.96, "60.0 s"}, {60, "1:00"},       {125.9, "2:05"},
        {3600, "60:00"}, {-1, ""},          {std::nan(""), ""}, {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& [seconds, text] : durations) {
        EXPECT_EQ(formatQuickDuration(seconds), text) << seconds;
    }
    // Fixes the digit grouping, so 1200 is written as 1,200 whatever locale the machine uses.
    setFormattingLocale("en_US");
    EXPECT_EQ(poolSuggestionDetail(1), "Pool \u00B7 1 sound");
    EXPECT_EQ(poolSuggestionDetail(1200), "Pool \u00B7 1,200 sounds");
    EXPECT_EQ(projectSuggestionDetail(0, 0, false), "Project \u00B7 0 sounds");
    EXPECT_EQ(projectSuggestionDetail(4, 4, false), "Project \u00B7 4 sounds");
    // Missing sounds are the difference of the two counts, 5 - 3 = 2. With 4 and 4 that part is
    // left out.
    EXPECT_EQ(projectSuggestionDetail(5, 3, true),
              "Project \u00B7 3 sounds \u00B7 2 missing \u00B7 Working on");
    setFormattingLocale("");
    // The format comes from the file's extension in capitals. Parts that are empty disappear
    // together with their separator.
    EXPECT_EQ(soundDetail("Doors", "1.5 s", "slam.wav"), "Doors \u00B7 1.5 s \u00B7 WAV");
    EXPECT_EQ(soundDetail("Doors", "", "slam.Flac"), "Doors \u00B7 FLAC");
    EXPECT_EQ(soundDetail("", "", "noextension"), "");
}

TEST(QuickSearchCells, theGlyphAndTheWaveRedrawOnlyWhenTheirLookChanged) {
    QuickCellPlayback cell;
    // A new cell already counts as idle, so showing it idle asks for no redraw. The arguments are
    // playing, selected and progress.
    EXPECT_FALSE(cell.show(false, false, 0).any());
    auto changes = cell.show(false, true, 0);
    EXPECT_TRUE(changes.glyph);
    EXPECT_EQ(cell.glyph, QuickGlyphState::ready);
    changes = cell.show(true, true, 0.001);
    EXPECT_EQ(cell.glyph, QuickGlyphState::playing);
    EXPECT_TRUE(changes.glyph);
    EXPECT_TRUE(changes.wave); // lit now
    changes = cell.show(true, false, 0.0025);
    EXPECT_FALSE(changes.glyph); // playing wins over selection
    EXPECT_FALSE(changes.wave);  // moved by 0.0015
    // By now the position is 0.004 past the one at which the wave last redrew. The small step
    // before it was not enough for a redraw.
    changes = cell.show(true, false, 0.0050);
    EXPECT_TRUE(changes.wave);
    // Stopping turns the lit wave off, which needs a redraw of its own.
    changes = cell.show(false, false, 0);
    EXPECT_EQ(cell.glyph, QuickGlyphState::idle);
    EXPECT_TRUE(changes.wave);
    EXPECT_FALSE(cell.lit);
}

TEST(QuickSearchCells, waveBars) {
    // 160 wide: 158 / 3.2 = 49 bars.
    const std::vector<std::uint8_t> peaks = {10, 100, 50, 20};
    const auto bars = quickWaveBars(160, 28, peaks, 0.5, true);
    ASSERT_EQ(bars.size(), 49u);
    // The bars share the 158 units between insets of 1 evenly. Each slot is about 3.22 wide, so
    // the first centre lies near 2.61.
    EXPECT_DOUBLE_EQ(bars.front().centreX, 1 + 158.0 / 49 / 2);
    // Slices of 4 peaks over 49 bars: bar 0 reads peak 0, bar 13 peak 1 (100: half of 24 high is 12).
    EXPECT_DOUBLE_EQ(bars[0].half, 10 / 100.0 * 24 * 0.5);
    // 13 × 4 / 49 is 1.06, so bar 13 is the first to read peak 1; bar 12 gives 0.98 and still
    // reads peak 0.
    EXPECT_DOUBLE_EQ(bars[13].half, 12);
    EXPECT_DOUBLE_EQ(bars[48].half, 20 / 100.0 * 24 * 0.5);
    int accents = 0;
    for (const auto& bar : bars) {
        accents += bar.accent ? 1 : 0;
        EXPECT_EQ(bar.accent, bar.centreX <= 1 + 158 * 0.5);
    }
    // The middle bar, index 24, has its centre at 80, exactly on the progress edge. The bound is
    // loose so that rounding there does not matter.
    EXPECT_GT(accents, 20);

    // Progress beyond 1 lights the whole wave, no more.
    const auto past = quickWaveBars(160, 28, peaks, 7.0, true);
    EXPECT_TRUE(std::all_of(past.begin(), past.end(), [](const auto& b) { return b.accent; }));
    // Without the lit flag, even full progress colours no bar.
    const auto unlit = quickWaveBars(160, 28, peaks, 1.0, false);
    EXPECT_TRUE(std::none_of(unlit.begin(), unlit.end(), [](const auto& b) { return b.accent; }));

    // Without peaks the wave is a flat line of bars with half height 1.
    const auto flat = quickWaveBars(160, 28, {}, 0, false);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](const auto& b) { return b.half == 1; }));
    // 4.3 / 3.2 is cut to 1 and 7 / 3.2 to 2. Sizes too small for any bar still give one, so the
    // result is never empty.
    EXPECT_EQ(quickWaveBars(6.3, 28, peaks, 0, false).size(), 1u);
    EXPECT_EQ(quickWaveBars(0, 0, peaks, 0, false).size(), 1u);
    EXPECT_EQ(quickWaveBars(9, 28, peaks, 0, false).size(), 2u);

    // One peak for many bars, and many peaks for few bars: every slice is read, the maximum wins.
    const auto one = quickWaveBars(160, 28, {60}, 0, false);
    EXPECT_TRUE(std::all_of(one.begin(), one.end(), [](const auto& b) { return b.half == 0.6 * 12; }));
    std::vector<std::uint8_t> many(1000, 50);
    // The last of 1000 peaks falls into the second bar's slice of 500. An average would leave that
    // bar near 50; the maximum takes 255, which counts as 100.
    many[999] = 255;
    const auto few = quickWaveBars(9, 28, many, 0, false);
    ASSERT_EQ(few.size(), 2u);
    EXPECT_DOUBLE_EQ(few[0].half, 0.5 * 12);
    EXPECT_DOUBLE_EQ(few[1].half, 12); // capped at 100
}

} // namespace
} // namespace zav
