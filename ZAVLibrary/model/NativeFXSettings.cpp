/*
 * Tests, hashes, writes and reads the Sound FX record. Writing starts in fxSettingsJSON, which
 * builds an ordered object; fxSettingsJSONText turns it into text, and lastFXSettingsStateValue
 * wraps that text as a state value. Reading goes back through lastFXSettings, which parses the
 * text, and readFXSettings, which fills a default record key by key. Failures on either path come
 * back as an empty optional, so the key names and the defaults must agree on both sides.
 */
#include "model/NativeFXSettings.h"

#include <cmath>

namespace zav {

// A cutoff counts only above 0, the same test that fxSettingsJSON uses to decide whether to write
// it.
bool NativeFXSettings::hasEffects() const {
    return pitch != 0 || reverse || channels != "none" || fade || normalize || speed != 1 || lowCut > 0 ||
           highCut > 0 || room != "none" || echo || gainDb != 0;
}

namespace {

// Mixes the running seed into itself through the shifts, so the result depends on the order of the
// calls as well as on the values.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// -0 and 0 compare equal, so they must hash equal.
std::size_t hashNumber(double value) {
    return std::hash<double>{}(value == 0 ? 0.0 : value);
}

// A missing key counts as success and leaves the field at the default it already holds. False
// means the key is present with the wrong type, which includes an explicit null. Whole numbers are
// accepted for a double, so a stored 2 reads as 2.0.
template <class T>
bool readField(const nlohmann::json& object, const char* key, T& field) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return true;
    }
    if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) {
            return false;
        }
        field = found->get<bool>();
    } else if constexpr (std::is_same_v<T, double>) {
        if (!found->is_number()) {
            return false;
        }
        field = found->get<double>();
    } else {
        if (!found->is_string()) {
            return false;
        }
        field = found->get<std::string>();
    }
    return true;
}

} // namespace

// Settings whose switch is off are hashed too, because equality compares them: two records that
// differ only in fadeMs are unequal even with fade off.
std::size_t hashValue(const NativeFXSettings& s) {
    std::size_t seed = 0;
    combine(seed, hashNumber(s.pitch));
    combine(seed, std::hash<bool>{}(s.reverse));
    combine(seed, std::hash<std::string>{}(s.channels));
    combine(seed, std::hash<bool>{}(s.fade));
    combine(seed, hashNumber(s.fadeMs));
    combine(seed, std::hash<bool>{}(s.normalize));
    combine(seed, hashNumber(s.peakDb));
    combine(seed, hashNumber(s.gainDb));
    combine(seed, hashNumber(s.speed));
    combine(seed, hashNumber(s.lowCut));
    combine(seed, hashNumber(s.highCut));
    combine(seed, std::hash<std::string>{}(s.room));
    combine(seed, hashNumber(s.roomMix));
    combine(seed, std::hash<bool>{}(s.echo));
    combine(seed, hashNumber(s.echoTime));
    combine(seed, hashNumber(s.echoFeedback));
    return seed;
}

std::optional<nlohmann::ordered_json> fxSettingsJSON(const NativeFXSettings& s) {
    nlohmann::ordered_json object;
    bool finite = true;
    // Notes a non-finite number and carries on; the check at the end drops the whole object.
    // Without it, nlohmann would write such a number as null, which readField refuses.
    const auto number = [&](const char* key, double value) {
        finite = finite && std::isfinite(value);
        object[key] = value;
    };
    number("pitch", s.pitch);
    object["reverse"] = s.reverse;
    object["channels"] = s.channels;
    object["fade"] = s.fade;
    number("fadeMs", s.fadeMs);
    object["normalize"] = s.normalize;
    number("peakDb", s.peakDb);
    // From here on, values that have no effect are left out, and reading gives them their
    // defaults. An echoTime of 0.5 with the echo off is therefore not kept and reads back as 0.25.
    if (s.gainDb != 0) {
        number("gainDb", s.gainDb);
    }
    if (s.speed != 1) {
        number("speed", s.speed);
    }
    if (s.lowCut > 0) {
        number("lowCut", s.lowCut);
    }
    if (s.highCut > 0) {
        number("highCut", s.highCut);
    }
    if (s.room != "none") {
        object["room"] = s.room;
        number("roomMix", s.roomMix);
    }
    if (s.echo) {
        object["echo"] = true;
        number("echoTime", s.echoTime);
        number("echoFeedback", s.echoFeedback);
    }
    if (!finite) {
        return std::nullopt;
    }
    return object;
}

std::optional<std::string> fxSettingsJSONText(const NativeFXSettings& settings, bool sortedKeys) {
    const auto object = fxSettingsJSON(settings);
    if (!object) {
        return std::nullopt;
    }
    try {
        if (sortedKeys) {
            // For a neutral record the sorted text begins with "channels", the unsorted one with
            // "pitch".
            return nlohmann::json(*object).dump(); // nlohmann's plain objects keep their keys sorted
        }
        return object->dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // texts that are not UTF-8
    }
}

std::optional<NativeFXSettings> readFXSettings(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    NativeFXSettings s;
    // The chain stops at the first value of a wrong type. The record may be partly filled by then,
    // so it is discarded below rather than returned.
    const bool read = readField(object, "pitch", s.pitch) && readField(object, "reverse", s.reverse) &&
                      readField(object, "channels", s.channels) && readField(object, "fade", s.fade) &&
                      readField(object, "fadeMs", s.fadeMs) && readField(object, "normalize", s.normalize) &&
                      readField(object, "peakDb", s.peakDb) && readField(object, "gainDb", s.gainDb) &&
                      readField(object, "speed", s.speed) && readField(object, "lowCut", s.lowCut) &&
                      readField(object, "highCut", s.highCut) && readField(object, "room", s.room) &&
                      readField(object, "roomMix", s.roomMix) && readField(object, "echo", s.echo) &&
                      readField(object, "echoTime", s.echoTime) &&
                      readField(object, "echoFeedback", s.echoFeedback);
    if (!read) {
        return std::nullopt;
    }
    return s;
}

// The result is a JSON string holding the record's text, not a nested object; lastFXSettings
// accepts nothing but a string.
std::optional<nlohmann::json> lastFXSettingsStateValue(const NativeFXSettings& settings) {
    auto text = fxSettingsJSONText(settings, false);
    if (!text) {
        return std::nullopt;
    }
    return nlohmann::json(std::move(*text));
}

std::optional<NativeFXSettings> lastFXSettings(const nlohmann::json* stateValue) {
    if (stateValue == nullptr || !stateValue->is_string()) {
        return std::nullopt;
    }
    // Passing false turns parse exceptions off, so malformed text yields a discarded value that
    // must be tested before use. Text that parses to something else, such as "[]", is turned down
    // by readFXSettings.
    const auto parsed = nlohmann::json::parse(stateValue->get_ref<const std::string&>(), nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return readFXSettings(parsed);
}

} // namespace zav
