#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zav {

// The Sound FX edit of one sound: the sixteen parameters of the Sound FX panel. The defaults are the
// neutral edit, which a sound without saved settings uses. A plain value; equality compares all sixteen.
struct NativeFXSettings {
    double pitch = 0; // semitones
    bool reverse = false;
    std::string channels = "none"; // which channels are kept; "none" keeps them as they are
    bool fade = false;
    double fadeMs = 10;
    bool normalize = false;
    double peakDb = -1;
    double gainDb = 0;
    double speed = 1;
    double lowCut = 0;  // Hz; 0 is off
    double highCut = 0; // Hz; 0 is off
    std::string room = "none";
    double roomMix = 30;
    bool echo = false;
    double echoTime = 0.25; // seconds
    double echoFeedback = 35;

    // Whether the edit changes the sound at all. Fade length, peak level, room mix and the echo's time and
    // feedback only matter together with the switch they belong to.
    bool hasEffects() const;

    friend bool operator==(const NativeFXSettings&, const NativeFXSettings&) = default;
};

// Combines all sixteen fields in their declared order; equal records hash equal.
std::size_t hashValue(const NativeFXSettings& settings);

// The record as one JSON object, keys in the record's order: `pitch`, `reverse`, `channels`, `fade`,
// `fadeMs`, `normalize`, `peakDb` always; `gainDb` when not 0, `speed` when not 1, `lowCut` and `highCut`
// when above 0, `room` and `roomMix` with a room, `echo`, `echoTime` and `echoFeedback` with the echo on.
// None when a written number is not finite (JSON has no such number).
std::optional<nlohmann::ordered_json> fxSettingsJSON(const NativeFXSettings& settings);

// The same object as compact text, keys in the record's order or sorted. None when it cannot be written.
std::optional<std::string> fxSettingsJSONText(const NativeFXSettings& settings, bool sortedKeys);

// Reads a record leniently: missing keys take their defaults and unknown keys are ignored, but a known
// key holding a value of the wrong type (or anything but an object) gives none.
std::optional<NativeFXSettings> readFXSettings(const nlohmann::json& object);

// The state dictionary's key of the last applied edit; its value is the record's JSON text, unsorted.
inline constexpr const char* kFXLastStateKey = "native:fx-last";

// The state value to store for the last applied edit; none when the record cannot be written.
std::optional<nlohmann::json> lastFXSettingsStateValue(const NativeFXSettings& settings);

// The last applied edit from the state value under `kFXLastStateKey` (null when absent): none when the
// value is absent, not a text, or not a record's JSON.
std::optional<NativeFXSettings> lastFXSettings(const nlohmann::json* stateValue);

} // namespace zav

template <>
struct std::hash<zav::NativeFXSettings> {
    std::size_t operator()(const zav::NativeFXSettings& settings) const { return zav::hashValue(settings); }
};
