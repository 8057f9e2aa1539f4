/*
 * Brackets main-thread event delivery with the active watch's start and end calls, and otherwise
 * passes events straight to Qt.
 */
#include "controls/events/NativeApplication.h"

#include "controls/events/MainThreadTurnWatch.h"

#include <QThread>

namespace zav {

NativeApplication::NativeApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

NativeApplication::~NativeApplication() = default;

bool NativeApplication::notify(QObject* receiver, QEvent* event) {
    MainThreadTurnWatch* watch = MainThreadTurnWatch::active();
    // Qt also calls notify on other threads for their own objects; the watch's state is not
    // locked, so those bypass it.
    if (watch == nullptr || QThread::currentThread() != thread()) {
        return QApplication::notify(receiver, event);
    }
    watch->eventStarted(receiver, event->type());
    // A destructor makes the end call after the return value is computed, and also when a handler
    // throws.
    struct Ended {
        MainThreadTurnWatch* watch;
        ~Ended() {
            // The watch may have gone with the delegate that owned it while the event ran.
            if (MainThreadTurnWatch::active() == watch) {
                watch->eventEnded();
            }
        }
    } ended{watch};
    return QApplication::notify(receiver, event);
}

} // namespace zav
