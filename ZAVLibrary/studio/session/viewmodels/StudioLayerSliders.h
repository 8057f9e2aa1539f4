#pragma once

#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"

#include <optional>
#include <string>
#include <string_view>

// The inspector's five layer sliders (Volume, Left ↔ Right, Fade in, Fade out, Lower under) as plain
// values: where each stands for the selected layer, their texts and the typed text they read. Their
// names, identifiers, ticks, resets and tips are `studioInspectorSlider`'s. Pure, any thread.
namespace zav {

enum class StudioLayerSlider { volume, pan, fadeIn, fadeOut, duck };

struct StudioLayerSliderState {
    double volume = 0.85; // the level, or the level curve at the cue
    double pan = 0.5;     // (pan + 1) / 2, or the pan curve at the cue
    double fadeIn = 0;
    double fadeOut = 0;
    double duck = 0.6;
    // The Lower under slider shows only while the layer ducks under a layer of the sound, named after it.
    bool duckShown = false;
    std::string duckName = "Lower under";

    friend bool operator==(const StudioLayerSliderState&, const StudioLayerSliderState&) = default;
};

// The sliders of `layer` in `mix` with the cue at `cue` seconds.
StudioLayerSliderState studioLayerSliderState(const StudioLayer& layer, const StudioMix& mix, double cue);

// The value text at `position`: "85%", "L 50", "0.50 s" or "Off", "−14 dB" or "Off".
std::string studioLayerSliderText(StudioLayerSlider slider, double position);

// Typed text: the Volume and the fades read it (see parseVolumeText, parseFadeText); pan and duck none.
std::optional<double> studioLayerSliderParse(StudioLayerSlider slider, std::string_view text);
bool studioLayerSliderTypes(StudioLayerSlider slider);

} // namespace zav
