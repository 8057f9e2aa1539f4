#pragma once

#include "model/PlayerServices.h"
#include "model/ProjectServices.h"
#include "model/SettingsServices.h"

// Stand-ins for the services whose subsystems are not part of this build yet. Each says so in the
// application's own words where the user would meet it and never fails in any other way: previews
// fail with one sentence, the projects document is empty and never written (the user's file stays as
// it is), the earlier edition's settings read as nothing. Main thread only.
namespace zav {

inline constexpr const char* kPreviewUnavailable = "Audio preview is not part of this build yet.";
inline constexpr const char* kStreamUnavailable = "Streamed previews are not part of this build yet.";

class UnavailablePlayerServices final : public PlayerServices {
public:
    std::unique_ptr<AudioPreviewEngine> makePreviewEngine() override;
    std::unique_ptr<StreamPlayer> makeStreamPlayer(const std::string& url) override;
    std::unique_ptr<NativeOutputObserver> observeDefaultOutput(std::function<void()> onChange) override;
};

class UnavailableProjectServices final : public ProjectServices {
public:
    std::unique_ptr<NativeProjectStore>
    openProjectStore(NativeLibraryModel& model, const std::filesystem::path& projectStateFolder) override;
};

class UnavailableSettingsServices final : public SettingsServices {
public:
    Task<std::string> importLegacySettings() override;
    void scheduleFeedbackPrompt(std::int64_t soundsUsed, NativeLibraryModel& model) override;
};

} // namespace zav
