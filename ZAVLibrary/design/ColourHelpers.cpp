/*
 * Turns hex text into colours that follow the light or dark appearance, and picks text colours by
 * measured contrast. Hex input goes through one strict parser, whose empty result becomes an
 * exception or neutral colours depending on the caller. The contrast functions build on each
 * other, from luminance to ratio to legible text.
 */
#include "design/ColourHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zav {

std::optional<QColor> parseHexColour(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    // Short and eight-digit forms such as "#FFF" are refused. Just one "#" is stripped, so
    // "##12345" passes this length check but fails at the digit loop.
    if (text.size() != 6) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Six digits fill exactly 24 bits, so the value cannot overflow: "FF8000" splits below
        // into 255, 128 and 0.
        value = value * 16 + digit;
    }
    return QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                           static_cast<int>(value & 0xFF));
}

namespace {

QColor requireHex(std::string_view hex) {
    const std::optional<QColor> colour = parseHexColour(hex);
    if (!colour) {
        throw std::logic_error("not a six-digit hex colour: " + std::string(hex));
    }
    return *colour;
}

} // namespace

DynamicColour adaptiveHexColour(std::string_view lightHex, std::string_view darkHex) {
    const QColor light = requireHex(lightHex);
    const QColor dark = requireHex(darkHex);
    // Both colours are captured by value because the function runs after this call has returned.
    return DynamicColour(
        [light, dark](const Appearance& appearance) { return appearance.dark ? dark : light; });
}

TintColours tintColoursForHex(std::string_view hex, NativePalette::Colours colours) {
    const std::optional<QColor> colour = parseHexColour(hex);
    // Unlike adaptiveHexColour, bad hex does not throw here; it gives the same neutral pair as
    // colours switched off.
    if (!colour || colours == NativePalette::Colours::off) {
        return {NativePalette::controlFill(), NativePalette::textSecondary()};
    }
    QColor base = *colour;
    if (colours == NativePalette::Colours::soft) {
        // Softening changes the base before the fill and text are derived, so both follow it.
        base = blendColours(base, QColor::fromRgbF(0.55f, 0.55f, 0.55f), 0.45);
    }
    DynamicColour fill(
        [base](const Appearance& appearance) { return withAlpha(base, appearance.dark ? 0.24 : 0.13); });
    DynamicColour text([base](const Appearance& appearance) {
        return appearance.dark ? blendColours(base, Qt::white, 0.35) : blendColours(base, Qt::black, 0.32);
    });
    return {std::move(fill), std::move(text)};
}

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    // Undoes the sRGB curve before weighting. The weights add up to 1, so black gives 0 and white
    // 1; alpha is not counted.
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor contrastingTextColour(const QColor& background) {
    // A tie goes to white. On grey 128 black reaches about 5.3 and white about 3.9, so black is
    // chosen.
    return contrastRatio(Qt::black, background) > contrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Larger over smaller makes the argument order irrelevant: equal colours give 1, black and
    // white 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legibleTextColour(const QColor& text, const QColor& background, double ratio) {
    const QColor target = contrastingTextColour(background);
    // The blend amount runs from 0.0 to 0.9, and the first candidate that meets the ratio wins,
    // keeping the change small.
    for (int step = 0; step < 10; ++step) {
        const QColor candidate = blendColours(text, target, step / 10.0);
        if (contrastRatio(candidate, background) >= ratio) {
            return candidate;
        }
    }
    // Returned even if it misses the ratio too: asking for 7 on grey 128 ends in plain black at
    // about 5.3.
    return target;
}

} // namespace zav
