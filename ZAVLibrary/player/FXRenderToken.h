#pragma once

#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zav {

// The edit as one compact JSON object with sorted keys, written by the settings' rules: `pitch`,
// `reverse`, `channels`, `fade`, `fadeMs`, `normalize` and `peakDb` always; `gainDb`, `speed`, `lowCut`,
// `highCut` only away from their neutral values; `room` and `roomMix` only with a room; the echo's three
// keys only with the echo on. Empty when a number is not finite (JSON has no such number).
std::string fxSettingsTokenJSON(const NativeFXSettings& settings);

// The content address of a rendered edit: the SHA-256, as 64 lower-case hex digits, of "native-fx-v2:",
// the source's path, "Optional(<size>)" and "Optional(<UTC date> +0000)" of its attributes ("nil" each
// when they cannot be read), the settings' JSON and "Optional(ClosedRange(<lower>...<upper>))" of the
// region ("nil" without one). Never fails; reads the file's attributes only. Any thread.
std::string fxRenderToken(const std::filesystem::path& source, const NativeFXSettings& settings,
                          const std::optional<SoundRegion>& region);

} // namespace zav
