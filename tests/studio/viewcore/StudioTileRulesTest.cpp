/*
 * Checks the rules behind a sound's tile: bars drawn from peaks, the played edge, loudness
 * samples, the hit, texts, cut titles, geometry and the answer to hover and press. Each test
 * passes plain numbers and compares what comes back, with text metrics supplied by the test
 * instead of a font. The tests share no changing state, so their order does not matter. Many
 * expectations are worked from spacings and insets, so changing one of those means working the
 * numbers out again.
 */
#include "studio/viewcore/StudioTileRules.h"

#include "composition/model/StudioKey.h"
#include "composition/model/StudioSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

constexpr float kTileNaN = std::numeric_limits<float>::quiet_NaN();

// The count is the width over 2.6 points when compact and 1.8 otherwise, rounded down, then held
// between 1 and the number of peaks. The line is 0.62 of a slot with a cap of 1.6 or 1.3: in the
// last row 3 × 0.62 = 1.86, so the cap decides.
TEST(StudioTileRules, barCountFollowsTheWidthAndNeverExceedsThePeaks) {
    const std::vector<float> many(200, 0.5F);
    struct Case {
        std::size_t peaks;
        bool compact;
        double width;
        std::size_t bars;
        double lineWidth;
    };
    const Case cases[] = {
        {200, true, 100, 38, 1.6},  // 100 / 2.6 = 38.46; slot 2.63 × 0.62 = 1.63, capped at 1.6
        {200, false, 100, 55, 1.13}, // 100 / 1.8 = 55.5; slot 1.818 × 0.62
        {2, true, 100, 2, 1.6},     // never more bars than peaks
        {200, true, 2.5, 1, 1.55},  // at least one bar
        {200, false, 3, 1, 1.3},
    };
    for (const Case& c : cases) {
        const std::span<const float> peaks(many.data(), c.peaks);
        const StudioPeakBarLayout layout = studioPeakBars(peaks, c.compact, {10, 0, c.width, 40});
        EXPECT_EQ(layout.bars.size(), c.bars) << c.peaks << " peaks in " << c.width;
        EXPECT_NEAR(layout.lineWidth, c.lineWidth, 0.01) << c.peaks << " peaks in " << c.width;
        ASSERT_FALSE(layout.bars.empty());
        EXPECT_DOUBLE_EQ(layout.bars.front().x, 10 + c.width / double(c.bars) / 2);
    }
}

TEST(StudioTileRules, bucketsTakeTheirLoudestPeakClampedAndBadValuesAsSilence) {
    // 6 peaks into 3 bars (width 8 / 2.6): buckets {0,1}, {2,3}, {4,5}.
    const std::vector<float> peaks{0.2F, 0.6F, kTileNaN, -3, 7, 0.1F};
    const StudioPeakBarLayout layout = studioPeakBars(peaks, true, {0, 0, 8, 20});
    ASSERT_EQ(layout.bars.size(), 3u);
    // The expected value widens 0.6F, because the double 0.6 differs from it by more than this
    // comparison allows. Half the rectangle's height is the factor 10.
    EXPECT_DOUBLE_EQ(layout.bars[0].halfHeight, double(0.6F) * 10);
    EXPECT_DOUBLE_EQ(layout.bars[1].halfHeight, 0.5) << "NaN and negative peaks draw the 0.5-point stub";
    EXPECT_DOUBLE_EQ(layout.bars[2].halfHeight, 10) << "a peak above 1 reaches the edge, no further";

    // Fewer peaks than bars: each bar has its own peak, the buckets never empty.
    const std::vector<float> three{1, 0, 0.5F};
    const StudioPeakBarLayout wide = studioPeakBars(three, false, {0, 0, 100, 20});
    ASSERT_EQ(wide.bars.size(), 3u);
    EXPECT_DOUBLE_EQ(wide.bars[0].halfHeight, 10);
    EXPECT_DOUBLE_EQ(wide.bars[2].halfHeight, 5);
}

// Both sides must exceed 2 points: 2 gives nothing, 2.1 gives one bar.
TEST(StudioTileRules, noBarsForOnePeakOrATinyRectangle) {
    const std::vector<float> one{0.5F};
    const std::vector<float> two{0.5F, 0.7F};
    EXPECT_TRUE(studioPeakBars(one, true, {0, 0, 100, 40}).bars.empty());
    EXPECT_TRUE(studioPeakBars(two, true, {0, 0, 2, 40}).bars.empty());
    EXPECT_TRUE(studioPeakBars(two, true, {0, 0, 100, 2}).bars.empty());
    EXPECT_EQ(studioPeakBars(two, true, {0, 0, 100, 2}).lineWidth, 1);
    EXPECT_EQ(studioPeakBars(two, true, {0, 0, 2.1, 2.1}).bars.size(), 1u);
}

