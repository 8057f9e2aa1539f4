#pragma once

#include "design/DynamicColour.h"
#include "design/NativePalette.h"

#include <cstdint>
#include <optional>

// Studio's colours: the eight layer colours, its two neutral colours, and the table of the colour names
// Studio's views are written with and the palette token each one is.
//
// The token table. Each name on the left is drawn with the palette token on the right, the token with
// the same light, dark and contrast values (not the token that happens to share a name):
//
//   accentColour                                   NativePalette::accent
//   solidAccentColour                              NativePalette::accentFixed
//   primaryTextColour                              NativePalette::textPrimary
//   mutedTextColour                                NativePalette::textSecondary
//   subtleFillColour                               NativePalette::controlFill
//   cardFillColour, cardFill                       NativePalette::surfaceFill
//   hoverFillColour, cardHoverFill                 NativePalette::rowHoverFill
//   fieldFillColour, raisedFill (the canvas fill)  NativePalette::inputFill
//   raisedFillColour                               NativePalette::elevatedFill
//   borderColour, separator (black 5 %)            NativePalette::cardBorder
//   dividerColour, border (black 7 %)              NativePalette::hairline
//   handleRimColour, knobFill                      NativePalette::knobFill
//   mutedFillColour                                NativePalette::textTertiary
//   dangerColour                                   NativePalette::danger
//   successColour, success                         NativePalette::success
//
// NativePalette::separator and NativePalette::raisedFill are other colours: never draw Studio's
// separator or raised fill with them. The functions below give the table in code. Main thread only.
namespace zav::studio_tokens {

inline const DynamicColour& accentColour() { return NativePalette::accent(); }
inline const DynamicColour& solidAccentColour() { return NativePalette::accentFixed(); }
inline const DynamicColour& primaryTextColour() { return NativePalette::textPrimary(); }
inline const DynamicColour& mutedTextColour() { return NativePalette::textSecondary(); }
inline const DynamicColour& subtleFillColour() { return NativePalette::controlFill(); }
inline const DynamicColour& cardFillColour() { return NativePalette::surfaceFill(); }
inline const DynamicColour& hoverFillColour() { return NativePalette::rowHoverFill(); }
inline const DynamicColour& fieldFillColour() { return NativePalette::inputFill(); }
inline const DynamicColour& raisedFillColour() { return NativePalette::elevatedFill(); }
inline const DynamicColour& borderColour() { return NativePalette::cardBorder(); }
inline const DynamicColour& dividerColour() { return NativePalette::hairline(); }
inline const DynamicColour& handleRimColour() { return NativePalette::knobFill(); }
inline const DynamicColour& mutedFillColour() { return NativePalette::textTertiary(); }
inline const DynamicColour& dangerColour() { return NativePalette::danger(); }
inline const DynamicColour& successColour() { return NativePalette::success(); }

} // namespace zav::studio_tokens

namespace zav {

// The colour of a layer's palette index (studio/viewcore/StudioLayerPalette.h): entry 0 is the accent
// itself, the other seven adaptive colours of their hex pairs. Each is made once.
const DynamicColour& layerColour(std::optional<std::int64_t> index);

// #7C89A3 / #A3B0CB: the canvas's and the legend key's neutral marks.
const DynamicColour& studioNeutralColour();

// Black at 5 % / white at 6 %, whatever the contrast: the canvas's centre rule and divider.
const DynamicColour& studioZeroLineColour();

} // namespace zav
