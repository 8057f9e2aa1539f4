/*
 * Reads loosely typed JSON values as plain C++ ones, testing the stored kind before each
 * conversion so that a mismatch gives a default or nothing. The two setting readers first ask the
 * typed readers, which cover Booleans and numbers, and only then try to interpret a text. Real
 * numbers in texts pass a strict grammar check before the C library converts them.
 */
#include "model/NativeStateValues.h"

#include "platform/JSONShape.h"

#include <cstdlib>
#include <locale.h>

namespace zav {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII only, so the result does not depend on the locale; other bytes pass unchanged.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `lowerCase` must already be in lower case, since only `text` is folded.
bool equalsLowerCased(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lowerAscii(text[i]) != lowerCase[i]) {
            return false;
        }
    }
    return true;
}

// Whether the text is a decimal number with nothing around it.
bool isDecimalReal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "+" fail.
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        // An exponent mark needs digits: "1e5" passes, "1e" and "1e+" do not.
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == text.size();
}

// The "C" locale, so that the decimal point is "." whatever locale the application runs in.
locale_t numericLocale() {
    // Made once, on the first call, and kept for the life of the process. In a locale with a
    // decimal comma, plain strtod would stop at the point and read "1.5" as 1.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::optional<double> parseDecimalReal(std::string_view text) {
    // strtod alone would also take leading spaces, "inf", "nan" and hex, and would ignore trailing
    // text. After this check the whole text is known to be a number, so no end pointer is needed.
    if (!isDecimalReal(text)) {
        return std::nullopt;
    }
    const std::string copy(text); // strtod needs a terminated string
    // Out of range gives infinity or zero with the number's sign, as the text's value would round to.
    return strtod_l(copy.c_str(), nullptr, numericLocale());
}

bool readBooleanSetting(const nlohmann::json* value, bool fallback) {
    if (value == nullptr) {
        return fallback;
    }
    if (const auto truth = storedBoolean(value)) {
        return *truth;
    }
    // Only the three listed words switch a setting off; "no" reads as true, not as the fallback.
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        return !(equalsLowerCased(text, "0") || equalsLowerCased(text, "false") || equalsLowerCased(text, "off"));
    }
    return fallback;
}

double readRealSetting(const nlohmann::json* value, double fallback) {
    if (value == nullptr) {
        return fallback;
    }
    if (const auto number = storedNumber(value)) {
        return *number;
    }
    // A text with a unit, such as "12 dB", gives the fallback, not 12.
    if (value->is_string()) {
        return parseDecimalReal(value->get_ref<const std::string&>()).value_or(fallback);
    }
    return fallback;
}

std::optional<std::string> storedString(const nlohmann::json* value) {
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<bool> storedBoolean(const nlohmann::json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number_float()) {
        return value->get<double>() != 0;
    }
    // `is_number_integer` also holds for unsigned values, so this test must come first for them to
    // be read in their own type.
    if (value->is_number_unsigned()) {
        return value->get<std::uint64_t>() != 0;
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>() != 0;
    }
    return std::nullopt;
}

std::optional<double> storedNumber(const nlohmann::json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1.0 : 0.0;
    }
    // Integers beyond 2^53 are rounded to the nearest double.
    if (value->is_number()) {
        return value->get<double>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> storedInteger(const nlohmann::json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1 : 0;
    }
    return wholeJSONNumber(*value);
}

// Returns the pointer it was given, not a copy, so the caller does not own the result.
const nlohmann::json* storedArray(const nlohmann::json* value) {
    return value != nullptr && value->is_array() ? value : nullptr;
}

const nlohmann::json* storedObject(const nlohmann::json* value) {
    return value != nullptr && value->is_object() ? value : nullptr;
}

} // namespace zav
