#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The one JSON encoding of the AI connection (every line on the relay's standard output and on the
// socket, and the JSON texts inside tool results), the tool result record, and the reading of one line.
namespace zav {

// The longest line the relay reads from its standard input or from the socket, without the line feed.
// A longer line is skipped whole (a tool result with twelve video pictures stays far below it).
inline constexpr std::size_t kLongestStudioMCPLine = 8 * 1024 * 1024;

// The deepest nesting of arrays and objects a line may have; a deeper line is skipped like one that is
// not JSON (no tool's arguments or result comes near it).
inline constexpr std::size_t kDeepestStudioMCPNesting = 128;

// `value` as compact JSON: no blanks or line breaks, the members of every object in ascending byte
// order of their keys, "/" written as "\/", other characters as UTF-8 (control characters escaped),
// integral numbers without a fraction and other doubles in their shortest round-trip form. Text that is
// not well-formed UTF-8 is written with U+FFFD in place of the bad bytes. A value that JSON cannot
// carry (a non-finite number, binary data, a discarded value) gives "{}".
std::string studioMCPJSONData(const nlohmann::json& value);

// The MCP tool result: {"content": [{"type": "text", "text": text}], "isError": isError}.
nlohmann::json studioMCPToolResult(std::string_view text, bool isError);

// One line read from the other side as a JSON object; none when it is not JSON, is nested deeper than
// kDeepestStudioMCPNesting, or its top level is not an object. A number too large for a double (1e309,
// valid JSON) is read as null, so the request is answered as one whose value is missing.
std::optional<nlohmann::json> parseStudioMCPLine(std::string_view line);

// The id of a request line that will not be read whole, from the line's end: the number or string of a
// last member "id" (as the MCP clients write their requests); none otherwise.
std::optional<nlohmann::json> trailingStudioMCPRequestID(std::string_view lineEnd);

} // namespace zav
