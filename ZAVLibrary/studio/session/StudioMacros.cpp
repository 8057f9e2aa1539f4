/*
 * Moves several fields of a sound with one slider, each by its own weight around the value the
 * sound's kind was designed with. applyStudioMacro goes from position to sound and
 * estimateStudioMacroPosition goes back. The position shown is the remembered one where it still
 * fits the sound, else the estimate.
 */
#include "studio/session/StudioMacros.h"

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioKind.h"

#include <algorithm>
#include <cmath>

namespace zav {

const StudioMacroSpec& studioMacro(StudioMacro macro) {
    static const StudioMacroSpec size{"Smaller ↔ Bigger",
                                      "Smaller",
                                      "Bigger",
                                      {{&StudioSound::weight, 1.0}, {&StudioSound::space, 0.8}, {&StudioSound::punch, 0.5}}};
    static const StudioMacroSpec brightness{
        "Darker ↔ Brighter", "Darker", "Brighter", {{&StudioSound::tone, 0.8}, {&StudioSound::retro, -0.6}}};
    return macro == StudioMacro::size ? size : brightness;
}

StudioSound studioDesignedSound(const std::string& kind) {
    if (const std::optional<StudioKind> entry = StudioKind::lookup(kind)) {
        StudioSound sound = entry->sound;
        sound.name = entry->name;
        return sound;
    }
    return StudioSound::makeDefault();
}

StudioSound applyStudioMacro(StudioMacro macro, const StudioSound& current, const StudioSound& designed,
                             double position) {
    StudioSound moved = current;
    if (!std::isfinite(position)) {
        return moved;
    }
    for (const auto& [field, weight] : studioMacro(macro).targets) {
        // Starts from the designed value, not the current one, so repeated moves don't add up. For
        // size at 0.75, a designed space of 0.3 becomes 0.3 + 0.25 × 2 × 0.8 = 0.7; at 0.5 the
        // designed value returns.
        const double value = designed.*field + (position - 0.5) * 2 * weight;
        moved.*field = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : current.*field;
    }
    return moved;
}

double estimateStudioMacroPosition(StudioMacro macro, const StudioSound& current, const StudioSound& designed) {
    return macroPosition(studioMacro(macro).targets, current, designed);
}

std::string studioMacroKey(const std::string& layerID, StudioMacro macro) {
    // The title is part of the key, so rewording it cuts off positions remembered under the old
    // one.
    return canonicalUuid(layerID).value_or(layerID) + studioMacro(macro).title;
}

double studioMacroPositionShown(const StudioMacroPositions& positions, const std::string& layerID, StudioMacro macro,
                                const StudioSound& sound) {
    const auto remembered = positions.find(studioMacroKey(layerID, macro));
    // A remembered position counts only while the sound equals the one it was stored with; after
    // another edit the slider shows an estimate.
    if (remembered != positions.end() && remembered->second.sound == sound && std::isfinite(remembered->second.value)) {
        return std::clamp(remembered->second.value, 0.0, 1.0);
    }
    return estimateStudioMacroPosition(macro, sound, studioDesignedSound(sound.kind));
}

} // namespace zav
