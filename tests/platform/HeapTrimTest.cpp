#include "platform/HeapTrim.h"

#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace zav {
namespace {

// Keeps the trims handed to the worker until the test runs them.
class HeldWork final : public Executor {
public:
    void execute(Work work) override { held.push_back(std::move(work)); }
    int runAll() {
        const auto work = std::move(held);
        held.clear();
        for (const auto& item : work) {
            item();
        }
        return static_cast<int>(work.size());
    }
    std::vector<Work> held;
};

struct HeapTrimHarness {
    explicit HeapTrimHarness(HeapTrimSchedule::Timing timing = {MainQueue::Seconds(1.0),
                                                                MainQueue::Seconds(10.0)})
        : schedule(
              queue, timing, [this] { ++trims; }, &worker) {}

    // Input or paint every `step` seconds for `seconds`, as a busy window has.
    void busyFor(double seconds, double step = 0.1) {
        for (double elapsed = 0; elapsed < seconds; elapsed += step) {
            schedule.noteActivity();
            queue.advance(step);
            worker.runAll();
        }
    }
    void idleFor(double seconds) {
        queue.advance(seconds);
        worker.runAll();
    }

    ManualMainQueue queue;
    HeldWork worker;
    int trims = 0;
    HeapTrimSchedule schedule;
};

TEST(HeapTrimSchedule, aRequestWhileBusyWaitsForQuietAndTrimsOnTheWorker) {
    HeapTrimHarness h;
    h.schedule.noteActivity();
    h.schedule.request();
    h.queue.runPending();
    EXPECT_TRUE(h.schedule.isWaiting());
    h.busyFor(5.0);
    EXPECT_EQ(h.trims, 0);
    EXPECT_TRUE(h.schedule.isWaiting());
    // Quiet, but not yet for long enough.
    h.idleFor(0.8);
    EXPECT_EQ(h.trims, 0);
    h.idleFor(0.3);
    EXPECT_EQ(h.schedule.trimCount(), 1u);
    EXPECT_EQ(h.trims, 1); // ran on the worker, not on the main thread
    EXPECT_FALSE(h.schedule.isWaiting());
    // Nothing asked for since: no more trims, and no timer left behind.
    h.idleFor(30);
    EXPECT_EQ(h.trims, 1);
    EXPECT_EQ(h.queue.activeTimerCount(), 0u);
}

TEST(HeapTrimSchedule, manyRequestsFromManyThreadsMakeOneTrim) {
    HeapTrimHarness h;
    h.schedule.noteActivity();
    std::vector<std::thread> threads;
    for (int index = 0; index < 4; ++index) {
        threads.emplace_back([&] {
            for (int request = 0; request < 50; ++request) {
                h.schedule.request();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    h.schedule.request();
    EXPECT_LE(h.queue.runPending(), 2u);
    h.busyFor(2.0);
    for (int request = 0; request < 20; ++request) {
        h.schedule.request();
        h.busyFor(0.1);
    }
    h.idleFor(2.0);
    EXPECT_EQ(h.trims, 1);
    EXPECT_EQ(h.queue.activeTimerCount(), 0u);
}

TEST(HeapTrimSchedule, aHiddenWindowTrimsAtOnce) {
    HeapTrimHarness h;
    h.schedule.noteActivity();
    h.schedule.request();
    h.queue.runPending();
    EXPECT_EQ(h.trims, 0);
    h.schedule.setHidden(true); // the window goes while its last paint is a moment old
    h.worker.runAll();
    EXPECT_EQ(h.trims, 1);

    // Already hidden when asked: the trim starts on the main thread's next turn.
    h.idleFor(11);
    h.schedule.request();
    h.queue.runPending();
    h.worker.runAll();
    EXPECT_EQ(h.trims, 2);

    // Shown again: the window is busy painting, so requests wait for quiet again.
    h.schedule.setHidden(false);
    h.idleFor(10);
    h.schedule.noteActivity();
    h.schedule.request();
    h.queue.runPending();
    h.worker.runAll();
    EXPECT_EQ(h.trims, 2);
    h.idleFor(1.1);
    EXPECT_EQ(h.trims, 3);
}

TEST(HeapTrimSchedule, trimsNeverComeCloserThanTheSpacing) {
    HeapTrimHarness h;
    h.schedule.setHidden(true);
    h.schedule.request();
    h.queue.runPending();
    h.worker.runAll();
    EXPECT_EQ(h.trims, 1);
    // Hidden, quiet, and asked again two seconds later: it waits out the ten seconds since the last trim.
    h.idleFor(2);
    h.schedule.request();
    h.queue.runPending();
    h.idleFor(7.9);
    EXPECT_EQ(h.trims, 1);
    h.idleFor(0.2);
    EXPECT_EQ(h.trims, 2);
}

TEST(HeapTrimSchedule, requestHeapTrimGoesToTheInstalledScheduleUntilItIsGone) {
    ManualMainQueue queue;
    HeldWork worker;
    int trims = 0;
    {
        std::optional<HeapTrimSchedule> schedule(
            std::in_place, queue, HeapTrimSchedule::Timing{}, [&trims] { ++trims; }, &worker);
        schedule->install();
        schedule->setHidden(true);
        std::thread([] { requestHeapTrim(); }).join();
        queue.runPending();
        worker.runAll();
        EXPECT_EQ(trims, 1);
        EXPECT_EQ(schedule->trimCount(), 1u);

        // A request still on its way when the schedule goes is dropped with it.
        requestHeapTrim();
        schedule.reset();
        queue.runPending();
        worker.runAll();
        EXPECT_EQ(trims, 1);
    }
    // No schedule: the trim goes to the shared pool, never to this one's worker.
    requestHeapTrim();
    queue.runPending();
    EXPECT_EQ(worker.runAll(), 0);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

} // namespace
} // namespace zav
