/*
 * Turns loosely typed JSON arguments into bounded values and finds the layers, sounds and effects
 * they name. Keyed readers fetch through `aiArgumentAt`; numeric ones then pass through
 * `aiNumberValue` and a finite check before any clamping, rounding or cutting to an integer. List
 * readers check the shape of the whole array first, then convert entries one by one and drop those
 * that do not read. No state is kept between calls, and the pointers and indexes returned refer to
 * the caller's own data.
 */
#include "ai/StudioAIArguments.h"

#include "ai/StudioAIFilters.h"
#include "ai/StudioAIHost.h"
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioMix.h"
#include "platform/TextCase.h"
#include "platform/Utf8.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zav {

using nlohmann::json;

namespace {

// The value under `key` of an arguments object; null for anything else.
const json* aiArgumentAt(const json& args, std::string_view key) {
    // The pointer returned leads into `args` and lasts only as long as it does. A key holding JSON
    // null is found, and is then turned down by the type checks of the readers.
    if (!args.is_object()) {
        return nullptr;
    }
    const auto found = args.find(key);
    return found == args.end() ? nullptr : &*found;
}

bool isNumberOrBoolean(const json& value) {
    return value.is_number() || value.is_boolean();
}

// Infinities end up at a bound, but NaN fails both comparisons and comes out unchanged, so the
// JSON readers reject it beforehand.
double aiClamped(double value, double lower, double upper) {
    return std::min(std::max(value, lower), upper);
}

std::vector<std::string> clipTextsForAI(std::vector<std::string> texts, std::size_t characters) {
    for (auto& text : texts) {
        text = firstCharacters(text, characters);
    }
    return texts;
}

// Whether the effect's id in canonical upper-case form (its text as it is when it is no UUID) is `id`.
bool effectHasID(const StudioEffect& effect, std::string_view id) {
    const auto canonical = canonicalUuid(effect.id);
    return canonical ? *canonical == id : effect.id == id;
}

} // namespace

