#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What has been getting in the way of the quick search panel, read back from its log, with the advice
// and the sentences shown for close reasons. The readers are synchronous reads on the caller's thread
// and never fail: a missing, unreadable or odd file gives empty answers.
namespace zav::NativeInterference {

using Clock = std::chrono::system_clock;

enum class Problem {
    keyboard, // another program keeps taking the keyboard from the panel
    quit,     // another program asked this application to quit
};

// The application's name in these texts: "ZAV Vorlek", or "ZAV Vorlek A-251" in a comparison build.
std::string appDisplayName(bool comparisonBuild = false);

std::string keyboardAdvice(bool comparisonBuild = false);
std::string quitAdvice(bool comparisonBuild = false);

// True for no identifier, an empty one, one of the system's ("com.apple.") or this application's own.
bool isSystemOrSelf(const std::optional<std::string>& bundleIdentifier);

// An ISO 8601 internet date-time: "2026-12-12T15:03:01Z" or with an offset ("+02:00", "-0530"); no
// fractions of a second, no other forms.
std::optional<Clock::time_point> parseInternetDateTime(std::string_view text);

struct ClosedEntry {
    Clock::time_point date;
    std::string reason; // the close-reason token

    friend bool operator==(const ClosedEntry&, const ClosedEntry&) = default;
};

// One log line "<date> Closed: <reason>" → its date and reason token; none for any other line.
std::optional<ClosedEntry> parseClosedLine(std::string_view line);

// The problems met in the last 64 KiB of the log within the last `days` days, each once, in the order
// first met.
std::vector<Problem> diagnose(const std::filesystem::path& log, int days,
                              Clock::time_point now = Clock::now());

// The last `count` closes found in the last 32 KiB of the log, oldest first.
std::vector<ClosedEntry> readLogTail(std::size_t count, const std::filesystem::path& log);

// The whole lines among the last `limit` bytes of a file (a line cut by the start of the tail is left
// out), decoded as UTF-8 with every invalid sequence replaced by U+FFFD; empty when the file cannot be
// read or is not a regular file.
std::string readTail(const std::filesystem::path& file, std::size_t limit);

} // namespace zav::NativeInterference

namespace zav {

// The sentence shown for a close-reason token ("Escape" → "You pressed Esc").
std::string quickSearchCloseReasonText(std::string_view token);

} // namespace zav
