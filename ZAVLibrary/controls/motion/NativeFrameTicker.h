#pragma once

#include "platform/MainQueue.h"

#include <functional>

class QWidget;

namespace zav {

// The display rate a view's screen refreshes at, as frames per second kept within 60 to 120; 60 without
// a view, a screen or a known rate.
double displayFrameRate(const QWidget* view);

// Calls its action once per displayed frame while it runs: a repeating precise timer on the main queue
// at the display rate of the view it was started for. Drives what a layer animation cannot: a playhead
// that follows playback, an activity indicator. Owners stop it when they no longer need ticks; it stops
// itself when destroyed. Main thread only.
class NativeFrameTicker {
public:
    NativeFrameTicker(MainQueue& queue, std::function<void()> action);
    ~NativeFrameTicker();
    NativeFrameTicker(const NativeFrameTicker&) = delete;
    NativeFrameTicker& operator=(const NativeFrameTicker&) = delete;

    // Stops any running ticks, then ticks at `view`'s display rate.
    void start(const QWidget* view);
    // Stops ticking; safe when not running.
    void stop();
    bool isRunning() const { return !timer_.isCancelled(); }
    // The interval of the running ticks in seconds (0 when stopped).
    double interval() const { return isRunning() ? interval_ : 0; }

private:
    MainQueue& queue_;
    std::function<void()> action_;
    TimerHandle timer_;
    double interval_ = 0;
};

} // namespace zav
