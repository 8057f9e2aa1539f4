/*
 * Feeds the heap-trim schedule from an event filter on the application object. Input and paint
 * events are reported at once as activity, while window events only queue a single look at all
 * top-level windows, whose result sets the hidden state.
 */
#include "shell/HeapTrimActivity.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace zav {

HeapTrimActivity::HeapTrimActivity(MainQueue& mainQueue, HeapTrimSchedule::Timing timing,
                                   std::function<void()> trim, Executor* worker)
    : schedule_(mainQueue, timing, std::move(trim), worker) {
    // The schedule is installed before the filter, so the first event seen already finds it in
    // place.
    schedule_.install();
    if (qApp != nullptr) {
        qApp->installEventFilter(this);
    }
}

HeapTrimActivity::~HeapTrimActivity() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

bool HeapTrimActivity::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Paint:
    case QEvent::UpdateRequest:
        schedule_.noteActivity();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // A burst of window events posts one check, because the flag stays set until that check
        // runs. Child widgets are ignored; the widget test also makes the cast valid.
        if (!hiddenCheckPosted_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            hiddenCheckPosted_ = true;
            QMetaObject::invokeMethod(
                this, [this] { updateHidden(); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    // False lets every event continue to its receiver; the filter only watches.
    return false;
}

void HeapTrimActivity::updateHidden() {
    hiddenCheckPosted_ = false;
    bool hidden = true;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // Tooltips do not count as a window on screen: a minimised main window with a tooltip
        // still showing gives hidden, as does having no top-level widgets.
        if (window->isVisible() && !window->isMinimized() && window->windowType() != Qt::ToolTip) {
            hidden = false;
            break;
        }
    }
    schedule_.setHidden(hidden);
}

} // namespace zav
