/*
 * Runs the queue on a real Qt event loop and real time, checking order, threads, delays and
 * cancelling. Work is queued first and runs only while runLoopUntil turns the loop, so a test can
 * look at the state before and after. The callbacks capture locals by reference, which is why a
 * test waits for them before it returns.
 */
#include "controls/events/QtMainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace zav {
namespace {

using namespace std::chrono_literals;

// Runs Qt's event loop until `done` or two seconds of real time.
bool runLoopUntil(const std::function<bool()>& done) {
    // The condition is asked before each turn and once more at the end, so it must have no side
    // effects. The result tells a met condition from a timeout.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

TEST(QtMainQueue, postedWorkRunsOnTheLoopInOrderAndNeverInline) {
    QtMainQueue queue;
    std::vector<int> ran;
    queue.post([&] { ran.push_back(1); });
    queue.post([&] {
        ran.push_back(2);
        queue.post([&] { ran.push_back(4); }); // posted while running: after what was already posted
    });
    queue.post([&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(runLoopUntil([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(QtMainQueue, workPostedFromAnotherThreadRunsOnTheMainThread) {
    QtMainQueue queue;
    EXPECT_TRUE(queue.isMainThread());
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    bool workerSawMain = true;
    std::thread worker([&] {
        workerSawMain = queue.isMainThread();
        queue.post([&] {
            ranOnMain = queue.isMainThread();
            done = true;
        });
    });
    // The main thread is blocked here, so post must return without waiting for its work. The join
    // also makes the plain bool workerSawMain readable afterwards.
    worker.join();
    ASSERT_TRUE(runLoopUntil([&] { return done.load(); }));
    EXPECT_FALSE(workerSawMain);
    EXPECT_TRUE(ranOnMain);
}

TEST(QtMainQueue, timersWaitTheirDelayRepeatAndStopWhenCancelled) {
    QtMainQueue queue;
    const auto start = queue.now();
    MainQueue::Clock::time_point firedAt;
    bool fired = false;
    // The returned handle is dropped, yet the timer must still fire: letting go of a handle is not
    // cancelling.
    queue.after(30ms, [&] {
        firedAt = queue.now();
        fired = true;
    });
    int ticks = 0;
    // Declared ahead of the call so that the callback can capture it; the loop turns only after
    // the assignment.
    TimerHandle repeating;
    repeating = queue.every(10ms, [&] {
        if (++ticks == 3) {
            repeating.cancel(); // cancelling from its own work stops it
        }
    });
    int cancelledRuns = 0;
    queue.after(10ms, [&] { ++cancelledRuns; }).cancel();

    ASSERT_TRUE(runLoopUntil([&] { return fired && ticks >= 3; }));
    EXPECT_GE(firedAt - start, 30ms); // never early
    // Give the cancelled timers a chance to run, which they must not take.
    const auto settle = queue.now() + 60ms;
    // Only the passing of time matters here, so the result is ignored. 60 ms is six periods of the
    // repeating timer.
    runLoopUntil([&] { return queue.now() > settle; });
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_TRUE(repeating.isCancelled());
}

TEST(QtMainQueue, aTimerStartedFromAnotherThreadRunsOnTheMainThread) {
    QtMainQueue queue;
    std::atomic<bool> onMain{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The worker has no Qt event loop and has ended before the main loop turns, so the timer
        // cannot depend on it.
        queue.after(5ms, [&] {
            onMain = queue.isMainThread();
            done = true;
        });
    });
    worker.join();
    ASSERT_TRUE(runLoopUntil([&] { return done.load(); }));
    EXPECT_TRUE(onMain);
}

TEST(QtMainQueue, dateFollowsTheSystemClock) {
    QtMainQueue queue;
    const auto difference = queue.date() - std::chrono::system_clock::now();
    EXPECT_LT(std::chrono::abs(difference), 1s);
}

} // namespace
} // namespace zav
