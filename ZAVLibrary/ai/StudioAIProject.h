#pragma once

#include "composition/model/StudioEffect.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"
#include "composition/model/StudioLayer.h"

#include <nlohmann/json.hpp>

#include <vector>

// What the AI reads of the open sound and of Studio's catalogues: the project snapshot of get_project and
// the listings of list_blocks, list_instruments and list_effects. Each builds a JSON value that the
// executor encodes with sorted keys; keys whose value would be empty or default are left out as each
// function says. Pure readings; main thread.
namespace zav {

class StudioAIHost;

// `value` × 10^places rounded to the nearest whole number (halves away from zero), divided back.
double roundedForAI(double value, int places);

// The whole snapshot: "layers", "markers", "max_layers" (256), "name", "seconds" (the larger of the
// content end and the composition length, at most 600, to 0.01), "tempo", and "video" when the sound has
// a reference video.
nlohmann::json projectForAI(const StudioAIHost& host);

// One layer: "layer_id", "name", "start", "seconds", "level", "muted" always; "instrument" and "notes"
// for an instrument, else "block" for a catalogue sound; "recording", "trim_start" and "file_seconds"
// (null while the file's audio is not loaded) for a layer playing a file; "reverse", "pan" (beyond
// ±0.001), "fade_in", "fade_out" and "effects" only when they say something.
nlohmann::json layerForAI(const StudioAIHost& host, const StudioLayer& layer);

// One effect: "effect", "effect_id", "on" and "settings", every parameter of its kind with the stored
// value or the default.
nlohmann::json effectForAI(const StudioEffect& effect);

// Listings.
nlohmann::json blockForAI(const StudioKind& kind);
nlohmann::json instrumentForAI(const StudioInstrumentInfo& instrument);
nlohmann::json effectParameterForAI(const StudioEffectParameter& parameter);
nlohmann::json effectKindForAI(StudioEffect::Kind kind);

// The kinds list_effects offers, in its order: the three pad kinds, then the rack's seventeen, without
// the two isolation kinds when this build cannot separate voices.
std::vector<StudioEffect::Kind> listedEffectKinds(bool separatorAvailable);

} // namespace zav
