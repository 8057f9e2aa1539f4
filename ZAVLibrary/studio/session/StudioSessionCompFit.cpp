// Fitting the open sound to an After Effects comp: the units, markers and hit the fit works out, applied
// as at most two undo steps (markers, then the hit move).
#include "studio/session/StudioCompFit.h"
#include "studio/session/StudioSession.h"

#include <algorithm>

namespace zav {

std::string StudioSession::placeOnComp(const SpotComp& comp) {
    StudioRenderWork& work = renderWork_;
    const std::string mixID = document_.mix.id;
    if (!comp.name.empty()) {
        work.matchedComps[mixID] = comp;
    }
    double earliest = 0;
    if (!document_.mix.layers.empty()) {
        earliest = std::min_element(document_.mix.layers.begin(), document_.mix.layers.end(),
                                    [](const StudioLayer& a, const StudioLayer& b) { return a.offset < b.offset; })
                       ->offset;
    }
    // Only a keyframe asks for the hit, which may take a mixdown made now.
    const std::optional<double> hit = comp.keyframe ? currentMixHit() : std::nullopt;
    const StudioCompFit fit = studioCompFit(comp, earliest, hit, document_.unitsRate);
    if (fit.rate && document_.unitsRate != fit.rate) {
        chooseTimeUnits(fit.rate);
    }
    if (fit.anchor) {
        work.compAnchors[mixID] = *fit.anchor;
    }
    if (fit.markers) {
        setMarkers(*fit.markers);
    }
    if (fit.hitTarget) {
        moveHit(*fit.hitTarget);
    }
    return fit.sentence;
}

void StudioSession::waitForNextSound(SpotComp comp) {
    renderWork_.compForNext = StudioRenderWork::CompWaiting{std::move(comp), std::nullopt};
}

} // namespace zav
