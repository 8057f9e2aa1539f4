#pragma once

#include "composition/model/StudioSound.h"
#include "studio/session/viewmodels/StudioLayerSliders.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Everything the inspector refresh shows, as one value: the no-layers, whole-sound and selected-layer
// states of the editor page, with each control's value, text, tip, tint, visibility and enabled state, and
// whether the canvas is given the layer's sound. The page applies it without deciding anything. Pure;
// main thread (it reads the session).
namespace zav {

class StudioSession;

// What the page knows that the session does not.
struct StudioInspectorInputs {
    bool updateCanvas = true;     // hand the selected layer's sound to the canvas
    bool showsSpectrogram = false; // the canvas shows the frequency picture
    std::size_t laneCount = 0;    // the lanes on the timeline
    bool sourcesOpen = true;      // the sources column shows
};

struct StudioInspectorLayer {
    std::size_t index = 0;
    std::string layerID;
    std::optional<std::int64_t> colour; // the layer's palette index: the tint of every control below

    // The canvas.
    bool soloViewShown = true;
    double clipIn = 0;
    double clipOut = 1;
    std::vector<std::pair<double, double>> cuts; // only the cuts of two values, each low to high
    std::optional<StudioSound> canvasSound;      // only when the canvas is to take the sound
    double startTime = 0;                        // the mix time of the sound's start
    double cue = 0;

    // The sound section.
    bool beatOn = false;
    bool tempoRowShown = false;
    double tempo = 0.5;
    double bars = 0;
    double length = 0;
    std::vector<double> details; // in the order of `studioDetailSliders`
    double size = 0.5;           // the macro sliders
    double brightness = 0.5;
    bool macrosShown = true;
    bool recording = false; // shows Look, Start at and Pitch in place of Texture
    std::optional<double> voicePitch;
    std::optional<double> trim; // a recording whose samples are loaded
    std::string lookTitle;
    int textureIndex = 0;
    bool reverseOn = false;
    bool soundSectionShown = true;

    // The bar over the inspector.
    std::string title;
    std::string titleTip;

    // Volume, Left ↔ Right, the fades and Lower under.
    StudioLayerSliderState values;

    // The toolbar's Try another pill.
    bool shuffleEnabled = false;
    // The lanes hold one lane per layer: each takes its layer in place.
    bool lanesInPlace = false;
};

struct StudioInspectorModel {
    enum class State { noLayers, wholeSound, layer };
    State state = State::noLayers;

    bool canvasEmpty = true;
    bool controlsShown = false; // the canvas bar, the controls and the inspector's bar
    bool emptyShown = true;     // the empty text in their place
    std::optional<std::string> emptyText;
    bool openSources = false;
    bool variationStripHidden = false;
    // Play and the layer actions (Variations, Export, Match loudness, Remove noise, Isolate voice and
    // Isolate sounds); Try another and Clean up with them when there are no layers.
    bool layerActionsEnabled = false;
    bool undoEnabled = false;
    bool redoEnabled = false;
    std::optional<StudioInspectorLayer> layer;
};

StudioInspectorModel studioInspectorModel(const StudioSession& session, const StudioInspectorInputs& inputs);

// The empty text once the sound has layers: shown again when the last one goes.
inline constexpr const char* kStudioInspectorNoLayersText = "Add a layer to shape it here.";

// The name field's width for its text's width: the text rounded up to a whole point and 6 more, within
// 60 … 320.
double studioNameFieldWidth(double textWidth);

// Whether a slider at `current` is to be moved to `wanted`: more than 0.0001 apart (a value that is not a
// number is never written).
bool studioSliderNeedsValue(double current, double wanted);

} // namespace zav
