#pragma once

#include "model/MaintenanceServices.h"
#include "model/SettingsServices.h"

// Stand-ins for the services whose subsystems are not part of this build yet. Each says so in the
// application's own words where the user would meet it and never fails in any other way: the earlier
// edition's settings read as nothing. Main thread only.
namespace zav {

inline constexpr const char* kCentralizationUnavailable =
    "Gathering sounds into a central folder is not part of this build yet.";

// The duplicate finder knows only identical files (equal content digests); gathering sounds into a
// central folder is not part of this build, so its checks refuse.
class UnavailableMaintenanceServices final : public MaintenanceServices {
public:
    UnavailableMaintenanceServices();
    std::filesystem::path resolvedFolderURL(const std::filesystem::path& folder) const override;
    const SoundCentralization& centralization() const override;
    std::shared_ptr<const DuplicateFinder> duplicateFinder() const override;

private:
    std::shared_ptr<const DuplicateFinder> finder_;
    std::unique_ptr<SoundCentralization> centralization_;
};

class UnavailableSettingsServices final : public SettingsServices {
public:
    Task<std::string> importLegacySettings() override;
    void scheduleFeedbackPrompt(std::int64_t soundsUsed, NativeLibraryModel& model) override;
};

} // namespace zav