TEST(StudioTileRules, thePlayedEdgeIsClampedToTheRow) {
    const StudioRect rect{10, 0, 100, 20};
    EXPECT_DOUBLE_EQ(studioPlayedEdge(0.25, rect), 35);
    EXPECT_DOUBLE_EQ(studioPlayedEdge(1.5, rect), 110);
    EXPECT_DOUBLE_EQ(studioPlayedEdge(-1, rect), 10);
    EXPECT_DOUBLE_EQ(studioPlayedEdge(std::nan(""), rect), 10);
}

TEST(StudioTileRules, loudnessSamplesRepeatTheCurve) {
    StudioSound sound;
    sound.loudKeys = {{0, 0}, {1, 1}}; // a rising ramp
    sound.repeats = 0;
    // Sample i of n reads the curve at i / (n − 1). Without repeats the last sample reads position
    // 1 and does not wrap to 0.
    const std::vector<float> once = tileLoudnessSamples(sound, 5);
    ASSERT_EQ(once.size(), 5u);
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_NEAR(once[i], evaluateKeyCurve(sound.loudKeys, double(i) / 4), 1e-6);
    }

    sound.repeats = 1.0 / 11; // round(1) = 1: the curve twice across
    const std::vector<float> twice = tileLoudnessSamples(sound, 5);
    // Two passes stretch the positions to 0, 0.5, 1, 1.5 and 2, and the fractional part is read,
    // so samples 2 and 4 wrap to 0.
    EXPECT_NEAR(twice[1], evaluateKeyCurve(sound.loudKeys, 0.5), 1e-6);
    EXPECT_NEAR(twice[2], evaluateKeyCurve(sound.loudKeys, 0.0), 1e-6) << "the middle starts the second pass";
    EXPECT_NEAR(twice[4], evaluateKeyCurve(sound.loudKeys, 0.0), 1e-6) << "the last sample is the curve at 0";

    sound.repeats = std::nan("");
    EXPECT_EQ(tileLoudnessSamples(sound, 5), once) << "repeats that are not a number repeat nothing";
    // With one sample n − 1 is 0, so this count needs its own care.
    EXPECT_EQ(tileLoudnessSamples(sound, 1).size(), 1u);
    EXPECT_TRUE(tileLoudnessSamples(sound, 0).empty());
    EXPECT_EQ(tileLoudnessSamples(sound, 64).size(), 64u);
}

// The fraction is the peak's index over the last index: index 1 of four gives 1 / 3. A NaN is
// skipped but still counts as a place, so 0.2 at index 1 of three gives 0.5.
TEST(StudioTileRules, theHitIsTheFirstLoudestPeak) {
    EXPECT_EQ(hitFraction(std::vector<float>{0.1F, 0.9F, 0.9F, 0.2F}), 1.0 / 3);
    EXPECT_EQ(hitFraction(std::vector<float>{kTileNaN, 0.2F, 0.1F}), 0.5);
    EXPECT_EQ(hitFraction(std::vector<float>{0.5F}), std::nullopt);
    EXPECT_EQ(hitFraction(std::vector<float>{kTileNaN, kTileNaN}), std::nullopt);
}

// Short lengths take up to two decimals and drop trailing zeros; long ones keep exactly one
// decimal, even a zero. The form is chosen before rounding: 9.999 becomes 10.00 and then loses its
// zeros. As 0.125 is exact in binary, 0.13 pins that a half rounds up.
TEST(StudioTileRules, lengthAndHitTexts) {
    const std::pair<double, const char*> lengths[] = {
        {2, "2 s"},          {1.25, "1.25 s"}, {1.234, "1.23 s"}, {2.5, "2.5 s"}, {0.125, "0.13 s"},
        {12.34, "12.3 s"},   {0, "0 s"},       {9.999, "10 s"},   {1e9, "1000000000.0 s"},
        {std::nan(""), "\u2013"},
    };
    for (const auto& [seconds, text] : lengths) {
        EXPECT_EQ(tileLengthText(seconds), text) << seconds;
    }
    EXPECT_EQ(tileOpenToolTip("Pop"), "Open Pop");
    // The hit time is fraction times length, 2.4 / 3 = 0.8, and unlike the length text it keeps
    // its trailing zero.
    EXPECT_EQ(tileHitToolTip("Pop", 1.0 / 3, 2.4), "Open Pop \u00B7 hit at 0.80 s");
    EXPECT_EQ(tileHitToolTip("Pop", 1.0 / 3, 30), "Open Pop \u00B7 hit at 10.0 s");
    EXPECT_EQ(tileHitToolTip("Pop", 0.5, std::nan("")), "Open Pop \u00B7 hit at \u2013");
}

