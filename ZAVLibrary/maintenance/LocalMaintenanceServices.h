#pragma once

#include "maintenance/MaintenanceServices.h"

#include <memory>

namespace zav {

// The maintenance services over the real file system: the centralization checks and the listening
// duplicate finder.
class LocalMaintenanceServices final : public MaintenanceServices {
public:
    LocalMaintenanceServices();

    std::filesystem::path resolvedFolderURL(const std::filesystem::path& folder) const override;
    const SoundCentralization& centralization() const override;
    std::shared_ptr<const DuplicateFinder> duplicateFinder() const override;

private:
    std::unique_ptr<SoundCentralization> centralization_;
    std::shared_ptr<const DuplicateFinder> finder_;
};

} // namespace zav
