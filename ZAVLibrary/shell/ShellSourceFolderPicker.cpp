/*
 * Lets the person choose the source folder and checks the choice before handing it back. A choice
 * passes through the dialog, then the refusal test, then the question about the home folder. A
 * cancelled dialog, a refused folder and a declined question all return nothing, and only the
 * refusal shows an error first.
 */
#include "shell/ShellSourceFolderPicker.h"

#include "controls/dialogs/NativeAlert.h"
#include "platform/Failure.h"
#include "platform/Places.h"
#include "shell/ShellPrompts.h"

#include <QApplication>
#include <QWidget>

#include <unistd.h>

namespace zav {
namespace {

// Compares the folders on disk, not their spelling, so a symbolic link to the home folder matches
// it. A failed comparison counts as different.
bool sameFolder(const std::filesystem::path& left, const std::filesystem::path& right) {
    std::error_code error;
    return std::filesystem::equivalent(left, right, error) && !error;
}

// Asks before a whole home folder becomes the library: a scan of it reads every file the person has.
bool confirmsHomeFolder() {
    NativeAlert alert;
    alert.messageText = QStringLiteral("Use your whole home folder as the source folder?");
    alert.informativeText = QStringLiteral(
        "ZAV Library reads every sound below the source folder. Your home folder holds far more than "
        "sounds; a folder of sounds inside it is quicker to scan.");
    alert.addButton(QStringLiteral("Use Home Folder"));
    alert.addButton(QStringLiteral("Cancel"));
    // Response 0 belongs to the button added first, so the order of the addButton calls matters.
    // Any other response means no.
    return shellPrompts().present(alert) == alertResponse(0);
}

} // namespace

std::optional<std::string> ShellSourceFolderPicker::refusal(const std::filesystem::path& folder) {
    const std::string name = "“" + folder.string() + "”";
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (error || !std::filesystem::exists(status)) {
        return name + " is no longer there. Connect its drive or choose another folder.";
    }
    if (!std::filesystem::is_directory(status)) {
        return name + " is a file, not a folder. Choose the folder that holds your sounds.";
    }
    // Listing a folder needs the read right and reaching the files in it needs the execute right.
    // A folder with mode 0400 would show names that cannot be opened, so it is refused.
    if (::access(folder.c_str(), R_OK | X_OK) != 0) {
        return "ZAV Library cannot read " + name + ". Choose a folder you may open.";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ShellSourceFolderPicker::runModal(const FolderPanelRequest& request) {
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : mainAlertWindow();
    const std::optional<std::filesystem::path> chosen =
        shellPrompts().chooseFolder(parent, QString::fromStdString(request.title));
    if (!chosen) {
        return std::nullopt;
    }
    // Comes before the home folder test, so that the comparison works on a folder known to exist.
    if (const auto reason = refusal(*chosen)) {
        shellPrompts().presentError(Failure(*reason));
        return std::nullopt;
    }
    if (sameFolder(*chosen, homeFolder()) && !confirmsHomeFolder()) {
        return std::nullopt;
    }
    return chosen;
}

} // namespace zav
