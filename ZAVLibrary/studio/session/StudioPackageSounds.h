#pragma once

#include "composition/model/StudioProjectEntry.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace zav {

class StudioLibraryPort;

// Puts the Studio sounds of an imported project package at the front of the person's stored Studio
// sounds ("native:studio-drafts"), in entry order, each with a new id and its recorded sources copied
// out of the package's "studio" folder into `recordings` (Studio's recordings folder when none). A sound
// keeps no source or video path that points outside the copies it came with; a sound over the layer cap,
// or one that does not encode, is left out. Nothing is written when nothing is added. Answers how many
// were added. Main thread (the copies are made on it).
int addPackageSoundsToDrafts(const std::vector<StudioProjectEntry>& entries,
                             const std::optional<std::filesystem::path>& studioFolder,
                             StudioLibraryPort& library,
                             const std::optional<std::filesystem::path>& recordings = std::nullopt);

} // namespace zav
