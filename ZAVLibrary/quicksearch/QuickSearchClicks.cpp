#include "quicksearch/QuickSearchClicks.h"

#include "quicksearch/X11RawPresses.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace zav {

std::optional<std::string> clickCloseReason(ClickSource source, bool panelShown, bool dragging,
                                            bool overContent) {
    if (!panelShown || dragging || overContent) {
        return std::nullopt;
    }
    switch (source) {
    case ClickSource::otherProgram:
        return "clicked outside";
    case ClickSource::otherWindow:
        return "clicked in the app";
    case ClickSource::panelWindow:
        return std::nullopt;
    }
    return std::nullopt;
}

NativeQuickSearchClicks::NativeQuickSearchClicks(QWidget& panel)
    : panel_(&panel)
    , raw_(std::make_unique<X11RawPresses>([this] {
        // Raw presses arrive inside the window system's event handling: answer them from the event
        // loop, where closing the panel is safe.
        QPointer<NativeQuickSearchClicks> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->rawPress();
            }
        });
    })) {}

NativeQuickSearchClicks::~NativeQuickSearchClicks() {
    remove();
}

bool NativeQuickSearchClicks::seesOtherPrograms() const {
    return raw_->isAvailable();
}

void NativeQuickSearchClicks::install(Handler handler) {
    handler_ = std::move(handler);
    if (installed_) {
        return;
    }
    installed_ = true;
    qApp->installEventFilter(this);
    raw_->setWatching(true);
}

void NativeQuickSearchClicks::remove() {
    if (!installed_) {
        return;
    }
    installed_ = false;
    if (qApp) {
        qApp->removeEventFilter(this);
    }
    raw_->setWatching(false);
}

void NativeQuickSearchClicks::rawPress() {
    if (!installed_ || !handler_) {
        return;
    }
    const QPoint position = QCursor::pos();
    // A press over one of this application's windows reaches the event filter as well.
    if (QApplication::topLevelAt(position) != nullptr) {
        return;
    }
    handler_({ClickSource::otherProgram, position});
}

bool NativeQuickSearchClicks::eventFilter(QObject* watched, QEvent* event) {
    // Every press reaches its window before any widget in it: looking at windows sees each press once.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress;
    if (press && watched->isWindowType() && installed_ && handler_) {
        const auto* window = static_cast<QWindow*>(watched);
        const QPoint position = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Menus and popups the panel opened count as the panel.
        const QWindow* panelWindow = panel_->windowHandle();
        const bool inPanel =
            panelWindow != nullptr && (window == panelWindow || window->transientParent() == panelWindow);
        // The handler may close the panel; the press goes on unchanged.
        Handler handler = handler_;
        handler({inPanel ? ClickSource::panelWindow : ClickSource::otherWindow, position});
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zav
