#pragma once

#include "model/NativeLibraryModel.h"
#include "pages/host/WorkspacePages.h"

#include <memory>

// The one place where the application's services are put together: what the library model stands on
// (desktop, player, projects, settings, its task bodies) and the pages of the workspace. Services whose
// subsystems are not built yet are the "Unavailable…" stand-ins and placeholder pages; each is replaced
// here, and only here, when its subsystem lands.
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

// The services of the running application, on the desktop's notification service. `mainQueue` outlives
// the services.
ApplicationServices makeApplicationServices(MainQueue& mainQueue);

// The same over `notifications` (tests pass ones on a fake service).
ApplicationServices makeApplicationServices(MainQueue& mainQueue,
                                            std::unique_ptr<NativeSystemNotifications> notifications);

} // namespace zav
