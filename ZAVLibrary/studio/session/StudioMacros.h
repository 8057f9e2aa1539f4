#pragma once

#include "composition/model/StudioSound.h"
#include "studio/session/StudioCaptions.h"
#include "studio/session/StudioRenderWork.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The two macro sliders of the inspector, "Smaller ↔ Bigger" and "Darker ↔ Brighter": each moves a fixed
// list of the sound's amounts together, away from the sound as its catalogue entry designed it, by
// (position − 0.5) × 2 × weight. The middle is the designed sound. Pure; any thread.
namespace zav {

enum class StudioMacro { size, brightness };

struct StudioMacroSpec {
    std::string title; // also the second half of the key its position is remembered under
    std::string low;
    std::string high;
    std::vector<StudioMacroTerm> targets; // (amount, weight), in the order they are moved
};
const StudioMacroSpec& studioMacro(StudioMacro macro);

// The sound as designed for a sound of `kind`: the catalogue entry's sound under the entry's name (every
// kind first, then the blocks); the default sound for recordings, instruments, files and unknown kinds.
StudioSound studioDesignedSound(const std::string& kind);

// `current` with each target amount at designed + (position − 0.5) × 2 × weight, held within 0…1; every
// other field keeps its value. A position that is not a number changes nothing.
StudioSound applyStudioMacro(StudioMacro macro, const StudioSound& current, const StudioSound& designed,
                             double position);

// The inverse where nothing was clamped: 0.5 + 0.5 × the mean of (current − designed) / weight, within 0…1.
double estimateStudioMacroPosition(StudioMacro macro, const StudioSound& current, const StudioSound& designed);

// Where the macro sliders were left, per layer and macro, with the sound each position made.
using StudioMacroPositions = std::map<std::string, StudioRenderWork::MacroPosition>;

// The key a layer's position is remembered under: the id's upper-case UUID text and the macro's title.
std::string studioMacroKey(const std::string& layerID, StudioMacro macro);

// The position the slider shows for a layer whose sound is `sound`: the remembered one while the layer
// still holds exactly the sound it made, else the estimate from the designed sound.
double studioMacroPositionShown(const StudioMacroPositions& positions, const std::string& layerID, StudioMacro macro,
                                const StudioSound& sound);

} // namespace zav
