#pragma once

#include "model/NativeLibraryModel.h"
#include "pages/host/WorkspacePages.h"

#include <memory>

// What the application's shell is handed: what the library model stands on (desktop, player, projects,
// settings, its task bodies) and how the window makes the pages of the workspace. The composition root
// (app/CompositionRoot.h) puts them together; the shell knows the pages only through their interfaces.
namespace zav {

class MainQueue;
class NativeSystemNotifications;
class ShellDesktopHost;
class SourceFolderPicker;
class StudioMCPServer;

struct ApplicationServices {
    std::unique_ptr<NativeSystemNotifications> notifications;
    std::shared_ptr<ShellDesktopHost> desktop;
    NativeLibraryModel::Services model;
    WorkspacePageFactory pages;
    // The panel through which the person chooses the source folder; given to each model's store.
    std::shared_ptr<SourceFolderPicker> folderPicker;
    // The AI connection's socket server; it listens while the person allows AI (none in tests that
    // leave the connection out).
    std::shared_ptr<StudioMCPServer> aiServer;

    ApplicationServices();
    ApplicationServices(ApplicationServices&&) noexcept;
    ApplicationServices& operator=(ApplicationServices&&) noexcept;
    ~ApplicationServices();
};

} // namespace zav
