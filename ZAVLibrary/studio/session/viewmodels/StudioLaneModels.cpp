/*
 * Turns the session's mix and document into plain values for the timeline: one header, and one
 * lane model per layer in mix order. What all lanes have in common (length, steps, frame duration,
 * layer extents, markers and video moments) is worked out once before the loop, which then adds
 * what differs per layer. The session is only read, and the models hold copies, so they show the
 * moment of the call.
 */
#include "studio/session/viewmodels/StudioLaneModels.h"

#include "composition/model/StudioLimits.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioTimelineView.h"

#include <cmath>

namespace zav {

StudioTimelineHeaderModel studioTimelineHeader(const StudioSession& session) {
    const StudioMix& mix = session.mix();
    StudioTimelineHeaderModel header;
    header.length = studioTimelineLength(mix);
    header.count = std::to_string(mix.layers.size());
    // At or above the limit the tip explains why no layer can be added.
    header.addLayerTip =
        mix.layers.size() >= kStudioMaxLayers
            ? "This sound has all " + std::to_string(kStudioMaxLayers) +
                  " layers: remove one to add another. You can still add a reference video."
            : "Add a layer (a block, a library sound, a file from your Mac or a recording) or a reference video";
    return header;
}

std::vector<StudioLaneModel> studioLaneModels(const StudioSession& session) {
    const StudioMix& mix = session.mix();
    const StudioDocument& document = session.document();
    const double length = studioTimelineLength(mix);
    // Sixteen steps to a bar: 2 bars give 32, and a negative bar count gives 0.
    const int steps = static_cast<int>(std::max<std::int64_t>(mix.bars, 0) * 16);
    std::optional<double> frameDuration;
    // A rate of 25 gives 0.04 s per frame; a missing, zero, negative, infinite or NaN rate leaves
    // the duration unset.
    if (document.unitsRate && *document.unitsRate > 0 && std::isfinite(*document.unitsRate)) {
        frameDuration = 1 / *document.unitsRate;
    }

    // Every layer's start and end once; each lane takes all but its own.
    std::vector<std::pair<double, double>> extents;
    // Filled in layer order, so `extents[i]` belongs to `mix.layers[i]`: an offset of 2 s with 1.5
    // s played is stored as 2 and 3.5.
    extents.reserve(mix.layers.size());
    for (const StudioLayer& layer : mix.layers) {
        extents.emplace_back(layer.offset, layer.offset + layer.playedDuration(mix));
    }
    std::vector<double> shared = mix.markers;
    if (mix.video) {
        const std::vector<double> moments = mix.video->timelineMoments();
        shared.insert(shared.end(), moments.begin(), moments.end());
    }

    const auto& peaks = session.renderWork().lanePeaks;
    const auto& openDetails = session.layerEditing().openDetails;
    std::vector<StudioLaneModel> lanes;
    lanes.reserve(mix.layers.size());
    for (std::size_t i = 0; i < mix.layers.size(); ++i) {
        const StudioLayer& layer = mix.layers[i];
        StudioLaneModel lane;
        lane.item = layer;
        lane.total = length;
        lane.duration = extents[i].second - extents[i].first;
        lane.steps = steps;
        // `nothingSelected` overrides the stored index, which may still point at a layer.
        lane.selected = i == document.selected && !document.nothingSelected;
        lane.alsoSelected = document.alsoSelected.contains(layer.id);
        lane.soloed = document.soloed == layer.id;
        // Without a solo no lane is dimmed; with one, every lane but the soloed layer's is.
        lane.dimmed = document.soloed.has_value() && *document.soloed != layer.id;
        if (const auto found = peaks.find(layer.id); found != peaks.end()) {
            lane.peaks = found->second;
        }
        lane.detailsOpen = openDetails.contains(layer.id);
        lane.markers = mix.markers;
        lane.frameDuration = frameDuration;
        lane.snapTargets.reserve(shared.size() + 2 * extents.size());
        lane.snapTargets = shared;
        for (std::size_t j = 0; j < mix.layers.size(); ++j) {
            // A lane must not snap to its own edges, so with three layers each gets four layer
            // edges after the shared targets.
            if (mix.layers[j].id != layer.id) {
                lane.snapTargets.push_back(extents[j].first);
                lane.snapTargets.push_back(extents[j].second);
            }
        }
        const std::string& name = layer.sound.name;
        lane.accessibleLabel = "Layer " + name;
        lane.identifier = "studioLane-" + std::to_string(i);
        lane.solo = {"S", "", lane.soloed, lane.soloed ? "Hear every layer again (S)" : "Hear only this layer (S)",
                     "Solo " + name};
        lane.mute = {"", layer.muted ? "speaker.slash" : "speaker.wave.2", layer.muted,
                     layer.muted ? "Unmute this layer" : "Mute this layer", "Mute " + name};
        lanes.push_back(std::move(lane));
    }
    return lanes;
}

} // namespace zav
