/*
 * Checks JSON before and after parsing. scanJSONText walks the raw text once and keeps only
 * counters, so its cost does not depend on what a parser would build; the other checks look at
 * values already parsed.
 */
#include "platform/JSONShape.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zav {

// For "[1,2,[3]]" the two brackets and two commas give values 4 and depth 2. When a limit is
// passed the scan stops early, so the result then proves only that the limit was exceeded.
JSONTextShape scanJSONText(std::string_view text, int depthLimit, std::size_t valueLimit) {
    JSONTextShape shape;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // An escape covers exactly one character: after two backslashes a quote closes the
            // string, after one it does not.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            ++depth;
            ++shape.values;
            shape.depth = std::max(shape.depth, depth);
            break;
        case ']':
        case '}':
            if (depth > 0) {
                --depth;
            }
            break;
        case ',':
            ++shape.values;
            break;
        default:
            break;
        }
        if (shape.depth > depthLimit || shape.values > valueLimit) {
            break;
        }
    }
    return shape;
}

// The value limit is set out of reach, so only depth can end the scan early.
bool nestsDeeperThan(std::string_view text, int limit) {
    return scanJSONText(text, limit, std::numeric_limits<std::size_t>::max()).depth > limit;
}

// Recurses once per nesting level, so the depth of the value bounds the stack used. Integers,
// strings, booleans and null pass.
bool holdsOnlyFiniteNumbers(const nlohmann::json& value) {
    if (value.is_number_float()) {
        return std::isfinite(value.get<double>());
    }
    if (value.is_structured()) {
        for (const auto& item : value) {
            if (!holdsOnlyFiniteNumbers(item)) {
                return false;
            }
        }
    }
    return true;
}

std::optional<std::int64_t> wholeJSONNumber(const nlohmann::json& value) {
    // Tested first because is_number_integer is also true for unsigned values, and one above 2^63
    // - 1 would turn negative in the signed read.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // 3.0 gives 3, while 3.5 truncates to 3, differs from itself and gives none.
        const double number = value.get<double>();
        // 2^63 itself does not fit; every double below it that is whole does.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

} // namespace zav
