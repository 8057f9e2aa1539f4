#pragma once

#include "composition/model/StudioEffect.h"
#include "composition/model/StudioKey.h"
#include "composition/model/StudioNote.h"
#include "storage/library/LibrarySnapshot.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reading what the AI sends, and finding what it names. Every reader turns one JSON value into a typed
// value or into none and never fails: a value of the wrong type reads as absent, numbers must be finite,
// out-of-range values are clamped. As with the original platform's number objects, a JSON boolean reads
// as 1 or 0 wherever a number is read (signed, unsigned and floating numbers alike); only
// `aiBooleanValue` tells a boolean from a number. Arrays are read only up to their caps. Pure functions,
// main thread.
namespace zav {

class StudioAIHost;
struct StudioMix;

// The caps of the readers.
inline constexpr double kStudioAILatestTime = 600;
inline constexpr std::size_t kStudioAIMostNotes = 512;
inline constexpr std::size_t kStudioAIMostCurvePoints = 64;
inline constexpr std::size_t kStudioAIMostChoiceCharacters = 60;
inline constexpr std::size_t kStudioAIMostStepCharacters = 80;

// ---- Numbers

// A number or a boolean (1 or 0) as a double; none for any other value. The double may be infinite
// only when the value was made in code.
std::optional<double> aiNumberValue(const nlohmann::json& value);
// A double as an integer: clamped to the 64-bit range in double first, then cut toward zero (not a
// number gives 0).
std::int64_t aiIntegerValue(double value);

// The finite number under `key`; none when `args` is not an object, lacks the key or holds something
// else there.
std::optional<double> aiNumberArgument(const nlohmann::json& args, std::string_view key);
// A number as above rounded to 0.01 s (halves away from zero) and held within 0…600.
std::optional<double> aiTimeArgument(const nlohmann::json& args, std::string_view key);
// The integer value of a number as above, cut toward zero.
std::optional<std::int64_t> aiIntegerArgument(const nlohmann::json& args, std::string_view key);
// A value that converts to a boolean: a JSON boolean, or a number that is exactly 0 or 1.
std::optional<bool> aiBoolArgument(const nlohmann::json& args, std::string_view key);
// True or false only for a JSON boolean; numbers (0 and 1 too) and everything else give none.
std::optional<bool> aiBooleanValue(const nlohmann::json& value);
// The string under `key` as received.
std::optional<std::string> aiStringArgument(const nlohmann::json& args, std::string_view key);

// ---- Layers, notes and curves

// The index in `mix` of the layer whose id is the UUID under "layer_id" (8-4-4-4-12 hexadecimal digits
// in either case); none when the key is absent, not a string, not a UUID or names no layer.
std::optional<std::size_t> aiLayerIndex(const StudioMix& mix, const nlohmann::json& args);
std::optional<std::size_t> aiLayerIndex(const StudioAIHost& host, const nlohmann::json& args);

// The notes under "notes": empty unless it is an array of objects; of the first 512 elements each that
// reads as a note, in order.
std::vector<StudioNote> aiNotesArgument(const nlohmann::json& args);
// One note object: pitch, start and length are required numbers; pitch cut to an integer within 0…127,
// start within 0…600, length above 0 and at most 60, velocity an integer within 1…127 (96 when
// absent); a new id. None for a non-positive or infinite length or a start that is not finite.
std::optional<StudioNote> aiNote(const nlohmann::json& object);

// The curve under `key`: none unless it is an array of arrays of numbers; of its first 64 entries each
// that reads as a point, sorted by time; none when fewer than two keys result.
std::optional<std::vector<StudioKey>> aiCurveArgument(const nlohmann::json& args, std::string_view key);
// [time, value, …]: both finite, each held within 0…1, ease smooth; none for fewer than two numbers.
std::optional<StudioKey> aiCurvePoint(const nlohmann::json& entry);

// Whether `value` is an array holding only numbers (booleans count), and whether it is an array each of
// whose elements is such an array. Nothing is copied.
bool isArrayOfNumbers(const nlohmann::json& value);
bool isArrayOfNumberArrays(const nlohmann::json& value);

// ---- Lists and texts

// The double value of each number of `numbers`; empty unless it is an array holding only numbers.
std::vector<double> doubleValues(const nlohmann::json& numbers);
// Each text cut to its first 60 (choices) or 80 (plan steps) user-perceived characters.
std::vector<std::string> clipChoicesForAI(std::vector<std::string> choices);
std::vector<std::string> clipPlanStepsForAI(std::vector<std::string> steps);

// ---- Look-ups

// The first sound whose id equals `id` exactly.
const LibrarySnapshot::Item* librarySoundWithID(std::span<const LibrarySnapshot::Item> sounds, std::string_view id);
// The first effect whose id, as canonical upper-case UUID text, equals `id` exactly (lower-case text
// finds nothing).
std::optional<std::size_t> effectIndexWithID(std::span<const StudioEffect> effects, std::string_view id);
bool containsEffectWithID(std::span<const StudioEffect> effects, std::string_view id);
// Removes every effect with that id; the others keep their order.
void removeEffectsWithID(std::vector<StudioEffect>& effects, std::string_view id);
// The first parameter whose key equals `key` exactly.
const StudioEffectParameter* effectParameterWithKey(std::span<const StudioEffectParameter> parameters,
                                                    std::string_view key);
// The first ready-made path whose name equals `name`, both lower-cased.
const StudioEffect::MotionPreset* pathPresetNamed(std::span<const StudioEffect::MotionPreset> presets,
                                                  std::string_view name);

// ---- List operations

// Copies with a new random id each, all else unchanged.
std::vector<StudioEffect> effectsWithNewIDs(std::vector<StudioEffect> effects);
void appendEffect(std::vector<StudioEffect>& effects, StudioEffect effect);
// Each key's value plus `amount`, held within 0…1; times and eases kept.
std::vector<StudioKey> shiftKeyValues(std::vector<StudioKey> keys, double amount);
// start + length of each note, in order.
std::vector<double> noteEnds(std::span<const StudioNote> notes);
// The points `motionPathPoint` reads from the first `limit` entries of `entries`, in order.
std::vector<StudioEffect::Point> motionPathPoints(const nlohmann::json& entries,
                                                  std::size_t limit = kStudioAIMostCurvePoints);

} // namespace zav
