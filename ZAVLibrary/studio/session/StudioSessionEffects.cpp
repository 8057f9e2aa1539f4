/*
 * Effects and layer properties are edited by id: a method checks its input, changes a copy of the
 * mix and hands that copy over to become the document's mix. Single-layer edits go through
 * editLayer, whose commit flag separates a finished edit from a passing one. The context-menu
 * commands take a list of ids, change the matching layers in one copy through changeTargets and
 * end in finishLayerCommand, so a command over many layers is one history step. Input that cannot
 * be applied is dropped, in some cases with a beep, before anything is committed.
 */
#include "composition/engine/StudioSeparator.h"
#include "composition/model/StudioLimits.h"
#include "studio/session/StudioLayerActions.h"
#include "studio/session/StudioLayerValues.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioEffectsPanel.h"

#include <algorithm>
#include <cmath>
#include <set>

// The effect chain's edits from the effects panel, its pads and the add-effect menu; the clean-up pills'
// actions; and the commands of a layer's context menu.
namespace zav {

namespace {

// The first effect with the id on the layer with the id, or null.
const StudioEffect* effectOf(const StudioMix& mix, const std::optional<std::size_t>& index, const std::string& effectID) {
    return index ? studioEffectWithID(mix.layers[*index], effectID) : nullptr;
}

} // namespace

void StudioSession::addEffect(StudioEffect::Kind kind, const std::string& layerID) {
    const auto index = document_.indexOf(layerID);
    // editLayer with commit set commits whatever the change did, so a full layer is turned away
    // here. A layer id that is not found passes this test and is then ignored by editLayer.
    if (index && mix().layers[*index].effects.size() >= kStudioMaxEffectsPerLayer) {
        beep();
        return;
    }
    editLayer(layerID, true, [kind](StudioLayer& layer) { appendEffect(layer, kind); });
    refreshLanes();
}

void StudioSession::toggleLayerEffect(const std::string& layerID, const std::string& effectID) {
    editLayer(layerID, true, [&effectID](StudioLayer& layer) { toggleEffectBypass(layer, effectID); });
}

void StudioSession::removeLayerEffect(const std::string& layerID, const std::string& effectID) {
    editLayer(layerID, true, [&effectID](StudioLayer& layer) { removeEffect(layer, effectID); });
    refreshLanes();
}

void StudioSession::setLayerEffectParameter(const std::string& layerID, const std::string& effectID,
                                            const std::string& key, double position, bool commit) {
    // The pointer leads into the current mix, which editLayer replaces, so it must not be used
    // after that call. Only the kind is read from it, to find the parameter list.
    const StudioEffect* effect = effectOf(mix(), document_.indexOf(layerID), effectID);
    if (effect == nullptr || !std::isfinite(position)) {
        return;
    }
    const auto& parameters = StudioEffect::parameters(effect->kind);
    const auto parameter = std::find_if(parameters.begin(), parameters.end(),
                                        [&key](const StudioEffectParameter& each) { return each.key == key; });
    // A key that the effect's kind does not have is ignored without a beep.
    if (parameter == parameters.end()) {
        return;
    }
    // The parameter description is captured by value. With commit false the value shows at once,
    // but no history step, autosave or remix follows until a call with commit true.
    editLayer(layerID, commit, [&, parameter = *parameter](StudioLayer& layer) {
        setEffectParameterFraction(layer, effectID, key, parameter, position);
    });
}

void StudioSession::setLayerEffectValues(const std::string& layerID, const std::string& effectID,
                                         const std::map<std::string, double>& values, bool commit) {
    if (effectOf(mix(), document_.indexOf(layerID), effectID) == nullptr) {
        return;
    }
    // The values are tried on a throwaway layer first, because editLayer would go on to replace or
    // commit the mix even if the change refused them. A refusal here beeps and leaves the document
    // as it was.
    StudioLayer probe;
    if (!setEffectValues(probe, effectID, values)) {
        beep();
        return;
    }
    editLayer(layerID, commit, [&](StudioLayer& layer) { setEffectValues(layer, effectID, values); });
}

void StudioSession::setLayerEffectPath(const std::string& layerID, const std::string& effectID,
                                       const std::vector<StudioEffect::Point>& path) {
    if (effectOf(mix(), document_.indexOf(layerID), effectID) == nullptr) {
        return;
    }
    // Same trial as for the values: a path that is refused must not reach editLayer, which here
    // always commits.
    StudioLayer probe;
    if (!setEffectPath(probe, effectID, path)) {
        beep();
        return;
    }
    editLayer(layerID, true, [&](StudioLayer& layer) { setEffectPath(layer, effectID, path); });
}

// ---- Clean-up pills

void StudioSession::toggleIsolation(StudioEffect::Kind kind) {
    const auto layer = selectedLayer();
    if (!layer) {
        return;
    }
    // A layer that already has an effect of this kind gets it toggled, so pressing the pill again
    // does not add a second one. Only a newly placed effect redraws the lanes.
    if (hasEffectOfKind(*layer, kind)) {
        editLayer(layer->id, true, [kind](StudioLayer& each) { toggleEffectOfKind(each, kind); });
    } else {
        editLayer(layer->id, true, [kind](StudioLayer& each) { placeIsolationEffect(each, kind); });
        refreshLanes();
    }
    refreshIsolationStatus();
}

void StudioSession::toggleRemoveNoise() {
    const auto layer = selectedLayer();
    if (!layer) {
        return;
    }
    // Tested before the limit, so that a layer with a full chain can still toggle the denoise it
    // already has.
    if (hasDenoise(*layer)) {
        editLayer(layer->id, true, toggleDenoise);
        return;
    }
    if (layer->effects.size() >= kStudioMaxEffectsPerLayer) {
        beep();
        return;
    }
    editLayer(layer->id, true, appendDenoise);
    refreshLanes();
}

bool StudioSession::separationAvailable() const {
    // A separate_ that is set counts as available by itself; StudioSeparator is asked only when
    // there is none.
    return separate_ ? true : StudioSeparator::isAvailable();
}

// ---- The layer menu's commands

namespace {

// Changes every target of `mix` with `change`; answers whether any layer was a target.
template <typename Change>
bool changeTargets(StudioMix& mix, const std::vector<std::string>& targets, Change change) {
    // The set makes repeated ids harmless: targets {a, a, b} change a once and b once, which
    // matters for changes that append. Layers are visited in mix order, not in the order of the
    // targets, and ids without a layer are skipped.
    const std::set<std::string> ids(targets.begin(), targets.end());
    bool any = false;
    for (StudioLayer& layer : mix.layers) {
        if (ids.contains(layer.id)) {
            change(layer);
            any = true;
        }
    }
    return any;
}

} // namespace

// The four finishing steps of a layer-menu command: one step, the lanes, the inspector and a remix.
void StudioSession::finishLayerCommand(StudioMix changed) {
    // The commit goes first so that the redraws and the remix work from the new mix.
    commitMix(std::move(changed));
    refreshLanes();
    refreshInspector(false);
    scheduleRemix(true);
}

void StudioSession::setLayerColour(const std::vector<std::string>& targets, std::int64_t colour) {
    StudioMix changed = mix();
    if (changeTargets(changed, targets, [colour](StudioLayer& layer) { layer.colour = colour; })) {
        finishLayerCommand(std::move(changed));
    }
}

void StudioSession::addEffectToLayers(const std::vector<std::string>& targets, StudioEffect::Kind kind) {
    StudioMix changed = mix();
    bool full = false;
    // The append stands left of the || so that it runs for every target. The other way round, the
    // first full layer would short-circuit the rest: with a full and b free, b must still get its
    // effect, and the beep sounds once.
    const bool any = changeTargets(changed, targets, [&](StudioLayer& layer) { full = !appendEffect(layer, kind) || full; });
    if (full) {
        beep();
    }
    // When every target was full the copy still equals the mix, and no empty history step is made.
    if (any && changed != mix()) {
        finishLayerCommand(std::move(changed));
    }
}

void StudioSession::switchIsolationOn(const std::vector<std::string>& targets, StudioEffect::Kind kind) {
    StudioMix changed = mix();
    if (changeTargets(changed, targets, [kind](StudioLayer& layer) { switchIsolation(layer, kind); })) {
        finishLayerCommand(std::move(changed));
        refreshIsolationStatus();
    }
}

void StudioSession::setDipUnder(const std::vector<std::string>& targets, std::optional<std::string> layerID) {
    StudioMix changed = mix();
    // An empty layerID clears the setting on the targets.
    if (changeTargets(changed, targets, [&layerID](StudioLayer& layer) { layer.duckUnder = layerID; })) {
        finishLayerCommand(std::move(changed));
    }
}

void StudioSession::setLayersMuted(const std::vector<std::string>& targets, bool unmute) {
    StudioMix changed = mix();
    // The flag is the opposite of the stored one: unmute false mutes all targets and true unmutes
    // them, whatever state they had, so a mixed selection ends up alike.
    if (changeTargets(changed, targets, [unmute](StudioLayer& layer) { layer.muted = !unmute; })) {
        finishLayerCommand(std::move(changed));
    }
}

void StudioSession::moveLayer(const std::string& layerID, int step) {
    const auto index = document_.indexOf(layerID);
    if (!index || (step != -1 && step != 1)) {
        return;
    }
    const std::size_t count = mix().layers.size();
    const std::size_t i = *index;
    // The ends do not wrap: the first layer cannot go up, nor the last one down.
    if ((step < 0 && i == 0) || (step > 0 && i + 1 >= count)) {
        return;
    }
    const std::size_t j = step < 0 ? i - 1 : i + 1;
    StudioMix changed = mix();
    std::swap(changed.layers[i], changed.layers[j]);
    commitMix(std::move(changed));
    // The selection is an index, so it has to follow the layer. Moving layer 2 up gives i = 2 and
    // j = 1: a selection on 2 becomes 1, one on 1 becomes 2, and others stay. alsoSelected holds
    // ids and needs no change.
    if (document_.selected == i) {
        document_.selected = j;
    } else if (document_.selected == j) {
        document_.selected = i;
    }
    refreshLanes();
    refreshInspector(false);
}

bool StudioSession::isLayerMuted(const std::string& layerID) const {
    const auto index = document_.indexOf(layerID);
    // An id without a layer answers false.
    return index && mix().layers[*index].muted;
}

} // namespace zav