std::optional<double> aiNumberValue(const json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    // Must come before the signed test, which is also true for unsigned values. Read as signed,
    // 18446744073709551615 would turn into -1.
    if (value.is_number_unsigned()) {
        return static_cast<double>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return static_cast<double>(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        return value.get<double>();
    }
    return std::nullopt;
}

// Examples: 3.9 gives 3, -2.7 gives -2 and 1e30 gives the largest 64-bit integer.
std::int64_t aiIntegerValue(double value) {
    // 2^63: the first double past the integers; clamping before the conversion keeps it defined.
    constexpr double past = 9223372036854775808.0;
    if (std::isnan(value)) {
        return 0;
    }
    // The largest 64-bit integer has no exact double and rounds up to 2^63, so the test has to
    // include equality.
    if (value >= past) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -past) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::optional<double> aiNumberArgument(const json& args, std::string_view key) {
    const json* value = aiArgumentAt(args, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto number = aiNumberValue(*value);
    // Numbers that are not finite read as absent, so callers can clamp and compare without
    // handling NaN.
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

// 1.236 becomes 123.6, rounds to 124 and gives 1.24.
std::optional<double> aiTimeArgument(const json& args, std::string_view key) {
    const auto number = aiNumberArgument(args, key);
    if (!number) {
        return std::nullopt;
    }
    const double rounded = std::round(*number * 100) / 100;
    // Catches negative times, and also values such as 0.004 that round to zero; negative zero
    // comes out as plain 0.
    if (!(rounded > 0)) {
        return 0.0;
    }
    // A huge input may overflow to infinity when multiplied by 100; the minimum still brings it
    // down to 600.
    return std::min(rounded, kStudioAILatestTime);
}

std::optional<std::int64_t> aiIntegerArgument(const json& args, std::string_view key) {
    const auto number = aiNumberArgument(args, key);
    if (!number) {
        return std::nullopt;
    }
    return aiIntegerValue(*number);
}

// 1 and 1.0 both read as true; 0.5, 2 and the text "true" give none.
std::optional<bool> aiBoolArgument(const json& args, std::string_view key) {
    const json* value = aiArgumentAt(args, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    const auto number = aiNumberValue(*value);
    if (number && (*number == 0 || *number == 1)) {
        return *number == 1;
    }
    return std::nullopt;
}

std::optional<bool> aiBooleanValue(const json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    return std::nullopt;
}

std::optional<std::string> aiStringArgument(const json& args, std::string_view key) {
    const json* value = aiArgumentAt(args, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::size_t> aiLayerIndex(const StudioMix& mix, const json& args) {
    const auto text = aiStringArgument(args, "layer_id");
    if (!text) {
        return std::nullopt;
    }
    const auto wanted = canonicalUuid(*text);
    // This check matters for the loop below: two empty results compare equal, so without it a
    // malformed id from the AI would match a layer whose own id is not a UUID.
    if (!wanted) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < mix.layers.size(); ++i) {
        if (canonicalUuid(mix.layers[i].id) == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> aiLayerIndex(const StudioAIHost& host, const json& args) {
    return aiLayerIndex(host.mix(), args);
}

std::vector<StudioNote> aiNotesArgument(const json& args) {
    const json* notes = aiArgumentAt(args, "notes");
    // One element that is not an object empties the whole result, even past the cap, while an
    // object that merely lacks a field is skipped later on its own.
    if (notes == nullptr || !notes->is_array() ||
        !std::all_of(notes->begin(), notes->end(), [](const json& entry) { return entry.is_object(); })) {
        return {};
    }
    std::vector<StudioNote> read;
    // The cap counts elements looked at, not notes kept: of 600 elements with 10 unreadable among
    // the first 512, 502 notes result and the last 88 are never read.
    const std::size_t count = std::min(notes->size(), kStudioAIMostNotes);
    for (std::size_t i = 0; i < count; ++i) {
        if (auto note = aiNote((*notes)[i])) {
            read.push_back(std::move(*note));
        }
    }
    return read;
}

std::optional<StudioNote> aiNote(const json& object) {
    if (!object.is_object() || object.empty()) {
        return std::nullopt;
    }
    const auto pitch = aiNumberArgument(object, "pitch");
    const auto start = aiNumberArgument(object, "start");
    const auto length = aiNumberArgument(object, "length");
    // Infinite values have already been read as absent, so only the sign of the length is left to
    // test.
    if (!pitch || !start || !length || !(*length > 0)) {
        return std::nullopt;
    }
    StudioNote note;
    // Clamped before it is cut to an integer: 60.7 gives 60, 300 gives 127 and -5 gives 0.
    note.pitch = aiIntegerValue(aiClamped(*pitch, 0, 127));
    note.start = *start > 0 ? std::min(*start, kStudioAILatestTime) : 0.0;
    note.length = std::min(*length, 60.0);
    const auto velocity = aiNumberArgument(object, "velocity");
    // A velocity of 0 or 0.5 is raised to 1, so a note that was sent with one never gets 0.
    note.velocity = velocity ? aiIntegerValue(aiClamped(*velocity, 1, 127)) : 96;
    return note;
}

// An empty array passes, so callers that need a certain number of entries check the size
// themselves.
bool isArrayOfNumbers(const json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), isNumberOrBoolean);
}

bool isArrayOfNumberArrays(const json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), isArrayOfNumbers);
}

// Strict about shape, lenient about points: [[0, 0.2], [1]] passes the shape test, its second
// entry is dropped as too short, and the single key left is too few for a curve. A text anywhere
// inside an entry rejects the whole argument.
std::optional<std::vector<StudioKey>> aiCurveArgument(const json& args, std::string_view key) {
    const json* curve = aiArgumentAt(args, key);
    if (curve == nullptr || !isArrayOfNumberArrays(*curve)) {
        return std::nullopt;
    }
    std::vector<StudioKey> keys;
    // Cut before sorting, so these are the first entries as sent, not the earliest in time.
    const std::size_t count = std::min(curve->size(), kStudioAIMostCurvePoints);
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto point = aiCurvePoint((*curve)[i])) {
            keys.push_back(*point);
        }
    }
    sortKeysByTime(keys);
    if (keys.size() < 2) {
        return std::nullopt;
    }
    return keys;
}

std::optional<StudioKey> aiCurvePoint(const json& entry) {
    if (!isArrayOfNumbers(entry) || entry.size() < 2) {
        return std::nullopt;
    }
    // Both can be dereferenced because the shape check above has shown that each element is a
    // number or a boolean. Any further elements are ignored.
    const auto time = aiNumberValue(entry[0]);
    const auto value = aiNumberValue(entry[1]);
    if (!std::isfinite(*time) || !std::isfinite(*value)) {
        return std::nullopt;
    }
    // [2, -0.5] becomes time 1, value 0.
    return StudioKey{aiClamped(*time, 0, 1), aiClamped(*value, 0, 1), StudioKey::Ease::smooth};
}

std::vector<double> doubleValues(const json& numbers) {
    std::vector<double> values;
    if (!isArrayOfNumbers(numbers)) {
        return values;
    }
    values.reserve(numbers.size());
    for (const auto& number : numbers) {
        // Cannot be empty here, as the array was checked to hold only numbers and booleans. The
        // result lines up with the input index by index.
        values.push_back(*aiNumberValue(number));
    }
    return values;
}

std::vector<std::string> clipChoicesForAI(std::vector<std::string> choices) {
    return clipTextsForAI(std::move(choices), kStudioAIMostChoiceCharacters);
}

std::vector<std::string> clipPlanStepsForAI(std::vector<std::string> steps) {
    return clipTextsForAI(std::move(steps), kStudioAIMostStepCharacters);
}

// The pointer leads into the caller's list and is null when nothing matches; it must not be used
// after that list changes or goes away.
const LibrarySnapshot::Item* librarySoundWithID(std::span<const LibrarySnapshot::Item> sounds, std::string_view id) {
    const auto found = std::find_if(sounds.begin(), sounds.end(),
                                    [&](const LibrarySnapshot::Item& sound) { return sound.id == id; });
    return found == sounds.end() ? nullptr : &*found;
}

std::optional<std::size_t> effectIndexWithID(std::span<const StudioEffect> effects, std::string_view id) {
    for (std::size_t i = 0; i < effects.size(); ++i) {
        if (effectHasID(effects[i], id)) {
            return i;
        }
    }
    return std::nullopt;
}

bool containsEffectWithID(std::span<const StudioEffect> effects, std::string_view id) {
    return effectIndexWithID(effects, id).has_value();
}

// Takes out duplicates too, whereas `effectIndexWithID` stops at the first match. Indexes found
// earlier may no longer fit the list.
void removeEffectsWithID(std::vector<StudioEffect>& effects, std::string_view id) {
    std::erase_if(effects, [&](const StudioEffect& effect) { return effectHasID(effect, id); });
}

const StudioEffectParameter* effectParameterWithKey(std::span<const StudioEffectParameter> parameters,
                                                    std::string_view key) {
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const StudioEffectParameter& parameter) { return parameter.key == key; });
    return found == parameters.end() ? nullptr : &*found;
}

