/*
 * Edits a layer's effect chain in place and turns the same chain into plain values for display.
 * Edits find their effect by id or kind in `layer.effects`, whose order is the chain order. For
 * display, studioEffectColumns walks the chain and joins each effect with its kind's info, its pad
 * values from studioEffectPad and one slider per parameter. The menu builders change no layer:
 * their items hand the chosen kind or path to a callback. Nothing is kept between calls, so
 * results reflect the layer as it was passed in.
 */
#include "studio/session/viewmodels/StudioEffectsPanel.h"

#include "composition/model/StudioLimits.h"
#include "studio/session/StudioLayerValues.h"
#include "studio/viewcore/StudioSliderText.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

using EffectKind = StudioEffect::Kind;

// These two kinds form one exclusive group: placing either clears both from the chain. A further
// isolation kind must be added here, or it would survive the erase in placeIsolationEffect and
// switchIsolation.
bool isIsolationKind(EffectKind kind) {
    return kind == EffectKind::isolateVoice || kind == EffectKind::isolateSounds;
}

// Gives a mutable iterator, or end() when no effect matches, so callers compare before they
// dereference. Adding or removing effects invalidates it.
std::vector<StudioEffect>::iterator firstEffectWithID(StudioLayer& layer, const std::string& effectID) {
    return std::find_if(layer.effects.begin(), layer.effects.end(),
                        [&](const StudioEffect& effect) { return effect.id == effectID; });
}

// Parameters belong to the kind, so a key the kind does not list gives null even if the effect has
// a value stored under it.
const StudioEffectParameter* effectParameterWithKey(EffectKind kind, const std::string& key) {
    const auto& parameters = StudioEffect::parameters(kind);
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const StudioEffectParameter& parameter) { return parameter.key == key; });
    return found == parameters.end() ? nullptr : &*found;
}

} // namespace

// ---- Layer edits

void toggleEffectBypass(StudioLayer& layer, const std::string& effectID) {
    const auto found = firstEffectWithID(layer, effectID);
    if (found != layer.effects.end()) {
        found->bypassed = !found->bypassed;
    }
}

void removeEffect(StudioLayer& layer, const std::string& effectID) {
    std::erase_if(layer.effects, [&](const StudioEffect& effect) { return effect.id == effectID; });
}

// Later effects of the same kind keep their state: with two active eq effects, one call leaves one
// active, and hasActiveEffect stays true.
void toggleEffectOfKind(StudioLayer& layer, StudioEffect::Kind kind) {
    const auto found = std::find_if(layer.effects.begin(), layer.effects.end(),
                                    [kind](const StudioEffect& effect) { return effect.kind == kind; });
    if (found != layer.effects.end()) {
        found->bypassed = !found->bypassed;
    }
}

void placeIsolationEffect(StudioLayer& layer, StudioEffect::Kind kind) {
    // The erase has to come before the insert, since the new effect is itself of an isolation kind
    // and would be swept away with the old ones.
    std::erase_if(layer.effects, [](const StudioEffect& effect) { return isIsolationKind(effect.kind); });
    layer.effects.insert(layer.effects.begin(), StudioEffect::make(kind));
}

// For a chain of isolateVoice, eq: choosing isolateVoice leaves just eq, while choosing
// isolateSounds gives isolateSounds, eq.
void switchIsolation(StudioLayer& layer, StudioEffect::Kind kind) {
    // Must be read before the erase, which removes the evidence. A bypassed effect counts as well,
    // so choosing its kind removes it rather than switching it back on.
    const bool had = hasEffectOfKind(layer, kind);
    std::erase_if(layer.effects, [](const StudioEffect& effect) { return isIsolationKind(effect.kind); });
    if (!had) {
        layer.effects.insert(layer.effects.begin(), StudioEffect::make(kind));
    }
}

bool appendEffect(StudioLayer& layer, StudioEffect::Kind kind) {
    // The test runs before the push, so a chain one short of the limit still takes an effect and
    // ends exactly at it.
    if (layer.effects.size() >= kStudioMaxEffectsPerLayer) {
        return false;
    }
    layer.effects.push_back(StudioEffect::make(kind));
    return true;
}

