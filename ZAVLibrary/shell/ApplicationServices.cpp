#include "shell/ApplicationServices.h"

#include "model/tasks/NativeModelTasks.h"
#include "shell/NativeSystemNotifications.h"
#include "shell/PlaceholderPages.h"
#include "shell/ShellDesktopHost.h"
#include "shell/UnavailableServices.h"

namespace zav {

ApplicationServices::ApplicationServices() = default;
ApplicationServices::ApplicationServices(ApplicationServices&&) noexcept = default;
ApplicationServices& ApplicationServices::operator=(ApplicationServices&&) noexcept = default;
ApplicationServices::~ApplicationServices() = default;

ApplicationServices makeApplicationServices() {
    return makeApplicationServices(NativeSystemNotifications::forDesktop());
}

ApplicationServices makeApplicationServices(std::unique_ptr<NativeSystemNotifications> notifications) {
    ApplicationServices services;
    services.notifications = std::move(notifications);
    services.desktop = std::make_shared<ShellDesktopHost>(*services.notifications);
    services.model.desktop = services.desktop;
    services.model.player = std::make_shared<UnavailablePlayerServices>();
    services.model.projects = std::make_shared<UnavailableProjectServices>();
    services.model.settings = std::make_shared<UnavailableSettingsServices>();
    services.model.makeTasks = [](LibraryModelContext& context) { return NativeModelTasks::make(context); };
    services.pages = placeholderPageFactory();
    return services;
}

} // namespace zav
