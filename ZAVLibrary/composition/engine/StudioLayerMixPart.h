#pragma once

#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioLayer.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zav {

// A layer's processed audio (after clip, cuts, step pattern and chain) by layer id, or null when there
// is none.
using StudioProcessedLookup =
    std::function<std::shared_ptr<const StudioRenderer::Output>(const std::string& layerID)>;

// One layer's part of a mix: `view()` hands it to `StudioMixSum` or `mixStereoParts`. A layer that is
// neither ducked nor shaped by a level curve shares its processed audio; the others hold their own.
struct StudioLayerPart {
    std::shared_ptr<const StudioRenderer::Output> output;
    double start = 0; // seconds: the layer's offset
    double gain = 1;  // the layer's level, or 1 when its level curve is already in the samples

    StudioMixPart view() const { return {output->left, output->right, output->body, start, gain}; }
};

// Turns a layer's processed audio into its part of the mix: ducked while the layer it ducks under
// (`duckUnder`, looked up among `layers` and in `processed`) sounds, down to −24 dB at a duck amount of
// 1 with a 15 ms attack and a 300 ms release; shaped by its level curve over the body (the part's gain
// then 1); placed at its offset. None when `processed` has nothing for the layer. Pure; any thread.
std::optional<StudioLayerPart> layerMixPart(const StudioLayer& layer, const StudioProcessedLookup& processed,
                                            std::span<const StudioLayer> layers);

} // namespace zav
