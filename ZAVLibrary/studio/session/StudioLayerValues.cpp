/*
 * Turns slider positions and typed text into a layer's stored values, and stored values back into
 * positions. A detail row's change arrives at applyDetailValue, which goes by the target's kind
 * and writes a key, a plain value, fade seconds or an effect parameter, mostly through the
 * functions above it. Fades and parameters convert both ways over the same curve, so a slider
 * finds its place again. Nothing is kept between calls; edits go straight into the caller's layer
 * or key list.
 */
#include "studio/session/StudioLayerValues.h"

#include "composition/model/StudioLimits.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zav {
namespace {

// A whole text read as one finite number, locale-free; none for anything else.
std::optional<double> finiteNumberOfText(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*begin == '+') { // "+5" reads as 5, as a person would mean it
        ++begin;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // A number followed by other text ("5x") stops short of the end, and "inf" or "nan" parse
    // without an error, so all three tests are needed.
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string textWithoutCharacter(std::string_view text, char dropped) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (c != dropped) {
            kept.push_back(c);
        }
    }
    return kept;
}

// Infinity counts as no number here and gives 0, not 1; the test comes first because std::clamp
// would let NaN through.
double heldSliderPosition(double position) { return std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0; }

// Halves away from zero, as every stored value of the editor.
double roundedToHundredths(double value) { return std::round(value * 100) / 100; }

} // namespace

bool upsertStudioKey(std::vector<StudioKey>& keys, double t, double v) {
    if (!std::isfinite(t) || !std::isfinite(v)) {
        return false;
    }
    for (StudioKey& key : keys) {
        if (std::abs(key.t - t) < 0.01) {
            key.v = v;
            return true;
        }
    }
    // Reached when no key was near enough, so a full list still takes changes to the keys it has.
    if (keys.size() >= kStudioMaxCurveKeys) {
        return false;
    }
    keys.push_back({t, v, StudioKey::Ease::smooth});
    sortKeysByTime(keys);
    return true;
}

double layerPlayheadPosition(const StudioLayer& layer, const StudioMix& mix, double cue) {
    // With an offset of 2 s and 4 s played, a cue at 3 s gives 0.25; the 0.001 floor keeps a layer
    // of no length from dividing by zero.
    const double p = (cue - layer.offset) / std::max(layer.playedDuration(mix), 0.001);
    return heldSliderPosition(p);
}

double fadeSecondsOfPosition(double position) {
    const double p = heldSliderPosition(position);
    // Position 0.5 gives 0.5 s and position 1 the longest fade, 2 s. Squaring leaves finer steps
    // at the short end, where positions below 0.05 round to no fade.
    return roundedToHundredths(2 * p * p);
}

double fadePositionOfSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return std::min(std::sqrt(seconds / 2), 1.0);
}

std::optional<double> parseVolumeText(std::string_view text) {
    const bool percent = text.find('%') != std::string_view::npos;
    std::string cleaned = textWithoutCharacter(text, '%');
    std::replace(cleaned.begin(), cleaned.end(), ',', '.');
    const auto n = finiteNumberOfText(trimmedWhitespaceAndNewlines(cleaned));
    if (!n) {
        return std::nullopt;
    }
    // "80" and "80%" both give 0.8, while "1" gives 1 and "1%" gives 0.01. The result isn't held
    // within 0…1: "250" gives 2.5.
    return *n > 1 || percent ? *n / 100 : *n;
}

std::optional<double> parseFadeText(std::string_view text) {
    const auto x = finiteNumberOfText(trimmedWhitespaceAndNewlines(textWithoutCharacter(text, 's')));
    if (!x) {
        return std::nullopt;
    }
    return *x <= 0 ? 0.0 : std::min(std::sqrt(*x / 2), 1.0);
}

const StudioLayer* duckTarget(const StudioLayer& layer, const StudioMix& mix) {
    if (!layer.duckUnder) {
        return nullptr;
    }
    const auto found = std::find_if(mix.layers.begin(), mix.layers.end(),
                                    [&](const StudioLayer& other) { return other.id == *layer.duckUnder; });
    return found == mix.layers.end() ? nullptr : &*found;
}

// ---- Effect parameters

