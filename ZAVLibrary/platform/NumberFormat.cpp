/*
 * Turns counts and byte sizes into text through ICU, with a formatter cached in each thread. The
 * overloads without a locale copy the shared locale name under a lock and pass it on, so the
 * formatting itself runs without locking. A changed locale reaches a thread at its next call, when
 * the cached name no longer matches.
 */
#include "platform/NumberFormat.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

namespace zav {

namespace {

std::mutex localeLock;
std::string formattingLocale; // empty: ICU's default

// One formatter per thread, made again only when the locale changes.
struct ThreadFormatter {
    // The name the formatter was made for. `made` is needed beside it because an empty name is a
    // valid request and would otherwise match a cache that holds no formatter yet.
    std::string localeID;
    bool made = false;
    std::unique_ptr<icu::number::LocalizedNumberFormatter> formatter;
};

// The pointer belongs to the calling thread's cache and is valid until that thread asks for
// another locale, so use it at once and don't store it or pass it to another thread.
const icu::number::LocalizedNumberFormatter* formatterFor(const std::string& localeID) {
    thread_local ThreadFormatter cached;
    if (!cached.made || cached.localeID != localeID) {
        const icu::Locale locale =
            localeID.empty() ? icu::Locale::getDefault() : icu::Locale(localeID.c_str());
        cached.formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(locale));
        cached.localeID = localeID;
        cached.made = true;
    }
    return cached.formatter.get();
}

} // namespace

std::string formatDecimal(std::int64_t value, const std::string& localeID) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = formatterFor(localeID)->formatInt(value, status);
    icu::UnicodeString text = formatted.toString(status);
    // ICU calls do nothing once `status` holds an error, so one check covers both steps. The
    // fallback is plain digits without grouping.
    if (U_FAILURE(status)) {
        return std::to_string(value);
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string formatDecimal(std::int64_t value) {
    return formatDecimal(value, currentFormattingLocale());
}

std::string formatCounted(std::int64_t count, const char* one, const char* many) {
    return formatDecimal(count) + " " + (count == 1 ? one : many);
}

namespace {

// `value` with at most `fractionDigits` decimals (halves rounded up) in the locale's style.
std::string formatFraction(double value, int fractionDigits, const std::string& localeID) {
    UErrorCode status = U_ZERO_ERROR;
    // The settings apply to a new formatter made from the cached one, which stays unchanged for
    // `formatDecimal`.
    const icu::number::FormattedNumber formatted =
        formatterFor(localeID)
            ->precision(icu::number::Precision::maxFraction(fractionDigits))
            .roundingMode(UNUM_ROUND_HALFUP)
            .formatDouble(value, status);
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) {
        return std::to_string(value);
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::string formatByteCount(std::int64_t bytes, const std::string& localeID) {
    if (bytes == 0) {
        return "Zero KB";
    }
    const std::string sign = bytes < 0 ? "-" : "";
    // Taking the magnitude as a double avoids negating the lowest 64-bit value, which would
    // overflow.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude < 1000) {
        return sign + formatDecimal(static_cast<std::int64_t>(magnitude), localeID) +
               (magnitude == 1 ? " byte" : " bytes");
    }
    static constexpr std::array<const char*, 6> units = {"KB", "MB", "GB", "TB", "PB", "EB"};
    std::size_t unit = 0;
    double value = magnitude / 1000;
    while (true) {
        const int digits = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
        const double scale = std::pow(10.0, digits);
        // Rounds before choosing the unit: 999,500 bytes is 999.5 KB, which rounds to 1000 and so
        // moves on to 0.9995 MB, rounded to 1 and shown as "1 MB". The largest 64-bit count is
        // about 9.22 EB, so the last unit is enough.
        const double rounded = std::floor(value * scale + 0.5) / scale;
        if (rounded >= 1000 && unit + 1 < units.size()) {
            value /= 1000;
            ++unit;
            continue;
        }
        return sign + formatFraction(rounded, digits, localeID) + " " + units[unit];
    }
}

std::string formatByteCount(std::int64_t bytes) {
    return formatByteCount(bytes, currentFormattingLocale());
}

std::string currentFormattingLocale() {
    std::lock_guard lock(localeLock);
    return formattingLocale;
}

void setFormattingLocale(std::string localeID) {
    std::lock_guard lock(localeLock);
    formattingLocale = std::move(localeID);
}

} // namespace zav
