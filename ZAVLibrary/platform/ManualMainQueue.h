#pragma once

#include "platform/MainQueue.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zav {

// A main queue that runs only when told to, with a virtual clock: for tests of timing rules without
// sleeping, and for headless programs that drive the main thread themselves. The thread that creates
// it is its main thread. Posting is safe from any thread, and a post touches the queue no more once the
// main thread can run its work (which may end the queue); running is for the main thread only.
class ManualMainQueue final : public MainQueue {
public:
    ManualMainQueue();
    ~ManualMainQueue() override;
    ManualMainQueue(const ManualMainQueue&) = delete;
    ManualMainQueue& operator=(const ManualMainQueue&) = delete;

    void post(Work work) override;
    TimerHandle after(Seconds delay, Work work) override;
    TimerHandle every(Seconds interval, Work work) override;
    Clock::time_point now() const override;
    std::chrono::system_clock::time_point date() const override;
    bool isMainThread() const override;

    // Runs posted work, and timers due at the current virtual time, until nothing is left to run.
    // Returns how many items ran.
    std::size_t runPending();

    // Runs the oldest posted item, if any (timers are left alone); returns whether one ran.
    bool runNext();

    // Moves the virtual clock forward by `seconds`, running every timer that falls due on the way in
    // time order (with the clock set to its due time) and the posted work between them.
    void advance(double seconds);

    // Runs posted work as it arrives (from background threads too) until `done` gives true or
    // `timeout` of real time passes; returns whether `done` became true. Virtual time does not move.
    // The default is a limit only work that never ends reaches, however loaded the machine is.
    bool runUntil(const std::function<bool()>& done, Seconds timeout = Seconds(120));

    // The number of timers that are registered and not cancelled.
    std::size_t activeTimerCount() const;

private:
    struct Timer {
        Clock::time_point due;
        std::uint64_t sequence = 0;
        Seconds interval{0};
        bool repeats = false;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::shared_ptr<Work> work;
    };

    TimerHandle addTimer(Seconds delay, Seconds interval, bool repeats, Work work);
    bool runOneDueTimer(Clock::time_point limit);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Work> work_;
    std::vector<Timer> timers_;
    std::uint64_t nextSequence_ = 0;
    Clock::time_point now_;
    const std::chrono::system_clock::time_point dateOrigin_;
    const Clock::time_point clockOrigin_;
    const std::thread::id mainThread_;
};

} // namespace zav
