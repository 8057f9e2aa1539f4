#pragma once

#include "design/DynamicColour.h"
#include "design/NativePalette.h"

#include <QColor>

#include <optional>
#include <string_view>

// Colours given as hexadecimal text (the design system's own pairs; pool, project and tag colours the
// user chose) and the text colour for a coloured background. Main thread only.
namespace zav {

// Exactly six hexadecimal digits (either case), optionally after one "#": the opaque sRGB colour with
// those red, green and blue bytes. Anything else gives none.
std::optional<QColor> parseHexColour(std::string_view text);

// A light and a dark hex value as one dynamic colour (dark under a dark appearance). Both are literals
// of the design system and must parse; one that does not is a programming error (std::logic_error).
DynamicColour adaptiveHexColour(std::string_view lightHex, std::string_view darkHex);

// The fill and text colours that show a user colour, following the colour intensity: `off` and a
// malformed colour give the neutral pair (`controlFill`, `textSecondary`); `soft` first blends the
// colour 45 % toward a grey of level 0.55. The fill is the colour at alpha 0.13 (light) or 0.24 (dark);
// the text is the colour 32 % toward black (light) or 35 % toward white (dark).
struct TintColours {
    DynamicColour fill;
    DynamicColour text;
};
TintColours tintColoursForHex(std::string_view hex,
                              NativePalette::Colours colours = NativePalette::colours());

// The WCAG 2 relative luminance of `colour` (0 for black, 1 for white).
double relativeLuminance(const QColor& colour);

// White or black, whichever contrasts more with `background` (white on a tie).
QColor contrastingTextColour(const QColor& background);

// The WCAG 2 contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// `text` when it reaches `ratio` against the opaque `background`; else `text` moved toward the contrasting
// text colour of the background in steps of a tenth until it does (the contrasting colour at the end).
QColor legibleTextColour(const QColor& text, const QColor& background, double ratio = 4.5);

} // namespace zav
