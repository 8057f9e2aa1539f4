/*
 * Builds the detail rows for one layer: level, pan and fades, then ducking where there is a
 * target, then the effects that have a main parameter. Each row carries a target saying which
 * value it stands for, and the same target later serves to read the value again or to put a
 * position into words. Rows are made first and get their colour and reading in one last pass, so a
 * fresh row and a later reading go through the same code.
 */
#include "studio/session/viewmodels/StudioDetailRows.h"

#include "studio/viewcore/StudioSliderText.h"

#include <algorithm>

namespace zav {
namespace {

constexpr const char* kDetailTipEnd = " Drag or click the value to type it; double-click to reset.";
constexpr const char* kKeyframeTip = "Click the diamond to change this over time with keyframes; then click on the "
                                     "stretch to add a key, drag to move one, double-click to remove it.";

StudioDetailRowModel makeDetailRowModel(StudioDetailTarget target, std::string name, std::string tip, StudioDetailShape shape,
                               double reset) {
    StudioDetailRowModel row;
    row.target = std::move(target);
    // The identifier is built before the name is moved into the row; in the other order it would
    // be made from a moved-from string.
    row.identifier = "studioDetail-" + name;
    row.name = std::move(name);
    row.tip = std::move(tip) + kDetailTipEnd;
    row.shape = shape;
    row.reset = reset;
    return row;
}

// The pointer leads into the layer's own effect list, so it holds only while that list is
// unchanged. An unknown id gives null.
const StudioEffect* detailEffectWithID(const StudioLayer& layer, const std::string& effectID) {
    const auto found = std::find_if(layer.effects.begin(), layer.effects.end(),
                                    [&](const StudioEffect& effect) { return effect.id == effectID; });
    return found == layer.effects.end() ? nullptr : &*found;
}

} // namespace

std::vector<StudioDetailRowModel> makeDetailRows(const StudioLayer& layer, const StudioMix& mix, double cue) {
    using K = StudioDetailKind;
    using S = StudioDetailShape;
    std::vector<StudioDetailRowModel> rows;
    rows.push_back(makeDetailRowModel({K::level}, "Level", "How loud this layer is in the mix.", S::span, 0.85));
    rows.push_back(makeDetailRowModel({K::pan}, "Pan", "Between the left and right speakers.", S::span, 0.5));
    // Level and pan must be the first two rows here. The pointers are used up before more rows are
    // added, as growing the vector could move the rows and leave them dangling.
    for (StudioDetailRowModel* keyed : {&rows[0], &rows[1]}) {
        keyed->animatable = true;
        keyed->rowTip = kKeyframeTip;
    }
    rows.push_back(makeDetailRowModel({K::fadeIn}, "Fade in", "Rises from silence over this long.", S::fadeIn, 0));
    rows.push_back(makeDetailRowModel({K::fadeOut}, "Fade out", "Falls to silence over this long.", S::fadeOut, 0));
    // Without a layer to duck under there is no row at all, so the number of rows varies with the
    // mix as well as the layer.
    if (const StudioLayer* target = duckTarget(layer, mix)) {
        const std::string& name = target->sound.name;
        rows.push_back(makeDetailRowModel({K::duck}, "Lower under " + name, "How far this layer dips while " + name + " sounds.",
                                 S::span, 0.6));
    }
    for (const StudioEffect& effect : layer.effects) {
        const StudioEffectParameter* parameter = mainEffectParameter(effect.kind);
        if (parameter == nullptr) {
            continue;
        }
        const StudioEffect::KindInfo& info = StudioEffect::info(effect.kind);
        // The id ties the row to this one effect, so two effects of the same kind are read
        // separately; the kind travels along so that text can be made without the layer.
        rows.push_back(makeDetailRowModel({K::effect, effect.id, effect.kind}, std::string(info.name), std::string(info.tip),
                                 S::span, parameterDefaultFraction(*parameter)));
    }
    for (StudioDetailRowModel& row : rows) {
        row.colour = layer.colour;
        row.reading = readDetailRow(row.target, layer, mix, cue);
    }
    return rows;
}

// Positions are what the sliders use, not the layer's stored units. The fades also report their
// stored value as the amount, since their position comes from a conversion.
StudioDetailReading readDetailRow(const StudioDetailTarget& target, const StudioLayer& layer, const StudioMix& mix,
                                  double cue) {
    using K = StudioDetailKind;
    StudioDetailReading reading;
    const double at = layerPlayheadPosition(layer, mix, cue);
    switch (target.kind) {
    case K::level:
        reading.keys = layer.levelKeys;
        // Keys take precedence: while a curve exists the plain level is ignored and the row shows
        // the curve at the playhead.
        reading.position = layer.levelKeys ? evaluateKeyCurve(*layer.levelKeys, at) : layer.level;
        break;
    case K::pan:
        reading.keys = layer.panKeys;
        // Stored pan runs from -1 to 1 and is mapped to 0 to 1: -1 gives 0, the centre 0.5 and 1
        // gives 1. The key curve's value is taken without this step, so pan keys are already in
        // slider positions.
        reading.position = layer.panKeys ? evaluateKeyCurve(*layer.panKeys, at) : (layer.pan + 1) / 2;
        break;
    case K::fadeIn:
        reading.position = fadePositionOfSeconds(layer.fadeIn);
        reading.amount = layer.fadeIn;
        break;
    case K::fadeOut:
        reading.position = fadePositionOfSeconds(layer.fadeOut);
        reading.amount = layer.fadeOut;
        break;
    case K::duck:
        reading.position = layer.duckAmount;
        break;
    case K::effect: {
        const StudioEffect* effect = detailEffectWithID(layer, target.effectID);
        if (const StudioEffectParameter* parameter = mainEffectParameter(target.effectKind)) {
            // An effect kind without a main parameter leaves the position at its default.
            reading.position = effectParameterFraction(layer, target.effectID, *parameter);
        }
        // An effect that has been removed from the layer reads as inactive, just like a bypassed
        // one.
        reading.active = effect != nullptr && !effect->bypassed;
        break;
    }
    }
    return reading;
}

// Total is the play length of the whole mix, while offset and duration place the layer within it.
StudioDetailSpan detailRowSpan(const StudioLayer& layer, const StudioMix& mix) {
    StudioDetailSpan span;
    span.total = mix.playLength();
    span.offset = layer.offset;
    span.duration = layer.playedDuration(mix);
    return span;
}

// Takes a position instead of a layer, so a value can be worded before it is stored. It must be on
// the same scale as the position from readDetailRow: a pan of 0.5 is the centre, not halfway to
// the right.
std::string detailRowText(const StudioDetailTarget& target, double position) {
    using K = StudioDetailKind;
    switch (target.kind) {
    case K::level:
        return percentSliderText(position);
    case K::pan:
        return balanceSliderText(position);
    case K::fadeIn:
    case K::fadeOut:
        return secondsSliderText(position);
    case K::duck:
        return levelReductionSliderText(position);
    case K::effect:
        if (const StudioEffectParameter* parameter = mainEffectParameter(target.effectKind)) {
            return parameterSliderText(*parameter, position);
        }
        // An effect without a main parameter has no unit to word the position in, so the text is
        // empty.
        return {};
    }
    return {};
}

} // namespace zav
