/*
 * Drives coroutine tasks on a hand-turned main queue and checks when they start, which executor
 * they continue on, and how results, exceptions and cancellation travel. Task functions between
 * the tests do the awaiting; the tests keep the Job handles, turn the queue with runPending,
 * advance or runUntil, and then read result(). Work that visits the pool ends at an unpredictable
 * moment, so those tests wait with runUntil. Most task bodies hold a FrameCounter, whose count
 * must be back at zero when a test ends.
 */
#include "platform/Task.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace zav {
namespace {

// Counts live coroutine frames that hold one, so the tests see that every frame goes away.
struct FrameCounter {
    static inline std::atomic<int> live{0};
    FrameCounter() { ++live; }
    // Declaring the copy constructor suppresses the implicit move, so a counter passed on into a
    // coroutine frame also counts up here and balances its own destructor.
    FrameCounter(const FrameCounter&) { ++live; }
    ~FrameCounter() { --live; }
};

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override { FrameCounter::live = 0; }
    // Runs after the test's local jobs are gone but before main and pool are destroyed, so a frame
    // still parked in either one is caught.
    void TearDown() override {
        EXPECT_EQ(FrameCounter::live.load(), 0) << "a coroutine frame outlived its job";
    }

    ManualMainQueue main;
    ThreadPool pool{3};
};

Task<int> addOne(int value) {
    FrameCounter counter;
    co_return value + 1;
}

// Given 40, the first child returns 41 and the second 42, so a child's value must come back to the
// parent twice.
Task<int> addTwoThroughChildren(int value) {
    FrameCounter counter;
    const int once = co_await addOne(value);
    co_return co_await addOne(once);
}

TEST_F(TaskTest, aSpawnedTaskStartsAtTheNextTurnOfItsExecutorAndKeepsItsResult) {
    Job<int> job = spawn(main, addTwoThroughChildren(40));
    EXPECT_FALSE(job.isDone()) << "spawning never runs the task inline";
    EXPECT_THROW(job.result(), std::logic_error);
    main.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), 42);
    EXPECT_EQ(job.result(), 42) << "the result can be read again";
}

// The frame stores only references to the queue and the pool, so both must outlive the job; the
// fixture's members do.
Task<std::vector<bool>> hopToThePoolAndBack(MainQueue& main, ThreadPool& pool) {
    FrameCounter counter;
    std::vector<bool> onMain;
    onMain.push_back(main.isMainThread());
    // The lambda gives 7 only off the main thread. The next entry is therefore true only if the
    // work ran on the pool and the task then came back to main.
    const int computed = co_await runOn(pool.executor(TaskPriority::utility),
                                        [&main] { return main.isMainThread() ? -1 : 7; });
    onMain.push_back(main.isMainThread() && computed == 7);
    co_await resumeOn(pool.executor(TaskPriority::userInitiated));
    onMain.push_back(main.isMainThread());
    co_await resumeOn(main);
    onMain.push_back(main.isMainThread());
    co_return onMain;
}

// A parameter is moved into the frame when the coroutine is created, so it counts even if the body
// never starts. A local counter would miss such a frame.
Task<int> holdsACounter(FrameCounter counter) {
    (void)counter;
    co_return 1;
}

TEST_F(TaskTest, aJobWhoseExecutorGoesAwayBeforeItStartsLeavesNoFrame) {
    {
        // Destroyed after job, which is declared later, and with the start of the task still
        // waiting in it. The count after the block shows that the waiting frame went too.
        ManualMainQueue shortLived;
        Job<int> job = spawn(shortLived, holdsACounter(FrameCounter()));
        EXPECT_GE(FrameCounter::live.load(), 1) << "the frame holds its parameter";
        EXPECT_FALSE(job.isDone());
    }
    EXPECT_EQ(FrameCounter::live.load(), 0);
}

TEST_F(TaskTest, backgroundWorkRunsOffTheMainThreadAndTheTaskComesBack) {
    Job<std::vector<bool>> job = spawn(main, hopToThePoolAndBack(main, pool));
    ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }));
    EXPECT_EQ(job.result(), (std::vector<bool>{true, true, false, true}));
}