const StudioEffect::MotionPreset* pathPresetNamed(std::span<const StudioEffect::MotionPreset> presets,
                                                  std::string_view name) {
    // Lower-cased once, outside the search, as only the preset names differ from one comparison to
    // the next.
    const std::string wanted = unicodeLowercased(name);
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const StudioEffect::MotionPreset& preset) {
        return unicodeLowercased(preset.name) == wanted;
    });
    return found == presets.end() ? nullptr : &*found;
}

// Works on its own copy, so the effects passed in keep their ids unless the caller moves the list
// in.
std::vector<StudioEffect> effectsWithNewIDs(std::vector<StudioEffect> effects) {
    for (auto& effect : effects) {
        effect.id = newUuidText();
    }
    return effects;
}

void appendEffect(std::vector<StudioEffect>& effects, StudioEffect effect) {
    effects.push_back(std::move(effect));
}

std::vector<StudioKey> shiftKeyValues(std::vector<StudioKey> keys, double amount) {
    for (auto& key : keys) {
        // Clamping loses the excess, so shifting back does not always restore a curve: 0.9 shifted
        // by 0.3 gives 1, and by -0.3 then 0.7.
        key.v = aiClamped(key.v + amount, 0, 1);
    }
    return keys;
}

// The last end is not always the latest: notes at 0 with length 5 and at 1 with length 1 end at 5
// and 2. Take the maximum to find where the notes stop.
std::vector<double> noteEnds(std::span<const StudioNote> notes) {
    std::vector<double> ends;
    ends.reserve(notes.size());
    for (const auto& note : notes) {
        ends.push_back(note.start + note.length);
    }
    return ends;
}

// Unlike `aiCurveArgument`, it has no shape check over the whole list: an entry that does not read
// is skipped and the rest are kept. Skipped entries still count toward `limit`.
std::vector<StudioEffect::Point> motionPathPoints(const json& entries, std::size_t limit) {
    std::vector<StudioEffect::Point> points;
    if (!entries.is_array()) {
        return points;
    }
    const std::size_t count = std::min(entries.size(), limit);
    for (std::size_t i = 0; i < count; ++i) {
        if (auto point = motionPathPoint(entries[i])) {
            points.push_back(std::move(*point));
        }
    }
    return points;
}

} // namespace zav
