#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The system log and the plain-text log files.
//
// `systemLog` writes one line "[com.zavlib.mac:<category>] <text>" to stderr and the same message to
// syslog(3) under the name "zav-library". During a test run the stderr copy is left out unless the
// environment holds ZAV_LOG_STDERR. Both functions are safe from any thread, never throw and never
// report a failure: logging must not be able to break what it describes.
namespace zav {

enum class LogCategory { diagnostics, audit, formats, projects, mcp };

// Levels as the system log knows them; `notice` is its default level.
enum class LogLevel { debug, info, notice, error, fault };

// "diagnostics", "audit", "formats", "projects" or "mcp".
std::string_view logCategoryName(LogCategory category);

// The stderr form of one message; line breaks inside the text become blanks so it stays one line.
std::string formatLogLine(LogCategory category, std::string_view text);

void systemLog(LogCategory category, LogLevel level, std::string_view text);

// The folder of the plain-text logs: in a test run the per-run folder's "Logs", else
// $XDG_STATE_HOME/ZAV-Library/logs. Nothing is created; never fails (in a test run it throws only
// when the per-run folder cannot be made). Any thread.
std::filesystem::path logsFolder();

// Appends `line` and a line break to the file `fileName` ("frames.log", "memory.log", …) in
// `logsFolder()`, creating the folder when missing. Every failure is ignored. Lines written from
// several threads never interleave. "quick-search.log" and "memory.log" are moved to "<name>.1" (an
// older ".1" replaced) before a line would take them past `kRotatedLogLimit` bytes.
void appendLogLine(std::string_view fileName, std::string_view line);

inline constexpr std::uintmax_t kRotatedLogLimit = 1'000'000;

} // namespace zav
