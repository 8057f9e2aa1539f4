#pragma once

#include "storage/analysis/AcousticProfile.h"

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a sound sounds, as search asks it: the few measured values kept per sound and the fixed rule
// that decides each trait word ("dark", "short", "swelling", ...). Pure; safe from any thread.
namespace zav {

// The trait inputs of one sound, taken from its acoustic profile. A value; equality compares every
// field. A sound that was never measured has no measurement at all (an empty optional), and trait tests
// are then never asked.
struct NativeSearchMeasurement {
    double centroid = 0;     // spectral centroid in Hz
    double level = 0;        // RMS level divided by peak level, 0 ... 1
    double shape = 0;        // mean magnitude of the last tenth divided by that of the first tenth
    double seconds = 0;      // length in seconds
    double attack = 0;       // attack time in milliseconds (onset to peak)
    double flatness = 0;     // spectral flatness, 0 tonal ... 1 noise-like
    bool rising = false;     // the last tenth is more than 1.6 times as loud as the first tenth
    bool isProfiled = false; // came from a real profile (the record held a centroid and a length)

    // The measurement of a profile (always profiled).
    static NativeSearchMeasurement fromProfile(const AcousticProfile& profile);

    // A measurement written as key/value pairs with the compact record's single-letter keys ("c", "l",
    // "sh", "s", "a", "f", "r"); a later pair with the same key replaces an earlier one. Read exactly
    // like a stored record (decodeSearchMeasurement).
    static NativeSearchMeasurement
    fromLiteral(std::initializer_list<std::pair<const std::string, nlohmann::json>> pairs);

    bool operator==(const NativeSearchMeasurement&) const = default;
};

// The trait names that have a rule, in the order the test examines them: "dark", "bright", "heavy",
// "light", "short", "long", "instant", "swelling", "reversed", "noisy", "tonal", "quiet", "loud",
// "sustained".
const std::vector<std::string>& searchTraitNames();

// True when the measurement has the named trait (all thresholds strict). A name without a rule (also
// one written with capitals, such as "Dark") is never true. `isProfiled` is not consulted.
bool measurementHasTrait(std::string_view trait, const NativeSearchMeasurement& measurement);

// The traits the measurement has, bit i for the i-th name of searchTraitNames(); none for no measurement.
std::uint16_t searchTraitBits(const NativeSearchMeasurement* measurement);
// The bit of a trait name in searchTraitBits; 0 for a name without a rule.
std::uint16_t searchTraitBit(std::string_view trait);

// One value of a compact record as a number: present only when the key holds a number (a JSON boolean
// counts as the number 1 or 0, as number objects do in stored records); none for a missing key or a
// value of another type, or when `dictionary` is no object.
std::optional<double> dictionaryDouble(std::string_view key, const nlohmann::json& dictionary);

// The measurement of a compact record (the model's per-sound dictionary): "c" centroid, "l" level,
// "sh" shape, "s" seconds, "a" attack, "f" flatness, each 0 when missing or not a number; `rising`
// when "r" holds a number equal to 1; `isProfiled` when both "c" and "s" hold numbers. Never fails.
NativeSearchMeasurement decodeSearchMeasurement(const nlohmann::json& record);

} // namespace zav
