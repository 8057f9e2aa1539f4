/*
 * Runs the clock on a ManualMainQueue, so ticks come only when a test advances the queue's time
 * and can be counted exactly.
 */
#include "controls/motion/NativeFrameTickerClock.h"

#include "platform/ManualMainQueue.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace zav {
namespace {

TEST(NativeFrameTickerClock, ticksAtTheViewsRateAndATickMayStartTheClockAgainWithAnotherTick) {
    ManualMainQueue queue;
    QWidget view;
    NativeFrameTickerClock clock(queue, &view);
    EXPECT_FALSE(clock.isRunning());
    int first = 0;
    int second = 0;
    clock.start([&] {
        ++first;
        if (first == 3) {
            clock.start([&] { ++second; });
        }
    });
    EXPECT_DOUBLE_EQ(clock.interval(), 1.0 / 60);
    queue.advance(0.5);
    EXPECT_EQ(first, 3);
    // Half a second at 60 Hz is 30 ticks: the third replaces the callback, leaving 30 - 3 = 27 for
    // the second, on one timer.
    EXPECT_EQ(second, 27);
    EXPECT_EQ(queue.activeTimerCount(), 1u);
    clock.stop();
    queue.advance(0.5);
    EXPECT_EQ(second, 27);
    EXPECT_FALSE(clock.isRunning());
}

TEST(NativeFrameTickerClock, aClockWhoseViewWentTicksAtSixtyAndStopsWhenItGoes) {
    ManualMainQueue queue;
    auto view = std::make_unique<QWidget>();
    int ticks = 0;
    {
        NativeFrameTickerClock clock(queue, view.get());
        // The view dies before start, so the clock must notice that its pointer is gone and fall
        // back to 1/60.
        view.reset();
        clock.start([&] { ++ticks; });
        EXPECT_DOUBLE_EQ(clock.interval(), 1.0 / 60);
        queue.advance(0.1);
    }
    const int before = ticks;
    queue.advance(1);
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

} // namespace
} // namespace zav