TEST(StudioTileRules, titlesAreCutAtTheEndAndTrimmedBeforeTheEllipsis) {
    const auto byCharacters = [](const std::string& text) {
        double width = 0;
        for (const unsigned char c : text) {
            // UTF-8 continuation bytes look like 10xxxxxx and add nothing, so the two bytes of ö
            // and the three of the ellipsis each measure 1.
            width += (c & 0xC0) == 0x80 ? 0 : 1; // one unit per character
        }
        return width;
    };
    EXPECT_EQ(fitTitle("Soft pop", 8, byCharacters), "Soft pop");
    EXPECT_EQ(fitTitle("Soft pop and more", 6, byCharacters), "Soft\u2026") << "the blank before … is trimmed";
    EXPECT_EQ(fitTitle("Soft pop and more", 9, byCharacters), "Soft pop\u2026");
    EXPECT_EQ(fitTitle("Wööö", 3, byCharacters), "Wö\u2026") << "whole characters are cut";
    // The ellipsis comes back even when it is wider than the room, while an empty title already
    // fits.
    EXPECT_EQ(fitTitle("Pop", 0, byCharacters), "\u2026");
    EXPECT_EQ(fitTitle("", 0, byCharacters), "");
    const std::string longTitle(500, 'x');
    EXPECT_EQ(fitTitle(longTitle, 20, byCharacters), std::string(19, 'x') + "\u2026");
}

TEST(StudioTileRules, geometryOfRegularAndCompactTiles) {
    // Ascender 11.1 and descender 2.9: a line 14 high.
    const StudioTileGeometry regular = studioTileGeometry(148, 104, false, 11.1, 2.9);
    EXPECT_TRUE(regular.showsPicture);
    EXPECT_EQ(regular.art, (StudioRect{6, 6, 136, 104 - 6 - 14 - 12}));
    EXPECT_EQ(regular.inner, (StudioRect{16, 18, 116, 72 - 24}));
    EXPECT_DOUBLE_EQ(regular.textTop, 84) << "78 + 26 / 2 − 7";
    // The box ends 6 points inside the picture's right edge, 6 + 136 = 142, and its target adds 4
    // points on every side.
    EXPECT_EQ(regular.previewBox, (StudioRect{112, 12, 24, 24}));
    EXPECT_EQ(regular.previewTarget, (StudioRect{108, 8, 32, 32}));

    // The line of 12.8 counts as 13 in the picture's height, but the text is centred with the
    // unrounded half, 6.4.
    const StudioTileGeometry compact = studioTileGeometry(100, 70, true, 10.2, 2.6);
    EXPECT_EQ(compact.art, (StudioRect{6, 6, 88, 70 - 6 - 13 - 8}));
    EXPECT_EQ(compact.inner, (StudioRect{14, 14, 72, 43 - 16}));
    EXPECT_DOUBLE_EQ(compact.textTop, 53) << "49 + 21 / 2 − 6.4 = 53.1, on a half point";
    EXPECT_EQ(compact.previewBox, (StudioRect{71, 9, 20, 20}));

    EXPECT_FALSE(studioTileGeometry(40, 200, false, 11, 3).showsPicture);
    EXPECT_FALSE(studioTileGeometry(200, 40, false, 11, 3).showsPicture);
    EXPECT_TRUE(studioTileGeometry(41, 41, false, 11, 3).showsPicture);
}

TEST(StudioTileRules, feelLiftsOnHoverAndShrinksOnPress) {
    EXPECT_EQ(studioTileFeel(false, false), (StudioTileFeel{0, 1, 0.15}));
    EXPECT_EQ(studioTileFeel(true, false), (StudioTileFeel{-1, 1, 0.15}));
    // A press overrides hover: both pressed rows are equal, and the lift is gone.
    EXPECT_EQ(studioTileFeel(true, true), (StudioTileFeel{0, 0.98, 0.08}));
    EXPECT_EQ(studioTileFeel(false, true), (StudioTileFeel{0, 0.98, 0.08}));
}

} // namespace
} // namespace zav
