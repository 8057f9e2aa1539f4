#include "platform/ManualMainQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

TEST(ManualMainQueue, timersRunInDueOrderWithTheClockAtTheirDueTime) {
    ManualMainQueue queue;
    const auto start = queue.now();
    std::vector<std::pair<std::string, double>> ran;
    auto record = [&](std::string name) {
        return [&, name] { ran.emplace_back(name, MainQueue::Seconds(queue.now() - start).count()); };
    };
    queue.after(MainQueue::Seconds(0.3), record("c"));
    queue.after(MainQueue::Seconds(0.1), record("a"));
    queue.after(MainQueue::Seconds(0.1), record("b")); // same due time: registration order
    queue.post(record("posted"));

    queue.advance(0.2);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].first, "posted");
    EXPECT_EQ(ran[1].first, "a");
    EXPECT_NEAR(ran[1].second, 0.1, 1e-9);
    EXPECT_EQ(ran[2].first, "b");
    EXPECT_NEAR(MainQueue::Seconds(queue.now() - start).count(), 0.2, 1e-9);

    queue.advance(0.1);
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[3].first, "c");
}

TEST(ManualMainQueue, repeatingTimersAndCancellation) {
    ManualMainQueue queue;
    int ticks = 0;
    TimerHandle repeating = queue.every(MainQueue::Seconds(0.25), [&] { ++ticks; });
    int once = 0;
    TimerHandle cancelled = queue.after(MainQueue::Seconds(0.5), [&] { ++once; });
    cancelled.cancel();

    queue.advance(1.0);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(queue.activeTimerCount(), 1u);

    repeating.cancel();
    queue.advance(1.0);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

TEST(ManualMainQueue, aTimerAddedByATimerRunsWhenItFallsDueWithinTheSameAdvance) {
    ManualMainQueue queue;
    std::vector<int> order;
    queue.after(MainQueue::Seconds(0.1), [&] {
        order.push_back(1);
        queue.after(MainQueue::Seconds(0.1), [&] { order.push_back(2); });
    });
    queue.advance(0.25);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ManualMainQueue, workPostedFromAnotherThreadRunsOnTheMainThread) {
    ManualMainQueue queue;
    bool ranOnMain = false;
    bool done = false;
    std::thread worker([&] {
        EXPECT_FALSE(queue.isMainThread());
        queue.post([&] {
            ranOnMain = queue.isMainThread();
            done = true;
        });
    });
    EXPECT_TRUE(queue.runUntil([&] { return done; }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

// A worker's post may be the last thing the main thread waits for: the main thread runs the work and drops
// the queue while the worker is still returning from post, which must not touch the queue once the work
// can run (a tool call's queue goes as soon as its pooled step has posted the end). Each queue lives on a
// page of its own that is made unreadable when the queue ends, so that a late touch stops the test.
TEST(ManualMainQueue, aQueueDroppedByTheWorkPostedFromAnotherThreadIsNotTouchedAfterwards) {
    constexpr int kRounds = 20'000;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    ASSERT_LE(sizeof(ManualMainQueue), page);
    std::atomic<ManualMainQueue*> target{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<int> ran{0};
    std::thread worker([&] {
        while (!stop.load()) {
            if (ManualMainQueue* queue = target.exchange(nullptr)) {
                queue->post([&ran] { ran.fetch_add(1); });
            }
        }
    });
    void* previous = nullptr;
    for (int round = 0; round < kRounds; ++round) {
        void* memory = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(memory, MAP_FAILED);
        auto* queue = new (memory) ManualMainQueue();
        target.store(queue);
        while (ran.load() == round) {
            queue->runNext();
        }
        queue->~ManualMainQueue();
        ASSERT_EQ(::mprotect(memory, page, PROT_NONE), 0);
        // The worker takes one queue at a time: the one before this is done with.
        if (previous != nullptr) {
            ::munmap(previous, page);
        }
        previous = memory;
    }
    stop.store(true);
    worker.join();
    ::munmap(previous, page);
    EXPECT_EQ(ran.load(), kRounds);
}

TEST(ManualMainQueue, theDateFollowsTheVirtualClock) {
    ManualMainQueue queue;
    const auto before = queue.date();
    queue.advance(1.5);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(queue.date() - before).count(), 1500);
}

} // namespace
} // namespace zav
