/*
 * Checks the log from the text of a single line up to files written by several threads at once.
 * The tests share process-wide state, namely the ZAV_LOG_STDERR variable and the logs folder on
 * disk, so each one sets up the part it depends on. Tests that compare whole files start from an
 * emptied folder.
 */
#include "platform/SystemLog.h"
#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

TEST(SystemLog, linesCarryTheSubsystemAndCategoryAndStayOneLine) {
    const std::pair<LogCategory, const char*> names[] = {
        {LogCategory::diagnostics, "diagnostics"},
        {LogCategory::audit, "audit"},
        {LogCategory::formats, "formats"},
        {LogCategory::projects, "projects"},
    };
    for (const auto& [category, name] : names) {
        EXPECT_EQ(logCategoryName(category), name);
        EXPECT_EQ(formatLogLine(category, "hello"), std::string("[com.zavlib.mac:") + name + "] hello");
    }
    // Each line break character becomes one space, so the final "\r\n" leaves two.
    EXPECT_EQ(formatLogLine(LogCategory::audit, "two\nlines\r\n"), "[com.zavlib.mac:audit] two lines  ");
}

TEST(SystemLog, stderrStaysQuietInTestRunsUnlessAsked) {
    ::unsetenv("ZAV_LOG_STDERR");
    ::testing::internal::CaptureStderr();
    // Taken as a format, this text would read arguments that were never passed, and %n would write
    // through one.
    systemLog(LogCategory::diagnostics, LogLevel::error, "quiet %s %n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ::setenv("ZAV_LOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();
    systemLog(LogCategory::formats, LogLevel::notice, "converted 100% of it %s");
    const std::string captured = ::testing::internal::GetCapturedStderr();
    ::unsetenv("ZAV_LOG_STDERR");
    EXPECT_EQ(captured, "[com.zavlib.mac:formats] converted 100% of it %s\n") << "text is never a format";
}

TEST(SystemLog, appendLogLineWritesWholeLinesIntoTheLogsFolder) {
    EXPECT_EQ(logsFolder(), testRunFolder() / "Logs");
    std::error_code ignored;
    // Appending keeps what is already there, so leftovers would break the exact comparison below;
    // the first append also has to create the folder again.
    fs::remove_all(logsFolder(), ignored);

    appendLogLine("frames.log", "first");
    appendLogLine("frames.log", "second");
    EXPECT_EQ(readFile(logsFolder() / "frames.log"), "first\nsecond\n");

    // Lines from many threads at once arrive whole.
    constexpr int threads = 8;
    constexpr int perThread = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                appendLogLine("memory.log", "thread " + std::to_string(t) + " line " + std::to_string(i) +
                                                std::string(100, '.'));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    std::istringstream lines(readFile(logsFolder() / "memory.log"));
    std::map<int, int> nextLine;
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        EXPECT_EQ(line.size(), line.find('.') + 100) << line;
        // A thread's first lookup inserts 0, so its numbers must run 0, 1, 2 without gaps, however
        // the threads interleave.
        EXPECT_EQ(i, nextLine[t]++) << "one thread's lines keep their order";
        ++count;
    }
    EXPECT_EQ(count, threads * perThread);
}

TEST(SystemLog, appendLogLineSwallowsFailures) {
    // A folder holding the log's name makes opening it as a file fail.
    fs::create_directories(logsFolder() / "taken.log");
    EXPECT_NO_THROW(appendLogLine("taken.log", "cannot go into a folder"));
    EXPECT_NO_THROW(appendLogLine("missing/sub/dir.log", "no such folder"));
    EXPECT_FALSE(fs::exists(logsFolder() / "missing"));
}

} // namespace
} // namespace zav
