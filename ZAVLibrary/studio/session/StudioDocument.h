#pragma once

#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"
#include "studio/session/StudioMixDown.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zav {

// The open sound and what the person has chosen in it: the selection, the solo, the cue and the time
// units, with the loaded audio of its file-made layers. Plain state and the queries all of Studio shares;
// the session changes it.
class StudioDocument {
public:
    // A new sound: "Sound" with one default layer (level 0.85, duck amount 0.6), tempo 120, 2 bars,
    // composition 30 s.
    static StudioMix newSoundMix();

    StudioMix mix = newSoundMix();
    // The selected layer's index while `nothingSelected` is false; operations that remove layers keep it
    // within the layers.
    std::size_t selected = 0;
    bool nothingSelected = false;               // the inspector and canvas show the whole sound
    std::set<std::string> alsoSelected;         // further selected layers
    std::optional<std::string> soloed;          // the layer heard alone
    std::map<std::string, std::int64_t> counts; // per catalogue kind: sounds made from it, for numbering
    std::optional<double> unitsRate;            // the timeline's frames per second; none for seconds
    double cue = 0;                             // where playback starts, seconds
    StudioSources sources;                      // loaded audio by layer id
    StudioTimelineSpan timelineSpan;            // the part of the timeline its views show; 0…1 on opening

    // A copy of the selected layer: none without layers or with nothing selected.
    std::optional<StudioLayer> selectedLayer() const;
    // The index of the layer with that id.
    std::optional<std::size_t> indexOf(const std::string& layerID) const;
    // The mix's play length (`StudioMix::playLength`).
    double playLength() const;
    // The layers an action on `layerID` applies to: the whole selection, in layer order, when that layer
    // belongs to a multiple selection; else the layer alone.
    std::vector<std::string> layersToActOn(const std::string& layerID) const;
};

} // namespace zav
