#pragma once

#include <filesystem>
#include <optional>

namespace zav {

// The folder of the sound-search models, "AudioSearch" among the application's resources: the shipped
// one in resourcesFolder() when it holds a manifest, else the one the build generated (the generator in
// tools/audio-search-model writes it into the build tree). None when neither exists.
std::optional<std::filesystem::path> audioSearchModelFolder();

} // namespace zav
