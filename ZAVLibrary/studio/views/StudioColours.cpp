/*
 * Makes Studio's own adaptive colours on first use and hands out references to function statics,
 * so callers can keep them and resolve them for the current appearance when they draw.
 */
#include "studio/views/StudioColours.h"

#include "design/ColourHelpers.h"
#include "studio/viewcore/StudioLayerPalette.h"

#include <array>

namespace zav {

const DynamicColour& layerColour(std::optional<std::int64_t> index) {
    static const std::array<DynamicColour, kStudioPaletteSize> colours = [] {
        const auto& palette = studioLayerPalette();
        auto made = [&palette](std::size_t i) {
            return i == 0 ? NativePalette::accent() : adaptiveHexColour(palette[i].lightHex, palette[i].darkHex);
        };
        // Written out entry by entry, so a change of `kStudioPaletteSize` has to be matched here.
        return std::array<DynamicColour, kStudioPaletteSize>{made(0), made(1), made(2), made(3),
                                                             made(4), made(5), made(6), made(7)};
    }();
    // The array access is unchecked: `layerPaletteIndex` must turn every input, no index included,
    // into a valid entry.
    return colours[layerPaletteIndex(index)];
}

const DynamicColour& studioNeutralColour() {
    static const DynamicColour colour = adaptiveHexColour(kStudioNeutral.lightHex, kStudioNeutral.darkHex);
    return colour;
}

const DynamicColour& studioZeroLineColour() {
    static const DynamicColour colour([](const Appearance& appearance) {
        return appearance.dark ? withAlpha(Qt::white, 0.06) : withAlpha(Qt::black, 0.05);
    });
    return colour;
}

} // namespace zav
