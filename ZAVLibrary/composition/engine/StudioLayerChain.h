#pragma once

#include "composition/engine/StudioRenderer.h"
#include "composition/engine/StudioSeparation.h"
#include "composition/model/StudioEffect.h"
#include "composition/model/StudioKey.h"
#include "composition/model/StudioLayer.h"

#include <span>

namespace zav {

// A layer's processing: fades, then its effects in order (bypassed ones skipped, length changes
// included), then its pan curve or constant pan. A pure function apart from the separation lookup; never
// fails. The isolation effects ask `lookup` (by default the shared separation cache) for the voice of
// their input; when it has none they leave the sound as it is, and so does an empty lookup.
StudioRenderer::Output applyLayerChain(const StudioLayer& layer, StudioRenderer::Output output,
                                       const StudioSeparationLookup& lookup = sharedSeparationLookup());

// Only the effect step of the chain: the layer's effects that are not bypassed, in order.
StudioRenderer::Output applyLayerEffects(const StudioLayer& layer, StudioRenderer::Output output,
                                         const StudioSeparationLookup& lookup = sharedSeparationLookup());

// One effect, its parameters read through StudioEffect::boundedValue so that no stored number makes a
// kernel unstable, unbounded in length or not finite.
StudioRenderer::Output applyEffect(const StudioEffect& effect, StudioRenderer::Output output,
                                   const StudioSeparationLookup& lookup = sharedSeparationLookup());

// Squared-sine fades over the body (seconds; negative or not finite counts as 0). A fade-out also removes
// every frame after the body.
StudioRenderer::Output applyFades(StudioRenderer::Output output, double fadeIn, double fadeOut);

// Balance of a frame for pan e (−1 … 1): the mid moves with constant power, the stereo difference narrows
// to nothing at either side; e = 0 leaves the frame unchanged.
StudioRenderer::Output applyPan(StudioRenderer::Output output, double pan);

// Pans frame by frame along a key curve (0 left … 1 right) over the body; a tail keeps the last value.
StudioRenderer::Output applyPanCurve(StudioRenderer::Output output, std::span<const StudioKey> panKeys);

// Moves the sound along a drawn path of [x, y] points (x left … right, y far … near): panned by x, and
// farther away quieter and duller, by up to `depth`.
StudioRenderer::Output applyMotionPath(StudioRenderer::Output output,
                                       std::span<const StudioEffect::Point> points, double depth);

// Mixes a stored voice into the sound: `isolateVoice` keeps the voice, `isolateSounds` removes it, by
// `amount`. Frames past the voice's length are left as they are.
StudioRenderer::Output applyIsolation(StudioRenderer::Output output, const StudioRenderer::Output& voice,
                                      StudioEffect::Kind kind, double amount);

} // namespace zav
