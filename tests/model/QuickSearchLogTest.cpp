// The quick search log: stamped lines, appended in call order, that logged text cannot break apart.
#include "model/QuickSearchLog.h"
#include "platform/AtomicFile.h"
#include "platform/SystemLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;
using Clock = QuickSearchLog::Clock;

// Takes whole seconds, so a test can write the expected stamp by hand: at(20) is
// 1970-01-01T00:00:20Z.
Clock::time_point at(std::int64_t secondsSinceEpoch) {
    return Clock::time_point(std::chrono::seconds(secondsSinceEpoch));
}

fs::path logFile() {
    return logsFolder() / std::string(QuickSearchLog::kFileName);
}

// The flush comes first so that a line still waiting from an earlier test cannot bring the file
// back after it is deleted. remove_all also clears the folder tree that one test puts in the
// file's place, and the error code keeps a failed removal from throwing.
void removeLog() {
    QuickSearchLog::flush();
    std::error_code ignored;
    fs::remove_all(logFile(), ignored);
}

TEST(QuickSearchLog, linesAreTheUtcTimeABlankAndOneLineOfText) {
    // 2026-12-14 15:04:05 UTC, and a moment with a fraction of a second that is dropped.
    EXPECT_EQ(QuickSearchLog::formatLine(at(1'797'260'645), "Closed: Escape"),
              "2026-12-14T15:04:05Z Closed: Escape");
    EXPECT_EQ(QuickSearchLog::formatTime(at(0) + std::chrono::milliseconds(999)), "1970-01-01T00:00:00Z");

    // Each line break, tab or NUL becomes one blank of its own, so "\r\n" leaves two. The NUL case
    // passes its length, 8, because a plain literal would end at the NUL. Bytes of multi-byte
    // UTF-8 characters stay as they are.
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"Shown: app was active", "Shown: app was active"},
        {"name\n2026-12-14T15:04:05Z Closed: sent", "name 2026-12-14T15:04:05Z Closed: sent"},
        {"a\r\nb\tc", "a  b c"},
        {std::string("nul\0byte", 8), "nul byte"},
        {"\u201Cd\u00F6or\u201D", "\u201Cd\u00F6or\u201D"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuickSearchLog::formatLine(at(0), c.text), "1970-01-01T00:00:00Z " + c.logged) << c.text;
    }
}

TEST(QuickSearchLog, entriesAreAppendedInCallOrderWithTheTimeOfTheCall) {
    removeLog();
    fs::create_directories(logsFolder());
    {
        // The inner scope closes this stream, so its line is on disk before the log appends behind
        // it.
        std::ofstream earlier(logFile());
        earlier << "2026-01-01T00:00:00Z Closed: closed\n";
    }
    // Stamps out of order show that the line order is the order of the calls, and each stamp is the
    // one given at the call.
    QuickSearchLog::write(at(20), "second");
    QuickSearchLog::write(at(10), "third");
    QuickSearchLog::write(at(30), "fourth\nClosed: forged");
    QuickSearchLog::flush();
    EXPECT_EQ(readFile(logFile()), "2026-01-01T00:00:00Z Closed: closed\n"
                                   "1970-01-01T00:00:20Z second\n"
                                   "1970-01-01T00:00:10Z third\n"
                                   "1970-01-01T00:00:30Z fourth Closed: forged\n");

    const auto before = Clock::now();
    QuickSearchLog::write("now");
    const auto after = Clock::now();
    QuickSearchLog::flush();
    const std::string text = readFile(logFile());
    // The text ends in a newline, so the search starts one character before it and finds the end
    // of the line above; one further on is the start of the last line.
    const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    const std::string stamp = last.substr(0, last.find(' '));
    // The second can turn between the two clock readings, so the stamp may match either one.
    EXPECT_TRUE(stamp == QuickSearchLog::formatTime(before) || stamp == QuickSearchLog::formatTime(after))
        << last;
    EXPECT_EQ(last.substr(last.find(' ')), " now\n");
    removeLog();
}

TEST(QuickSearchLog, manyThreadsLoseNoEntryAndOneThreadKeepsItsOrder) {
    removeLog();
    constexpr int threads = 4;
    constexpr int perThread = 100;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                // The stamp repeats the number in the text, so the reader below can tell whether a
                // line kept its own stamp.
                QuickSearchLog::write(at(i), "t" + std::to_string(t) + " " + std::to_string(i));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    QuickSearchLog::flush();
    std::ifstream in(logFile());
    std::vector<int> next(threads, 0);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        int t = -1;
        int i = -1;
        // The text starts at offset 21: 20 characters of stamp, then the blank.
        ASSERT_EQ(std::sscanf(line.c_str() + 21, "t%d %d", &t, &i), 2) << line;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, threads);
        // The counter of each thread gives the number its next line must carry, however the
        // threads' lines interleave.
        EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++) << line;
        EXPECT_EQ(line.substr(0, 20), QuickSearchLog::formatTime(at(i)));
        ++count;
    }
    EXPECT_EQ(count, threads * perThread);
    removeLog();
}

TEST(QuickSearchLog, aFolderInPlaceOfTheFileLosesTheEntryQuietly) {
    removeLog();
    // A folder that holds another one cannot be opened as a file, nor cleared away by a plain
    // remove.
    fs::create_directories(logFile() / "inside");
    QuickSearchLog::write("lost");
    QuickSearchLog::flush();
    EXPECT_TRUE(fs::is_directory(logFile()));
    EXPECT_TRUE(fs::is_empty(logFile() / "inside"));
    removeLog();
    // With the folder gone the next entry must arrive, so one failed write does not switch the log
    // off.
    QuickSearchLog::write("kept");
    QuickSearchLog::flush();
    EXPECT_NE(readFile(logFile()).find(" kept\n"), std::string::npos);
    removeLog();
}

} // namespace
} // namespace zav::testing
