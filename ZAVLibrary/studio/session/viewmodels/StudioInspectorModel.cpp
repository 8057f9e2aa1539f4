/*
 * Computes what the inspector shows from the session and a few facts about the page, as one plain
 * model. studioInspectorModel picks one of three states in order: no layers, layers with none
 * selected, or a selected layer, and only the last calls studioInspectorLayer for the detailed
 * view. Stored numbers bound for sliders are mostly forced into 0…1 on the way. Two small helpers
 * size the name field and decide whether a slider needs a new value.
 */
#include "studio/session/viewmodels/StudioInspectorModel.h"

#include "composition/model/StudioKind.h"
#include "studio/session/StudioMacros.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioEditorControls.h"
#include "studio/session/viewmodels/StudioLengthSlider.h"
#include "studio/session/viewmodels/StudioSoundCharacter.h"
#include "studio/session/viewmodels/StudioSoundSliders.h"

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// A slider position from a stored value: within 0…1, and 0 for a value that is not a number.
double studioInspectorPosition(double value) {
    // The finite check comes first because std::clamp lets NaN through. It also sends infinity to
    // 0, not to 1.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

StudioInspectorLayer studioInspectorLayer(const StudioSession& session, const StudioLayer& layer,
                                          const StudioInspectorInputs& inputs) {
    const StudioMix& mix = session.mix();
    const StudioDocument& document = session.document();
    const StudioSound& sound = layer.sound;
    StudioInspectorLayer view;
    view.index = document.selected;
    view.layerID = layer.id;
    view.colour = layer.colour;

    view.soloViewShown = !inputs.showsSpectrogram;
    view.clipIn = layer.clipIn;
    view.clipOut = layer.clipOut;
    for (const std::vector<double>& cut : layer.cuts) {
        // Malformed cuts are left out of the view, and a reversed pair is put in order: 0.6, 0.2
        // becomes 0.2, 0.6.
        if (cut.size() == 2 && std::isfinite(cut[0]) && std::isfinite(cut[1])) {
            view.cuts.emplace_back(std::min(cut[0], cut[1]), std::max(cut[0], cut[1]));
        }
    }
    if (inputs.updateCanvas) {
        view.canvasSound = sound;
    }
    // `clipIn` is a fraction of the length, and `offset` is where the clipped sound begins. The
    // result is where the unclipped sound would begin: offset 2, clipIn 0.25 and length 4 give 1,
    // and it can be negative.
    view.startTime = layer.offset - layer.clipIn * sound.length;
    view.cue = document.cue;

    view.beatOn = layer.pattern.has_value();
    // Tempo belongs to the whole mix, so the row shows when any layer has a pattern, even if the
    // selected one has none.
    view.tempoRowShown = std::any_of(mix.layers.begin(), mix.layers.end(),
                                     [](const StudioLayer& each) { return each.pattern.has_value(); });
    view.tempo = studioTempoPosition(mix.tempo);
    view.bars = studioBarsPosition(mix.bars);
    view.length = studioInspectorPosition(StudioLengthSlider::positionOf(sound.length, session.longestSoundLength()));
    for (const StudioDetailSliderSpec& detail : studioDetailSliders()) {
        // Positions follow the order of studioDetailSliders, so whoever reads `details` has to
        // match them by that same order.
        view.details.push_back(studioInspectorPosition(sound.*detail.field));
    }
    const StudioMacroPositions& remembered = session.renderWork().macroPositions;
    view.size = studioMacroPositionShown(remembered, layer.id, StudioMacro::size, sound);
    view.brightness = studioMacroPositionShown(remembered, layer.id, StudioMacro::brightness, sound);
    view.recording = sound.kind == "recording";
    view.macrosShown = !view.recording && !sound.isInstrument();
    if (view.recording && !sound.pitchKeys.empty()) {
        view.voicePitch = studioVoicePitchPosition(sound);
    }
    if (view.recording) {
        if (const auto source = document.sources.find(layer.id); source != document.sources.end()) {
            // Position 1 stands for a trim of the duration less 0.05: with 2.05 and a trimStart of
            // 0.5, the result is 0.25. The floor of 0.01 keeps the divisor positive for sources of
            // 0.05 or shorter. Without a source, `trim` is not set.
            view.trim = studioInspectorPosition(sound.trimStart / std::max(source->second.duration() - 0.05, 0.01));
        }
    }
    view.lookTitle = lookTitle(sound.look);
    view.textureIndex = static_cast<int>(studioTextureSegment(sound.character));
    view.reverseOn = sound.reverse;
    view.soundSectionShown = !sound.isInstrument();

    const std::size_t count = mix.layers.size();
    if (count < 2) {
        view.title = sound.name;
        view.titleTip = "Properties of this sound";
    } else {
        // `selected` counts from zero and the title from one, so index 1 of three layers reads "2
        // · name" and "(2 of 3)".
        view.title = std::to_string(document.selected + 1) + " · " + sound.name;
        view.titleTip = "Properties of the selected layer (" + std::to_string(document.selected + 1) + " of " +
                        std::to_string(count) + ")";
    }

    view.values = studioLayerSliderState(layer, mix, document.cue);
    // Going through pointers rewrites the five fields in place; the other fields stay as
    // studioLayerSliderState gave them.
    for (double* value : {&view.values.volume, &view.values.pan, &view.values.fadeIn, &view.values.fadeOut,
                          &view.values.duck}) {
        *value = studioInspectorPosition(*value);
    }
    view.shuffleEnabled = StudioKind::lookup(sound.kind).has_value();
    view.lanesInPlace = inputs.laneCount == count;
    return view;
}

} // namespace

