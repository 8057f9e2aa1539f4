#pragma once

// Sounds for the timeline's tests: several layers of catalogue kinds laid out along the time, with named
// markers.
#include "composition/model/StudioKind.h"
#include "composition/model/StudioMix.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zav::testing {

// `count` layers of the first kinds that are not recipes, one after another from 0.4 s apart, the third
// muted, each in its own colour; markers at 1, 2.5 and 4 s, the first two named.
inline StudioMix timelineMix(std::size_t count) {
    StudioMix mix;
    mix.name = "Timeline";
    mix.compositionDuration = 6;
    std::vector<const StudioKind*> kinds;
    for (const StudioKind& kind : StudioKind::all()) {
        if (!kind.recipe) {
            kinds.push_back(&kind);
        }
    }
    for (std::size_t i = 0; i < count && !kinds.empty(); ++i) {
        StudioLayer layer;
        layer.sound = kinds[i % kinds.size()]->makeSound(1, 7 + i);
        layer.offset = 0.4 * static_cast<double>(i % 12);
        layer.colour = static_cast<std::int64_t>(i % 8);
        layer.muted = i == 2;
        mix.layers.push_back(std::move(layer));
    }
    mix.markers = {1.0, 2.5, 4.0};
    mix.markerNotes[StudioMix::markerKey(1.0)] = StudioMarker{"Door", "the slam", StudioMarker::Kind::person};
    mix.markerNotes[StudioMix::markerKey(2.5)] = StudioMarker{"Impact", "", StudioMarker::Kind::ai};
    return mix;
}

inline StudioMix sixLayerMix() {
    return timelineMix(6);
}

} // namespace zav::testing
