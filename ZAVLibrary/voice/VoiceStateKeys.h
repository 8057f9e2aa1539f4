#pragma once

#include <string_view>

namespace zav {

// The stored voice form and the user's voice presets, shared by the voice page and Quick Search.
inline constexpr std::string_view kVoiceFormKey = "native:voice-form";
inline constexpr std::string_view kVoicePresetsKey = "zavlib:voice-presets";

} // namespace zav
