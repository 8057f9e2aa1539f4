/*
 * Puts the shell's questions on screen and lets another object answer in their place. Callers
 * reach the prompts through `shellPrompts`, which looks at each call whether a replacement is set
 * and otherwise returns the one `DesktopPrompts`. Each file panel lives for a single call, which
 * returns after the person has closed it; a cancelled panel gives none or an empty list.
 */
#include "shell/ShellPrompts.h"

#include "controls/dialogs/ErrorPresentation.h"
#include "design/NativeWindowStyle.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace zav {
namespace {

// Where a panel opens: the first of the desktop's folders for `kind` that exists, else the home folder;
// never the process's working folder, which means nothing to a person.
QString startingFolder(QStandardPaths::StandardLocation kind) {
    // Qt may name a folder that does not exist, or answer with an empty text, so both are tested.
    // An empty text must not reach `QDir`, where it would mean the working folder.
    const QString preferred = QStandardPaths::writableLocation(kind);
    if (!preferred.isEmpty() && QDir(preferred).exists()) {
        return preferred;
    }
    return QDir::homePath();
}

class DesktopPrompts final : public ShellPrompts {
public:
    int present(const NativeAlert& alert) override { return presentAlert(alert); }

    std::optional<std::filesystem::path> chooseFolder(QWidget* parent, const QString& title) override {
        QFileDialog panel(parent, title, startingFolder(QStandardPaths::MusicLocation));
        styleNativeWindow(panel);
        panel.setFileMode(QFileDialog::Directory);
        // Takes effect together with the Directory mode above and keeps files out of the list.
        panel.setOption(QFileDialog::ShowDirsOnly, true);
        // `exec` runs its own event loop, so timers and other events are still delivered while the
        // caller waits. The second test keeps `constFirst` below from reading an empty list.
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return std::filesystem::path(panel.selectedFiles().constFirst().toStdString());
    }

    std::vector<std::filesystem::path> chooseSoundFiles(QWidget* parent) override {
        QFileDialog panel(parent, QStringLiteral("Add sounds"), startingFolder(QStandardPaths::MusicLocation));
        panel.setFileMode(QFileDialog::ExistingFiles);
        // Two semicolons separate the filters. "All files" lets any extension through, so the
        // caller cannot rely on the result being one of the listed types.
        panel.setNameFilter(QStringLiteral(
            "Sounds (*.wav *.aif *.aiff *.mp3 *.m4a *.caf *.flac *.ogg *.opus);;All files (*)"));
        std::vector<std::filesystem::path> files;
        if (panel.exec() == QDialog::Accepted) {
            for (const QString& file : panel.selectedFiles()) {
                files.emplace_back(file.toStdString());
            }
        }
        return files;
    }

    std::optional<std::filesystem::path> chooseMovie(QWidget* parent, const QString& message) override {
        QFileDialog panel(parent, message, startingFolder(QStandardPaths::MoviesLocation));
        panel.setFileMode(QFileDialog::ExistingFile);
        // As with sounds, the last filter admits any file; the extension proves nothing about the
        // content.
        panel.setNameFilter(QStringLiteral(
            "Movies (*.mov *.mp4 *.m4v *.mkv *.webm *.avi *.mpg *.mpeg *.ts *.mts *.m2ts *.wmv *.flv *.ogv *.mxf *.dv);;"
            "All files (*)"));
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return std::filesystem::path(panel.selectedFiles().constFirst().toStdString());
    }

    std::optional<std::filesystem::path> chooseSaveFile(QWidget* parent, const QString& name,
                                                        const QString& filter) override {
        // The empty title leaves the caption to Qt.
        QFileDialog panel(parent, QString(), startingFolder(QStandardPaths::DownloadLocation));
        panel.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet, which the existing-file modes would
        // refuse.
        panel.setFileMode(QFileDialog::AnyFile);
        panel.setNameFilter(filter);
        panel.selectFile(name);
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return std::filesystem::path(panel.selectedFiles().constFirst().toStdString());
    }

    // The `zav::` prefix is needed: without it the name would find this member function, which
    // would call itself.
    void presentError(const Failure& failure) override { zav::presentError(failure); }
};

// Returns a reference to the pointer, so the same function serves for reading and for setting. The
// static inside starts as null at first use, whatever the order in which other files initialise.
ShellPrompts*& override() {
    static ShellPrompts* prompts = nullptr;
    return prompts;
}

} // namespace

ShellPrompts& shellPrompts() {
    // Built once, at the first call, even when a replacement is in force. A reference obtained
    // before `setShellPrompts` still points to the earlier prompts, so fetch it anew for each use.
    static DesktopPrompts desktop;
    return override() ? *override() : desktop;
}

void setShellPrompts(ShellPrompts* prompts) {
    // Stores the bare pointer without taking ownership; reset it to null before the object behind
    // it is destroyed.
    override() = prompts;
}

} // namespace zav
