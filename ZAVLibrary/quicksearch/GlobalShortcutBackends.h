#pragma once

#include "quicksearch/NativeHotKeyRegistration.h"

#include <QString>

#include <memory>

// The desktop's kinds of global shortcut, for the chooser and for tests that want one in particular.
namespace zav {

// An X11 session of its own (not an X server under a Wayland compositor).
bool isX11Desktop();
// The key grab on the root window of the X11 display; none without an X11 connection.
std::unique_ptr<GlobalShortcutBackend> makeX11GlobalShortcut();
// The org.freedesktop.portal.GlobalShortcuts portal on the session bus; none when the bus or the
// portal's interface is not there (asked with a short timeout).
std::unique_ptr<GlobalShortcutBackend> makePortalGlobalShortcut();
// The portal's trigger text of a shortcut ("CTRL+ALT+space", "LOGO+F5"); empty for a key without one.
QString portalTrigger(const NativeHotKey& hotKey);

} // namespace zav
