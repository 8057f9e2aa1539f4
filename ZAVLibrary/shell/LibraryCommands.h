#pragma once

#include "platform/Task.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;

// The library-wide commands of the workspace: the Source folder button's library menu, the header's
// "Gather sounds…" button, adding sound files, and the two file flows of the main menu (import a
// folder, collect every sound into "All Sounds"). The file work is the library store's; this runs the
// questions, the activity, the status line, failures and the rescan afterwards. Main thread only.
namespace zav {

class NativeButton;
class NativeWindowController;

class LibraryCommands {
public:
    // The windows of subsystems that stand beside the workspace; each optional.
    struct Hooks {
        std::function<void()> showDuplicates;
        std::function<void()> showDiscovery;
        std::function<void()> findNewPools;
    };

    LibraryCommands(NativeWindowController& window, Hooks hooks);
    ~LibraryCommands();
    LibraryCommands(const LibraryCommands&) = delete;
    LibraryCommands& operator=(const LibraryCommands&) = delete;

    // The library menu's items in order: title and symbol (all enabled, no key equivalents).
    struct MenuItem {
        QString title;
        QString symbol;
        void (LibraryCommands::*action)();
    };
    static const std::vector<MenuItem>& libraryMenuItems();

    // Builds the library menu (titled "Source folder"); the caller shows it.
    std::unique_ptr<QMenu> makeLibraryMenu();
    // Shows the library menu below the Source folder button.
    void showLibraryMenu();

    void chooseSourceFolder();
    // True when a source folder is set, or once the person chose one when offered; false otherwise.
    bool ensureSourceFolder();
    void scanLibrary();
    void rebuildWaveformsFromMenu();
    void autoOrganizeFromMenu();
    void findDuplicates();
    // Discover & Centralize Sounds…: the gathering window, when this build has it.
    void discoverSounds();
    bool canDiscoverSounds() const { return static_cast<bool>(hooks_.showDiscovery); }

    // The header's "Gather sounds…" button (made on the first call, then the same one).
    NativeButton& gatherButton();

    // The Add sounds command: chosen sound files go to the library's import.
    void addSounds();
    // Import Folder…: the running flow, or an invalid job when the panel was cancelled.
    Job<void> importFolder();
    // Copy Sounds into the Library Folder…: the running flow, or an invalid job when not confirmed.
    Job<void> collectSounds();

    // "Imported 1 sound · 0 skipped", counts with the locale's grouping.
    static std::string importMessage(std::int64_t imported, std::int64_t skipped);
    // "Collected 3 sounds".
    static std::string collectMessage(std::int64_t total);

private:
    QPointer<NativeWindowController> window_;
    Hooks hooks_;
    QPointer<NativeButton> gather_;
};

} // namespace zav
