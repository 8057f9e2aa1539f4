/*
 * Pins the colour arithmetic to worked values, from parsing hex text to tints and legible text.
 * Malformed text is met in three ways: parseHexColour returns nothing, adaptiveHexColour throws,
 * and tintColoursForHex falls back to the neutral tints. The contrast checks build on relative
 * luminance, which gives the ratio that legibleTextColour then has to reach.
 */
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"

#include <gtest/gtest.h>
#include <string>

namespace zav {
namespace {

TEST(ColourHelpers, parseHexColourAcceptsExactlySixDigitsAfterAtMostOneNumberSign) {
    struct Case {
        std::string text;
        // Black is 0x000000, so zero could not stand for "no colour"; a negative number can.
        int rgb; // -1: none
    };
    const Case cases[] = {
        {"#1d1d1f", 0x1D1D1F},
        {"#1D1D1F", 0x1D1D1F},
        {"1D1D1F", 0x1D1D1F},
        {"#000000", 0x000000},
        {"ffffff", 0xFFFFFF},
        {"#3d66E0", 0x3D66E0},
        {"", -1},
        {"#", -1},
        {"12345", -1},
        {"#12345", -1},
        {"1234567", -1},
        {"##123456", -1},
        {"12345G", -1},
        {"+12345", -1},
        {"-12345", -1},
        {" 123456", -1},
        {"#12345 ", -1},
        {"0x1234", -1},
    };
    // The refused texts include a sign, a leading space and "0x", which a general number parser
    // would accept, so counting characters or converting alone is not enough.
    for (const Case& c : cases) {
        const std::optional<QColor> colour = parseHexColour(c.text);
        if (c.rgb < 0) {
            EXPECT_FALSE(colour.has_value()) << '"' << c.text << '"';
            continue;
        }
        ASSERT_TRUE(colour.has_value()) << '"' << c.text << '"';
        // rgb() carries an opaque alpha in its top byte, so it is masked off here and alpha is
        // checked on its own.
        EXPECT_EQ(colour->rgb() & 0xFFFFFF, static_cast<QRgb>(c.rgb)) << c.text;
        EXPECT_EQ(colour->alpha(), 255);
    }
}

TEST(ColourHelpers, adaptiveHexColourPicksByAppearanceAndRefusesAMalformedLiteral) {
    const DynamicColour pair = adaptiveHexColour("#FFFFFF", "#000000");
    EXPECT_EQ(pair.resolve({false, false}), QColor(Qt::white));
    EXPECT_EQ(pair.resolve({true, true}), QColor(Qt::black));
    // The first literal has five digits.
    EXPECT_THROW(adaptiveHexColour("#FFFFF", "#000000"), std::logic_error);
}

TEST(ColourHelpers, offIntensityAndMalformedColoursGiveTheNeutralTints) {
    using C = NativePalette::Colours;
    const TintColours off = tintColoursForHex("#FF0000", C::off);
    // Compares identity and not colour values: the neutral tints have to be the palette's own
    // objects.
    EXPECT_TRUE(off.fill.isSameObject(NativePalette::controlFill()));
    EXPECT_TRUE(off.text.isSameObject(NativePalette::textSecondary()));
    for (const C colours : {C::vivid, C::soft, C::off}) {
        // "red" is a name that QColor itself understands, but a tint accepts hex digits only, at
        // every intensity.
        const TintColours broken = tintColoursForHex("red", colours);
        EXPECT_TRUE(broken.fill.isSameObject(NativePalette::controlFill()));
        EXPECT_TRUE(broken.text.isSameObject(NativePalette::textSecondary()));
    }
}

TEST(ColourHelpers, tintsOfAUserColourFollowAppearanceAndIntensity) {
    using C = NativePalette::Colours;
    struct Case {
        C colours;
        bool dark;
        // The fill keeps the colour and changes only its alpha, 0.13 in light and 0.24 in dark.
        // Text is darkened to 0.68 of the colour in light and lifted to 0.65 × colour + 0.35 in
        // dark: soft red's green channel of 0.2475 becomes about 0.168 or 0.511.
        double fillRed, fillGreen, fillAlpha, textRed, textGreen;
    };
    // Pure red; soft makes it 0.55 × red + 0.45 × grey 0.55: (0.7975, 0.2475, 0.2475).
    const Case cases[] = {
        {C::vivid, false, 1.0, 0.0, 0.13, 0.68, 0.0},
        {C::vivid, true, 1.0, 0.0, 0.24, 1.0, 0.35},
        {C::soft, false, 0.7975, 0.2475, 0.13, 0.7975 * 0.68, 0.2475 * 0.68},
        {C::soft, true, 0.7975, 0.2475, 0.24, 0.7975 * 0.65 + 0.35, 0.2475 * 0.65 + 0.35},
    };
    for (const Case& c : cases) {
        const TintColours tints = tintColoursForHex("#FF0000", c.colours);
        const QColor fill = tints.fill.resolve({c.dark, false});
        const QColor text = tints.text.resolve({c.dark, false});
        const std::string where =
            std::string(NativePalette::coloursName(c.colours)) + (c.dark ? " dark" : " light");
        EXPECT_NEAR(fill.redF(), c.fillRed, 1e-3) << where;
        EXPECT_NEAR(fill.greenF(), c.fillGreen, 1e-3) << where;
        EXPECT_NEAR(fill.alphaF(), c.fillAlpha, 1e-3) << where;
        EXPECT_NEAR(text.redF(), c.textRed, 1e-3) << where;
        EXPECT_NEAR(text.greenF(), c.textGreen, 1e-3) << where;
        EXPECT_NEAR(text.alphaF(), 1.0, 1e-3) << where;
    }
}

TEST(ColourHelpers, luminanceAndTheContrastingTextColour) {
    EXPECT_DOUBLE_EQ(relativeLuminance(Qt::black), 0.0);
    EXPECT_NEAR(relativeLuminance(Qt::white), 1.0, 1e-9);
    // A pure channel at full strength gives just its weight. Red's 0.2126 and green's 0.7152 leave
    // 0.0722 for blue, the factor used below.
    EXPECT_NEAR(relativeLuminance(QColor(255, 0, 0)), 0.2126, 1e-9);
    EXPECT_NEAR(relativeLuminance(QColor(0, 255, 0)), 0.7152, 1e-9);
    // A channel at or below 0.04045 is linear: 10/255 → (10/255) / 12.92.
    EXPECT_NEAR(relativeLuminance(QColor(0, 0, 10)), 0.0722 * (10 / 255.0) / 12.92, 1e-9);

    EXPECT_EQ(contrastingTextColour(Qt::white), QColor(Qt::black));
    EXPECT_EQ(contrastingTextColour(Qt::black), QColor(Qt::white));
    // The blue is dark enough to take white text, while the bright yellow needs black.
    EXPECT_EQ(contrastingTextColour(QColor("#3D66E0")), QColor(Qt::white));
    EXPECT_EQ(contrastingTextColour(QColor("#FFD60A")), QColor(Qt::black));
    // Both contrasts are equal at a luminance of √0.0525 − 0.05 ≈ 0.1791, a grey of about 117.6: 117 is
    // just on white's side, 118 just on black's.
    EXPECT_EQ(contrastingTextColour(QColor(117, 117, 117)), QColor(Qt::white));
    EXPECT_EQ(contrastingTextColour(QColor(118, 118, 118)), QColor(Qt::black));
}

// Without a third argument the contrast to reach is 4.5. The last case asks for 21, which only
// black and white together give, so on a grey background the colour goes all the way to black.
TEST(ColourHelpers, aTextColourIsMovedOnlyAsFarAsItsContrastNeeds) {
    // The ratio is (lighter + 0.05) / (darker + 0.05): 1.05 / 0.05 = 21, whichever colour comes
    // first. Equal colours give 1, the lowest value.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(118, 118, 118), QColor(118, 118, 118)), 1, 1e-9);
    // The light accent on white already reads: unchanged.
    EXPECT_EQ(legibleTextColour(QColor("#3D66E0"), Qt::white), QColor("#3D66E0"));
    // The dark accent on a dark grey does not: it is lightened toward white, just enough.
    const QColor background("#3A3A3C");
    const QColor moved = legibleTextColour(QColor("#4F7DFF"), background);
    EXPECT_GE(contrastRatio(moved, background), 4.5);
    int step = 0;
    // Finds which tenth of the way to white was chosen. The count runs on to 11 if no blend
    // matches, so the upper limit below catches that as well as a result of pure white.
    while (step <= 10 && blendColours(QColor("#4F7DFF"), Qt::white, step / 10.0) != moved) {
        ++step;
    }
    // At least one step shows that the colour was moved, and it keeps step - 1 from going below
    // zero in the next comparison.
    ASSERT_GE(step, 1);
    ASSERT_LE(step, 9);
    EXPECT_LT(contrastRatio(blendColours(QColor("#4F7DFF"), Qt::white, (step - 1) / 10.0), background), 4.5)
        << "a tenth less is not enough";
    // Grey on grey ends at the contrasting colour.
    EXPECT_EQ(legibleTextColour(QColor(120, 120, 120), QColor(118, 118, 118), 21), QColor(Qt::black));
}

} // namespace
} // namespace zav
