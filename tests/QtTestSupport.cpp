#include "QtTestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace zav::test {

void TestAnimationDriver::advanceBy(qint64 milliseconds) {
    elapsed_ += milliseconds;
    advance();
}

void TestAnimationDriver::start() {
    elapsed_ = 0;
    QAnimationDriver::start();
}

namespace {
TestAnimationDriver* installedDriver = nullptr;
} // namespace

void installAnimationDriver(TestAnimationDriver& driver) {
    installedDriver = &driver;
    driver.install();
}

TestAnimationDriver& animationDriver() {
    if (installedDriver == nullptr) {
        throw std::logic_error("the Qt test main installs the animation driver");
    }
    return *installedDriver;
}

void runPostedEvents() {
    // Work posted while posted work runs belongs to the same turn as far as a test is concerned
    // (Qt registers a started animation in two posted steps).
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
    }
}

void advanceAnimations(int milliseconds, int frame) {
    runPostedEvents();
    frame = std::max(frame, 1);
    while (milliseconds > 0) {
        const int step = std::min(milliseconds, frame);
        // Advancing a stopped driver would make Qt start it again with no animation to run, and the
        // next animation would then begin with the time that passed meanwhile.
        if (animationDriver().isRunning()) {
            animationDriver().advanceBy(step);
        }
        milliseconds -= step;
        runPostedEvents();
    }
}

void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        throw std::runtime_error("the test window did not become active");
    }
}

void hoverAt(QWidget& widget, QPoint point) {
    QTest::mouseMove(&widget, point);
    runPostedEvents();
}

void clickAt(QWidget& widget, QPoint point, Qt::MouseButton button) {
    QTest::mouseClick(&widget, button, Qt::NoModifier, point);
    runPostedEvents();
}

void pressKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&widget, key, modifiers);
    runPostedEvents();
}

} // namespace zav::test
