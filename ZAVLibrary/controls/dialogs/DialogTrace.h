#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The plain-text trace of in-window dialogs, `dialogs.log` in the logs folder: one line per opening or
// keyboard recovery, "<ISO 8601 time> <text>". Only the shipping build ("com.zavlib.mac") writes it.
// Once the file passes 1 MB it is moved aside to `dialogs.log.1` (replacing an older one) and a new
// file begins. Writing never fails visibly. Main thread only.
namespace zav {

inline constexpr std::string_view kDialogTraceFile = "dialogs.log";
inline constexpr std::uintmax_t kDialogTraceLimit = 1024 * 1024;

// "2025-01-31T09:15:02Z " followed by the text (UTC, whole seconds).
std::string dialogTraceLine(std::chrono::system_clock::time_point time, std::string_view text);

// Appends `text` to the trace when the main bundle's identifier is "com.zavlib.mac".
void appendDialogTrace(const QString& text);

// The same for a build identified by `bundleIdentifier`: nothing unless it is exactly "com.zavlib.mac".
void appendDialogTraceFor(std::string_view bundleIdentifier, const QString& text);

} // namespace zav
