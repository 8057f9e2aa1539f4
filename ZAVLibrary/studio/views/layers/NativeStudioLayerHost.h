#pragma once

#include "studio/session/StudioLayerEditing.h"

#include <functional>

// The layer edits' prompts and sound picker in the application's alerts, over the library model. Main
// thread only; the model outlives it.
namespace zav {

class NativeAlert;
class NativeLibraryModel;

class NativeStudioLayerHost final : public StudioLayerHost {
public:
    // `present` shows an alert and answers its button (`NativeAlert::runModal` when empty); tests answer.
    explicit NativeStudioLayerHost(NativeLibraryModel& model, std::function<int(const NativeAlert&)> present = {});

    std::optional<std::string> promptForText(const std::string& title, const std::string& preset,
                                             const std::string& informative) override;
    std::optional<LibraryPick> pickLibrarySound(const std::string& title, const std::string& search) override;
    FolderAccessScope accessSourceRoot() override;
    std::optional<std::size_t> presentAlert(const std::string& message, const std::string& informative,
                                            const std::vector<std::string>& buttons) override;

private:
    NativeLibraryModel& model_;
    std::function<int(const NativeAlert&)> present_;
};

} // namespace zav
