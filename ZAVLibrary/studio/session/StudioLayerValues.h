#pragma once

#include "composition/model/StudioEffect.h"
#include "composition/model/StudioKey.h"
#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The values of one layer as the inspector's sliders and the detail rows change them: keys set at the
// playhead, the fades' square law, typed volumes and fades, and the positions of effect parameters.
// Slider positions run 0…1. Pure, any thread.
namespace zav {

// Changes the first key lying less than 0.01 from `t` to `v` (its time and ease kept), or inserts a smooth
// key (t, v) in time order. Answers false, changing nothing, for a position or value that is not a number
// and when a new key would take the list past kStudioMaxCurveKeys.
bool upsertStudioKey(std::vector<StudioKey>& keys, double t, double v);

// Where the cue lies in the layer's played time: (cue − offset) / max(played duration, 0.001), held
// within 0…1 (0 when it is not a number).
double layerPlayheadPosition(const StudioLayer& layer, const StudioMix& mix, double cue);

// The fades: a position p (held within 0…1, 0 when not a number) is 2p² seconds rounded to 0.01 s; a fade
// of s seconds stands at min(√(s / 2), 1) (0 for no fade, or one that is not a number).
double fadeSecondsOfPosition(double position);
double fadePositionOfSeconds(double seconds);

// Typed text of the Volume slider: "%" dropped, "," read as ".", blanks trimmed; a number above 1 is a
// percentage, one of at most 1 the position itself unless the text held "%". None for other text.
std::optional<double> parseVolumeText(std::string_view text);
// Typed text of a fade slider: every "s" dropped, blanks trimmed, seconds; at most 0 is position 0,
// else min(√(x / 2), 1). None for other text.
std::optional<double> parseFadeText(std::string_view text);

// The layer that `layer` ducks under: the first layer of `mix` with its `duckUnder` id; none without one.
const StudioLayer* duckTarget(const StudioLayer& layer, const StudioMix& mix);

// ---- Effect parameters as slider positions

// The position of `value` on the parameter's range: held within it, then ln(v / lo) / ln(hi / lo) on a
// logarithmic range, else (v − lo) / (hi − lo). 0 for an empty range or a value that is not a number.
double parameterPositionOf(const StudioEffectParameter& parameter, double value);
// The position of the parameter's default (the double-click reset).
double parameterDefaultFraction(const StudioEffectParameter& parameter);
// The position of the first effect with `effectID`'s value for the parameter, or of its default when the
// layer has no such effect.
double effectParameterFraction(const StudioLayer& layer, const std::string& effectID,
                               const StudioEffectParameter& parameter);
// Stores the value at `position` (held within 0…1) under `key` in the first effect with `effectID`;
// nothing without one.
void setEffectParameterFraction(StudioLayer& layer, const std::string& effectID, const std::string& key,
                                const StudioEffectParameter& parameter, double position);

// The parameter an effect's detail row moves: "mix" where the kind has one (not for distortion, lofi and
// stutter), else the kind's first parameter; none for a kind without parameters.
const StudioEffectParameter* mainEffectParameter(StudioEffect::Kind kind);

// ---- What a detail row changes

enum class StudioDetailKind { level, pan, fadeIn, fadeOut, duck, effect };

struct StudioDetailTarget {
    StudioDetailTarget() = default;
    StudioDetailTarget(StudioDetailKind kind, std::string effectID = {},
                       StudioEffect::Kind effectKind = StudioEffect::Kind::eq)
        : kind(kind)
        , effectID(std::move(effectID))
        , effectKind(effectKind) {}

    StudioDetailKind kind = StudioDetailKind::level;
    std::string effectID; // the effect of an effect row
    StudioEffect::Kind effectKind = StudioEffect::Kind::eq;

    friend bool operator==(const StudioDetailTarget&, const StudioDetailTarget&) = default;
};

// The row's change at slider position `position`, with the cue at `playhead` of the layer's played time:
// level and pan write a key at the playhead while they have keys, else their value; fades, duck and the
// effect their field. Answers false, changing nothing, when a key would go past the ceiling.
bool applyDetailValue(StudioLayer& layer, const StudioDetailTarget& target, double position, double playhead);

} // namespace zav
