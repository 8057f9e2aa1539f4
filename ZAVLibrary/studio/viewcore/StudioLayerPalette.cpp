/*
 * Hands out a fixed colour table by reference to static storage, and folds a layer's colour index
 * into its range.
 */
#include "studio/viewcore/StudioLayerPalette.h"

namespace zav {

const std::array<StudioPaletteEntry, kStudioPaletteSize>& studioLayerPalette() {
    static constexpr std::array<StudioPaletteEntry, kStudioPaletteSize> palette{{
        {"Blue", "#3D66E0", "#4F7DFF"},
        {"Orange", "#D9782F", "#F09A55"},
        {"Green", "#2E9A5E", "#56C487"},
        {"Pink", "#CF4A82", "#EC7AA8"},
        {"Purple", "#7F58D1", "#A68BF2"},
        {"Teal", "#23919F", "#4CC3D2"},
        {"Amber", "#B88D12", "#E2BE48"},
        {"Red", "#CC4642", "#F0716C"},
    }};
    return palette;
}

std::size_t layerPaletteIndex(std::optional<std::int64_t> index) {
    if (!index) {
        return 0;
    }
    const auto size = static_cast<std::int64_t>(kStudioPaletteSize);
    // The remainder keeps the sign of the index, so the size is added before the second one: −1
    // gives −1, then 7.
    return static_cast<std::size_t>(((*index % size) + size) % size);
}

} // namespace zav
