/*
 * Posted work waits in a first-in, first-out queue and timers in an unsorted list, both guarded by
 * one mutex, and nothing runs until a running method is called. Each item is taken out under the
 * lock and called after its release, so it may post, add timers or cancel without deadlock. Posted
 * work goes before due timers, and after each timer the posted work gets its turn again. Virtual
 * time moves only when `advance` is called, either to a timer's due time or to the end of the
 * span.
 */
#include "platform/ManualMainQueue.h"

#include <algorithm>

namespace zav {
namespace {

// Virtual time starts well away from zero so that "the distant past" stays in the past, and the
// virtual date at a fixed, readable instant (2026-01-01 00:00:00 UTC).
constexpr auto kClockOrigin = std::chrono::hours(24 * 365);
constexpr std::chrono::seconds kDateOrigin(1767225600);

} // namespace

ManualMainQueue::ManualMainQueue()
    : now_(Clock::time_point(kClockOrigin))
    , dateOrigin_(std::chrono::system_clock::time_point(kDateOrigin))
    , clockOrigin_(Clock::time_point(kClockOrigin))
    , mainThread_(std::this_thread::get_id()) {}

ManualMainQueue::~ManualMainQueue() = default;

void ManualMainQueue::post(Work work) {
    // Notified under the lock: the main thread may run the work and destroy the queue as soon as the lock
    // is free, and the caller (a pool thread) must not touch the queue after that.
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
    posted_.notify_all();
}

TimerHandle ManualMainQueue::after(Seconds delay, Work work) {
    return addTimer(delay, Seconds(0), false, std::move(work));
}

TimerHandle ManualMainQueue::every(Seconds interval, Work work) {
    return addTimer(interval, interval, true, std::move(work));
}

// Shared by `after` and `every`. The due time and the sequence number are taken under the same
// lock, so timers with equal due times run in the order they were registered.
TimerHandle ManualMainQueue::addTimer(Seconds delay, Seconds interval, bool repeats, Work work) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mutex_);
        Timer timer;
        // A negative delay counts as zero: −5 makes the timer due at the current virtual time, so
        // the next `runPending` runs it.
        timer.due = now_ + std::chrono::duration_cast<Clock::duration>(std::max(delay, Seconds(0)));
        timer.sequence = nextSequence_++;
        timer.interval = interval;
        timer.repeats = repeats;
        timer.cancelled = cancelled;
        // Shared so that `runOneDueTimer` can keep the work alive after unlocking, even if the
        // work adds timers and the vector reallocates or drops this entry.
        timer.work = std::make_shared<Work>(std::move(work));
        timers_.push_back(std::move(timer));
        posted_.notify_all(); // under the lock, as in post
    }
    return TimerHandle(cancelled);
}

MainQueue::Clock::time_point ManualMainQueue::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::chrono::system_clock::time_point ManualMainQueue::date() const {
    std::lock_guard lock(mutex_);
    // The date is the origin plus the virtual time elapsed, so after `advance(60)` it is one
    // minute past the start.
    return dateOrigin_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(now_ - clockOrigin_);
}

bool ManualMainQueue::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

std::size_t ManualMainQueue::activeTimerCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        timers_.begin(), timers_.end(), [](const Timer& timer) { return !timer.cancelled->load(); }));
}

// Runs at most one timer due no later than `limit`. With timers due at 3 s and 5 s and a limit of
// 4 s, the first call runs one and the second gives false.
bool ManualMainQueue::runOneDueTimer(Clock::time_point limit) {
    std::shared_ptr<Work> work;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(timers_, [](const Timer& timer) { return timer.cancelled->load(); });
        auto earliest = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (earliest == timers_.end() || earliest->due > limit) {
            return false;
        }
        // The clock never steps back, even for a timer whose due time has already passed.
        now_ = std::max(now_, earliest->due);
        work = earliest->work;
        if (earliest->repeats) {
            // Counted from the last due time, so a repeating timer does not drift. The floor of a
            // microsecond matters: with an interval of 0 the timer would stay due at the same
            // instant and `runPending` would never finish.
            earliest->due +=
                std::chrono::duration_cast<Clock::duration>(std::max(earliest->interval, Seconds(1e-6)));
            // A fresh number puts the timer behind others already registered for the same instant.
            earliest->sequence = nextSequence_++;
        } else {
            // Marked before the work runs, so its handle reports it as finished and the next call
            // erases it.
            earliest->cancelled->store(true);
        }
    }
    (*work)();
    return true;
}

bool ManualMainQueue::runNext() {
    Work next;
    {
        std::lock_guard lock(mutex_);
        if (work_.empty()) {
            return false;
        }
        next = std::move(work_.front());
        work_.pop_front();
    }
    next();
    return true;
}

std::size_t ManualMainQueue::runPending() {
    std::size_t count = 0;
    while (true) {
        Work next;
        {
            std::lock_guard lock(mutex_);
            if (!work_.empty()) {
                next = std::move(work_.front());
                work_.pop_front();
            }
        }
        if (next) {
            next();
            ++count;
            continue;
        }
        // The limit is the present virtual time, so this never moves the clock.
        if (runOneDueTimer(now())) {
            ++count;
            continue;
        }
        return count;
    }
}

void ManualMainQueue::advance(double seconds) {
    // Fixed before anything runs, so work that takes part in the advance does not shift its end.
    const Clock::time_point target =
        now() + std::chrono::duration_cast<Clock::duration>(Seconds(std::max(seconds, 0.0)));
    runPending();
    while (runOneDueTimer(target)) {
        runPending();
    }
    {
        std::lock_guard lock(mutex_);
        // Covers the gap after the last timer. Work may have called `advance` itself and gone
        // further, hence the maximum.
        now_ = std::max(now_, target);
    }
    runPending();
}

bool ManualMainQueue::runUntil(const std::function<bool()>& done, Seconds timeout) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (true) {
        runPending();
        // Tested before the deadline, so even a timeout of zero runs the pending work and asks
        // once.
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Background work may finish without posting anything here, so look again every millisecond.
        std::unique_lock lock(mutex_);
        posted_.wait_until(
            lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)),
            [this] { return !work_.empty(); });
    }
}

} // namespace zav
