/*
 * Chooses and applies the background of native windows and fits the main window's frame to the
 * screen. styleNativeWindow gathers facts about the window, lets nativeWindowLook decide without
 * touching it, then applies the opacity and background. The full-size flag is read at that moment,
 * so setFullSizeContent has to come first, and a later change needs another styling call. Styling
 * may be repeated, since an existing colour keeper is reused or removed.
 */
#include "design/NativeWindowStyle.h"

#include "design/NativePalette.h"

#include <QEvent>
#include <QFileDialog>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

const char* const kFullSizeContentProperty = "zavFullSizeContent";

bool finite(double value) {
    return std::isfinite(value);
}

// Keeps a translucent titled window's background on the window colour of the present appearance: the
// palette refresh skips windows that are not opaque, so the window follows the refresh itself.
class WindowColourKeeper final : public QObject {
public:
    explicit WindowColourKeeper(QWidget& window)
        : QObject(&window)
        , window_(window) {
        setObjectName(QStringLiteral("zavWindowColourKeeper"));
        // Filtering the window's own events lets the keeper react without the window being
        // subclassed. The window is also its parent and deletes it.
        window.installEventFilter(this);
        apply();
    }

    void apply() {
        QPalette palette = window_.palette();
        palette.setColor(QPalette::Window, NativePalette::windowBackground().resolve());
        window_.setPalette(palette);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == NativePalette::appearanceChangeEvent())
            apply();
        // Never consumes the event, so the window still handles the appearance change itself.
        return false;
    }

private:
    QWidget& window_; // the parent
};

} // namespace

void setFullSizeContent(QWidget& window, bool on) {
    window.setProperty(kFullSizeContentProperty, on);
}

bool hasFullSizeContent(const QWidget& window) {
    // A window on which the flag was never set yields an invalid QVariant, which reads as false.
    return window.property(kFullSizeContentProperty).toBool();
}

NativeWindowLook nativeWindowLook(bool fileDialog, bool hasTitleBar, bool fullSizeContent) {
    NativeWindowLook look;
    look.transparentTitleBar = fullSizeContent;
    look.titleBarSeparator = true;
    // File dialogs are settled first: they stay opaque whatever the other two flags say.
    if (fileDialog) {
        look.changesOpacity = false;
        look.background = NativeWindowLook::Background::painted;
        return look;
    }
    look.changesOpacity = true;
    // The condition reads as (fullSizeContent || !hasTitleBar): a frameless window is clear even
    // without full-size content, and only a titled window without it gets the window colour.
    look.background = fullSizeContent || !hasTitleBar ? NativeWindowLook::Background::clear
                                                      : NativeWindowLook::Background::window;
    return look;
}

void styleNativeWindow(QWidget& window) {
    const bool fileDialog = qobject_cast<QFileDialog*>(&window) != nullptr;
    const bool hasTitleBar = !window.windowFlags().testFlag(Qt::FramelessWindowHint);
    const NativeWindowLook look = nativeWindowLook(fileDialog, hasTitleBar, hasFullSizeContent(window));
    // Closing then only hides the window, so it can be shown again and its owner remains
    // responsible for deleting it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    if (!look.changesOpacity) {
        NativePalette::paintWindowBackground(window);
        return;
    }
    window.setAttribute(Qt::WA_TranslucentBackground, true);
    // The keeper has no meta-object of its own, so `findChild` would take any child object for it.
    WindowColourKeeper* keeper = nullptr;
    for (QObject* child : window.children()) {
        if (auto* found = dynamic_cast<WindowColourKeeper*>(child)) {
            keeper = found;
            break;
        }
    }
    if (look.background == NativeWindowLook::Background::clear) {
        // Deleting null does nothing. A live keeper detaches itself from the window's children,
        // which is fine here because the loop over them has ended.
        delete keeper;
        window.setAutoFillBackground(false);
        return;
    }
    window.setAutoFillBackground(true);
    if (keeper != nullptr)
        keeper->apply();
    else
        new WindowColourKeeper(window); // owned by the window
}

QRectF fitMainWindowFrame(const QRectF& proposed, const QRectF& visibleFrame, double titleBarHeight) {
    const QRectF area = visibleFrame.adjusted(12, 12, -12, -12);
    if (!finite(area.x()) || !finite(area.y()) || !finite(area.width()) || !finite(area.height()) ||
        area.width() <= 0 || area.height() <= 0)
        return proposed;

    double width = finite(proposed.width()) && proposed.width() > 0 ? proposed.width() : 1360.0;
    // The minimum is applied before the limit, so a small screen wins: with an area 800 wide the
    // result is 800, not 900.
    width = std::min(std::max(width, 900.0), area.width());
    const double titleBar = finite(titleBarHeight) ? std::max(titleBarHeight, 0.0) : 0.0;
    double height = finite(proposed.height()) && proposed.height() > 0 ? proposed.height() : 840.0 + titleBar;
    height = std::min(std::max(height, 580.0), area.height());

    double x = finite(proposed.x()) ? proposed.x() : area.center().x() - width / 2;
    double y = finite(proposed.y()) ? proposed.y() : area.center().y() - height / 2;
    // The size already fits the area, so both limits hold together. With a visible frame of 1440 ×
    // 900 at the origin, a 1360 wide window proposed at x 200 moves to 1428 - 1360 = 68.
    x = std::min(std::max(x, area.left()), area.right() - width);
    y = std::min(std::max(y, area.top()), area.bottom() - height);
    return {x, y, width, height};
}

} // namespace zav
