/*
 * Answers the output host's questions at once from fields a test fills in beforehand, and keeps
 * what was asked, reported or revealed in lists in the order of the calls. Nothing is shown on
 * screen, and a field left unset answers with no choice.
 */
#pragma once

#include "studio/session/StudioSessionOutput.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

// Panels and prompts answered from a script, every question kept.
class ScriptedOutputHost final : public StudioOutputHost {
public:
    std::optional<ExportChoice> chooseExportFile(const std::string& fileName, bool mono, bool normalize) override {
        exportPanels.push_back({fileName, mono, normalize});
        return exportChoice;
    }
    std::optional<std::filesystem::path> chooseFolder(const std::string& prompt) override {
        folderPrompts.push_back(prompt);
        return folder;
    }
    std::optional<std::string> promptForText(const std::string& message, const std::string& informative,
                                             const std::string& preset) override {
        // Joined into one string, so a single comparison covers all three texts.
        prompts.push_back(message + " | " + informative + " | " + preset);
        if (answers.empty()) {
            return std::nullopt;
        }
        // Each prompt uses up one answer. A queued nullopt declines that prompt and lets later
        // ones still be answered.
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void presentError(const std::string& message) override { errors.push_back(message); }
    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
    void beep() override { ++beeps; }

    struct Panel {
        std::string fileName;
        bool mono;
        bool normalize;
    };
    std::vector<Panel> exportPanels;
    // Given to every export panel alike; unlike the text answers it is not used up.
    std::optional<ExportChoice> exportChoice;
    std::vector<std::string> folderPrompts;
    std::optional<std::filesystem::path> folder;
    std::vector<std::string> prompts;
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> errors;
    std::vector<std::filesystem::path> revealed;
    int beeps = 0;
};

} // namespace zav::testing
