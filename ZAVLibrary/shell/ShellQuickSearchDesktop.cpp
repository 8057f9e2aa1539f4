/*
 * Finds out which application is in front and later gives activation back to it.
 * `frontmostApplication` goes from the active window to its process and class, and notes the
 * window in `windows_`; `handBack` looks the process up there, so it does nothing for an
 * application this object has not reported before. The constructor settles whether there is an X
 * connection, and the methods that need one test `connection_` and otherwise answer from Qt, with
 * none or with a fixed value.
 */
#include "shell/ShellQuickSearchDesktop.h"
#include "shell/ShellXcb.h"

#include "quicksearch/NativeQuickSearchPanel.h"
#include "shell/ShellDesktopHost.h"
#include "shell/ShellLaunch.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace zav {
namespace {

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, XcbFreeDeleter>;

// Waits for the server's answer and gives null when the request fails, for example because the
// window has closed. `longs` caps the read in 32-bit units: 1 is one id, 256 is 1024 bytes.
PropertyReply property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                       uint32_t longs) {
    const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, longs);
    return PropertyReply(xcb_get_property_reply(connection, cookie, nullptr));
}

// The first 32-bit value of a property; none when it is shorter.
std::optional<uint32_t> firstValue(const PropertyReply& reply) {
    // A property that is not set comes back with format 0 and no data, so it ends here as well.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    uint32_t value = 0;
    // Copying the bytes avoids assuming anything about the alignment or type of the reply's
    // buffer.
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

} // namespace

ShellQuickSearchDesktop::ShellQuickSearchDesktop() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The connection belongs to Qt: it is used here but must not be closed.
    connection_ = x11 ? x11->connection() : nullptr;
    if (connection_) {
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        if (screens.rem) {
            root_ = screens.data->root;
        } else {
            // With no screen there is no root window either. Dropping the connection means a
            // non-null `connection_` implies a valid `root_`, which the other methods rely on.
            connection_ = nullptr;
        }
    }
}

xcb_client_message_event_t ShellQuickSearchDesktop::activationRequest(xcb_window_t window,
                                                                      xcb_atom_t activeWindowAtom) {
    // The braces zero every field, so the data words not set below go out as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = activeWindowAtom;
    message.data.data32[0] = 2; // a pager: window managers do not refuse it as focus stealing
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = XCB_WINDOW_NONE;
    return message;
}

bool ShellQuickSearchDesktop::anyButton(std::uint16_t mask) {
    // The mask also carries modifier keys in its low bits, which must not count: Shift with the
    // first button is 0x0101 and gives true, Shift alone is 0x0001 and gives false.
    return (mask & (XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3 |
                    XCB_KEY_BUT_MASK_BUTTON_4 | XCB_KEY_BUT_MASK_BUTTON_5)) != 0;
}

std::optional<QuickSearchDesktop::Application> ShellQuickSearchDesktop::frontmostApplication() const {
    if (!connection_) {
        return std::nullopt;
    }
    const auto window = firstValue(
        property(connection_, root_, internAtom(connection_, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1));
    // A missing property and an explicit "no window" are treated alike: nothing is in front.
    if (!window || *window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    const auto process = firstValue(
        property(connection_, *window, internAtom(connection_, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1));
    // The process id is the key for the later hand-back, so a window that does not state one is
    // not reported.
    if (!process || *process == 0) {
        return std::nullopt;
    }
    Application application;
    application.process = *process;
    // Our own windows get the display name and no identifier from the window class.
    if (application.process == ownProcess()) {
        application.name = applicationName();
    } else {
        const PropertyReply wmClass = property(connection_, *window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        const QByteArray bytes =
            wmClass ? QByteArray(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                                 xcb_get_property_value_length(wmClass.get()))
                    : QByteArray();
        application.name = ShellDesktopHost::applicationForWindowClass(bytes).name;
        // The identifier is the instance name, the first of the two texts: "thunar\0Thunar\0"
        // gives the name "Thunar" and the identifier "thunar". `value(0)` yields an empty text
        // where there is no such part.
        application.identifier = bytes.split('\0').value(0).toStdString();
    }
    // The map is mutable so that this const query can record what it saw. A later window of the
    // same process replaces the earlier one, so the hand-back goes to the latest.
    windows_[application.process] = *window;
    return application;
}

long long ShellQuickSearchDesktop::ownProcess() const {
    return static_cast<long long>(::getpid());
}

bool ShellQuickSearchDesktop::isApplicationActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool ShellQuickSearchDesktop::isRunning(long long process) const {
    // Must come before `kill`, for which 0 and negative numbers mean process groups or many
    // processes rather than one.
    if (process <= 0) {
        return false;
    }
    // Signal 0 delivers nothing and merely checks that the process exists. EPERM means it exists
    // but may not be signalled by this user, so it counts as running.
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

bool ShellQuickSearchDesktop::buttonHeld() const {
    if (!connection_) {
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    }
    // Each call asks the server and waits for its answer; a failed query counts as no button held.
    std::unique_ptr<xcb_query_pointer_reply_t, XcbFreeDeleter> reply(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    return reply && anyButton(reply->mask);
}

std::optional<QuickSearchLayout::UpFrame> ShellQuickSearchDesktop::screenUnderPointer() const {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // The pointer can lie outside every screen, for instance in a gap between screens of different
    // sizes; the main screen then stands in.
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return std::nullopt;
    }
    // The available area leaves out desktop panels and docks. It is measured downwards from the
    // top, so it is converted to y-up coordinates with `desktopTop` as the zero line.
    const QRect visible = screen->availableGeometry();
    return QuickSearchLayout::UpFrame::fromDown(visible.x(), visible.y(), visible.width(), visible.height(),
                                                desktopTop());
}

double ShellQuickSearchDesktop::desktopTop() const {
    // The y-up 0 lies at the bottom of the main screen.
    const QScreen* primary = QGuiApplication::primaryScreen();
    // A main screen at y 0 with height 1080 gives 1080. The sum is used because `QRect::bottom`
    // would give 1079, one less than the true edge.
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

bool ShellQuickSearchDesktop::otherWindowVisible() const {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The quick search panel is left out so that its own presence does not count. Minimised
        // windows need their own test, since Qt still calls them visible.
        if (window->isVisible() && !window->isMinimized() && !qobject_cast<NativeQuickSearchPanel*>(window)) {
            return true;
        }
    }
    return false;
}

void ShellQuickSearchDesktop::handBack(const Application& application) {
    const auto found = windows_.find(application.process);
    if (!connection_ || found == windows_.end()) {
        return;
    }
    const xcb_atom_t atom = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    if (atom == XCB_ATOM_NONE) {
        return;
    }
    const xcb_client_message_event_t message = activationRequest(found->second, atom);
    // The message names the target window but is sent to the root window with these two masks,
    // because that is where the window manager listens; sent to the target, it would reach the
    // application instead.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Requests wait in a buffer and no reply is read here, so without the flush the activation
    // could be delayed until some later request.
    xcb_flush(connection_);
}

bool ShellQuickSearchDesktop::compositing() const {
    if (!connection_) {
        return true;
    }
    // The ending 0 is the screen number, matching the first screen whose root the constructor
    // took.
    const xcb_atom_t selection = internAtom(connection_, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE) {
        // Nobody ever named the selection, so nobody owns it.
        return false;
    }
    std::unique_ptr<xcb_get_selection_owner_reply_t, XcbFreeDeleter> reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    // An unanswered query counts as no compositing, the same as a selection without an owner.
    return reply && reply->owner != XCB_WINDOW_NONE;
}

} // namespace zav
