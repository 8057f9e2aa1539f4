/*
 * Turns the application's state, a widget's visibility and Reduce Motion into a decision on how a
 * change may animate. `resolve` gathers the live inputs and hands them to `decide`, which reads no
 * outside state and can be exercised with plain values. Nothing is cached except the answer of
 * `windowMotionAllowed`, so a caller needs a new policy for each change.
 */
#include "controls/motion/NativeMotionPolicy.h"

#include "design/SystemAccessibility.h"
#include "platform/TestRun.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>

namespace zav {

int motionMilliseconds(double seconds) {
    // Rounds before clamping: 0.1256 s gives 126, where a plain cast would give 125, and -0.5 s
    // gives 0.
    return std::max(0, static_cast<int>(std::lround(seconds * 1000)));
}

bool applicationHidden() {
    return QGuiApplication::applicationState() == Qt::ApplicationHidden;
}

double motionDuration(NativeMotionKind kind) {
    // Indexed by the enum's numeric order without a bounds check, so a new or moved kind must
    // change this table too.
    static constexpr std::array<double, 4> durations{0.14, 0.25, 0.15, 0.3};
    return durations[static_cast<std::size_t>(kind)];
}

NativeMotionPolicy NativeMotionPolicy::decide(bool onScreen, bool reduceMotion, NativeMotionKind kind) {
    const bool exiting = kind == NativeMotionKind::exit;
    if (!onScreen) {
        return {Mode::immediate, 0, exiting};
    }
    if (reduceMotion) {
        return {Mode::crossfade, 0.1, exiting};
    }
    return {Mode::full, motionDuration(kind), exiting};
}

NativeMotionPolicy NativeMotionPolicy::resolve(const QWidget* view, NativeMotionKind kind) {
    const bool reduceMotion = SystemAccessibility::shared().reduceMotion();
    return decide(isOnScreen(view), reduceMotion, kind);
}

bool isOnScreen(const QWidget* view) {
    if (view == nullptr) {
        return false;
    }
    const QWidget* window = view->window();
    // A top-level widget has no handle until its native window is created, so a window never shown
    // ends here.
    const QWindow* handle = window->windowHandle();
    if (handle == nullptr) {
        return false;
    }
    if (!window->isVisible()) {
        return false;
    }
    if (!handle->isExposed() || (window->windowState() & Qt::WindowMinimized)) {
        return false;
    }
    // `isVisibleTo` finds a hidden ancestor below the window; the window itself was tested above.
    if (view != window && !view->isVisibleTo(window)) {
        return false;
    }
    return QGuiApplication::applicationState() != Qt::ApplicationHidden;
}

bool allowsFullMotion(const QWidget* view) {
    return isOnScreen(view) && !SystemAccessibility::shared().reduceMotion();
}

bool windowMotionAllowed() {
    static const bool allowed = [] {
        if (isTestRun()) {
            // The effect switch belongs to QApplication, so it is left alone under a plain core or
            // GUI application.
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
                QApplication::setEffectEnabled(Qt::UI_General, false);
            }
            return false;
        }
        return true;
    }();
    return allowed;
}

QEasingCurve motionCurve(bool exiting) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    if (exiting) {
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    } else {
        // Takes two control points and the end; the start (0, 0) is implied.
        curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    }
    return curve;
}

} // namespace zav
