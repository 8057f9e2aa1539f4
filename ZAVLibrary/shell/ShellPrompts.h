#pragma once

#include "controls/dialogs/NativeAlert.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

class QWidget;

// The questions the shell asks the person: alerts, open panels and failure reports, behind one small
// interface so that tests answer them from a script. The process has one; the real one shows the
// application's own alerts and the desktop's file dialogs. Main thread only.
namespace zav {

class Failure;

class ShellPrompts {
public:
    virtual ~ShellPrompts() = default;
    // Shows `alert` and answers 1000 + the index of the chosen button (`presentAlert`).
    virtual int present(const NativeAlert& alert) = 0;
    // A folder chosen in an open panel titled `title` over `parent`; none when cancelled.
    virtual std::optional<std::filesystem::path> chooseFolder(QWidget* parent, const QString& title) = 0;
    // Sound files chosen in an open panel over `parent`; empty when cancelled.
    virtual std::vector<std::filesystem::path> chooseSoundFiles(QWidget* parent) = 0;
    // One movie file chosen in an open panel over `parent` that says `message`; none when cancelled.
    virtual std::optional<std::filesystem::path> chooseMovie(QWidget* parent, const QString& message) = 0;
    // Where to save a file, chosen in a save panel over `parent` that proposes the file name `name` and
    // offers files of `filter` ("WAV audio (*.wav)"); none when cancelled.
    virtual std::optional<std::filesystem::path> chooseSaveFile(QWidget* parent, const QString& name,
                                                                const QString& filter) = 0;
    // Reports a direct command's failure (`presentError`).
    virtual void presentError(const Failure& failure) = 0;
};

// The process's prompts: the ones set by `setShellPrompts`, else the real ones.
ShellPrompts& shellPrompts();
// Replaces the process's prompts (none: the real ones again). The caller keeps `prompts` alive.
void setShellPrompts(ShellPrompts* prompts);

} // namespace zav
