#pragma once

#include "quicksearch/NativeQuickSearch.h"

#include <xcb/xcb.h>

#include <map>

// The desktop as the quick search panel sees it, on Qt: under X11 the application in front is the
// owner of the active window (its _NET_WM_PID and WM_CLASS), a held button is read from the server
// (Qt knows only its own windows' buttons), and activation is handed back with a _NET_ACTIVE_WINDOW
// request as a pager sends it. Elsewhere (Wayland) the application in front is unknown, so there is no
// hand-back. Screens come from Qt. Main thread only.
namespace zav {

class ShellQuickSearchDesktop final : public QuickSearchDesktop {
public:
    ShellQuickSearchDesktop();

    std::optional<Application> frontmostApplication() const override;
    long long ownProcess() const override;
    bool isApplicationActive() const override;
    bool isRunning(long long process) const override;
    bool buttonHeld() const override;
    std::optional<QuickSearchLayout::UpFrame> screenUnderPointer() const override;
    double desktopTop() const override;
    bool otherWindowVisible() const override;
    void handBack(const Application& application) override;
    // Under X11: whether a compositing manager owns the screen's _NET_WM_CM_S selection. Elsewhere
    // (Wayland) the compositor is the display server itself.
    bool compositing() const override;

    // The client message asking the window manager to activate `window`, sent by a pager (source 2)
    // from no window of its own.
    static xcb_client_message_event_t activationRequest(xcb_window_t window, xcb_atom_t activeWindowAtom);
    // Whether a pointer state mask holds any of the five buttons.
    static bool anyButton(std::uint16_t mask);

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    // The window each application in front was seen with, for the hand-back.
    mutable std::map<long long, xcb_window_t> windows_;
};

} // namespace zav
