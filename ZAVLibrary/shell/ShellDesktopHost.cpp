/*
 * Answers the model's questions about the desktop through Qt, and through direct X server requests
 * where Qt knows only its own windows. `frontmostApplication` first asks whether this application
 * is active; if not, it reads the active window's class bytes and passes them to
 * `applicationForWindowClass`, which turns them into a name and a file manager flag. Texts from
 * the model are read as UTF-8 on their way into Qt. The one thing kept between calls is a
 * reference to the notifications object, which must outlive this host.
 */
#include "shell/ShellDesktopHost.h"
#include "shell/ShellXcb.h"

#include "controls/dialogs/NativeAlert.h"
#include "shell/NativeSystemNotifications.h"
#include "shell/ShellLaunch.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zav {

namespace {

// Stands for both an unreadable window and a missing X server, so a caller cannot tell the two
// apart by name.
const char* const kAnotherApp = "another app";

// The file managers of the common desktops, by window class (compared in lower case).
constexpr std::array<const char*, 9> kFileManagers = {
    "nautilus", "org.gnome.nautilus", "dolphin", "thunar", "nemo", "caja", "pcmanfm", "pcmanfm-qt", "spacefm",
};

// The WM_CLASS of the window that _NET_ACTIVE_WINDOW names on the first screen; none off X11.
std::optional<QByteArray> activeWindowClass() {
    // The interface is null on any platform other than X11, and `qGuiApp` is null before the
    // application object exists; both leave the connection null and end the search here.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return std::nullopt;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        return std::nullopt;
    }
    const xcb_atom_t activeAtom = internAtom(connection, "_NET_ACTIVE_WINDOW");
    if (activeAtom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // The length is counted in 32-bit units, so 1 asks for a single window id. The request only
    // queues; fetching the reply below waits for the server.
    const auto activeCookie =
        xcb_get_property(connection, 0, screens.data->root, activeAtom, XCB_ATOM_WINDOW, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, XcbFreeDeleter> active(
        xcb_get_property_reply(connection, activeCookie, nullptr));
    // A failed request gives a null reply, and a property that is not set gives a length of 0; the
    // length must be checked before the value is read as a window id.
    if (!active || xcb_get_property_value_length(active.get()) < static_cast<int>(sizeof(xcb_window_t))) {
        return std::nullopt;
    }
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    // The window manager answered, but no window is active. The result is an empty array rather
    // than none, which `applicationForWindowClass` also names "another app".
    if (window == XCB_WINDOW_NONE) {
        return QByteArray();
    }
    // 256 units of 32 bits read at most 1024 bytes; a longer class text is cut there.
    const auto classCookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, XcbFreeDeleter> wmClass(
        xcb_get_property_reply(connection, classCookie, nullptr));
    // The window can close between the two requests; the server then reports an error and the
    // reply is null.
    if (!wmClass) {
        return QByteArray();
    }
    // The length is passed explicitly because the value holds zero bytes, at which a plain C
    // string would end after the instance name.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                      xcb_get_property_value_length(wmClass.get()));
}

} // namespace

ShellDesktopHost::ShellDesktopHost(NativeSystemNotifications& notifications)
    : notifications_(notifications) {}

bool ShellDesktopHost::isApplicationActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void ShellDesktopHost::showAlert(const std::string& title, const std::string& text) {
    NativeAlert alert;
    alert.messageText = QString::fromStdString(title);
    alert.informativeText = QString::fromStdString(text);
    alert.runModal();
}

void ShellDesktopHost::postSystemNotification(NotificationKind kind, const std::string& title,
                                              const std::string& body) {
    notifications_.post(kind, QString::fromStdString(title), QString::fromStdString(body));
}

void ShellDesktopHost::setPasteboardText(const std::string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(QString::fromStdString(text));
    }
}

DesktopHost::FrontmostApplication ShellDesktopHost::applicationForWindowClass(const QByteArray& wmClass) {
    // Two texts, each ended by a zero byte: the instance name, then the class name.
    const QList<QByteArray> parts = wmClass.split('\0');
    // "thunar\0Thunar\0" splits into "thunar", "Thunar" and an empty rest, so index 1 is the
    // class. Empty bytes give a single part and stop here.
    if (parts.size() < 2 || parts.at(1).isEmpty()) {
        return {kAnotherApp, false};
    }
    const QString className = QString::fromUtf8(parts.at(1));
    const QString instance = QString::fromUtf8(parts.at(0)).toLower();
    bool fileManager = false;
    // Either text may match, since desktops differ in which of the two carries the familiar name.
    // Lower case serves the comparison alone; the returned name keeps the letter case of the
    // class.
    for (const char* name : kFileManagers) {
        fileManager =
            fileManager || className.toLower() == QLatin1String(name) || instance == QLatin1String(name);
    }
    return {className.toStdString(), fileManager};
}

std::optional<DesktopHost::FrontmostApplication> ShellDesktopHost::frontmostApplication() const {
    // Asking Qt first spares the server requests and gives the application's display name instead
    // of its window class.
    if (isApplicationActive()) {
        return FrontmostApplication{applicationName(), false};
    }
    const std::optional<QByteArray> wmClass = activeWindowClass();
    if (!wmClass) {
        return FrontmostApplication{kAnotherApp, false};
    }
    return applicationForWindowClass(*wmClass);
}

bool ShellDesktopHost::visibleWindowContains(ScreenPoint point) const {
    // The cast drops the fraction: 10.7 becomes 10. The point must be in the same global, y-down
    // coordinates as `frameGeometry`, which includes the title bar and borders.
    const QPoint global(static_cast<int>(point.x), static_cast<int>(point.y));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->isMinimized() && window->frameGeometry().contains(global)) {
            return true;
        }
    }
    return false;
}

} // namespace zav
