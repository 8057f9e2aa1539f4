#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zav {

// What a JSON text would build, found without building it: the deepest nesting of arrays and objects
// and a count of the values (every container and every value after a comma, so a text of n values
// counts between n / 2 and n). Brackets and commas inside strings do not count; a closing bracket with
// nothing open is ignored. The scan stops as soon as either passes its limit, so a hostile text never
// reaches the parser. Only a rough look before parsing: the parser refuses whatever else is wrong.
struct JSONTextShape {
    int depth = 0;
    std::size_t values = 0;
};

JSONTextShape scanJSONText(std::string_view text, int depthLimit, std::size_t valueLimit);

// Whether JSON brackets in `text` nest more than `limit` levels deep (brackets inside strings do not count).
bool nestsDeeperThan(std::string_view text, int limit);

// Whether every number in `value` is finite: JSON has no form for the others.
bool holdsOnlyFiniteNumbers(const nlohmann::json& value);

// A JSON number that is a whole number within 64 bits, as a decoder of integers takes it: an integer in
// range, or a number with a point and no fraction (3.0) from -2^63 up to below 2^63; none for anything
// else (booleans included).
std::optional<std::int64_t> wholeJSONNumber(const nlohmann::json& value);

} // namespace zav
