/*
 * Builds menu and slider data by plain enumeration: each call computes a fresh list from the sound
 * catalogue or a count and keeps no state.
 */
#include "composition/model/StudioMenuData.h"

#include "composition/model/StudioSound.h"

namespace zav {

std::vector<StudioPresetMenuSection> soundPresetMenu() {
    std::vector<StudioPresetMenuSection> sections;
    for (const StudioKind::Section section : allSections()) {
        StudioPresetMenuSection entry{section, std::string(title(section)), {}};
        // Scanning the whole catalogue for each section keeps catalogue order within a section,
        // even if kinds of different sections alternate.
        for (const StudioKind& kind : StudioKind::all()) {
            if (kind.section == section) {
                entry.kinds.push_back(kind);
            }
        }
        if (!entry.kinds.empty()) {
            sections.push_back(std::move(entry));
        }
    }
    return sections;
}

std::vector<double> evenTicks(std::size_t n) {
    std::vector<double> ticks;
    if (n == 0) {
        return ticks;
    }
    for (std::size_t k = 0; k <= n; ++k) {
        // Each tick is divided out on its own instead of summed, so no rounding error builds up
        // and the last is exactly 1; n = 4 gives 0, 0.25, 0.5, 0.75, 1.
        ticks.push_back(static_cast<double>(k) / static_cast<double>(n));
    }
    return ticks;
}

std::vector<std::string> textureNames() {
    std::vector<std::string> names;
    for (const auto character : {StudioSound::Character::smooth, StudioSound::Character::bright,
                                 StudioSound::Character::buzzy, StudioSound::Character::noisy}) {
        names.emplace_back(characterLabel(character));
    }
    return names;
}

} // namespace zav
