/*
 * Drives a clock by hand through a manual queue, so ticks are counted against simulated time,
 * across start, restart, stop and destruction.
 */
#include "platform/FrameClock.h"

#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <optional>

namespace zav {
namespace {

TEST(MainQueueFrameClock, ticksAtItsRateUntilStoppedAndARestartKeepsOneTimer) {
    ManualMainQueue queue;
    int first = 0;
    int second = 0;
    std::optional<MainQueueFrameClock> clock(std::in_place, queue, 50);
    EXPECT_FALSE(clock->isRunning());
    clock->stop(); // stopping a clock that never ran does nothing
    clock->start([&] { ++first; });
    queue.advance(0.1);
    // At 50 ticks a second, 0.1 s gives 5 ticks; the 0.2 s below gives 10.
    EXPECT_EQ(first, 5);
    clock->start([&] { ++second; });
    // The restart replaces the callback: `first` stays at 5 from here on.
    EXPECT_EQ(queue.activeTimerCount(), 1u);
    queue.advance(0.2);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 10);
    EXPECT_TRUE(clock->isRunning());
    clock->stop();
    EXPECT_FALSE(clock->isRunning());
    queue.advance(0.2);
    EXPECT_EQ(second, 10);

    clock->start([&] { ++second; });
    clock.reset(); // a clock that goes stops ticking
    queue.advance(0.2);
    EXPECT_EQ(second, 10);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

} // namespace
} // namespace zav
