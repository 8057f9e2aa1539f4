#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// How values of the state dictionary are read. A reader takes a value only when it has the kind it
// expects and otherwise gives its default: a value of the wrong kind is never an error. JSON Booleans and
// numbers count as one kind, as they do in the file's original format: true reads as the number 1, false
// as 0, and any number other than 0 reads as true. `nullptr` stands for an absent key.
namespace zav {

// Absent: the default. A number or Boolean: its truth. A text: false when its lower-cased form is "0",
// "false" or "off", else true (no trimming: " off" is true). Anything else: the default.
bool readBooleanSetting(const nlohmann::json* value, bool fallback);

// Absent: the default. A number or Boolean: its value. A text that is a whole decimal number: its value
// (out of range: infinite or 0 with its sign). Anything else: the default.
double readRealSetting(const nlohmann::json* value, double fallback);

// The value of a text written as a decimal real number: an optional sign, digits with an optional
// fraction (or a fraction alone), an optional exponent, nothing around it. No "inf", "nan" or hex.
std::optional<double> parseDecimalReal(std::string_view text);

// The typed readers for every other key.
std::optional<std::string> storedString(const nlohmann::json* value);
std::optional<bool> storedBoolean(const nlohmann::json* value); // a Boolean or a number
std::optional<double> storedNumber(const nlohmann::json* value); // a number or a Boolean
// An integer, a real without a fraction inside the 64-bit range, or a Boolean.
std::optional<std::int64_t> storedInteger(const nlohmann::json* value);
// The array or object itself (valid until the state changes), or null.
const nlohmann::json* storedArray(const nlohmann::json* value);
const nlohmann::json* storedObject(const nlohmann::json* value);

} // namespace zav
