#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QWidget;

// What the settings page reaches beyond the library model: the sound system's outputs, the desktop's
// notifications, the sheet that connects an AI application, Studio's AI panel and two files. The
// application's composition fills it; a part left unset leaves its control disabled with a tool tip
// naming what is missing.
namespace zav {

class Executor;

namespace OutputDevices {
class Backend;
}

// The notification permission as the settings page shows it.
enum class NotificationAccess { unavailable, undecided, allowed, denied };

struct SettingsPageServices {
    // The output devices the Audio output section lists and switches between.
    std::shared_ptr<OutputDevices::Backend> outputDevices;
    // The current permission, answered through the callback (at once or later, on the main thread).
    std::function<void(std::function<void(NotificationAccess)>)> notificationAccess;
    // Keeps the callback to run whenever the permission may have changed (a notifier started or ended).
    std::function<void(std::function<void()>)> watchNotificationAccess;
    // Asks for permission when not yet asked (or opens the desktop's settings when denied), then answers
    // the permission as it stands afterwards.
    std::function<void(NotificationAccess current, std::function<void(NotificationAccess)>)>
        requestNotifications;
    // Opens the one sheet of the application that connects an AI application, on `window`; `onChange`
    // runs when the connection changed. Does nothing while such a sheet is open.
    std::function<void(QWidget* window, std::function<void()> onChange)> connectAI;
    // Places Studio's AI panel by the stored style, brought back and expanded; the style name is passed.
    std::function<void(const std::string& style)> applyAIPanelStyle;
    // The quick search log read by the troubleshooting views; empty: the one in the logs folder.
    std::filesystem::path quickSearchLog;
    // The cache of rendered previews; empty: the application's.
    std::filesystem::path previewCache;
    // Where the Storage section lists its folders and the Library section loads a newly chosen sentence
    // model; none: on the main thread.
    Executor* background = nullptr;
};

} // namespace zav
