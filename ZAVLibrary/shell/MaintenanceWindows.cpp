/*
 * Owns the discovery and duplicates windows, each made when first shown and then reused. Both
 * controllers are built on the attached window's model and queue, so a window must be attached
 * before either can show, and attaching a different one discards them. Their folder choices,
 * alerts and errors are routed through the shell's prompts.
 */
#include "shell/MaintenanceWindows.h"

#include "maintenance/views/NativeDiscoveryController.h"
#include "maintenance/views/NativeDuplicatesController.h"
#include "platform/FileManager.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellPrompts.h"

#include <QWidget>

namespace zav {

MaintenanceWindows::MaintenanceWindows() = default;

MaintenanceWindows::~MaintenanceWindows() {
    shutdown();
}

void MaintenanceWindows::attach(NativeWindowController& window) {
    // Attaching the same window again keeps the existing controllers; for another window they go
    // first, because they refer to the old window's model.
    if (window_ != &window) {
        detach();
    }
    window_ = &window;
}

void MaintenanceWindows::detach() {
    // The windows are closed down before their controllers are destroyed. Shutdown alone keeps the
    // controllers.
    shutdown();
    discovery_.reset();
    duplicates_.reset();
    window_ = nullptr;
}

void MaintenanceWindows::shutdown() {
    if (discovery_) {
        discovery_->window().hide();
        discovery_->tearDown();
    }
    if (duplicates_) {
        duplicates_->close();
    }
}

void MaintenanceWindows::showDiscovery() {
    if (window_ == nullptr) {
        return;
    }
    if (!discovery_) {
        NativeDiscoveryController::Services services = NativeDiscoveryController::desktopServices(window_->mainQueue());
        // The shell's panel chooses one folder at a time; each choice adds to the locations.
        services.chooseFolders = [](QWidget* parent, const QString& title, const QString&, bool) {
            std::vector<std::filesystem::path> folders;
            // A cancelled panel gives an empty list, a choice a list of one. The unnamed
            // parameters are ignored.
            if (std::optional<std::filesystem::path> folder = shellPrompts().chooseFolder(parent, title)) {
                folders.push_back(*folder);
            }
            return folders;
        };
        services.presentAlert = [](const NativeAlert& alert) { return shellPrompts().present(alert); };
        discovery_ = std::make_unique<NativeDiscoveryController>(window_->model(), std::move(services));
    }
    discovery_->present(&window_->window());
}

void MaintenanceWindows::showDuplicates() {
    if (window_ == nullptr) {
        return;
    }
    if (!duplicates_) {
        NativeDuplicatesController::Services services = NativeDuplicatesController::desktopServices(window_->mainQueue());
        services.confirm = [](std::size_t count) {
            NativeAlert alert;
            alert.messageText = QString::fromStdString(duplicates::confirmMessage(count));
            alert.informativeText = QString::fromUtf8(duplicates::kConfirmInformative);
            alert.addButton(QStringLiteral("Move to Trash"));
            alert.addButton(QStringLiteral("Cancel"));
            // Only the first button confirms, so "Move to Trash" must be added before "Cancel".
            return shellPrompts().present(alert) == kAlertFirstButtonResponse;
        };
        services.presentError = [](const Failure& failure) { shellPrompts().presentError(failure); };
        duplicates_ = std::make_unique<NativeDuplicatesController>(window_->model(), std::move(services));
        // Centres the window over the main one, only when it is made: around a centre of (800,
        // 500), a 600 by 400 window moves to (500, 300).
        duplicates_->window().move(window_->window().frameGeometry().center() -
                                   QPoint(duplicates_->window().width() / 2, duplicates_->window().height() / 2));
    }
    duplicates_->present(&window_->window());
}

bool MaintenanceWindows::requestTermination(std::function<void()> completion) {
    // Only discovery is asked. If it was never opened, the result is false and `completion` is not
    // called.
    return discovery_ && discovery_->requestTermination(std::move(completion));
}

} // namespace zav