Task<int> childThatHops(ThreadPool& pool) {
    FrameCounter counter;
    co_await resumeOn(pool.executor(TaskPriority::userInitiated));
    co_return 5;
}

Task<bool> parentStaysOnMain(MainQueue& main, ThreadPool& pool) {
    FrameCounter counter;
    // The child finishes on a pool thread, yet this line must continue on main without a resumeOn
    // of its own.
    const int value = co_await childThatHops(pool);
    co_return value == 5 && main.isMainThread();
}

TEST_F(TaskTest, aParentResumesOnItsOwnExecutorWhenItsChildEndedElsewhere) {
    Job<bool> job = spawn(main, parentStaysOnMain(main, pool));
    ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }));
    EXPECT_TRUE(job.result());
}

Task<int> fails() {
    FrameCounter counter;
    throw std::runtime_error("The sound could not be read.");
    // Never reached, but the co_return makes this function a coroutine. Without it the throw would
    // happen in the plain call instead of reaching the awaiter.
    co_return 0;
}

Task<std::string> catchesChildFailure() {
    FrameCounter counter;
    try {
        co_await fails();
    } catch (const std::runtime_error& error) {
        co_return std::string(error.what());
    }
    co_return "";
}

TEST_F(TaskTest, exceptionsReachTheAwaiterAndTheJob) {
    Job<std::string> caught = spawn(main, catchesChildFailure());
    Job<int> failed = spawn(main, fails());
    // The pool comes in as a parameter, not a capture: captures live in the closure, a temporary
    // that is gone before the queue first runs the body, while parameters live in the frame.
    Job<int> failedInBackground = spawn(main, [](ThreadPool& pool) -> Task<int> {
        co_return co_await runOn(pool.executor(TaskPriority::utility),
                                 []() -> int { throw std::runtime_error("disk full"); });
    }(pool));
    ASSERT_TRUE(
        main.runUntil([&] { return caught.isDone() && failed.isDone() && failedInBackground.isDone(); }));
    EXPECT_EQ(caught.result(), "The sound could not be read.");
    EXPECT_THROW(failed.result(), std::runtime_error);
    EXPECT_THROW(failedInBackground.result(), std::runtime_error);
}

// A task of several steps that records how far it got; cancellation is looked at between steps.
Task<void> steps(MainQueue& main, std::vector<int>& reached, int count) {
    FrameCounter counter;
    for (int step = 0; step < count; ++step) {
        // Checked before the push, so a step whose check sees the cancellation leaves no entry in
        // reached.
        co_await checkCancellation();
        reached.push_back(step);
        co_await sleepFor(main, MainQueue::Seconds(0.1));
    }
}

TEST_F(TaskTest, cancellationStopsAtEveryAwaitAndLeavesNoFrameBehind) {
    for (int cancelAfter = 0; cancelAfter < 4; ++cancelAfter) {
        SCOPED_TRACE(cancelAfter);
        std::vector<int> reached;
        Job<void> job = spawn(main, steps(main, reached, 4));
        main.runPending();
        // The first runPending records step 0 and each advance one more: with cancelAfter 2,
        // reached holds 0, 1 and 2 when the cancel hits the third sleep. A fourth advance would
        // let the task end normally, hence the loop bound.
        for (int i = 0; i < cancelAfter; ++i) {
            main.advance(0.1);
        }
        job.cancel();
        main.runPending();
        ASSERT_TRUE(job.isDone()) << "cancelling wakes the sleeping task at once";
        EXPECT_THROW(job.result(), CancellationError);
        EXPECT_EQ(reached.size(), static_cast<std::size_t>(cancelAfter + 1));
        EXPECT_EQ(main.activeTimerCount(), 0u);
    }
}

TEST_F(TaskTest, sleepingFollowsTheVirtualClock) {
    std::vector<int> reached;
    Job<void> job = spawn(main, steps(main, reached, 2));
    main.runPending();
    EXPECT_EQ(reached, (std::vector<int>{0}));
    main.advance(0.05);
    EXPECT_EQ(reached, (std::vector<int>{0}));
    main.advance(0.05);
    EXPECT_EQ(reached, (std::vector<int>{0, 1}));
    // Step 1 is followed by a sleep as well, so the task needs this last 0.1 to finish.
    main.advance(0.1);
    EXPECT_TRUE(job.isDone());
    EXPECT_NO_THROW(job.result());
}

