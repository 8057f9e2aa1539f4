/*
 * Pins the pixel size and weight that fontForTextStyle gives each listed style, and the row height
 * that resolvedRowHeight makes of a stored JSON value. Both tests walk a table and print the
 * style's number or the JSON text to show which row failed.
 */
#include "design/TypeScale.h"

#include <QFontInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zav {
namespace {

TEST(TypeScale, everyTextStyleHasItsFixedSizeAndWeight) {
    struct Case {
        TextStyle style;
        int pixelSize;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {TextStyle::largeTitle, 22, QFont::DemiBold}, {TextStyle::title1, 22, QFont::DemiBold},
        {TextStyle::title2, 17, QFont::DemiBold},     {TextStyle::title3, 15, QFont::DemiBold},
        {TextStyle::headline, 13, QFont::DemiBold},   {TextStyle::subheadline, 13, QFont::Normal},
        {TextStyle::body, 13, QFont::Normal},         {TextStyle::callout, 13, QFont::Normal},
        {TextStyle::footnote, 12, QFont::Normal},     {TextStyle::caption1, 12, QFont::Normal},
        {TextStyle::caption2, 12, QFont::Normal},
    };
    for (const Case& c : cases) {
        const QFont font = fontForTextStyle(c.style);
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << static_cast<int>(c.style);
        EXPECT_EQ(font.weight(), c.weight) << static_cast<int>(c.style);
    }
    // Logical pixels, in the application's family: the test main sets DejaVu Sans.
    const QFontInfo body(fontForTextStyle(TextStyle::body));
    EXPECT_EQ(body.pixelSize(), 13);
    // QFontInfo describes the font that was matched, not the one asked for, so this needs DejaVu
    // Sans to be installed.
    EXPECT_EQ(body.family(), "DejaVu Sans");
}

TEST(TypeScale, rowHeightAcceptsTheThreeHeightsAndMapsTheEarlierValues) {
    struct Case {
        nlohmann::json stored;
        int height;
    };
    // 32, 38 and 46 stand, and 42, 50 and 58 become them in that order. The other rows give 38: 40
    // is not rounded to a neighbour, and the string "46" is not parsed. Whole floats count as
    // numbers, so 42.0 gives 32.
    const Case cases[] = {
        {32, 32},   {38, 38},   {46, 46},      {42, 32},
        {50, 38},   {58, 46},   {40, 38},      {0, 38},
        {-32, 38},  {"46", 38}, {nullptr, 38}, {true, 38},
        {50.0, 38}, {42.0, 32}, {46.5, 38},    {nlohmann::json::array({46}), 38},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolvedRowHeight(c.stored), c.height) << c.stored.dump();
    }
}

} // namespace
} // namespace zav
