/*
 * Serves open menus with a timer queue, screen rectangles, a keyboard focus hand-off and an
 * application-wide event filter. Two function-local statics hold state shared by the whole
 * process, the replacement queue and the dialog's focus mover; setters overwrite them and readers
 * look them up at each call. NativeMenuMonitor works from construction until stop(), passing
 * widget events to its handler and reporting deactivation or a change to its window through the
 * dismiss callback.
 */
#include "controls/menus/NativeMenuSupport.h"

#include "controls/events/QtMainQueue.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>

namespace zav {
namespace {

// Returns the pointer by reference so that setMenuQueue() can assign through it; null selects the
// application's queue.
MainQueue*& replacedQueue() {
    static MainQueue* queue = nullptr;
    return queue;
}

InlineDialogFocusMover& dialogFocusMover() {
    static InlineDialogFocusMover mover;
    return mover;
}

} // namespace

MainQueue& menuQueue() {
    if (MainQueue* queue = replacedQueue())
        return *queue;
    // Kept for the life of the process: timers may be queued until the very end.
    static QtMainQueue* const application = new QtMainQueue();
    return *application;
}

// The queue is not owned here, so it has to stay alive until another call replaces it.
void setMenuQueue(MainQueue* queue) {
    replacedQueue() = queue;
}

QWidget* menuContentView(QWidget& window) {
    if (auto* main = qobject_cast<QMainWindow*>(&window); main != nullptr && main->centralWidget() != nullptr)
        return main->centralWidget();
    return &window;
}

ScreenRect screenRectOf(const QWidget& view) {
    return screenRectFromGlobal(QRectF(QPointF(view.mapToGlobal(QPoint(0, 0))), QSizeF(view.size())));
}

ScreenRect menuArea(QWidget& window) {
    return screenRectOf(*menuContentView(window)).insetBy(8);
}

void setInlineDialogFocusMover(InlineDialogFocusMover mover) {
    dialogFocusMover() = std::move(mover);
}

QWidget* nextKeyView(QWidget& from, bool backward) {
    QWidget* top = from.window();
    // The focus chain is a ring, so coming back to `from` means that nothing suitable was found.
    for (QWidget* next = backward ? from.previousInFocusChain() : from.nextInFocusChain();
         next != nullptr && next != &from;
         next = backward ? next->previousInFocusChain() : next->nextInFocusChain()) {
        // The whole TabFocus value is compared: Qt::StrongFocus contains it and passes,
        // Qt::ClickFocus does not. A widget with a focus proxy is passed over, since focus given
        // to it would go to the proxy.
        if (next->window() == top && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            next->isEnabled() && next->isVisibleTo(top) && next->focusProxy() == nullptr)
            return next;
    }
    return nullptr;
}

void moveKeyFocus(QWidget* anchor, bool backward) {
    if (anchor == nullptr || anchor->window() == nullptr || !anchor->isVisible())
        return;
    // Activating the window or running the mover can execute code that deletes the anchor, so it
    // is checked again before it takes the focus.
    QPointer<QWidget> guarded(anchor);
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        anchor->window()->activateWindow();
    // A copy: the dialog may finish, and clear the mover, while it moves the focus.
    if (const InlineDialogFocusMover mover = dialogFocusMover(); mover && mover(anchor, backward))
        return;
    if (guarded.isNull())
        return;
    // Focus goes to the anchor first, so it rests there when nextKeyView() finds nothing.
    anchor->setFocus(Qt::PopupFocusReason);
    if (QWidget* next = nextKeyView(*anchor, backward))
        next->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

NativeMenuMonitor::NativeMenuMonitor(QWidget* window, Handler handle, std::function<void()> dismiss)
    : QObject(qApp)
    , window_(window)
    , handle_(std::move(handle))
    , dismiss_(std::move(dismiss)) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (running_ && state != Qt::ApplicationActive && dismiss_) {
            // Run from a copy, because the callback may call stop(), which clears `dismiss_`.
            const std::function<void()> dismiss = dismiss_;
            dismiss();
        }
    });
}

NativeMenuMonitor::~NativeMenuMonitor() {
    // As a child of the application, the monitor can be destroyed during the application's own
    // destruction, when qApp is already null.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

void NativeMenuMonitor::stop() {
    // A second call ends here, so the teardown runs once.
    if (!running_)
        return;
    running_ = false;
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    handle_ = nullptr;
    dismiss_ = nullptr;
    // Deletion is deferred because stop() may be called from inside this object's own
    // eventFilter().
    deleteLater();
}

bool NativeMenuMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (!running_)
        return false;
    if (watched == window_.data()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close || type == QEvent::Move || type == QEvent::Resize) {
            if (dismiss_) {
                const std::function<void()> dismiss = dismiss_;
                dismiss();
            }
            // The window still receives the event, but the handler does not see it.
            return false;
        }
    }
    // An application-wide filter also sees events of objects that are not widgets, such as a
    // QWindow; they pass through untouched.
    if (!watched->isWidgetType() || !handle_)
        return false;
    // The handler may stop the monitor (and so drop `handle_`): it runs from a copy.
    const Handler handle = handle_;
    return handle(watched, event);
}

} // namespace zav
