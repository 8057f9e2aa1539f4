#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Dates as the user reads them, on ICU: the medium date style, the long relative text ("2 hours ago",
// "in 3 days") and whole-day counts in the user's calendar and time zone; and the parsing of ISO 8601
// internet date-time texts. Texts follow `currentFormattingLocale` (NumberFormat.h). Safe from any
// thread.
namespace zav {

using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;

// "2025-03-14T09:26:53Z", "2025-03-14T09:26:53.125+01:00": a full date, a time with seconds, optional
// fractional seconds and a zone ("Z" or ±HH:MM). With `fractional` the fraction is required, without it
// it is refused. Anything else, including dates that do not exist, gives none.
std::optional<DateTime> parseInternetDateTime(std::string_view text, bool fractional);
// With fractional seconds, else without.
std::optional<DateTime> parseInternetDateTimeEither(std::string_view text);

// A calendar day in the medium date style ("Mar 14, 2025" in English).
std::string formatMediumDay(std::chrono::year_month_day day);
// A moment in the medium date and short time style, in the current time zone.
std::string formatMediumDateShortTime(DateTime time);

// `time` relative to `now` in the long style with numbers: "2 hours ago", "in 3 days". The unit is the
// largest of years, months, weeks, days, hours, minutes and seconds that `time` is at least one whole of
// away.
std::string formatRelativeDateTime(DateTime time, DateTime now);

// A moment in the short date and time style with relative day names ("Today, 3:04 PM", "Yesterday,
// 9:12 AM", "12/3/26, 8:00 AM"), in the current time zone.
std::string formatRelativeShortDateTime(DateTime time);

// Texts joined as the locale lists them: "A", "A and B", "A, B, and C" in English.
std::string formatList(const std::vector<std::string>& items);

// Whole days from the start of the day of `now` to the start of `day`, in the current time zone.
std::int64_t daysFromToday(std::chrono::year_month_day day, DateTime now);

DateTime currentDateTime();

// A moment in UTC as ISO 8601 text to the second, the fraction dropped ("2025-03-01T14:05:09Z"): the
// stamp of log lines, traces and saved documents.
std::string utcTimestamp(std::chrono::system_clock::time_point time);
// The current time so.
std::string utcTimestampNow();

} // namespace zav
