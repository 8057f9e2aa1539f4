#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

namespace zav {

// Reads a binary property list ("bplist00") into the JSON form of PropertyList.h. Our own reader rather
// than libplist 2.2's, which aborts the process on a string holding a zero character and takes time
// exponential in the depth of a file whose containers share their children.
//
// Every count, length, offset and reference is checked against the bytes before use. Refused, with a
// short reason in `whyNot`: a string holding a zero character or no valid Unicode, a dictionary key that
// is not a string, a reference to an object being read (a cycle), nesting deeper than `maxDepth`, more
// values than the file has bytes (containers shared many times over), and every marker this format does
// not define. Dates and UIDs read as null. Pure function, safe from any thread.
std::optional<nlohmann::json> readBinaryPropertyList(std::span<const std::uint8_t> bytes, int maxDepth,
                                                     std::string& whyNot);

} // namespace zav
