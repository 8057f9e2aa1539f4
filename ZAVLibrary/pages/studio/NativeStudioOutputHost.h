#pragma once

#include "studio/session/StudioSessionOutput.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QFileDialog;
class QWidget;

namespace zav {

class NativeAlert;

// The save panel of a WAV export: a non-native file dialog for one WAV file proposing `fileName`, with
// "Mono" ("studioExportMono") and "Bring the peak to −1 dB" ("studioExportNormalize") boxes and the
// format line under the file list.
std::unique_ptr<QFileDialog> makeStudioExportPanel(QWidget* parent, const QString& fileName, bool mono, bool normalize);

// Studio's panels and prompts over the window: the export panel above, and what the window's prompts
// give (folders, alerts, failures). Main thread only.
class NativeStudioOutputHost final : public StudioOutputHost {
public:
    struct Prompts {
        std::function<QWidget*()> window; // the panels' parent; none: no parent
        std::function<int(const NativeAlert&)> present;
        std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& title)> chooseFolder;
        std::function<void(const std::string& message)> presentError;
        // Runs the export panel; none: it runs modally.
        std::function<int(QFileDialog&)> runPanel;
    };
    explicit NativeStudioOutputHost(Prompts prompts);

    std::optional<ExportChoice> chooseExportFile(const std::string& fileName, bool mono, bool normalize) override;
    std::optional<std::filesystem::path> chooseFolder(const std::string& prompt) override;
    std::optional<std::string> promptForText(const std::string& message, const std::string& informative,
                                             const std::string& preset) override;
    void presentError(const std::string& message) override;
    void reveal(const std::filesystem::path& file) override;
    void beep() override;

private:
    Prompts prompts_;
};

} // namespace zav
