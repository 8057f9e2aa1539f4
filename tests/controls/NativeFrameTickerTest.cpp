#include "controls/motion/NativeFrameTicker.h"
#include "controls/events/NativeFrameMeter.h"

#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace zav {
namespace {

// The bytes of the file; empty when it cannot be read.
std::string readFileOrEmpty(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(NativeFrameTicker, ticksAtTheDisplayRateUntilStopped) {
    ManualMainQueue queue;
    int ticks = 0;
    NativeFrameTicker ticker(queue, [&] { ++ticks; });
    EXPECT_FALSE(ticker.isRunning());
    ticker.stop(); // stopping a ticker that never ran does nothing

    QWidget view;
    EXPECT_DOUBLE_EQ(displayFrameRate(&view), 60); // the offscreen screen refreshes at 60 Hz
    EXPECT_DOUBLE_EQ(displayFrameRate(nullptr), 60);
    ticker.start(&view);
    ticker.start(&view); // a restart leaves one timer
    EXPECT_EQ(queue.activeTimerCount(), 1u);
    EXPECT_DOUBLE_EQ(ticker.interval(), 1.0 / 60);

    queue.advance(0.5);
    EXPECT_EQ(ticks, 30);
    ticker.stop();
    queue.advance(0.5);
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

TEST(NativeFrameTicker, aTickerStopsWhenItGoes) {
    ManualMainQueue queue;
    int ticks = 0;
    {
        NativeFrameTicker ticker(queue, [&] { ++ticks; });
        ticker.start(nullptr);
        queue.advance(0.05);
    }
    const int before = ticks;
    queue.advance(1);
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

TEST(NativeFrameMeter, linesCarryWallTimeIntervalAndTimeLeft) {
    EXPECT_EQ(NativeFrameMeter::frameLine(1767225600123, 16.6666, 3.005), "1767225600123 16.67 3.00");
    EXPECT_EQ(NativeFrameMeter::frameLine(0, 8.333, 0), "0 8.33 0.00");

    ManualMainQueue queue;
    NativeFrameMeter meter(queue, testRunFolder() / "meter-lines" / "frames.log");
    meter.frame(1.0, 1.0 + 1.0 / 60);
    EXPECT_TRUE(meter.pendingLines().empty()); // the first frame only sets the reference
    meter.frame(1.0 + 1.0 / 60, 1.0 + 2.0 / 60 - 0.004);
    ASSERT_EQ(meter.pendingLines().size(), 1u);
    // ManualMainQueue's date starts at 2026-01-01 00:00:00 UTC.
    EXPECT_EQ(meter.pendingLines()[0], "1767225600000 16.67 12.67");
}

TEST(NativeFrameMeter, meteringWritesAFreshLogOncePerSecond) {
    ManualMainQueue queue;
    const std::filesystem::path file = testRunFolder() / "meter-run" / "frames.log";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "left over from an earlier run\n";
    QWidget window;

    NativeFrameMeter meter(queue, file);
    meter.start(&window, false);
    EXPECT_FALSE(meter.isMetering());
    EXPECT_EQ(readFileOrEmpty(file), "left over from an earlier run\n"); // switched off: not even truncated

    meter.start(&window, true);
    EXPECT_TRUE(meter.isMetering());
    EXPECT_EQ(readFileOrEmpty(file), "");
    queue.advance(0.5);
    EXPECT_EQ(readFileOrEmpty(file), ""); // nothing before the first flush
    queue.advance(0.5);
    std::istringstream lines(readFileOrEmpty(file));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        std::istringstream fields(line);
        long long wall = 0;
        double since = 0;
        double left = 0;
        fields >> wall >> since >> left;
        EXPECT_NEAR(since, 16.67, 0.01) << line;
        EXPECT_GE(left, 0) << line;
    }
    EXPECT_EQ(count, 59); // 60 ticks in the first second, the first without a line

    // A second start neither truncates the log nor adds another tick timer.
    const std::size_t timers = queue.activeTimerCount();
    meter.start(&window, true);
    EXPECT_EQ(queue.activeTimerCount(), timers);
    EXPECT_FALSE(readFileOrEmpty(file).empty());
}

TEST(NativeFrameMeter, linesWaitWhenTheLogCannotBeOpened) {
    ManualMainQueue queue;
    const std::filesystem::path file = testRunFolder() / "meter-missing" / "frames.log";
    std::filesystem::remove_all(file.parent_path());
    NativeFrameMeter meter(queue, file);
    meter.frame(1, 1.01);
    meter.frame(1.02, 1.03);
    meter.flush(); // the log does not exist: it is not created here
    EXPECT_EQ(meter.pendingLines().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file));

    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file).close();
    meter.flush();
    EXPECT_TRUE(meter.pendingLines().empty());
    const std::string written = readFileOrEmpty(file);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
}

} // namespace
} // namespace zav
