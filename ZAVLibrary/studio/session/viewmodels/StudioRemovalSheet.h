#pragma once

#include "composition/model/StudioMix.h"

#include <optional>
#include <string>
#include <vector>

// The question asked before layers are removed: the layers asked about, in the sound's order, and the
// sheet's texts. Every way of removing layers asks it; Return answers Cancel. Pure; any thread.
namespace zav {

struct StudioRemovalSheet {
    std::vector<std::string> layerIDs; // the layers of the sound among those asked about, in sound order
    std::string message;               // "Remove Whoosh?" or "Remove 3 layers?"
    std::string informative = "Undo brings the layers and their contents back.";
    std::vector<std::string> buttons{"Remove", "Cancel"};
};

// None when no layer of `mix` is among `layerIDs` (ids of layers that are gone are left out).
std::optional<StudioRemovalSheet> studioRemovalSheet(const StudioMix& mix, const std::vector<std::string>& layerIDs);

} // namespace zav
