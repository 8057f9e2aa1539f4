#pragma once

#include "composition/model/StudioProjectEntry.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// The drafts list with a project package's Studio sounds in front: their mixes restored (files copied
// into `destination`), encoded, before every stored entry (no limit), and how many were added. A sound
// over the layer cap, or one that does not encode, is left out; no sound keeps its reference video (its
// path named a file on the machine that made the package).
struct StudioPackageDrafts {
    std::vector<std::string> drafts;
    std::size_t added = 0;
};
StudioPackageDrafts studioDraftsWithPackage(const std::vector<StudioProjectEntry>& entries,
                                            const std::optional<std::filesystem::path>& studioFolder,
                                            const nlohmann::json* storedDrafts,
                                            const std::filesystem::path& destination);

} // namespace zav
