/*
 * Describes the open mix and the catalogue of blocks, instruments and effects as JSON for the AI.
 * projectForAI walks the layers, layerForAI adds each layer's notes and effects, and effectForAI
 * fills in the settings. The catalogue functions work from the kind, instrument or effect
 * information alone and need no host. Everything here only reads the model; durations are rounded
 * to 0.01 s, while offsets, levels and settings go out as stored.
 */
#include "ai/StudioAIProject.h"

#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIFilters.h"
#include "ai/StudioAIHost.h"
#include "composition/model/StudioMix.h"

#include <algorithm>
#include <cmath>

namespace zav {

using nlohmann::json;

namespace {

// Caps the project length that is reported; the layers themselves are listed whatever their
// position.
constexpr double kStudioAISnapshotLongest = 600;
constexpr double kStudioAIQuietestPan = 0.001;

json videoForAI(const StudioVideo& video) {
    return json{{"analysed", video.analysed}, {"cuts", video.cuts},          {"fps", video.frameRate},
                {"has_sound", video.hasAudio}, {"hits", video.hits},         {"name", video.name},
                {"seconds", video.duration},   {"starts_at", video.offset}};
}

json noteForAI(const StudioNote& note) {
    return json{{"length", note.length}, {"pitch", note.pitch}, {"start", note.start}, {"velocity", note.velocity}};
}

} // namespace

// Scales, rounds and scales back, with halves going away from zero: 1.236 at two places becomes
// 123.6, then 124, then 1.24.
double roundedForAI(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

json projectForAI(const StudioAIHost& host) {
    const StudioMix& mix = host.mix();
    json layers = json::array();
    for (const StudioLayer& layer : mix.layers) {
        layers.push_back(layerForAI(host, layer));
    }
    // The longer of content and composition counts, up to the cap: 45 s of content in a 60 s
    // composition gives 60, and 720 s gives 600.
    const double length = std::min(std::max(mix.contentEnd(), mix.compositionDuration), kStudioAISnapshotLongest);
    json project{{"layers", std::move(layers)},
                 {"markers", mix.markers},
                 {"max_layers", kStudioAILayerLimit},
                 {"name", mix.name},
                 {"seconds", roundedForAI(length, 2)},
                 {"tempo", mix.tempo}};
    // Without a video the key is left out altogether, not set to null.
    if (mix.video) {
        project["video"] = videoForAI(*mix.video);
    }
    return project;
}

json layerForAI(const StudioAIHost& host, const StudioLayer& layer) {
    const StudioSound& sound = layer.sound;
    // These keys are present for every layer. Most of those added below appear only when they
    // apply, so a missing "reverse" or "fade_in" means the layer has none.
    json entry{{"layer_id", layer.id},
               {"level", layer.level},
               {"muted", layer.muted},
               {"name", sound.name},
               {"seconds", roundedForAI(layer.playedDuration(host.mix()), 2)},
               {"start", layer.offset}};
    // An instrument takes precedence: its sound is described by notes and its kind is not looked
    // up. A kind that the lookup does not find adds no "block" key.
    if (sound.instrument) {
        entry["instrument"] = sound.instrument->instrument;
        json notes = json::array();
        for (const StudioNote& note : sound.notes()) {
            notes.push_back(noteForAI(note));
        }
        entry["notes"] = std::move(notes);
    } else if (const auto kind = StudioKind::lookup(sound.kind)) {
        entry["block"] = kind->id;
    }
    if (layer.sourcePath) {
        entry["recording"] = true;
        entry["trim_start"] = sound.trimStart;
        const auto source = host.source(layer.id);
        // The key stays even when the host has no source for this layer; null then tells that the
        // file's length is not known. Both branches are made json so that the conditional has one
        // type.
        entry["file_seconds"] = source ? json(roundedForAI(source->duration(), 2)) : json(nullptr);
    }
    if (sound.reverse) {
        entry["reverse"] = true;
    }
    // The absolute value treats left and right alike: -0.3 is reported, while 0.0005 counts as
    // centred and is left out.
    if (std::abs(layer.pan) > kStudioAIQuietestPan) {
        entry["pan"] = layer.pan;
    }
    if (layer.fadeIn > 0) {
        entry["fade_in"] = layer.fadeIn;
    }
    if (layer.fadeOut > 0) {
        entry["fade_out"] = layer.fadeOut;
    }
    if (!layer.effects.empty()) {
        json effects = json::array();
        for (const StudioEffect& effect : layer.effects) {
            effects.push_back(effectForAI(effect));
        }
        entry["effects"] = std::move(effects);
    }
    return entry;
}

json effectForAI(const StudioEffect& effect) {
    json settings = json::object();
    // Walks the parameters the kind declares, not the stored values. A setting that was never
    // stored is thus reported with its default, and a stored key the kind does not declare is left
    // out.
    for (const StudioEffectParameter& parameter : StudioEffect::parameters(effect.kind)) {
        const auto stored = effect.values.find(parameter.key);
        settings[parameter.key] = stored == effect.values.end() ? parameter.defaultValue : stored->second;
    }
    // "on" is the opposite of the stored bypass flag.
    return json{{"effect", rawValue(effect.kind)},
                {"effect_id", effect.id},
                {"on", !effect.bypassed},
                {"settings", std::move(settings)}};
}

json blockForAI(const StudioKind& kind) {
    return json{{"group", title(kind.section)},
                {"id", kind.id},
                {"name", kind.name},
                {"seconds", roundedForAI(kind.sound.length, 2)}};
}

json instrumentForAI(const StudioInstrumentInfo& instrument) {
    // A kit is described by its named drums and their pitches, other instruments by their lowest
    // and highest pitch. The "kit" key appears for kits only.
    if (instrument.isKit()) {
        json drums = json::array();
        for (const auto& lane : instrument.lanes) {
            // The two key and value pairs in braces form one object, so each lane adds a single
            // entry.
            drums.push_back({{"name", lane.name}, {"pitch", lane.pitch}});
        }
        return json{{"drums", std::move(drums)}, {"id", instrument.id}, {"kit", true}, {"name", instrument.name}};
    }
    return json{{"highest", instrument.high}, {"id", instrument.id}, {"lowest", instrument.low}, {"name", instrument.name}};
}

json effectParameterForAI(const StudioEffectParameter& parameter) {
    return json{{"about", parameter.tip},        {"default", parameter.defaultValue}, {"highest", parameter.upper},
                {"key", parameter.key},          {"lowest", parameter.lower},         {"name", parameter.name}};
}

json effectKindForAI(StudioEffect::Kind kind) {
    const auto& info = StudioEffect::info(kind);
    json settings = json::array();
    for (const StudioEffectParameter& parameter : info.parameters) {
        settings.push_back(effectParameterForAI(parameter));
    }
    json entry{{"effect", info.rawValue},
               {"name", info.name},
               {"settings", std::move(settings)},
               {"what_it_does", info.tip}};
    // The path is not among the listed parameters, so this kind alone gets an extra text that
    // explains it and names the presets.
    if (kind == StudioEffect::Kind::motionPath) {
        std::string path = "Optional: points [across 0 left\u20131 right, near 0 far\u20131 near] in time order; ready-made: ";
        const auto& presets = StudioEffect::motionPresets();
        for (std::size_t i = 0; i < presets.size(); ++i) {
            // The first preset takes no comma: two presets A and B are written "A, B".
            path += (i == 0 ? "" : ", ") + presets[i].name;
        }
        entry["path"] = std::move(path);
    }
    return entry;
}

std::vector<StudioEffect::Kind> listedEffectKinds(bool separatorAvailable) {
    using Kind = StudioEffect::Kind;
    // Built on the first call and shared by later ones. A kind missing from this list is not
    // passed on to the availability filter, so a new effect has to be added here to be offered.
    static const std::vector<Kind> order = {
        Kind::filterPad, Kind::motionPath, Kind::bounce,   Kind::eq,      Kind::filter,       Kind::compressor,
        Kind::reverb,    Kind::echo,       Kind::distortion, Kind::pitch, Kind::chorus,       Kind::stretch,
        Kind::tremolo,   Kind::flanger,    Kind::stutter,  Kind::lofi,    Kind::width,        Kind::denoise,
        Kind::isolateVoice, Kind::isolateSounds};
    return availableEffectKinds(order, separatorAvailable);
}

} // namespace zav
