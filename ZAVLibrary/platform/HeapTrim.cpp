/*
 * Decides when freed heap memory goes back to the system. A request from any thread is posted to
 * the main queue, where `evaluate` either hands the trim to the worker or sets a timer for the
 * earliest permitted moment. Posted work and timers hold only weak references to the state, so
 * they do nothing once the schedule is gone. A global weak reference leads `requestHeapTrim` to
 * the installed schedule.
 */
#include "platform/HeapTrim.h"

#include "platform/ThreadPool.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace zav {

namespace {

void trimHeap() {
    ::malloc_trim(0);
}

} // namespace

struct HeapTrimSchedule::State : std::enable_shared_from_this<State> {
    using Clock = MainQueue::Clock;

    State(MainQueue& queue, Timing timing, std::function<void()> trim, Executor& worker)
        : queue(queue)
        , quiet(std::chrono::duration_cast<Clock::duration>(timing.quiet))
        , spacing(std::chrono::duration_cast<Clock::duration>(timing.spacing))
        , trim(std::move(trim))
        , worker(worker)
        , lastActivity(queue.now()) {}

    void request() {
        {
            const std::lock_guard lock(requestMutex);
            // One posted turn serves every request made before it runs, so a burst of releases
            // does not fill the main queue.
            if (requestPosted) {
                return;
            }
            requestPosted = true;
        }
        queue.post([weak = weak_from_this()] {
            if (const auto state = weak.lock()) {
                {
                    const std::lock_guard lock(state->requestMutex);
                    // Cleared before evaluating, so a request from now on posts a new turn instead
                    // of being lost.
                    state->requestPosted = false;
                }
                state->waiting = true;
                state->evaluate();
            }
        });
    }

    // Starts the waiting trim when its time has come, or sets the timer for the earliest moment it can.
    // Activity meanwhile moves that moment on; the timer looks again when it fires.
    void evaluate() {
        if (!waiting) {
            return;
        }
        const Clock::time_point now = queue.now();
        // With 1 s of quiet and 10 s of spacing, a last activity at 5 s and a last trim at 0 s
        // give max(6, 10) = 10 s. Hiding the window removes the quiet part only; the spacing still
        // holds.
        Clock::time_point earliest = hidden ? now : lastActivity + quiet;
        if (lastTrim) {
            earliest = std::max(earliest, *lastTrim + spacing);
        }
        if (earliest <= now) {
            cancelTimer();
            waiting = false;
            // Spacing counts from the moment the trim is given to the worker, not from its end.
            lastTrim = now;
            ++trims;
            worker.execute(trim);
            return;
        }
        // A timer for this very moment is already running, so repeated requests leave it alone.
        if (timerDue == earliest && !timer.isCancelled()) {
            return;
        }
        cancelTimer();
        timerDue = earliest;
        // Activity does not move a running timer. If it is set for 1 s and input comes at 0.6 s,
        // it fires at 1 s, finds 1.6 s as the new earliest moment and is set again.
        timer = queue.after(MainQueue::Seconds(earliest - now), [weak = weak_from_this()] {
            if (const auto state = weak.lock()) {
                state->timer = {};
                state->evaluate();
            }
        });
    }

    void cancelTimer() {
        timer.cancel();
        timer = {};
    }

    MainQueue& queue;
    const Clock::duration quiet;
    const Clock::duration spacing;
    const std::function<void()> trim;
    Executor& worker;

    std::mutex requestMutex;
    bool requestPosted = false; // guarded by requestMutex

    // Main thread only.
    bool waiting = false;
    bool hidden = false;
    Clock::time_point lastActivity;
    std::optional<Clock::time_point> lastTrim;
    TimerHandle timer;
    Clock::time_point timerDue;
    std::size_t trims = 0;
};

namespace {

// The installed schedule. Held while a request is posted to its queue, so that the schedule (and the queue,
// which outlives it) cannot go in between.
std::mutex& installedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Weak, so being installed does not keep a schedule's state alive.
std::weak_ptr<HeapTrimSchedule::State>& installedSchedule() {
    static std::weak_ptr<HeapTrimSchedule::State> installed;
    return installed;
}

} // namespace

void requestHeapTrim() {
    const std::lock_guard lock(installedMutex());
    if (const auto state = installedSchedule().lock()) {
        state->request();
        return;
    }
    // Without a schedule nothing is merged or spaced: each request posts a trim of its own.
    ThreadPool::shared().post(TaskPriority::utility, trimHeap);
}

HeapTrimSchedule::HeapTrimSchedule(MainQueue& mainQueue, Timing timing, std::function<void()> trim,
                                   Executor* worker)
    : state_(std::make_shared<State>(
          mainQueue, timing, trim ? std::move(trim) : std::function<void()>(trimHeap),
          worker != nullptr ? *worker : ThreadPool::shared().executor(TaskPriority::utility))) {}

HeapTrimSchedule::~HeapTrimSchedule() {
    {
        const std::lock_guard lock(installedMutex());
        // A schedule installed after this one stays in place.
        if (installedSchedule().lock() == state_) {
            installedSchedule().reset();
        }
    }
    state_->cancelTimer();
}

void HeapTrimSchedule::install() {
    const std::lock_guard lock(installedMutex());
    installedSchedule() = state_;
}

void HeapTrimSchedule::request() {
    state_->request();
}

void HeapTrimSchedule::noteActivity() {
    // Only notes the time; `evaluate` takes it into account when it next runs.
    state_->lastActivity = state_->queue.now();
}

void HeapTrimSchedule::setHidden(bool hidden) {
    if (state_->hidden == hidden) {
        return;
    }
    state_->hidden = hidden;
    if (!hidden) {
        // Showing the window paints it.
        noteActivity();
    }
    state_->evaluate();
}

std::size_t HeapTrimSchedule::trimCount() const {
    return state_->trims;
}

bool HeapTrimSchedule::isWaiting() const {
    return state_->waiting;
}

} // namespace zav
