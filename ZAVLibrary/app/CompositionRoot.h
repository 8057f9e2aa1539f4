#pragma once

#include "shell/ApplicationServices.h"

#include <memory>

// The one place where the application's services are put together: what the library model stands on
// (desktop, player, projects, settings, its task bodies) and the pages of the workspace, made here and
// handed to the shell. Every page is the real one; the shell's tests hand the window stand-ins of their
// own (shell/PlaceholderPages.h) instead.
namespace zav {

class MainQueue;
class NativeSystemNotifications;

// The services of the running application, on the desktop's notification service. `mainQueue` outlives
// the services.
ApplicationServices makeApplicationServices(MainQueue& mainQueue);

// The same over `notifications` (tests pass ones on a fake service).
ApplicationServices makeApplicationServices(MainQueue& mainQueue,
                                            std::unique_ptr<NativeSystemNotifications> notifications);

} // namespace zav
