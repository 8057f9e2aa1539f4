/*
 * Answers the shared questions about the open sound from its mix and selection. Layers are found
 * by id or index on each call, and results are copies, so changing one leaves the document as it
 * was.
 */
#include "studio/session/StudioDocument.h"

#include <algorithm>

namespace zav {

StudioMix StudioDocument::newSoundMix() {
    StudioMix mix;
    mix.name = "Sound";
    mix.layers.push_back(StudioLayer{});
    return mix;
}

std::optional<StudioLayer> StudioDocument::selectedLayer() const {
    if (nothingSelected || selected >= mix.layers.size()) {
        return std::nullopt;
    }
    return mix.layers[selected];
}

std::optional<std::size_t> StudioDocument::indexOf(const std::string& layerID) const {
    const auto found = std::find_if(mix.layers.begin(), mix.layers.end(),
                                    [&](const StudioLayer& layer) { return layer.id == layerID; });
    if (found == mix.layers.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - mix.layers.begin());
}

double StudioDocument::playLength() const {
    return mix.playLength();
}

std::vector<std::string> StudioDocument::layersToActOn(const std::string& layerID) const {
    const auto layer = selectedLayer();
    // With layers A, B, C, C selected and A also selected, an action on A gives A and C, while one
    // on B gives B alone.
    if (!layer || alsoSelected.empty() || (layer->id != layerID && !alsoSelected.contains(layerID))) {
        return {layerID};
    }
    std::vector<std::string> ids;
    // Walking the mix gives layer order and drops selected ids that no longer have a layer.
    for (const StudioLayer& each : mix.layers) {
        if (each.id == layer->id || alsoSelected.contains(each.id)) {
            ids.push_back(each.id);
        }
    }
    return ids;
}

} // namespace zav
