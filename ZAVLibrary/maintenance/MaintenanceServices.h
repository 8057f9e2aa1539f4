#pragma once

#include "maintenance/DuplicateFinder.h"
#include "maintenance/SoundCentralization.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// What the library model needs from the discovery, centralization and duplicates subsystem.
class MaintenanceServices {
public:
    virtual ~MaintenanceServices() = default;

    // The folder's real path (every symbolic link, "." and ".." resolved), lexically normal and without a
    // trailing separator (the root "/" aside); the lexically normal path when it cannot be resolved (for
    // example because it does not exist). Never throws; any thread.
    virtual std::filesystem::path resolvedFolderURL(const std::filesystem::path& folder) const = 0;

    // The transfer checks. Lives as long as the services.
    virtual const SoundCentralization& centralization() const = 0;

    // The duplicate finder; shared, so that background work can keep it while it runs.
    virtual std::shared_ptr<const DuplicateFinder> duplicateFinder() const = 0;
};

} // namespace zav
