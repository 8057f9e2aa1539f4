#pragma once

#include "model/NativeLibraryModel.h"
#include "shell/ApplicationServices.h"
#include "shell/NativeWindowController.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenuBar;

// The application's side of the process: it owns the one workspace window controller, opens the window
// at launch (or keeps it hidden for a login launch in background mode), takes project packages handed
// to the application before and after the window exists, answers reopening and the closing of the last
// window, shuts the workspace down at exit and carries the commands of the main menu. Main thread only.
namespace zav {

class NativeMainMenu;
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
    };

    AppDelegate(MainQueue& mainQueue, ApplicationServices services, Options options);
    ~AppDelegate() override;

    NativeWindowController* native() const { return native_.get(); }
    ApplicationServices& services() { return services_; }
    const std::vector<std::filesystem::path>& pendingProjectURLs() const { return pendingProjectURLs_; }
    NativeMainMenu* mainMenu() const { return menu_.get(); }
    bool terminationRequested() const { return terminationRequested_; }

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

    // ---- Menu commands ----------------------------------------------------------------------------
    void showSettings();
    void closeTabOrWindow();
    void closeWindow();
    void terminate();
    void quitCompletely();
    void findInPage();
    void reload();
    void rebuildWaveforms();
    void savePlaylist();
    void toggleSidebar();
    void showHelp();
    void showActivityLog();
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
    void quitApplication();

    MainQueue& mainQueue_;
    ApplicationServices services_;
    Options options_;
    std::unique_ptr<NativeWindowController> native_;
    std::unique_ptr<NativeMainMenu> menu_;
    std::vector<std::filesystem::path> pendingProjectURLs_;
    bool terminationRequested_ = false;
    bool restartingSetup_ = false;
    bool terminated_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Deletes the entries of `folder` last modified more than `ageSeconds` ago; errors are ignored.
void pruneOldEntries(const std::filesystem::path& folder, double ageSeconds);

// The folder of the AI connection's video frames, in the private temporary folder.
std::filesystem::path aiFrameFolder();

} // namespace zav
