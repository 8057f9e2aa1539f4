/*
 * Reads the play length and each layer's played duration from the session in one pass, so
 * `durations[i]` belongs to layer i of the mix.
 */
#include "studio/session/viewmodels/StudioLaneTiming.h"

#include "studio/session/StudioSession.h"

namespace zav {

StudioLaneTiming studioLaneTiming(const StudioSession& session) {
    StudioLaneTiming timing;
    timing.total = session.playLength();
    const StudioMix& mix = session.mix();
    timing.durations.reserve(mix.layers.size());
    for (const StudioLayer& layer : mix.layers) {
        timing.durations.push_back(layer.playedDuration(mix));
    }
    return timing;
}

} // namespace zav
