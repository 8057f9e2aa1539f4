#pragma once

#include "delivery/views/NativeEditorDragArea.h"
#include "model/NativeEditorDestination.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QWidget;

namespace zav {

class FolderAccess;
class MainQueue;
class NativeButton;
class NativeLabel;
class Workspace;

inline constexpr const char* kHandoffUnavailableMessage =
    "A selected sound is unavailable. Check its source folder.";

// The sizes of the handoff window's file list: at most four labels and their gaps in the compact form
// (the labels' natural heights and 8 between them, rounded up), 110 in the prepared form. A scroller shows
// in the prepared form always, in the compact form only for more than four files.
int handoffListHeight(bool prepared, const std::vector<qreal>& labelHeights);
bool handoffListShowsScroller(bool prepared, std::size_t fileCount);

// The first status line: "Ready to drag" in the compact form; in the prepared form the editor's name and
// " is not installed. These WAV files are ready to import when it is available." when it is not
// installed, else "Prepared audio is stored locally and kept for editor links.".
QString handoffFirstMessage(bool prepared, NativeEditorDestination target, bool installed);

// The small "Direct Drop" window from which the user drags sounds into an editor: the editor's icon and
// name, the drag card, the list of files, a status line and a row of actions. The compact form (Final Cut
// Pro, DaVinci Resolve) shows the sounds' own files in a floating tool window that stays on top, shows
// without activating and is on every desktop; the prepared form (CapCut) shows prepared WAV copies in a
// larger window with an explanation and an Open button for the editor.
//
// At most one handoff window exists (`current`), and `current` is what keeps the controller, its drag
// card and the card's folder access alive: closing the window (Done, its close button, or a newer window
// replacing it) releases the controller and ends the access. Main thread only.
class NativeEditorHandoff final : public QObject {
public:
    // What the window stands on; all must outlive it.
    struct Environment {
        Workspace* workspace = nullptr;
        MainQueue* queue = nullptr;
        FolderAccess* folderAccess = nullptr; // null: the process-wide one
    };

    // The compact window for `sounds` (each a file URL of an existing regular file, else — or for no
    // sounds — throws `Failure` kHandoffUnavailableMessage, and the open window stays). Starts access to
    // `sourceFolder`, closes the current window, and shows the new one as `current`.
    static void present(const std::vector<NativeEditorAudio>& sounds, NativeEditorDestination destination,
                        const std::optional<std::filesystem::path>& sourceFolder,
                        const Environment& environment);

    // Closes the current window, makes a prepared window for `assets` current, shows it, and opens the
    // editor when it is installed.
    static void presentPrepared(NativeEditorDestination destination,
                                const std::vector<NativeEditorAsset>& assets, const Environment& environment);

    // The open handoff window's controller; null when none is open.
    static NativeEditorHandoff* current();
    // Closes the current window, if any.
    static void closeCurrent();

    ~NativeEditorHandoff() override;

    NativeEditorDestination target() const { return target_; }
    const std::vector<NativeEditorAudio>& files() const { return files_; }
    const std::optional<std::filesystem::path>& applicationURL() const { return applicationURL_; }
    bool isPrepared() const { return prepared_; }
    QString message() const;

    QWidget& window() const { return *window_; }
    NativeEditorDragArea& dragArea() const { return *dragArea_; }
    QScrollArea& fileList() const { return *fileList_; }
    const std::vector<NativeLabel*>& fileLabels() const { return fileLabels_; }
    NativeLabel* explanation() const { return explanation_; }
    // In order: Open (prepared form only), Copy files, Reveal files, Done.
    const std::vector<NativeButton*>& buttons() const { return buttons_; }

    // Opens the editor application; nothing when it is not installed. The status line then says to drag
    // the audio into it, or why it could not be opened.
    void openApplication();
    // Puts the files' URLs on the clipboard ("text/uri-list" and "x-special/gnome-copied-files", so file
    // managers paste them) and says "Audio files copied".
    void copyFiles();
    // Shows the files selected in the file manager.
    void revealFiles();
    // Closes the window (as Done does).
    void close();

private:
    class Window;
    friend class Window;

    NativeEditorHandoff(NativeEditorDestination target, std::vector<NativeEditorAudio> files,
                        std::vector<NativeEditorAsset> assets, bool prepared,
                        std::unique_ptr<NativeDropFileAccess> access, const Environment& environment);
    void build(std::vector<NativeEditorAsset> assets, std::unique_ptr<NativeDropFileAccess> access);
    void show();
    void windowWillClose();
    static void makeCurrent(std::unique_ptr<NativeEditorHandoff> controller);

    NativeEditorDestination target_;
    std::vector<NativeEditorAudio> files_;
    std::optional<std::filesystem::path> applicationURL_;
    bool prepared_;
    Environment environment_;
    std::unique_ptr<QWidget> window_;
    NativeEditorDragArea* dragArea_ = nullptr;
    QScrollArea* fileList_ = nullptr;
    std::vector<NativeLabel*> fileLabels_;
    NativeLabel* explanation_ = nullptr;
    NativeLabel* message_ = nullptr;
    std::vector<NativeButton*> buttons_;
    QWidget* mainStack_ = nullptr;
};

} // namespace zav
