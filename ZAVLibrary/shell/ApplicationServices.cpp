#include "shell/ApplicationServices.h"

#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPServer.h"
#include "delivery/NativeDeliveryServices.h"
#include "maintenance/LocalMaintenanceServices.h"
#include "model/tasks/NativeModelTasks.h"
#include "pages/explorer/NativeExplorerController.h"
#include "pages/projects/NativeProjectsController.h"
#include "pages/repos/NativeReposController.h"
#include "pages/settings/NativeSettingsController.h"
#include "platform/AudioDevice.h"
#include "platform/LoginItem.h"
#include "platform/UserDefaults.h"
#include "player/DevicePlayerServices.h"
#include "projects/ProjectStore.h"
#include "shell/NativeSystemNotifications.h"
#include "shell/PlaceholderPages.h"
#include "shell/ShellDesktopHost.h"
#include "shell/ShellSourceFolderPicker.h"
#include "shell/UnavailableServices.h"

namespace zav {

ApplicationServices::ApplicationServices() = default;
ApplicationServices::ApplicationServices(ApplicationServices&&) noexcept = default;
ApplicationServices& ApplicationServices::operator=(ApplicationServices&&) noexcept = default;
ApplicationServices::~ApplicationServices() = default;

ApplicationServices makeApplicationServices(MainQueue& mainQueue) {
    return makeApplicationServices(mainQueue, NativeSystemNotifications::forDesktop());
}

ApplicationServices makeApplicationServices(MainQueue& mainQueue,
                                            std::unique_ptr<NativeSystemNotifications> notifications) {
    ApplicationServices services;
    services.notifications = std::move(notifications);
    services.desktop = std::make_shared<ShellDesktopHost>(*services.notifications);
    services.model.desktop = services.desktop;
    services.model.player =
        makeDevicePlayerServices(mainQueue, systemAudioDevice(), UserDefaults::standard());
    services.model.projects = makeProjectServices(mainQueue);
    services.model.delivery = makeDeliveryServices();
    services.model.settings = std::make_shared<UnavailableSettingsServices>();
    services.model.maintenance = std::make_shared<LocalMaintenanceServices>();
    services.model.makeTasks = [](LibraryModelContext& context) { return NativeModelTasks::make(context); };
    services.folderPicker = std::make_shared<ShellSourceFolderPicker>();
    services.pages = placeholderPageFactory();
    services.pages.explorer = [&mainQueue](NativeLibraryModel& model) {
        return std::make_unique<NativeExplorerController>(model, mainQueue);
    };
    services.pages.settings = [loginItem = std::make_shared<AutostartLoginItem>()](NativeLibraryModel& model) {
        return std::make_unique<NativeSettingsController>(model, loginItem);
    };
    services.pages.repos = [&mainQueue](NativeLibraryModel& model) {
        return std::make_unique<NativeReposController>(model, mainQueue,
                                                       NativeReposController::applicationServices());
    };
    services.aiServer = std::make_shared<StudioMCPServer>(mainQueue, studioMCPExchangeFolder().value_or(""));
    services.pages.stopAIServer = [server = services.aiServer] { server->stop(); };
    services.pages.projects = [&mainQueue](NativeLibraryModel& model) {
        return std::make_unique<NativeProjectsController>(model, mainQueue);
    };
    return services;
}

} // namespace zav
