#pragma once

#include "model/NativeLibraryModel.h"
#include "shell/ApplicationServices.h"
#include "shell/NativeUpdates.h"
#include "shell/NativeWindowController.h"
#include "shell/WorkspaceLife.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenuBar;

// The application's side of the process: it owns the one workspace window controller, opens the window
// at launch (or keeps it hidden for a login launch in background mode), takes project packages handed
// to the application before and after the window exists, answers reopening and the closing of the last
// window, shuts the workspace down at exit and carries the commands of the main menu. Main thread only.
namespace zav {

class HeapTrimActivity;
class MainThreadTurnWatch;
class NativeMainMenu;
class StudioPage;
class TimerHandle;

class AppDelegate final : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Started by the desktop's autostart entry.
        bool loginItem = false;
        // Makes the library model over the composed services; none: the main model of the user's folders.
        std::function<std::shared_ptr<NativeLibraryModel>(MainQueue&, NativeLibraryModel::Services)>
            makeModel;
        // The window controller's options (layout persistence, user defaults, interactive run).
        NativeWindowController::Options window;
        // Ends the event loop; none: QApplication::quit.
        std::function<void()> quit;
        // The pieces of other subsystems the workspace stands on; none: the desktop's.
        std::optional<ShellEnvironment> environment;
        // The release notes and the running build What's new compares them with; none: the shipped
        // notes and this program's build.
        std::optional<std::vector<NativeReleaseNotes>> releaseNotes;
        std::optional<std::int64_t> build;
    };

    AppDelegate(MainQueue& mainQueue, ApplicationServices services, Options options);
    ~AppDelegate() override;

    NativeWindowController* native() const { return native_.get(); }
    ApplicationServices& services() { return services_; }
    const std::vector<std::filesystem::path>& pendingProjectURLs() const { return pendingProjectURLs_; }
    NativeMainMenu* mainMenu() const { return menu_.get(); }
    bool terminationRequested() const { return terminationRequested_; }
    // The timing of the main thread's turns, made when the environment asks for it (tests of the
    // running program); none otherwise.
    MainThreadTurnWatch* turnWatch() const { return turnWatch_.get(); }

    // Builds the main menu (once, before the window exists).
    void buildMainMenu();

    // Launching finished: purges old AI frames now and every 300 s, then opens the main window.
    void applicationDidFinishLaunching();
    void openMainWindow();
    std::unique_ptr<NativeWindowController> makeWindowController();
    // Keeps the existing .zavproj files among `paths` and imports them, or queues them until the window
    // controller exists.
    void openProjectFiles(const std::vector<std::string>& paths);
    // A later launch asked to activate this copy (with files to open).
    void receiveActivation(const std::vector<std::string>& paths);
    // The application was opened again; true when the default handling should follow.
    bool shouldHandleReopen(bool hasVisibleWindows);
    bool shouldTerminateAfterLastWindowClosed() const;
    // Runs once when the process ends: shuts the workspace down and removes the AI frame folder.
    void willTerminate();
    // Brings the workspace window forward (shown, raised, activated; the transport resumed).
    void showWorkspace();

    // ---- Quitting, termination and Start Over --------------------------------------------------

    WorkspaceLife* life() const { return life_.get(); }
    NativeWhatsNew* whatsNew() const { return whatsNew_.get(); }
    OrderlyTermination& termination() { return *termination_; }
    // A request to end the process: from another application (`requester`) it may be questioned in
    // background mode; without one (SIGTERM, the session, this application's own commands) it never is.
    void requestTermination(const std::optional<QuitRequester>& requester = std::nullopt);
    // The orderly shutdown; the process ends once file work and speech are done (at most 10 s).
    void beginTermination();
    // Start Over: resets the settings and rebuilds the workspace with first-run setup.
    void restartSetup();
    bool restartingSetup() const { return restartingSetup_; }

    // ---- Menu commands ----------------------------------------------------------------------------
    void showSettings();
    void showAbout();
    void addSounds();
    void discoverSounds();
    void importFolder();
    void consolidate();
    void autoOrganize();
    void showWhatsNew();
    void runSelfCheck();
    void auditPreview();
    void closeTabOrWindow();
    void closeWindow();
    void terminate();
    void quitCompletely();
    void findInPage();
    void reload();
    void rebuildWaveforms();
    void savePlaylist();
    void newProject();
    // The Projects page's import and share commands, with the page shown first.
    void importProject();
    void shareProject();
    void toggleSidebar();
    void showHelp();
    void showActivityLog();
    // Opens a default tab right after the active one.
    void newTab();
    void showScreen(const QString& screenID);
    void undo();
    void redo();
    void editCommand(const char* slot);
    void minimize();
    void zoom();
    void toggleFullScreen();

    // Refreshes every item's enabled state and the Quit item's title.
    void validateMenu();
    // The Quit item's title now.
    QString quitTitle() const;
    bool canSavePlaylist() const;
    bool canFindInPage() const;

private:
    bool workspaceIsKeyWindow() const;
    // The Studio page while it is the screen on show in the key window.
    StudioPage* shownStudioPage() const;
    void quitApplication();
    // Hands the AI connection's calls to the window's AI bridge and starts the server when AI is allowed.
    void connectAIServer();
    // Makes the window's companions (library commands, background mode, setup, guide, AI, diagnostics).
    void attachLife();

    // First made and last gone: it times everything the delegate and its window do.
    std::unique_ptr<MainThreadTurnWatch> turnWatch_;
    MainQueue& mainQueue_;
    // Gives freed memory back while the window is idle or hidden; the process's trims go through it.
    std::unique_ptr<HeapTrimActivity> heapTrim_;
    ApplicationServices services_;
    Options options_;
    std::unique_ptr<NativeWindowController> native_;
    ShellEnvironment environment_;
    std::unique_ptr<WorkspaceLife> life_;
    std::unique_ptr<NativeWhatsNew> whatsNew_;
    std::unique_ptr<OrderlyTermination> termination_;
    std::unique_ptr<NativeMainMenu> menu_;
    std::vector<std::filesystem::path> pendingProjectURLs_;
    bool terminationRequested_ = false;
    // The quit waits for "Gather sounds" to finish its current file.
    bool awaitingGathering_ = false;
    bool restartingSetup_ = false;
    bool terminated_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Deletes the entries of `folder` last modified more than `ageSeconds` ago (an unreadable date counts
// as old); errors are ignored.
void pruneOldEntries(const std::filesystem::path& folder, double ageSeconds);

// The folder of the AI connection's video frames, in the private temporary folder.
std::filesystem::path aiFrameFolder();

} // namespace zav
