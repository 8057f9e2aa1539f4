/*
 * Picks the mix's layers that the request names and words the question by how many were found.
 * Walking the mix, not the request, means an id asked for twice still counts once.
 */
#include "studio/session/viewmodels/StudioRemovalSheet.h"

#include <algorithm>

namespace zav {

std::optional<StudioRemovalSheet> studioRemovalSheet(const StudioMix& mix, const std::vector<std::string>& layerIDs) {
    StudioRemovalSheet sheet;
    const StudioLayer* first = nullptr;
    for (const StudioLayer& layer : mix.layers) {
        if (std::find(layerIDs.begin(), layerIDs.end(), layer.id) != layerIDs.end()) {
            sheet.layerIDs.push_back(layer.id);
            // Only the first match is kept, because a name appears in the message just when the
            // count is one.
            first = first != nullptr ? first : &layer;
        }
    }
    if (first == nullptr) {
        return std::nullopt;
    }
    sheet.message = sheet.layerIDs.size() == 1 ? "Remove " + first->sound.name + "?"
                                                : "Remove " + std::to_string(sheet.layerIDs.size()) + " layers?";
    return sheet;
}

} // namespace zav
