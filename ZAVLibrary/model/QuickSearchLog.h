#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zav {

// The quick search log, "quick-search.log" in the logs folder: one line per entry, the UTC date-time
// of the call ("2026-12-14T15:04:05Z"), a blank and the text. Entries are only ever appended, one at a
// time, on one serial queue ("quick-search-log") in the order the calls were made; the time is taken
// on the caller's thread when the entry is logged, not when it is written. Writing never fails its
// caller: a folder or file that cannot be written loses the entry. Safe from any thread.
class QuickSearchLog {
public:
    using Clock = std::chrono::system_clock;

    static constexpr std::string_view kFileName = "quick-search.log";

    // Queues one entry stamped now.
    static void write(std::string_view text);
    // Queues one entry stamped `at`.
    static void write(Clock::time_point at, std::string_view text);

    // Waits until every entry queued before the call is in the file (tests, shutdown).
    static void flush();

    // The line of one entry, without its line feed. Line breaks and other control characters in `text`
    // become blanks, so logged names cannot forge entries of their own.
    static std::string formatLine(Clock::time_point at, std::string_view text);

    // "2026-12-14T15:04:05Z": whole seconds, UTC.
    static std::string formatTime(Clock::time_point at);
};

} // namespace zav
