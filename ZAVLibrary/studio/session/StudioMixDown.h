#pragma once

#include "composition/engine/StudioLayerMixPart.h"
#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioSource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Turning a Studio sound and the renders of its layers into one stereo signal. Plain functions of their
// arguments: they read no session state, return the updated processed cache instead of writing shared
// state, and run on any thread. Audio is shared immutably, so a caller hands a background task copies of
// its maps for the price of the maps.
namespace zav {

using StudioAudio = std::shared_ptr<const StudioRenderer::Output>;
// Layer id → the layer's latest raw render.
using StudioRenders = std::map<std::string, StudioAudio>;
// Layer id → the loaded audio of a layer made from a file, a library sound or a recording.
using StudioSources = std::map<std::string, StudioSource>;

using StudioMono = std::shared_ptr<const std::vector<float>>;

// A layer's processed audio (after clip, cuts, step pattern and chain) with what it was made from: the
// layer normalised by `processedKey` and the mix's tempo and bars. `mono` is its whole-layer mono, made
// by the first mix-down that needs it.
struct StudioProcessedEntry {
    StudioLayer key;
    double tempo = 120;
    std::int64_t bars = 2;
    StudioAudio output;
    StudioMono mono;
};
using StudioProcessedCache = std::map<std::string, StudioProcessedEntry>;

// The layer as its processing sees it: offset 0, level 1, not muted, no level curve. Moving, re-levelling
// or muting a layer therefore never processes it again.
StudioLayer processedKey(const StudioLayer& layer);

// The cache's entry for the layer when it was made from this layer, tempo and bars; else none.
const StudioProcessedEntry* validProcessedEntry(const StudioProcessedCache& cache, const StudioLayer& layer,
                                                const StudioMix& mix);

// A render shaped by the layer's clip, cuts and step pattern at the mix's tempo and bars, then run
// through its chain when it has processing.
StudioRenderer::Output processStudioLayer(const StudioLayer& layer, StudioRenderer::Output render,
                                          const StudioMix& mix);

// The entry's whole-layer mono, (left + right) × 0.5 over the shorter channel, made and kept on first use.
StudioMono processedMono(StudioProcessedEntry& entry);

// The layer's processed audio: the valid cache entry's, else the render processed now and stored.
StudioAudio processedOutput(const StudioLayer& layer, const StudioRenderer::Output& render,
                            const StudioMix& mix, StudioProcessedCache& cache);

// The mix parts of the audible (unmuted) layers, in layer order; solo is the player's business. A layer
// with a render is processed through the cache; one without is rendered on the spot when `sources` is
// given (with its source when it has one, not cached) and left out otherwise.
std::vector<StudioLayerPart> renderMixLayers(const StudioMix& mix, const StudioRenders& renders,
                                             StudioProcessedCache& processed,
                                             const StudioSources* sources = nullptr);

struct StudioMixDownResult {
    std::optional<StudioRenderer::Output> mix; // none when no layer is heard
    std::int64_t frames = 0;
    StudioProcessedCache processed;
    std::map<std::string, StudioMono> wholeMono; // per heard, rendered layer: (left + right) × 0.5
    std::optional<double> hit;                   // seconds into the mix
};

// The offline mix of a whole sound from the renders it has (layers not rendered yet are left out): the
// parts summed one at a time (so at most one ducked or curved part's copy is held), peaks above 0.89
// scaled down, brought to the loudness target with a −1 dBFS limit when the mix is above −69 LUFS, and the
// mix's hit. A layer whose processed audio is still valid costs neither processing nor a new mono.
StudioMixDownResult mixDownStudioMix(const StudioMix& mix, const StudioRenders& renders,
                                     StudioProcessedCache processed);

} // namespace zav
