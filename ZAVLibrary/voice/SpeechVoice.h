#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The values that pass between the voice generator's callers and the speech engine.
namespace zav {

// One voice of the speech engine, identified by `sid`. A voice without a gender and one whose gender is
// empty text are different voices.
struct SpeechVoice {
    std::int32_t sid = 0;
    std::string name;
    std::string language;
    std::string languageCode;
    std::optional<std::string> gender;

    friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

// The settings of one render request: the words, the voice's `sid`, the speaking-rate multiplier, the
// pitch shift in semitones and the id of the place the voice is heard in ("dry": no room).
struct NativeVoiceRecipe {
    std::string text;
    std::int32_t voice = 0;
    float speed = 1.0F;
    double pitch = 0;
    std::string place;

    friend bool operator==(const NativeVoiceRecipe&, const NativeVoiceRecipe&) = default;
};

// A speech request that did not succeed, with the one finished sentence callers show unchanged.
struct SpeechProblem {
    std::string message;

    friend bool operator==(const SpeechProblem&, const SpeechProblem&) = default;
};

} // namespace zav
