/*
 * Converts between instants and text in two separate ways. Strict character-by-character parsing
 * and fixed-format UTC output handle machine-readable timestamps and ignore the locale, while ICU
 * formatters produce text for people in the locale that currentFormattingLocale names at the
 * moment of each call. Parsing reports failure as nullopt; the ICU formatting functions report it
 * as an empty string, except the list one, which can fall back to plain joining. Instants reach
 * ICU as millisecond counts since 1970, the unit UDate uses.
 */
#include "platform/DateText.h"

#include "platform/NumberFormat.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace zav {

namespace {

// Reads the setting afresh on each call, so a changed locale takes effect with the next formatted
// text. An empty id selects ICU's default locale.
icu::Locale dateTextLocale() {
    const std::string id = currentFormattingLocale();
    return id.empty() ? icu::Locale::getDefault() : icu::Locale(id.c_str());
}

std::string utf8Of(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Reads exactly count ASCII digits. The position moves only on success, but value may already hold
// a partial number after a failure, so callers must not use it then.
bool readDigits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const char c = text[at + index];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

// Leaves the position alone on a mismatch, which lets callers try alternatives at the same spot,
// such as 'T' and then 't'.
bool readChar(std::string_view text, std::size_t& at, char expected) {
    if (at < text.size() && text[at] == expected) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

// Walks one position through the text from left to right, each step relying on the previous one
// having advanced it. The fractional flag is a requirement, not a permission: with true a fraction
// must be present, with false it must be absent.
std::optional<DateTime> parseInternetDateTime(std::string_view text, bool fractional) {
    using namespace std::chrono;
    std::size_t at = 0;
    int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, at, 4, year) || !readChar(text, at, '-') || !readDigits(text, at, 2, month) ||
        !readChar(text, at, '-') || !readDigits(text, at, 2, dayOfMonth)) {
        return std::nullopt;
    }
    if (!readChar(text, at, 'T') && !readChar(text, at, 't')) {
        return std::nullopt;
    }
    if (!readDigits(text, at, 2, hour) || !readChar(text, at, ':') || !readDigits(text, at, 2, minute) ||
        !readChar(text, at, ':') || !readDigits(text, at, 2, second)) {
        return std::nullopt;
    }
    const year_month_day day{std::chrono::year(year), std::chrono::month(unsigned(month)),
                             std::chrono::day(unsigned(dayOfMonth))};
    // The calendar check refuses days such as 2023-02-29, and must come before the conversion to
    // sys_days below. A leap second written as 60 is refused too.
    if (!day.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    milliseconds fraction{0};
    if (readChar(text, at, '.')) {
        if (!fractional) {
            return std::nullopt;
        }
        // Any number of fraction digits is accepted, each weighing a tenth of the one before. For
        // ".1239" the sum is 100 + 20 + 3 + 0.9, and flooring keeps 123 milliseconds.
        int digits = 0;
        double scale = 100;
        double millis = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            millis += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
            ++digits;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        fraction = milliseconds(static_cast<std::int64_t>(std::floor(millis)));
    } else if (fractional) {
        return std::nullopt;
    }
    minutes offset{0};
    if (readChar(text, at, 'Z') || readChar(text, at, 'z')) {
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        int offsetHours = 0, offsetMinutes = 0;
        if (!readDigits(text, at, 2, offsetHours) || !readChar(text, at, ':') ||
            !readDigits(text, at, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offset = minutes(sign * (offsetHours * 60 + offsetMinutes));
    } else {
        return std::nullopt;
    }
    // Trailing characters after the zone make the whole text invalid.
    if (at != text.size()) {
        return std::nullopt;
    }
    // The offset is how far local time runs ahead of UTC, so it is subtracted: 10:00:00+02:00
    // becomes 08:00:00 UTC.
    return DateTime(sys_days(day)) + hours(hour) + minutes(minute) + seconds(second) + fraction - offset;
}

// The two modes exclude each other, so a text matches at most one of them and the order of the
// attempts does not affect the result.
std::optional<DateTime> parseInternetDateTimeEither(std::string_view text) {
    if (auto time = parseInternetDateTime(text, true)) {
        return time;
    }
    return parseInternetDateTime(text, false);
}

std::string formatMediumDay(std::chrono::year_month_day day) {
    using namespace std::chrono;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, dateTextLocale()));
    if (!format) {
        return {};
    }
    // The day is formatted as the UTC midnight it begins with, in UTC, so no zone moves it.
    format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    const auto millis = duration_cast<milliseconds>(sys_days(day).time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(millis), text);
    return utf8Of(text);
}

// Unlike formatMediumDay, this sets no zone, so the formatter uses ICU's default time zone and the
// day shown can differ from the UTC day.
std::string formatMediumDateShortTime(DateTime time) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, dateTextLocale()));
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    format->format(static_cast<UDate>(time.time_since_epoch().count()), text);
    return utf8Of(text);
}

