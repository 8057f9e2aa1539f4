/*
 * Replaces the shell's prompts for as long as the object lives, since it installs itself when
 * built and removes itself when destroyed. A test queues answers and fills the result fields, runs
 * the code that prompts, then reads what was recorded.
 */
#pragma once

#include "controls/dialogs/NativeAlert.h"
#include "shell/ShellPrompts.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

// Prompts answered from a script: each alert gets the next answer (a response, or a function that may
// also tick the alert's accessory), folders and files come from fields, failures are recorded.
class ScriptedPrompts final : public ShellPrompts {
public:
    using Answer = std::function<int(const NativeAlert&)>;

    // Taken from the front, one for each alert.
    std::deque<Answer> answers;
    std::vector<NativeAlert> alerts;
    // Left empty, it makes chooseFolder return no folder.
    std::optional<std::filesystem::path> folder;
    std::vector<std::filesystem::path> files;
    std::vector<std::string> failures;
    int folderPanels = 0;
    int filePanels = 0;
    std::optional<std::filesystem::path> movie;
    std::vector<QString> moviePanels;

    ScriptedPrompts() { setShellPrompts(this); }
    // Clears whatever is installed, so two of these must not overlap.
    ~ScriptedPrompts() override { setShellPrompts(nullptr); }

    void answer(int response) {
        answers.push_back([response](const NativeAlert&) { return response; });
    }

    int present(const NativeAlert& alert) override {
        // Recorded before the answer runs, so an answer can already find its alert here.
        alerts.push_back(alert);
        // An unscripted alert gets its cancel button; with a cancel index of 0 that is the first
        // button's response.
        if (answers.empty()) {
            return kAlertFirstButtonResponse + alert.cancelIndex();
        }
        // Moved out and removed before it is called, so an answer may queue more answers or cause
        // another alert without disturbing its own entry.
        Answer next = std::move(answers.front());
        answers.pop_front();
        return next(alert);
    }
    std::optional<std::filesystem::path> chooseFolder(QWidget*, const QString&) override {
        ++folderPanels;
        return folder;
    }
    std::vector<std::filesystem::path> chooseSoundFiles(QWidget*) override {
        ++filePanels;
        return files;
    }
    std::optional<std::filesystem::path> chooseMovie(QWidget*, const QString& message) override {
        moviePanels.push_back(message);
        return movie;
    }
    std::optional<std::filesystem::path> saveFile;
    std::vector<QString> savePanels; // the proposed names
    std::optional<std::filesystem::path> chooseSaveFile(QWidget*, const QString& name, const QString&) override {
        savePanels.push_back(name);
        return saveFile;
    }
    void presentError(const Failure& failure) override { failures.push_back(failure.message()); }

    std::vector<QString> messages() const {
        std::vector<QString> texts;
        for (const NativeAlert& alert : alerts) {
            texts.push_back(alert.messageText);
        }
        return texts;
    }
};

} // namespace zav::testing
