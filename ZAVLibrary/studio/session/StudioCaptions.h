#pragma once

#include "composition/model/StudioKind.h"
#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioSound.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

// Small shared routines of the Studio page: layer colours, captions, the section of a mix and the
// position of a macro slider. Main thread (they are pure, so tests call them anywhere).
namespace zav {

// The layer palette's size.
inline constexpr std::int64_t kStudioLayerPaletteCount = 8;

// Every layer without a colour, in order, gets the lowest palette index no other layer uses (colours
// given earlier in the same pass count); with all eight taken, its own position modulo 8. Layers with a
// colour keep it.
void assignLayerColours(std::vector<StudioLayer>& layers);

// "Centre" within 1% of the middle, else "L " or "R " and the distance from the middle in percent
// (halves away from zero): 0.25 reads "L 50".
std::string panCaption(double position);

// The name of a loudness target: −23 "Broadcast", −16 "Voice", −14 "Streaming" (after rounding), any
// other the whole number and " LUFS", written with the minus sign U+2212.
std::string loudnessTargetName(double lufs);

// The catalogue section of the first layer that is not a recording; `interface` when the kind is
// unknown or every layer is a recording.
StudioKind::Section studioMixSection(const StudioMix& mix);

// The position of a macro slider: for each (field, span) the field's change from `base` to `current`
// over its span; 0.5 + 0.5 × their mean, held within 0 … 1. Equal sounds give 0.5.
using StudioMacroTerm = std::pair<double StudioSound::*, double>;
double macroPosition(std::span<const StudioMacroTerm> terms, const StudioSound& current,
                     const StudioSound& base);

} // namespace zav
