#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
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

TEST(ManualMainQueue, theDateFollowsTheVirtualClock) {
    ManualMainQueue queue;
    const auto before = queue.date();
    queue.advance(1.5);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(queue.date() - before).count(), 1500);
}

} // namespace
} // namespace zav