// The result tells whether the values were acceptable, not whether anything was stored: an unknown
// id with finite values also gives true. Keys not named in `values` keep what they had.
bool setEffectValues(StudioLayer& layer, const std::string& effectID, const std::map<std::string, double>& values) {
    // All values are checked before the first is stored, so one NaN or infinity among several
    // leaves the effect untouched instead of half updated.
    if (std::any_of(values.begin(), values.end(), [](const auto& entry) { return !std::isfinite(entry.second); })) {
        return false;
    }
    const auto found = firstEffectWithID(layer, effectID);
    if (found != layer.effects.end()) {
        for (const auto& [key, value] : values) {
            found->values[key] = value;
        }
    }
    return true;
}

// As in setEffectValues, true means the path was acceptable, even when no effect has the id. An
// empty path passes both checks and is stored as an empty path, which is not the same as having
// none: studioEffectPad falls back to a preset only when no path is set.
bool setEffectPath(StudioLayer& layer, const std::string& effectID, const std::vector<StudioEffect::Point>& path) {
    if (path.size() > kStudioMaxPathPoints) {
        return false;
    }
    for (const StudioEffect::Point& point : path) {
        if (std::any_of(point.begin(), point.end(), [](double v) { return !std::isfinite(v); })) {
            return false;
        }
    }
    const auto found = firstEffectWithID(layer, effectID);
    if (found != layer.effects.end()) {
        found->path = path;
    }
    return true;
}

bool hasActiveEffect(const StudioLayer& layer, StudioEffect::Kind kind) {
    return std::any_of(layer.effects.begin(), layer.effects.end(),
                       [kind](const StudioEffect& effect) { return effect.kind == kind && !effect.bypassed; });
}

bool hasEffectOfKind(const StudioLayer& layer, StudioEffect::Kind kind) {
    return std::any_of(layer.effects.begin(), layer.effects.end(),
                       [kind](const StudioEffect& effect) { return effect.kind == kind; });
}

// ---- The panel

std::vector<std::string> studioEffectsSignature(const StudioLayer& layer) {
    // Values, paths and the bypass flag are left out, so changing them keeps the signature equal.
    // Adding, removing or reordering effects with distinct ids changes it, as does another layer
    // id.
    std::vector<std::string> signature{layer.id};
    for (const StudioEffect& effect : layer.effects) {
        signature.push_back(effect.id);
    }
    return signature;
}

StudioEffectPadKind studioEffectPadKind(StudioEffect::Kind kind) {
    switch (kind) {
    case EffectKind::filterPad:
        return StudioEffectPadKind::filter;
    case EffectKind::motionPath:
        return StudioEffectPadKind::motion;
    case EffectKind::bounce:
        return StudioEffectPadKind::bounce;
    // Kinds without a pad land here, so a new kind with a pad needs its own case, plus one in
    // studioEffectPad to fill its values.
    default:
        return StudioEffectPadKind::none;
    }
}

// Fills just the fields that belong to the pad's kind; the others keep their defaults, so a reader
// must look at `kind` first.
StudioEffectPadModel studioEffectPad(const StudioEffect& effect) {
    StudioEffectPadModel pad;
    pad.kind = studioEffectPadKind(effect.kind);
    switch (pad.kind) {
    case StudioEffectPadKind::filter:
        pad.x = effect.value("x");
        pad.y = effect.value("y");
        pad.help = StudioEffectTexts::filterPadHelp;
        break;
    case StudioEffectPadKind::motion:
        // Taking front() relies on the preset table holding at least one entry.
        pad.path = effect.path ? *effect.path : StudioEffect::motionPresets().front().points;
        pad.help = StudioEffectTexts::motionPadHelp;
        break;
    case StudioEffectPadKind::bounce:
        pad.drop = effect.value("drop");
        pad.bounciness = effect.value("bounciness");
        pad.help = StudioEffectTexts::bouncePadHelp;
        break;
    case StudioEffectPadKind::none:
        break;
    }
    return pad;
}

// The pointer leads into `layer.effects`: it lasts only while the layer lives and its chain is not
// changed in length or order.
const StudioEffect* studioEffectWithID(const StudioLayer& layer, const std::string& effectID) {
    const auto found = std::find_if(layer.effects.begin(), layer.effects.end(),
                                    [&](const StudioEffect& effect) { return effect.id == effectID; });
    return found == layer.effects.end() ? nullptr : &*found;
}

