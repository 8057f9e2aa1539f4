#pragma once

#include "model/SettingsServices.h"

// Stand-ins for the services whose subsystems are not part of this build yet. Each says so in the
// application's own words where the user would meet it and never fails in any other way: the earlier
// edition's settings read as nothing. Main thread only.
namespace zav {

class UnavailableSettingsServices final : public SettingsServices {
public:
    Task<std::string> importLegacySettings() override;
    void scheduleFeedbackPrompt(std::int64_t soundsUsed, NativeLibraryModel& model) override;
};

} // namespace zav