StudioInspectorModel studioInspectorModel(const StudioSession& session, const StudioInspectorInputs& inputs) {
    StudioInspectorModel model;
    const StudioMix& mix = session.mix();
    const bool hasLayers = !mix.layers.empty();
    model.canvasEmpty = !hasLayers;
    model.controlsShown = hasLayers;
    model.emptyShown = !hasLayers;
    model.layerActionsEnabled = hasLayers;
    model.undoEnabled = session.canUndo();
    model.redoEnabled = session.canRedo();
    // This return comes before the selection is asked for, so an empty mix is reported as noLayers
    // rather than wholeSound. It is also the only path that hides the variation strip or asks for
    // the sources to open.
    if (!hasLayers) {
        model.state = StudioInspectorModel::State::noLayers;
        model.emptyText = kStudioInspectorNoLayersText;
        model.variationStripHidden = true;
        model.openSources = !inputs.sourcesOpen;
        return model;
    }
    const std::optional<StudioLayer> layer = session.selectedLayer();
    if (!layer) {
        model.state = StudioInspectorModel::State::wholeSound;
        model.emptyText = kStudioInspectorEmptyText;
        return model;
    }
    model.state = StudioInspectorModel::State::layer;
    model.emptyText = kStudioInspectorNoLayersText;
    model.layer = studioInspectorLayer(session, *layer, inputs);
    return model;
}

double studioNameFieldWidth(double textWidth) {
    // A text width of 100.2 gives 101 + 6 = 107. A width that is not finite falls back to 60, and
    // the result stays within 60 to 320.
    const double width = std::isfinite(textWidth) ? std::ceil(textWidth) + 6 : 60;
    return std::min(320.0, std::max(60.0, width));
}

// An unusable wanted value never reaches the slider, while an unusable current one is replaced by
// any finite value. Differences up to 0.0001 count as equal: 0.5 against 0.50005 needs no update,
// 0.5 against 0.501 does.
bool studioSliderNeedsValue(double current, double wanted) {
    if (!std::isfinite(wanted)) {
        return false;
    }
    return !std::isfinite(current) || std::abs(current - wanted) > 0.0001;
}

} // namespace zav
