#pragma once

#include "controls/menus/DropdownGeometry.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// What the application's own menus share: the main queue their timers run on, the window content they
// are drawn into and its screen area, the hand-off of keyboard focus when Tab leaves a menu, and the
// local event monitor with the observers that close a menu. Main thread only.
namespace zav {

class MainQueue;

// The queue of the menus' timers (submenu opening and aim, the typing pause, removals after an exit
// motion): the application's main queue, made on first use; tests put a manual queue in its place
// (none restores the application's).
MainQueue& menuQueue();
void setMenuQueue(MainQueue* queue);

// The view menus and dialogs are inserted into: a main window's central widget, else the window itself.
QWidget* menuContentView(QWidget& window);

// A view's rectangle in the y-up screen space.
ScreenRect screenRectOf(const QWidget& view);

// The area a menu of `window` stays inside: its content view's rectangle in the screen space, inset by 8.
ScreenRect menuArea(QWidget& window);

// The in-window dialog being shown, as far as Tab hand-off goes: it moves the focus on from `from`
// inside the dialog (backward with Shift) and answers whether it did. The dialog sets it while it runs.
using InlineDialogFocusMover = std::function<bool(QWidget* from, bool backward)>;
void setInlineDialogFocusMover(InlineDialogFocusMover mover);

// Gives the keyboard focus on from a menu's anchor after Tab closed the menu: activates the anchor's
// window when the application is active; lets a running in-window dialog move it inside its own focus
// order; otherwise focuses the anchor and then the next (or previous) view of its window's Tab loop.
// Nothing without an anchor in a window.
void moveKeyFocus(QWidget* anchor, bool backward);

// The next view the window's Tab loop reaches from `from` (backward: the previous one), none when the
// loop holds nothing else.
QWidget* nextKeyView(QWidget& from, bool backward);

// The local event monitor of an open menu and its dismissal observers. While running, `handle` sees
// every event sent to a widget (after nothing else) and consumes it by answering true; `dismiss` runs
// when the application stops being active, or when `window` closes, moves or resizes. `stop` removes
// all of it at once; the object then deletes itself later. Made with the application as parent.
class NativeMenuMonitor final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;

    NativeMenuMonitor(QWidget* window, Handler handle, std::function<void()> dismiss);
    ~NativeMenuMonitor() override;

    void stop();
    bool isRunning() const { return running_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    Handler handle_;
    std::function<void()> dismiss_;
    bool running_ = true;
};

} // namespace zav
