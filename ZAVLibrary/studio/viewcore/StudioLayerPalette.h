#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The eight colours that tell Studio's layers apart, as names and hexadecimal pairs; the views make
// adaptive colours of them (studio/views/StudioColours.h). Pure, any thread.
namespace zav {

struct StudioPaletteEntry {
    std::string_view name;     // the title the user picks the colour by
    std::string_view lightHex; // "#RRGGBB"
    std::string_view darkHex;
};

inline constexpr std::size_t kStudioPaletteSize = 8;

// Blue (the accent), Orange, Green, Pink, Purple, Teal, Amber, Red, in this order.
const std::array<StudioPaletteEntry, kStudioPaletteSize>& studioLayerPalette();

// The palette entry a layer's colour index stands for: the index modulo 8, negative indexes wrapping to
// the positive side (−1 is Red); no index is entry 0, Blue.
std::size_t layerPaletteIndex(std::optional<std::int64_t> index);

// The neutral marks of the canvas and the legend key.
inline constexpr StudioPaletteEntry kStudioNeutral{"Neutral", "#7C89A3", "#A3B0CB"};

} // namespace zav
