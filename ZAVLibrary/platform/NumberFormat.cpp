#include "platform/NumberFormat.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace zav {

namespace {

std::mutex localeLock;
std::string formattingLocale; // empty: ICU's default

std::string currentFormattingLocale() {
    std::lock_guard lock(localeLock);
    return formattingLocale;
}

// One formatter per thread, made again only when the locale changes.
struct ThreadFormatter {
    std::string localeID;
    bool made = false;
    std::unique_ptr<icu::number::LocalizedNumberFormatter> formatter;
};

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

void setFormattingLocale(std::string localeID) {
    std::lock_guard lock(localeLock);
    formattingLocale = std::move(localeID);
}

} // namespace zav
