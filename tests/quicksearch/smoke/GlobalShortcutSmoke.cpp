// Registers Alt+Space with this desktop's global shortcut, runs the key sender given on the command
// line, and ends with 0 once the press arrived, 1 when it did not within five seconds, 2 when the
// shortcut could not be registered.

#include "controls/events/QtMainQueue.h"
#include "quicksearch/GlobalShortcutBackends.h"
#include "quicksearch/NativeHotKeyRegistration.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (!zav::isX11Desktop()) {
        std::fprintf(stderr, "not an X11 desktop\n");
        return 2;
    }
    zav::QtMainQueue queue;
    int presses = 0;
    zav::NativeHotKeyRegistration registration(zav::makeGlobalShortcutBackend(), queue, [&] {
        ++presses;
        QApplication::quit();
    });
    if (!registration.registerHotKey(zav::NativeHotKey::optionSpace())) {
        std::fprintf(stderr, "Alt+Space was refused\n");
        return 2;
    }
    const QStringList arguments = QApplication::arguments().mid(1);
    QTimer::singleShot(300, [&] {
        if (!arguments.isEmpty()) {
            QProcess::startDetached(arguments.front(), arguments.mid(1));
        }
    });
    QTimer::singleShot(5000, [] { QApplication::quit(); });
    application.exec();
    std::printf("presses: %d\n", presses);
    return presses == 1 ? 0 : 1;
}
