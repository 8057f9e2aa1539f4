#pragma once

#include "composition/model/StudioMix.h"
#include "composition/model/StudioSound.h"
#include "delivery/SpotTarget.h"
#include "platform/Task.h"
#include "studio/session/StudioMixDown.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zav {

// The audio the session has made of the open sound and the background work making more: renders, the
// processed cache, the mixdown, hit times and takes, all keyed by layer id, with the counters that drop
// results arriving for an older state.
struct StudioRenderWork {
    // A hit time with what it was found from.
    struct HitSource {
        StudioLayer layer;
        StudioAudio render;
        StudioMix mix;
    };
    struct MixHit {
        std::string mixID;
        double hit = 0; // seconds
    };
    // Where the whole sound's hit must land, and the layer moved to put it there.
    struct MixHitTarget {
        std::string layerID;
        double hit = 0; // seconds
        std::int64_t tries = 0;
    };
    struct Takes {
        std::vector<StudioSound> sounds;
        std::size_t index = 0; // the take in use
    };
    struct TakeRender {
        StudioSound sound;
        StudioAudio render;
    };

    // Increased whenever Studio is left or hidden and whenever a sound is opened.
    std::int64_t session = 0;

    StudioRenders renders;                        // each layer's latest render
    StudioAudio mixed;                            // the latest mixdown of the whole sound
    std::map<std::string, Job<void>> renderTasks; // each layer's running render
    StudioProcessedCache processed;               // each layer's processed audio
    std::optional<Job<void>> remixTask;           // the running mixdown
    std::int64_t remixGeneration = 0;             // the latest mixdown's number
    std::map<std::string, StudioMono> wholeMono;  // each layer's processed mono, as the last remix left it

    std::map<std::string, double> keptHits; // a layer's main hit, seconds
    std::optional<double> mixHit;           // the whole sound's hit
    std::map<std::string, double> dragHits; // hit times while a layer is dragged
    std::optional<MixHit> dragMixHit;
    std::optional<MixHitTarget> mixHitTarget;
    std::map<std::string, HitSource> dragSources;
    std::map<std::string, HitSource> hitSources;

    std::map<std::string, Takes> takes;
    std::map<std::string, std::map<std::size_t, TakeRender>> takeRenders;
    std::map<std::string, TakeRender> nextTakes; // the next take, rendered ahead
    std::set<std::string> preparingTakes;        // layers whose next take is being rendered ahead

    // A macro slider's position and the sound it was moved from.
    struct MacroPosition {
        double value = 0;
        StudioSound sound;
    };
    // Keyed by the layer id's upper-case UUID text followed by the macro's own name.
    std::map<std::string, MacroPosition> macroPositions;

    std::optional<Job<void>> scrubTask; // the quick render played while a control is dragged
    std::optional<double> isolating;    // progress of a running voice or sound isolation
    std::int64_t isolationRun = 0;      // counts the runs: a progress report of another run is dropped
    // Inputs whose isolation failed: not taken again, so a build without the model does not isolate and
    // remix over and over.
    std::set<std::int64_t> failedIsolations;

    // An After Effects comp waiting for the next opened sound, with that sound's id once it is bound.
    struct CompWaiting {
        SpotComp comp;
        std::optional<std::string> mixID;
    };
    std::optional<CompWaiting> compForNext;
    // The comp each sound (by id) was last fitted to, as read, and where in it the sound's 0:00 sits.
    std::map<std::string, SpotComp> matchedComps;
    std::map<std::string, SpotAnchor> compAnchors;

    // What the views draw of the renders: each layer's lane peaks (120 columns of its raw render) and the
    // selected layer's mono wave on the canvas.
    std::map<std::string, std::vector<float>> lanePeaks;
    StudioMono canvasSamples;
};

} // namespace zav