std::string formatRelativeDateTime(DateTime time, DateTime now) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(dateTextLocale(), nullptr, UDAT_STYLE_LONG,
                                          UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // Positive means time lies after now; the sign picks future or past wording at the end, while
    // the unit is chosen from the magnitude alone.
    const double seconds = double((time - now).count()) / 1000.0;
    const double magnitude = std::fabs(seconds);
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Must stay ordered from largest to smallest, because the first unit that fits wins. Months
    // count as 30 days and years as 365, so 364 days gives 12 months, not a year.
    static constexpr Unit units[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
        {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
        {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
    };
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // Used when less than a minute separates the two instants; the count is then whole seconds.
    double count = std::trunc(magnitude);
    for (const Unit& candidate : units) {
        if (magnitude >= candidate.seconds) {
            unit = candidate.unit;
            count = std::trunc(magnitude / candidate.seconds);
            break;
        }
    }
    icu::UnicodeString text;
    format.formatNumeric(seconds < 0 ? -count : count, unit, text, status);
    return U_FAILURE(status) ? std::string() : utf8Of(text);
}

std::string formatRelativeShortDateTime(DateTime time) {
    // Combining the flags yields an integer, hence the cast. The relative flag applies to the date
    // part only, letting ICU use words such as "today" for nearby days where the locale has them.
    const auto style =
        static_cast<icu::DateFormat::EStyle>(icu::DateFormat::kShort | icu::DateFormat::kRelative);
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(style, icu::DateFormat::kShort, dateTextLocale()));
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    format->format(static_cast<UDate>(time.time_since_epoch().count()), text);
    return utf8Of(text);
}

std::string formatList(const std::vector<std::string>& items) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> format(icu::ListFormatter::createInstance(dateTextLocale(), status));
    if (U_FAILURE(status) || !format) {
        // Without a list formatter the items are still shown, joined by commas with no
        // locale-specific "and".
        std::string joined;
        for (const std::string& item : items) {
            joined += (joined.empty() ? "" : ", ") + item;
        }
        return joined;
    }
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const std::string& item : items) {
        texts.push_back(icu::UnicodeString::fromUTF8(item));
    }
    icu::UnicodeString text;
    format->format(texts.data(), static_cast<int32_t>(texts.size()), text, status);
    return U_FAILURE(status) ? std::string() : utf8Of(text);
}

// Counts calendar days, not 24-hour spans: positive for later days, negative for earlier ones.
// Zero is also returned when ICU fails, so callers cannot tell that from today.
std::int64_t daysFromToday(std::chrono::year_month_day day, DateTime now) {
    using namespace std::chrono;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(dateTextLocale(), status));
    if (U_FAILURE(status) || !calendar) {
        return 0;
    }
    calendar->setTime(static_cast<UDate>(now.time_since_epoch().count()), status);
    // The calendar works in ICU's default time zone, so today changes at local midnight rather
    // than at UTC midnight.
    const std::int32_t today = calendar->get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) {
        return 0;
    }
    // Julian day numbers count the same days in every calendar; 1970-01-01 is day 2440588.
    const std::int64_t target = sys_days(day).time_since_epoch().count() + 2440588;
    return target - today;
}

std::string utcTimestamp(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    // The text takes 20 characters for a four-digit year, well within the buffer. Had it not
    // fitted, strftime would return 0 and the result would be empty.
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, length);
}

std::string utcTimestampNow() {
    return utcTimestamp(std::chrono::system_clock::now());
}

DateTime currentDateTime() {
    // Drops anything finer than a millisecond.
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

} // namespace zav
