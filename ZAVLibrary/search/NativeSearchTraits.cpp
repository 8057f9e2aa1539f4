/*
 * Reduces a sound's measurements to yes/no answers per trait word, and packs those answers into
 * one 16-bit set. Measurements come either from a profile or from a compact JSON record, whose
 * fields are all read through one lenient number reader. The name list fixes which bit belongs to
 * which word, and a chain of threshold tests decides each word. The only shared state is that
 * constant list.
 */
#include "search/NativeSearchTraits.h"

#include <algorithm>

namespace zav {

NativeSearchMeasurement NativeSearchMeasurement::fromProfile(const AcousticProfile& profile) {
    NativeSearchMeasurement measurement;
    measurement.centroid = profile.centroid;
    measurement.level = profile.level;
    measurement.shape = profile.shape;
    measurement.seconds = profile.seconds;
    measurement.attack = profile.attackMs;
    measurement.flatness = profile.flatness;
    measurement.rising = profile.rising;
    measurement.isProfiled = true;
    return measurement;
}

NativeSearchMeasurement NativeSearchMeasurement::fromLiteral(
    std::initializer_list<std::pair<const std::string, nlohmann::json>> pairs) {
    nlohmann::json record = nlohmann::json::object();
    for (const auto& [key, value] : pairs) {
        record[key] = value; // a later pair replaces an earlier one
    }
    return decodeSearchMeasurement(record);
}

// The position in this list is the bit number, so reordering names changes the meaning of any bits
// already computed. A new name also needs a branch in measurementHasTrait, or its bit stays 0; the
// 16-bit result has room for two more.
const std::vector<std::string>& searchTraitNames() {
    static const std::vector<std::string> names{"dark",  "bright",  "heavy",    "light",    "short",
                                                "long",  "instant", "swelling", "reversed", "noisy",
                                                "tonal", "quiet",   "loud",     "sustained"};
    return names;
}

std::uint16_t searchTraitBits(const NativeSearchMeasurement* measurement) {
    std::uint16_t bits = 0;
    if (measurement == nullptr) {
        return bits;
    }
    const std::vector<std::string>& names = searchTraitNames();
    for (std::size_t at = 0; at < names.size(); ++at) {
        bits |= measurementHasTrait(names[at], *measurement) ? static_cast<std::uint16_t>(1u << at) : 0;
    }
    return bits;
}

std::uint16_t searchTraitBit(std::string_view trait) {
    const std::vector<std::string>& names = searchTraitNames();
    const auto found = std::find(names.begin(), names.end(), trait);
    // "short" is at index 4 and gives 16. The 0 for an unknown name makes `bits & bit` zero, but a
    // test such as `(bits & bit) == bit` would always pass.
    return found == names.end() ? 0 : static_cast<std::uint16_t>(1u << (found - names.begin()));
}

// Traits are judged independently and may overlap: centroid 1000, level 0.27 and shape 0.5 is both
// heavy and light. An all-zero measurement still counts as dark, light, short, instant, tonal and
// quiet.
bool measurementHasTrait(std::string_view trait, const NativeSearchMeasurement& m) {
    if (trait == "dark") {
        return m.centroid < 900;
    }
    if (trait == "bright") {
        return m.centroid > 2600;
    }
    if (trait == "heavy") {
        return m.centroid < 1600 && m.level > 0.25 && m.shape < 0.8;
    }
    if (trait == "light") {
        return m.centroid > 2200 || m.level < 0.3;
    }
    if (trait == "short") {
        return m.seconds < 0.6;
    }
    if (trait == "long") {
        return m.seconds > 2.5;
    }
    if (trait == "instant") {
        return m.attack < 8;
    }
    if (trait == "swelling") {
        return m.rising;
    }
    if (trait == "reversed") {
        return m.rising && m.attack > 200;
    }
    if (trait == "noisy") {
        return m.flatness > 0.55;
    }
    if (trait == "tonal") {
        return m.flatness < 0.15;
    }
    if (trait == "quiet") {
        return m.level < 0.12;
    }
    if (trait == "loud") {
        return m.level > 0.4;
    }
    if (trait == "sustained") {
        return m.seconds > 3 && m.shape > 0.4 && m.shape < 2.5;
    }
    return false;
}

std::optional<double> dictionaryDouble(std::string_view key, const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return std::nullopt;
    }
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) {
        return std::nullopt;
    }
    // Booleans need their own branch because is_number() is false for them.
    if (found->is_boolean()) {
        return found->get<bool>() ? 1.0 : 0.0;
    }
    if (found->is_number()) {
        return found->get<double>();
    }
    return std::nullopt;
}

NativeSearchMeasurement decodeSearchMeasurement(const nlohmann::json& record) {
    NativeSearchMeasurement measurement;
    // Kept as optionals because value_or(0) would hide whether the key was there, which isProfiled
    // depends on.
    const std::optional<double> centroid = dictionaryDouble("c", record);
    const std::optional<double> seconds = dictionaryDouble("s", record);
    measurement.centroid = centroid.value_or(0);
    measurement.level = dictionaryDouble("l", record).value_or(0);
    measurement.shape = dictionaryDouble("sh", record).value_or(0);
    measurement.seconds = seconds.value_or(0);
    measurement.attack = dictionaryDouble("a", record).value_or(0);
    measurement.flatness = dictionaryDouble("f", record).value_or(0);
    // An empty optional never equals 1.0, so a missing "r" gives false, as does 2.
    measurement.rising = dictionaryDouble("r", record) == 1.0;
    measurement.isProfiled = centroid.has_value() && seconds.has_value();
    return measurement;
}

} // namespace zav
