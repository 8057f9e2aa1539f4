#pragma once

#include <QFont>

#include <nlohmann/json_fwd.hpp>

// The application's fixed type scale and the table row height setting. Sizes are logical pixels: a
// "13 pt" font of the design is 13 device-independent pixels (QFont::setPixelSize). Main thread only.
namespace zav {

enum class TextStyle {
    largeTitle,
    title1,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption1,
    caption2,
};

// One step of the scale.
struct TypeScaleEntry {
    int pixelSize = 13;
    QFont::Weight weight = QFont::Normal;

    friend bool operator==(const TypeScaleEntry&, const TypeScaleEntry&) = default;
};

// Large title and title 1: 22 semibold; title 2: 17 semibold; title 3: 15 semibold; headline: 13
// semibold; footnote and both captions: 12 regular; every other style: 13 regular.
TypeScaleEntry typeScaleEntry(TextStyle style);

// The system font (the application's default family) at `pixelSize` and `weight`, without letter
// spacing or stretch; the user's text scaling does not apply.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The system font of the style's step of the type scale.
QFont fontForTextStyle(TextStyle style);

// The table row height from the stored value of "native:rowHeight" (null when absent): the values of
// an earlier version 42, 50 and 58 become 32, 38 and 46; only 32, 38 and 46 are accepted, anything else
// (a missing value, text, a fraction, another number) gives 38.
int resolvedRowHeight(const nlohmann::json& stored);

} // namespace zav
