/*
 * Runs an action on a repeating queue timer whose interval comes from a screen's refresh rate. The
 * rate is read once per start, so a view that moves to another screen needs a new start to follow
 * it.
 */
#include "controls/motion/NativeFrameTicker.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zav {

double displayFrameRate(const QWidget* view) {
    const QScreen* screen = view != nullptr ? view->screen() : QGuiApplication::primaryScreen();
    const double rate = screen != nullptr ? screen->refreshRate() : 0.0;
    if (!std::isfinite(rate) || rate <= 0) {
        return 60;
    }
    // A 144 Hz screen ticks at 120, a 50 Hz one at 60.
    return std::clamp(rate, 60.0, 120.0);
}

NativeFrameTicker::NativeFrameTicker(MainQueue& queue, std::function<void()> action)
    : queue_(queue)
    , action_(std::move(action)) {}

NativeFrameTicker::~NativeFrameTicker() {
    stop();
}

void NativeFrameTicker::start(const QWidget* view) {
    stop();
    interval_ = 1.0 / displayFrameRate(view);
    // The timer is cancelled before this ticker goes, so it may call back into it.
    timer_ = queue_.every(MainQueue::Seconds(interval_), [this] { action_(); });
}

void NativeFrameTicker::stop() {
    timer_.cancel();
    timer_ = TimerHandle();
}

} // namespace zav
