#pragma once

#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"

#include <filesystem>
#include <optional>
#include <stop_token>

namespace zav {

class PlayerServices;

// Writes one sent copy at `destination`: `cachedRender` copied when that file exists, else `source` rendered
// with the edit. The destination's folder is made first. The copy is created exclusively: a file already at
// `destination` is a failure and stays as it is. Throws the file system's or the renderer's error (no partial
// file is left). Any thread.
void writeSentCopy(const std::filesystem::path& destination, const std::filesystem::path& cachedRender,
                   const std::filesystem::path& source, const NativeFXSettings& settings,
                   const std::optional<SoundRegion>& region, PlayerServices& player,
                   std::stop_token stop = {});

} // namespace zav
