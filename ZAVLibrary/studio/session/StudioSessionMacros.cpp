// The inspector's two macro sliders on the selected layer.
#include "studio/session/StudioSession.h"

#include <cmath>

namespace zav {

StudioSound StudioSession::designedSound() const {
    const auto layer = selectedLayer();
    // With no layer selected, the default sound's kind stands in, so the caller gets a sound
    // either way.
    return studioDesignedSound(layer ? layer->sound.kind : StudioSound::makeDefault().kind);
}

void StudioSession::macroChanged(bool commit, StudioMacro macro, double position) {
    const auto layer = selectedLayer();
    // A NaN or infinite position is dropped here, before it can reach the sound or the stored
    // slider position.
    if (!layer || !std::isfinite(position)) {
        return;
    }
    const StudioSound moved =
        applyStudioMacro(macro, layer->sound, studioDesignedSound(layer->sound.kind), position);
    renderWork_.macroPositions[studioMacroKey(layer->id, macro)] = {position, moved};
    updateSelectedLayer(moved, commit, false);
}

} // namespace zav