double parameterPositionOf(const StudioEffectParameter& parameter, double value) {
    const double lo = parameter.lower;
    const double hi = parameter.upper;
    // Written as !(hi > lo) so that a NaN bound is turned away along with an empty range, before
    // the division below.
    if (!std::isfinite(value) || !(hi > lo)) {
        return 0;
    }
    const double d = std::clamp(value, lo, hi);
    // On a logarithmic range of 20 to 2000, the value 200 stands at ln 10 / ln 100 = 0.5; a linear
    // one would put it at about 0.09. A lower bound of 0 or less has no usable ratio and takes the
    // linear branch.
    const double position =
        parameter.logarithmic && lo > 0 ? std::log(d / lo) / std::log(hi / lo) : (d - lo) / (hi - lo);
    return heldSliderPosition(position);
}

double parameterDefaultFraction(const StudioEffectParameter& parameter) {
    return parameterPositionOf(parameter, parameter.defaultValue);
}

double effectParameterFraction(const StudioLayer& layer, const std::string& effectID,
                               const StudioEffectParameter& parameter) {
    const auto found = std::find_if(layer.effects.begin(), layer.effects.end(),
                                    [&](const StudioEffect& effect) { return effect.id == effectID; });
    const double value = found == layer.effects.end() ? parameter.defaultValue : found->value(parameter.key);
    return parameterPositionOf(parameter, value);
}

void setEffectParameterFraction(StudioLayer& layer, const std::string& effectID, const std::string& key,
                                const StudioEffectParameter& parameter, double position) {
    const auto found = std::find_if(layer.effects.begin(), layer.effects.end(),
                                    [&](const StudioEffect& effect) { return effect.id == effectID; });
    if (found == layer.effects.end()) {
        return;
    }
    const double p = heldSliderPosition(position);
    const double lo = parameter.lower;
    const double hi = parameter.upper;
    // The inverse of parameterPositionOf: on a logarithmic 20 to 2000, position 0.5 stores 20 ×
    // √100 = 200.
    found->values[key] = parameter.logarithmic && lo > 0 && hi > lo ? lo * std::pow(hi / lo, p) : lo + p * (hi - lo);
}

const StudioEffectParameter* mainEffectParameter(StudioEffect::Kind kind) {
    using K = StudioEffect::Kind;
    const std::vector<StudioEffectParameter>& parameters = StudioEffect::parameters(kind);
    if (parameters.empty()) {
        return nullptr;
    }
    if (kind != K::distortion && kind != K::lofi && kind != K::stutter) {
        const auto mix = std::find_if(parameters.begin(), parameters.end(),
                                      [](const StudioEffectParameter& parameter) { return parameter.key == "mix"; });
        if (mix != parameters.end()) {
            return &*mix;
        }
    }
    return &parameters.front();
}

bool applyDetailValue(StudioLayer& layer, const StudioDetailTarget& target, double position, double playhead) {
    using K = StudioDetailKind;
    switch (target.kind) {
    case K::level:
        if (layer.levelKeys) {
            return upsertStudioKey(*layer.levelKeys, playhead, position);
        }
        layer.level = position;
        return true;
    case K::pan:
        if (layer.panKeys) {
            return upsertStudioKey(*layer.panKeys, playhead, position);
        }
        // The plain pan runs −1…1 with 0.5 as the centre, while a pan key above keeps the slider
        // position itself: 0.75 is stored as 0.5 here and as 0.75 in a key.
        layer.pan = 2 * position - 1;
        return true;
    case K::fadeIn:
        layer.fadeIn = fadeSecondsOfPosition(position);
        return true;
    case K::fadeOut:
        layer.fadeOut = fadeSecondsOfPosition(position);
        return true;
    case K::duck:
        layer.duckAmount = position;
        return true;
    case K::effect:
        if (const StudioEffectParameter* parameter = mainEffectParameter(target.effectKind)) {
            setEffectParameterFraction(layer, target.effectID, parameter->key, *parameter, position);
        }
        // A kind without parameters, or an effect no longer in the chain, changes nothing and
        // still answers true; false comes only from upsertStudioKey.
        return true;
    }
    return true;
}

} // namespace zav