Task<int> slowBackground(MainQueue& main, std::atomic<int>& started) {
    FrameCounter counter;
    ++started;
    co_await sleepFor(main, MainQueue::Seconds(1));
    co_return 9;
}

// Taking the job by value gives the frame its own handle, and name is copied for the same reason.
// order is a reference written without a lock, which works because these tasks run on main.
Task<int> awaitJob(Job<int> job, std::string& order, std::string name) {
    FrameCounter counter;
    const int value = co_await job;
    order += name;
    co_return value;
}

TEST_F(TaskTest, severalTasksAwaitOneJobAndAllGetItsResult) {
    std::atomic<int> started{0};
    Job<int> shared = spawn(main, slowBackground(main, started));
    std::string order;
    Job<int> first = spawn(main, awaitJob(shared, order, "a"));
    Job<int> second = spawn(main, awaitJob(shared, order, "b"));
    int callbacks = 0;
    shared.onCompletion(main, [&] { ++callbacks; });
    main.runPending();
    EXPECT_EQ(started.load(), 1);
    EXPECT_FALSE(first.isDone());
    // One advance has to finish the shared job, resume both waiting tasks in the order they began
    // to wait, and run the callback.
    main.advance(1);
    ASSERT_TRUE(first.isDone() && second.isDone());
    EXPECT_EQ(first.result(), 9);
    EXPECT_EQ(second.result(), 9);
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(callbacks, 1);

    // Awaiting a job that already ended goes on at once.
    Job<int> late = spawn(main, awaitJob(shared, order, "c"));
    main.runPending();
    EXPECT_EQ(late.result(), 9);
}

TEST_F(TaskTest, cancellingTheAwaiterCancelsTheAwaitedJob) {
    std::atomic<int> started{0};
    Job<int> background = spawn(main, slowBackground(main, started));
    std::string order;
    Job<int> caller = spawn(main, awaitJob(background, order, "x"));
    // Lets the background task fall asleep and the caller start waiting for it; only then does the
    // cancel have an awaited job to pass on to.
    main.runPending();
    caller.cancel();
    main.runPending();
    EXPECT_TRUE(background.isCancelled());
    ASSERT_TRUE(background.isDone());
    EXPECT_THROW(background.result(), CancellationError);
    ASSERT_TRUE(caller.isDone());
    EXPECT_THROW(caller.result(), CancellationError);
    // The await throws before the append, so the name never reaches order.
    EXPECT_EQ(order, "");
}

TEST_F(TaskTest, aJobSpawnedWithAParentTokenIsCancelledWithItsParent) {
    std::stop_source parent;
    std::atomic<int> started{0};
    // The child's own cancel() is not called; the stop request arrives through this token alone.
    Job<int> child = spawn(main, slowBackground(main, started), parent.get_token());
    main.runPending();
    parent.request_stop();
    main.runPending();
    ASSERT_TRUE(child.isDone());
    EXPECT_THROW(child.result(), CancellationError);
}

Task<int> cancelledFromAnotherThread(MainQueue& main, ThreadPool& pool, std::atomic<bool>& sleeping) {
    FrameCounter counter;
    co_await resumeOn(pool.executor(TaskPriority::userInitiated));
    // Set before the sleep begins, so the cancel from main can land before, during or after the
    // timer is set up. The twenty rounds give these orders a chance to occur, and each must end in
    // CancellationError.
    sleeping = true;
    co_await sleepFor(main, MainQueue::Seconds(60));
    co_return main.isMainThread() ? 0 : 1;
}

TEST_F(TaskTest, aBackgroundSleepCancelledFromTheMainThreadWakesOnItsOwnExecutor) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> sleeping{false};
        Job<int> job = spawn(main, cancelledFromAnotherThread(main, pool, sleeping));
        ASSERT_TRUE(main.runUntil([&] { return sleeping.load(); }));
        job.cancel();
        ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }));
        EXPECT_THROW(job.result(), CancellationError);
    }
}

} // namespace
} // namespace zav
