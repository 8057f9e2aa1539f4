#pragma once

#include "model/DesktopHost.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QWidget;

// The desktop as the library model sees it, on Qt: the application's active state, alerts, system
// notifications, the clipboard, the frontmost application (on X11 the active window's class through
// xcb; elsewhere "another app") and the frames of the application's visible windows. Main thread only.
namespace zav {

class NativeSystemNotifications;

class ShellDesktopHost final : public DesktopHost {
public:
    explicit ShellDesktopHost(NativeSystemNotifications& notifications);

    bool isApplicationActive() const override;
    void showAlert(const std::string& title, const std::string& text) override;
    void postSystemNotification(NotificationKind kind, const std::string& title,
                                const std::string& body) override;
    void setPasteboardText(const std::string& text) override;
    std::optional<FrontmostApplication> frontmostApplication() const override;
    bool visibleWindowContains(ScreenPoint point) const override;

    // The frontmost application for the WM_CLASS property of the active window (instance and class,
    // each ended by a zero byte): named by its class, a file manager when the class is one of the
    // desktop file managers; "another app" when the property is empty or malformed.
    static FrontmostApplication applicationForWindowClass(const QByteArray& wmClass);

private:
    NativeSystemNotifications& notifications_;
};

} // namespace zav
