#pragma once

#include "platform/MainQueue.h"

#include <functional>

namespace zav {

// Calls a tick once per displayed frame on the main thread while it runs, for what follows playback
// frame by frame (a playhead). Owners start it with their tick and stop it when they no longer need
// ticks; starting again replaces the running tick. It stops itself when destroyed. Main thread only.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual void start(std::function<void()> tick) = 0;
    // Safe when not running.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// Ticks on a main queue's timer at a fixed rate: the clock of code that has no screen, and of tests, whose
// manual queue steps it frame by frame.
class MainQueueFrameClock final : public FrameClock {
public:
    explicit MainQueueFrameClock(MainQueue& queue, double framesPerSecond = 60)
        : queue_(queue)
        , interval_(1.0 / framesPerSecond) {}
    ~MainQueueFrameClock() override { stop(); }
    MainQueueFrameClock(const MainQueueFrameClock&) = delete;
    MainQueueFrameClock& operator=(const MainQueueFrameClock&) = delete;

    void start(std::function<void()> tick) override {
        stop();
        timer_ = queue_.every(MainQueue::Seconds(interval_), std::move(tick));
    }
    void stop() override {
        timer_.cancel();
        timer_ = {};
    }
    bool isRunning() const override { return !timer_.isCancelled(); }

private:
    MainQueue& queue_;
    double interval_;
    TimerHandle timer_;
};

} // namespace zav
