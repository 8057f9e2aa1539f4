/*
 * Creates one centralization object and one duplicate finder, and answers each request by
 * forwarding to them or handing them out.
 */
#include "maintenance/LocalMaintenanceServices.h"

namespace zav {

LocalMaintenanceServices::LocalMaintenanceServices()
    : centralization_(std::make_unique<SoundCentralization>())
    , finder_(std::make_shared<DuplicateFinder>()) {}

std::filesystem::path LocalMaintenanceServices::resolvedFolderURL(const std::filesystem::path& folder) const {
    return centralization_->resolvedFolderURL(folder);
}

const SoundCentralization& LocalMaintenanceServices::centralization() const {
    return *centralization_;
}

// Returning a shared pointer keeps the finder alive even after these services are destroyed.
std::shared_ptr<const DuplicateFinder> LocalMaintenanceServices::duplicateFinder() const {
    return finder_;
}

} // namespace zav
