#pragma once

#include "voice/SpeechVoice.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The spoken sample of a voice preset: the recipe it is rendered from (the page's form with the preset's
// sample line), the cache key that names its file, and the cache folder. A sample is rendered once per
// key and kept across runs. No state; any thread.
namespace zav {

inline constexpr std::string_view kDefaultVoiceSampleText = "This is a sample of this voice.";
inline constexpr std::string_view kDefaultVoiceSampleName = "Voice sample";
inline constexpr std::size_t kVoiceSampleTextLength = 240; // user-perceived characters
inline constexpr int kVoiceSampleRenderer = 2;

// The sample recipe of `preset` over the page's form: the form with "text" replaced by the preset's
// text (else the default line), cut to its first 240 characters, and "name" by the preset's name (else
// "Voice sample").
nlohmann::json voiceSampleRecipe(const nlohmann::json& form, const nlohmann::json& preset);

// The sample's key: the lower-case hexadecimal SHA-256 of the recipe without "name", with "renderer" 2,
// written as compact JSON with sorted keys. None when the recipe holds a number that is not finite: such
// a recipe cannot be written as JSON, and one shared key for all of them would mix their samples.
std::optional<std::string> voiceSampleKey(const nlohmann::json& recipe);

// The render request of a sample recipe; missing or mistyped values take the defaults (the default
// line, voice 0, speed 1, pitch 0, "dry").
NativeVoiceRecipe voiceSampleRenderRecipe(const nlohmann::json& recipe);

// The title a sample plays under: the recipe's "name", else "Voice sample".
std::string voiceSampleTitle(const nlohmann::json& recipe);

// "com.zavlib.mac/VoiceSamples/v2" in the caches folder (not created here).
std::filesystem::path voiceSampleFolder();

} // namespace zav
