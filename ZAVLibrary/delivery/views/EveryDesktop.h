#pragma once

class QWidget;

namespace zav {

// Asks the X11 window manager to show `window` on every virtual desktop (EWMH: desktop 0xFFFFFFFF and the
// sticky state), so a floating panel follows the user from desktop to desktop. Call it before the
// window is first shown. False where there is no X11 display (Wayland, the offscreen platform of
// tests) or the request could not be made. Main thread only.
bool placeOnEveryDesktop(QWidget& window);

} // namespace zav
