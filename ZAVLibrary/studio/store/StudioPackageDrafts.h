#pragma once

#include "studio/model/StudioProjectEntry.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zav {

class NativeLibraryModel;

// The drafts list with a project package's Studio sounds in front: their mixes restored (files copied
// into `destination`), encoded, before every stored entry (no limit), and how many were added.
struct StudioPackageDrafts {
    std::vector<std::string> drafts;
    std::size_t added = 0;
};
StudioPackageDrafts studioDraftsWithPackage(const std::vector<StudioProjectEntry>& entries,
                                            const std::optional<std::filesystem::path>& studioFolder,
                                            const nlohmann::json* storedDrafts,
                                            const std::filesystem::path& destination);

// Adds a package's Studio sounds to "Your sounds" in the model's state; `destination` none means
// "Studio recordings". Returns how many were added; with none, nothing changes. Main thread.
std::size_t addPackageStudioDrafts(const std::vector<StudioProjectEntry>& entries,
                                   const std::optional<std::filesystem::path>& studioFolder,
                                   NativeLibraryModel& model,
                                   const std::optional<std::filesystem::path>& destination = std::nullopt);

} // namespace zav
