#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <vector>

// Property lists held as JSON values: a dictionary is an object, an array an array, a string a string,
// an integer an integer, a real a floating-point number, a Boolean a Boolean and data a binary value
// (nlohmann::json::binary_t). Pure functions over bytes, safe from any thread.
namespace zav {

// Parses a binary ("bplist00", our own reader) or XML (libplist) property list. Dates and UIDs, which
// nothing here stores, come back as null. None, logged with the reason, when the bytes are no property
// list; that includes a string or key holding a zero character or text that is not Unicode, and a
// binary file whose containers share children so often that it would expand beyond its own size.
std::optional<nlohmann::json> parsePropertyList(std::span<const std::uint8_t> bytes);

// The binary form ("bplist00") of `value`. Equal strings are written once. None when the value holds a
// null or a string that is not UTF-8, which a property list cannot represent.
//
// The writer is our own: libplist 2.2's binary writer takes time quadratic in the number of
// dictionaries, which is minutes for the tens of thousands of entries of an analysis cache.
std::optional<std::vector<std::uint8_t>> binaryPropertyList(const nlohmann::json& value);

// The property list in `file`; none when the file cannot be read, is larger than `largest` bytes (it is
// not read then) or holds no property list. Any thread.
std::optional<nlohmann::json> readPropertyListFile(const std::filesystem::path& file, std::uintmax_t largest);

} // namespace zav
