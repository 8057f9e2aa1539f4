/*
 * Turns a text style into a font and a stored setting into a table row height. A style first
 * becomes a pair of size and weight, and that pair is then laid over the application's own font,
 * so the scale lives in a single switch. The row height takes no part in this, and nothing here
 * keeps state between calls.
 */
#include "design/TypeScale.h"

#include <QGuiApplication>

#include <cmath>
#include <nlohmann/json.hpp>

namespace zav {

TypeScaleEntry typeScaleEntry(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
    case TextStyle::title1:
        return {22, QFont::DemiBold};
    case TextStyle::title2:
        return {17, QFont::DemiBold};
    case TextStyle::title3:
        return {15, QFont::DemiBold};
    case TextStyle::headline:
        return {13, QFont::DemiBold};
    case TextStyle::footnote:
    case TextStyle::caption1:
    case TextStyle::caption2:
        return {12, QFont::Normal};
    case TextStyle::subheadline:
    case TextStyle::body:
    case TextStyle::callout:
        return {13, QFont::Normal};
    }
    // Reached only by a value outside the enumeration, which gets the body step.
    return {13, QFont::Normal};
}

QFont systemFont(int pixelSize, QFont::Weight weight) {
    // Starting from the application font keeps its family, while the traits set below replace what
    // that font carried.
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    font.setStretch(QFont::Unstretched);
    font.setItalic(false);
    return font;
}

QFont fontForTextStyle(TextStyle style) {
    const TypeScaleEntry entry = typeScaleEntry(style);
    return systemFont(entry.pixelSize, entry.weight);
}

int resolvedRowHeight(const nlohmann::json& stored) {
    long long value = 0;
    if (stored.is_number_integer()) {
        value = stored.get<long long>();
    } else if (stored.is_number_float() && std::isfinite(stored.get<double>()) &&
               std::trunc(stored.get<double>()) == stored.get<double>() &&
               std::fabs(stored.get<double>()) < 1e9) {
        value = static_cast<long long>(stored.get<double>()); // 50.0 is the integer 50
    } else {
        return 38;
    }
    // Old and new heights share no value, so one pass settles it: 42 becomes 32 and is not mapped
    // again.
    switch (value) {
    case 42:
        return 32;
    case 50:
        return 38;
    case 58:
        return 46;
    case 32:
    case 38:
    case 46:
        return static_cast<int>(value);
    default:
        return 38;
    }
}

} // namespace zav
