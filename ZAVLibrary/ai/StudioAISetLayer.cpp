/*
 * Applies whichever layer fields the call names to a copy of the mix, then commits that copy once.
 * Arguments that are absent or unusable leave their field as it was, and numbers are held within
 * range rather than refused, so an unknown layer is the only error. The order of the fields
 * matters: length comes before the fades, the pitch curve before the tape shift, the single pan
 * before its curve, and the trim before the used length.
 */
#include "ai/StudioAIArguments.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIHost.h"
#include "ai/StudioAISoundTools.h"
#include "platform/Utf8.h"

#include <algorithm>

namespace zav {

using nlohmann::json;

namespace {

constexpr std::size_t kAILayerNameCharacters = 60;

// Sets `field` to the number under `key` held within lower…upper; nothing when it is not a finite number.
void setClampedNumber(const json& arguments, std::string_view key, double lower, double upper, double& field) {
    if (const auto number = aiNumberArgument(arguments, key)) {
        field = std::clamp(*number, lower, upper);
    }
}

void setCurve(const json& arguments, std::string_view key, std::vector<StudioKey>& field) {
    if (auto keys = aiCurveArgument(arguments, key)) {
        field = std::move(*keys);
    }
}

// Can set or replace the optional curve but not remove it, since an absent argument changes
// nothing.
void setOptionalCurve(const json& arguments, std::string_view key, std::optional<std::vector<StudioKey>>& field) {
    if (auto keys = aiCurveArgument(arguments, key)) {
        field = std::move(*keys);
    }
}

void setBoolean(const json& arguments, std::string_view key, bool& field) {
    if (const auto value = aiBoolArgument(arguments, key)) {
        field = *value;
    }
}

} // namespace

json aiSetLayer(StudioAIHost& host, const json& arguments) {
    const auto index = aiLayerIndex(host, arguments);
    if (!index) {
        return studioAIErrorReply(kStudioAINoSuchLayer);
    }
    StudioMix working = host.mix();
    // Both references point into `working`, so they must not be used once it has been moved into
    // the host.
    StudioLayer& layer = working.layers[*index];
    StudioSound& sound = layer.sound;

    if (const auto start = aiTimeArgument(arguments, "start")) {
        layer.offset = *start;
    }
    setClampedNumber(arguments, "level", 0, 1, layer.level);
    setBoolean(arguments, "muted", layer.muted);
    if (const auto name = aiStringArgument(arguments, "name")) {
        const std::string trimmed = trimmedWhitespaceAndNewlines(*name);
        // A blank name is ignored, so a layer cannot lose its name this way.
        if (!trimmed.empty()) {
            sound.name = firstCharacters(trimmed, kAILayerNameCharacters);
        }
    }
    // A layer that plays a file ignores "length"; its length is set by "use_seconds" further down,
    // where the file's duration is known.
    if (!layer.sourcePath) {
        setClampedNumber(arguments, "length", 0.05, 30, sound.length);
    }

    // Fades reach at most over what the layer plays, measured after a new length.
    const double played = layer.playedDuration(working);
    // A fade_in of 5 on a layer that plays 2 s becomes 2. The floor of 0.01 keeps the clamp's
    // upper bound above 0 for a layer that plays almost nothing.
    const double fadeLimit = played >= 0.01 ? played : 0.01;
    setClampedNumber(arguments, "fade_in", 0, fadeLimit, layer.fadeIn);
    setClampedNumber(arguments, "fade_out", 0, fadeLimit, layer.fadeOut);
    setClampedNumber(arguments, "space", 0, 1, sound.space);
    setCurve(arguments, "pitch_curve", sound.pitchKeys);
    setCurve(arguments, "loudness_curve", sound.loudKeys);
    setOptionalCurve(arguments, "level_curve", layer.levelKeys);
    if (const auto pan = aiNumberArgument(arguments, "pan")) {
        layer.pan = std::clamp(*pan, -1.0, 1.0);
        // A single pan replaces the curve, so the old one is dropped. When the call has both,
        // pan_curve is set afterwards and stays beside the new pan.
        layer.panKeys.reset();
    }
    setOptionalCurve(arguments, "pan_curve", layer.panKeys);
    setBoolean(arguments, "reverse", sound.reverse);
    setClampedNumber(arguments, "tone", 0, 1, sound.tone);
    setClampedNumber(arguments, "punch", 0, 1, sound.punch);
    setClampedNumber(arguments, "weight", 0, 1, sound.weight);
    if (const auto semitones = aiNumberArgument(arguments, "tape_pitch")) {
        // Shifts the keys as they now stand, including a pitch_curve from this same call. Key
        // values count 48 semitones as 1, so 12 semitones shift by 0.25 and the limits by 0.5
        // either way.
        sound.pitchKeys = shiftKeyValues(std::move(sound.pitchKeys), std::clamp(*semitones, -24.0, 24.0) / 48);
    }

    // Trimming applies to a file's loaded audio only.
    if (layer.sourcePath) {
        if (const auto source = host.source(layer.id)) {
            const double duration = source->duration();
            setClampedNumber(arguments, "trim_start", 0, std::max(duration - 0.01, 0.0), sound.trimStart);
            // Measured from the trim just set: a 3 s file trimmed by 2.5 leaves at most 0.5 s. The
            // floor of 0.02 keeps the bounds in order when the trim is at its largest, 2.99, and
            // only 0.01 is left.
            setClampedNumber(arguments, "use_seconds", 0.02, std::max(duration - sound.trimStart, 0.02),
                             sound.length);
        }
    }

    // Copied because the move below takes away the mix that `layer` and `sound` refer to.
    const std::string id = layer.id;
    const std::string name = sound.name;
    host.commitMix(std::move(working));
    // The views and the render follow the commit, so that they work from the new mix.
    host.refreshLanes();
    host.refreshInspector(true);
    host.scheduleLayerRenders(id);
    return studioAITextReply("Updated " + name + ". Check it with describe_sound or check_mix.");
}

} // namespace zav
