#pragma once

#include "model/SettingsServices.h"
#include "settings/LegacySettingsImport.h"

#include <filesystem>

// What the library model asks of the settings subsystem: the earlier edition's settings, read once at
// a first start, and the beta feedback prompt after sounds were used. Main thread only.
namespace zav {

class MainQueue;

class NativeSettingsServices final : public SettingsServices {
public:
    // Reads the earlier edition's page below `home` with pages from `makePage` (none: this build has no
    // engine for it, so a page that is there still reads as nothing). Prompts wait on `queue`.
    NativeSettingsServices(MainQueue& queue, std::filesystem::path home, LegacySettingsPageMaker makePage = {});
    ~NativeSettingsServices() override;
    NativeSettingsServices(const NativeSettingsServices&) = delete;
    NativeSettingsServices& operator=(const NativeSettingsServices&) = delete;

    Task<std::string> importLegacySettings() override;
    void scheduleFeedbackPrompt(std::int64_t soundsUsed, NativeLibraryModel& model) override;

private:
    MainQueue& queue_;
    std::filesystem::path home_;
    LegacySettingsPageMaker makePage_;
};

} // namespace zav
