#pragma once

#include "platform/MainQueue.h"

#include <cstddef>
#include <functional>
#include <memory>

// Giving freed memory back to the system. A trim (malloc_trim) walks every free block of the heap while it
// holds the heap's lock, for seconds after a large release: a main thread that allocates meanwhile waits
// for it. So trims are asked for, not made: the process's schedule runs one when the main thread has been
// quiet for a while, or at once while the window is hidden, and never more often than its spacing.
namespace zav {

// Asks for freed memory to be given back. Any thread. Requests made before a trim starts are one trim.
// While no schedule is installed (headless programs, most tests), the trim runs on the shared pool.
void requestHeapTrim();

// When trims run: on a worker, once the main thread has had no input or paint for `quiet` (at once while the
// window is hidden), and at least `spacing` after the trim before. A request while the main thread is busy
// waits for quiet; several requests before the trim starts make one trim. Made, told of activity and of the
// window's visibility on the main thread; destroy it there before its main queue.
class HeapTrimSchedule {
public:
    struct Timing {
        MainQueue::Seconds quiet{1.0};
        MainQueue::Seconds spacing{10.0};
    };

    // `trim` runs on `worker`; none: malloc_trim(0) on the shared pool's utility executor.
    HeapTrimSchedule(MainQueue& mainQueue, Timing timing, std::function<void()> trim = {},
                     Executor* worker = nullptr);
    explicit HeapTrimSchedule(MainQueue& mainQueue)
        : HeapTrimSchedule(mainQueue, Timing{}) {}
    ~HeapTrimSchedule();
    HeapTrimSchedule(const HeapTrimSchedule&) = delete;
    HeapTrimSchedule& operator=(const HeapTrimSchedule&) = delete;

    // Makes this the schedule `requestHeapTrim` goes to, until it is destroyed.
    void install();

    // A trim is wanted. Any thread; the request reaches the schedule on the main thread's next turn.
    void request();
    // The main thread handled input or painted: a waiting trim waits `quiet` from now. Cheap enough for
    // every event.
    void noteActivity();
    // The window was hidden or minimised (true) or shown again; a hidden window's waiting trim runs at once.
    void setHidden(bool hidden);

    // Trims started so far.
    std::size_t trimCount() const;
    // Whether a trim is asked for and has not started.
    bool isWaiting() const;

    // Shared with the work the schedule posts, which may outlive it.
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace zav