std::optional<double> studioEffectSliderPosition(const StudioLayer& layer, const std::string& effectID,
                                                 const std::string& key) {
    const StudioEffect* effect = studioEffectWithID(layer, effectID);
    // A missing effect and an unknown key both end as null here, so the single check below covers
    // the two cases.
    const StudioEffectParameter* parameter = effect ? effectParameterWithKey(effect->kind, key) : nullptr;
    if (parameter == nullptr) {
        return std::nullopt;
    }
    return parameterPositionOf(*parameter, effect->value(key));
}

std::vector<StudioEffectColumnModel> studioEffectColumns(const StudioLayer& layer) {
    std::vector<StudioEffectColumnModel> columns;
    columns.reserve(layer.effects.size());
    for (const StudioEffect& effect : layer.effects) {
        const StudioEffect::KindInfo& info = StudioEffect::info(effect.kind);
        StudioEffectColumnModel column;
        column.effectID = effect.id;
        column.kind = effect.kind;
        column.name = std::string(info.name);
        column.symbol = std::string(info.symbol);
        column.tip = std::string(info.tip);
        column.bypassed = effect.bypassed;
        column.toggleTitle = effect.bypassed ? "Off" : "On";
        // The labels are built from `column.name`, so the name has to be set before them.
        column.toggleLabel = column.name + " on";
        column.removeLabel = "Remove " + column.name;
        column.pad = studioEffectPad(effect);
        // Reads the pad assigned just above; swapping the two lines would leave `shapes` false for
        // motion effects.
        column.shapes = column.pad.kind == StudioEffectPadKind::motion;
        for (const StudioEffectParameter& parameter : info.parameters) {
            StudioEffectSliderModel slider;
            slider.key = parameter.key;
            slider.name = parameter.name;
            // The lookup goes by effect id rather than by the effect in hand, so columns depend on
            // ids being distinct within a layer.
            slider.position = effectParameterFraction(layer, effect.id, parameter);
            slider.resetPosition = parameterDefaultFraction(parameter);
            // The text is derived from the slider's position, not from the stored value, so the
            // two agree even when the stored value lies out of range.
            slider.text = parameterSliderText(parameter, slider.position);
            slider.tip = parameter.tip + StudioEffectTexts::sliderTipEnd;
            column.sliders.push_back(std::move(slider));
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// ---- Menus

std::vector<StudioEffectSection> studioEffectSections(bool isolation) {
    using K = EffectKind;
    std::vector<StudioEffectSection> sections{
        {"Visual", {K::filterPad, K::motionPath, K::bounce}},
        {"Procedural",
         {K::eq, K::filter, K::compressor, K::reverb, K::echo, K::distortion, K::pitch, K::chorus, K::stretch,
          K::tremolo, K::flanger, K::stutter, K::lofi, K::width, K::denoise}},
    };
    // The isolation kinds join whichever section is last, at present "Procedural". A section added
    // after it would receive them instead.
    if (isolation) {
        sections.back().kinds.push_back(K::isolateVoice);
        sections.back().kinds.push_back(K::isolateSounds);
    }
    return sections;
}

StudioMenuModel studioEffectKindMenu(bool isolation, const std::function<void(StudioEffect::Kind)>& add) {
    StudioMenuModel menu;
    for (const StudioEffectSection& section : studioEffectSections(isolation)) {
        // The divider goes in front of each section but the first, so the menu neither starts nor
        // ends with one.
        if (!menu.empty()) {
            menu.push_back(StudioMenuEntry::divider());
        }
        menu.push_back(StudioMenuEntry::heading(section.title));
        for (const StudioEffect::Kind kind : section.kinds) {
            const StudioEffect::KindInfo& info = StudioEffect::info(kind);
            // The callback and kind are captured by value because the item can be chosen after
            // this function has returned, when its arguments and loop variables are gone.
            StudioMenuEntry item = StudioMenuEntry::item(std::string(info.name), [add, kind] {
                if (add) {
                    add(kind);
                }
            });
            item.tip = std::string(info.tip);
            menu.push_back(std::move(item));
        }
    }
    return menu;
}

StudioMenuModel studioReadyMadePathsMenu(const std::function<void(const std::vector<StudioEffect::Point>&)>& choose) {
    StudioMenuModel menu;
    for (const StudioEffect::MotionPreset& preset : StudioEffect::motionPresets()) {
        // Each item carries its own copy of the preset's points, which is passed on whole when
        // chosen; with an empty `choose` the item does nothing.
        menu.push_back(StudioMenuEntry::item(preset.name, [choose, points = preset.points] {
            if (choose) {
                choose(points);
            }
        }));
    }
    return menu;
}

} // namespace zav
