#pragma once

#include "platform/Executor.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace zav {

// A timer registered on the main queue. Copies refer to the same timer. Dropping the handle does not
// cancel the timer; `cancel` does, from any thread, and a cancelled timer never runs again.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<std::atomic<bool>> cancelled)
        : cancelled_(std::move(cancelled)) {}

    void cancel() const {
        if (cancelled_) {
            cancelled_->store(true);
        }
    }
    bool isCancelled() const { return !cancelled_ || cancelled_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// The main thread's queue: everything the user sees lives on it. Work and timers posted from any
// thread run on the main thread, one at a time, in order (timers by due time, then by registration).
// The application implements it on its event loop; tests use `ManualMainQueue` with a virtual clock.
class MainQueue : public Executor {
public:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    // Runs `work` on the main thread after everything already posted.
    void execute(Work work) override { post(std::move(work)); }
    virtual void post(Work work) = 0;

    // Runs `work` once, `delay` from now (a delay of zero or less runs it at the next turn).
    virtual TimerHandle after(Seconds delay, Work work) = 0;

    // Runs `work` every `interval` from now until the timer is cancelled.
    virtual TimerHandle every(Seconds interval, Work work) = 0;

    // The queue's monotonic clock, read from any thread; under tests, virtual time that moves only when the
    // test advances it.
    virtual Clock::time_point now() const = 0;

    // The wall-clock date matching `now()` (virtual under tests as well).
    virtual std::chrono::system_clock::time_point date() const = 0;

    // True on the thread that runs the queue.
    virtual bool isMainThread() const = 0;
};

} // namespace zav
