/*
 * Adds, changes and removes the effects of one layer for the AI. Each tool finds its target first
 * and answers an error before anything reaches the host; then it edits a copy of the host's mix,
 * commits that copy whole, refreshes the lanes and the inspector, and schedules renders for the
 * touched layer. Adding and setting run through one body, so both accept the same settings, path
 * and on switch.
 */
#include "ai/StudioAIArguments.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIFilters.h"
#include "ai/StudioAIHost.h"
#include "ai/StudioAISoundTools.h"

#include <algorithm>
#include <cmath>

namespace zav {

using nlohmann::json;

namespace {

// The number is also spelled out in kAIEffectsFull, so the two must change together.
constexpr std::size_t kAIMostEffects = 12;
constexpr std::string_view kAINoSuchEffect = "No such effect. Use list_effects.";
constexpr std::string_view kAIEffectsFull = "A layer holds up to 12 effects.";
constexpr std::string_view kAINoEffectWithID =
    "No effect with that id on this layer. get_project lists each layer's effects.";
constexpr std::string_view kAINoLayerOrEffect = "No such layer or effect. Use get_project.";

// Settings, the motion path and the on switch of the call, applied to one effect.
void applyAIEffectArguments(StudioEffect& effect, const json& arguments) {
    const auto& parameters = StudioEffect::parameters(effect.kind);
    // Settings merge into the effect: a parameter the call leaves out keeps its present value.
    const auto settings = arguments.find("settings");
    if (settings != arguments.end() && settings->is_object()) {
        for (const auto& [key, value] : settings->items()) {
            const StudioEffectParameter* parameter = effectParameterWithKey(parameters, key);
            const auto number = aiNumberValue(value);
            // An unknown key or a value that gives no finite number is skipped without an error,
            // so one bad setting does not lose the others. The finite test has to come before the
            // clamp, since std::clamp hands NaN back unchanged.
            if (parameter != nullptr && number && std::isfinite(*number)) {
                // A number outside the range is held to its nearer end, not refused: with a range
                // of 0 to 1, a 3 is stored as 1.
                effect.values[parameter->key] = std::clamp(*number, parameter->lower, parameter->upper);
            }
        }
    }
    if (effect.kind == StudioEffect::Kind::motionPath) {
        if (const auto shape = aiStringArgument(arguments, "path_shape")) {
            if (const auto* preset = pathPresetNamed(StudioEffect::motionPresets(), *shape)) {
                effect.path = preset->points;
            }
        }
        // Read after path_shape, so when a call gives both, the explicit points win over the
        // preset.
        const auto path = arguments.find("path");
        if (path != arguments.end() && isArrayOfNumberArrays(*path)) {
            auto points = motionPathPoints(*path);
            // With fewer than two usable points, the effect keeps the path it has by now, either
            // its earlier one or the preset just set.
            if (points.size() >= 2) {
                effect.path = std::move(points);
            }
        }
    }
    if (const auto on = aiBoolArgument(arguments, "on")) {
        // The argument says on while the effect stores bypassed, hence the inversion; without the
        // argument the switch stays as it was.
        effect.bypassed = !*on;
    }
}

// add_effect (`adding`) and set_effect share their body; they differ in how the effect is found.
json editEffectReply(StudioAIHost& host, const json& arguments, bool adding) {
    const auto index = aiLayerIndex(host, arguments);
    if (!index) {
        return studioAIErrorReply(kStudioAINoSuchLayer);
    }
    StudioMix working = host.mix();
    StudioLayer& layer = working.layers[*index];
    std::size_t effectIndex = 0;
    if (adding) {
        const auto named = aiStringArgument(arguments, "effect");
        const auto kind = named ? effectKindNamed(std::string_view(*named)) : std::nullopt;
        if (!kind) {
            return studioAIErrorReply(kAINoSuchEffect);
        }
        // Checked before the append: a layer with 11 effects takes one more, a layer with 12 is
        // refused.
        if (layer.effects.size() >= kAIMostEffects) {
            return studioAIErrorReply(kAIEffectsFull);
        }
        appendEffect(layer.effects, StudioEffect::make(*kind));
        // Relies on appendEffect putting the new effect last.
        effectIndex = layer.effects.size() - 1;
    } else {
        const auto effectID = aiStringArgument(arguments, "effect_id");
        const auto found = effectID ? effectIndexWithID(layer.effects, *effectID) : std::nullopt;
        if (!found) {
            return studioAIErrorReply(kAINoEffectWithID);
        }
        effectIndex = *found;
    }
    StudioEffect effect = layer.effects[effectIndex];
    applyAIEffectArguments(effect, arguments);
    layer.effects[effectIndex] = effect;

    // The reply and the id are built before the commit, because `layer` refers into `working`,
    // which is moved away there.
    const std::string id = layer.id;
    const std::string text = std::string(adding ? "Added" : "Set") + " " +
                             std::string(StudioEffect::info(effect.kind).name) + " on " + layer.sound.name +
                             ". Effect id: " + effect.id;
    host.commitMix(std::move(working));
    host.refreshLanes();
    host.refreshInspector(true);
    host.scheduleLayerRenders(id);
    return studioAITextReply(text);
}

} // namespace

json aiAddEffect(StudioAIHost& host, const json& arguments) {
    return editEffectReply(host, arguments, true);
}

json aiSetEffect(StudioAIHost& host, const json& arguments) {
    return editEffectReply(host, arguments, false);
}

json aiRemoveEffect(StudioAIHost& host, const json& arguments) {
    const auto index = aiLayerIndex(host, arguments);
    const auto effectID = aiStringArgument(arguments, "effect_id");
    // The order of the tests matters: the index is dereferenced only once it is known to exist.
    // Checking the id here also means that a call naming an absent effect commits nothing.
    if (!index || !effectID || !containsEffectWithID(host.mix().layers[*index].effects, *effectID)) {
        return studioAIErrorReply(kAINoLayerOrEffect);
    }
    StudioMix working = host.mix();
    StudioLayer& layer = working.layers[*index];
    removeEffectsWithID(layer.effects, *effectID);
    // Copied out because `layer` must not be read once `working` has been moved into the commit.
    const std::string id = layer.id;
    host.commitMix(std::move(working));
    host.refreshLanes();
    host.refreshInspector(true);
    host.scheduleLayerRenders(id);
    return studioAITextReply("Removed the effect.");
}

} // namespace zav
