#pragma once

#include <QRectF>

class QWidget;

// The common look of the application's secondary windows, and the main window's frame on its screen.
//
// The desktop draws the title bar and frame (system decorations stay), so of the look only the
// window's own part is applied here: whether it is opaque, what its background is, and that closing
// it never deletes it. Main thread only.
namespace zav {

// Whether the window's own views reach under the title bar (their content then draws the window's
// background). Windows say so before they are styled.
void setFullSizeContent(QWidget& window, bool on);
bool hasFullSizeContent(const QWidget& window);

// What a window of a kind looks like; the rule behind `styleNativeWindow`.
struct NativeWindowLook {
    enum class Background {
        painted, // `paintWindowBackground`: the window colour when the window is opaque (file dialogs)
        clear,   // nothing: the window's views draw its background
        window,  // the window colour for the application's appearance, kept up to date by the window
    };

    bool transparentTitleBar = false;
    bool titleBarSeparator = true;
    bool changesOpacity = true; // false: the window keeps whether it is opaque
    Background background = Background::window;

    friend bool operator==(const NativeWindowLook&, const NativeWindowLook&) = default;
};

NativeWindowLook nativeWindowLook(bool fileDialog, bool hasTitleBar, bool fullSizeContent);

// Applies the common look to `window`: a file dialog is painted with `paintWindowBackground`; every
// other window becomes translucent (call this before it is first shown) with a clear background when
// it has full-size content or no title bar, else the window colour (`windowBackground`, the stand-in
// for the desktop's window colour, so it follows the application's appearance), re-resolved whenever
// the palette or appearance changes. No window is deleted when it closes; its owner keeps it.
void styleNativeWindow(QWidget& window);

// The main window's frame for a proposed frame (the saved one, or a size without a position), the
// screen's available area and the height the title bar adds: at least 900 × 580, inside the area inset
// by 12 on every side, centred when the proposal has no position. An area that is not finite or has no
// size gives back the proposal. Either y direction works, since the rule is symmetric.
QRectF fitMainWindowFrame(const QRectF& proposed, const QRectF& visibleFrame, double titleBarHeight);

} // namespace zav
