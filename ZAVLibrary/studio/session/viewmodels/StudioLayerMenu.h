#pragma once

#include "composition/model/StudioEffect.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A layer's context menu on the timeline: every per-layer command that is not a slider, acting on the
// clicked layer or, when it belongs to a multi-selection, on every selected layer. Pure.
namespace zav {

class StudioSession;

// What the items do. The target list is the page's to take; the menu only titles and enables.
struct StudioLayerMenuCommands {
    std::function<void()> rename;
    std::function<void()> details;
    std::function<void()> duplicate;
    std::function<void(std::int64_t colour)> setColour;
    std::function<void(StudioEffect::Kind)> addEffect;
    std::function<void(StudioEffect::Kind)> toggleIsolation;
    std::function<void()> clearDipUnder;
    std::function<void(const std::string& layerID)> setDipUnder;
    std::function<void()> solo;
    std::function<void(bool unmute)> setMuted;
    std::function<void(int step)> move;
    std::function<void()> remove;
};

// The menu of the layer `layerID` (empty for an id the sound does not hold): Rename…, Show/Hide Details
// and Duplicate (or "Duplicate N Layers"), Colour, Add Effect (without the isolation kinds), Isolate voice
// and Isolate sounds when `separation`, Dip Under, Solo, Mute (or "Mute/Unmute N Layers"), Move Up and
// Move Down, and Remove.
StudioMenuModel studioLayerContextMenu(const StudioSession& session, const std::string& layerID, bool separation,
                                       const StudioLayerMenuCommands& commands);

namespace StudioLayerMenuTexts {
inline constexpr const char* dipUnderTip =
    "Turn this layer down while the chosen layer sounds, like music under a voice";
} // namespace StudioLayerMenuTexts

} // namespace zav
