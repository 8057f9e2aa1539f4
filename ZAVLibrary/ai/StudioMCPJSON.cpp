/*
 * Writes JSON values as compact single-line text and reads lines back into values. The writer
 * walks a value recursively into one string and leaves by an exception when something cannot be
 * encoded, which studioMCPJSONData turns into its fallback text. The reader refuses NUL bytes and
 * deep nesting before it parses, and tries a second time with overflowing numbers replaced. For a
 * request that is not read whole, a separate scan works backwards from the end of the line to
 * recover the id, so that an answer can still name it.
 */
#include "ai/StudioMCPJSON.h"

#include "platform/JSONShape.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace zav {

namespace {

using nlohmann::json;

// Thrown inside the writer when a value cannot be encoded; the caller then gives "{}".
struct NotEncodable {};

// std::to_chars does not depend on the locale, so no decimal comma can slip in. 64 characters are
// ample: the longest 64-bit integer takes 20 and the shortest form of a double at most 24.
template <typename Number>
void writeNumber(std::string& out, Number number) {
    std::array<char, 64> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc()) {
        throw NotEncodable{};
    }
    out.append(digits.data(), end);
}

// Everything is appended to the one string, so an exception from deep inside leaves half a text
// behind; the caller drops it and does not return it.
void writeValue(std::string& out, const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        out += "null";
        break;
    case json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case json::value_t::number_integer:
        writeNumber(out, value.get<std::int64_t>());
        break;
    // Unsigned numbers have their own branch because the upper half of their range does not fit
    // the signed type: 18446744073709551615 would come out as -1.
    case json::value_t::number_unsigned:
        writeNumber(out, value.get<std::uint64_t>());
        break;
    case json::value_t::number_float: {
        const double number = value.get<double>();
        // std::to_chars would write "inf" or "nan" without an error, and neither is JSON.
        if (!std::isfinite(number)) {
            throw NotEncodable{};
        }
        // The shortest form that reads back as the same double; a whole number has no fraction.
        writeNumber(out, number);
        break;
    }
    case json::value_t::string:
        appendJSONString(out, value.get_ref<const std::string&>());
        break;
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const json& element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeValue(out, element);
        }
        out += ']';
        break;
    }
    case json::value_t::object: {
        // The map keeps its keys in byte order; a key with bad bytes changes when it is mended, so the
        // order is taken from the mended keys.
        std::vector<std::pair<std::string, const json*>> members;
        // The members hold copies of the keys but only pointers to the values, so the object must
        // stay unchanged until the loop below has written them.
        members.reserve(value.size());
        bool mended = false;
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string key = wellFormedUtf8(it.key());
            mended = mended || key != it.key();
            members.emplace_back(std::move(key), &it.value());
        }
        if (mended) {
            // Mending can change the order: a lone byte FF sorts after U+10000 (F0 90 80 80), but
            // as U+FFFD (EF BF BD) it sorts before it. Two bad keys may also become equal; both
            // are then written, and the stable sort keeps their earlier order.
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        out += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendJSONString(out, key);
            out += ':';
            writeValue(out, *member);
        }
        out += '}';
        break;
    }
    case json::value_t::binary:
    case json::value_t::discarded:
        throw NotEncodable{};
    }
}

} // namespace

std::string studioMCPJSONData(const json& value) {
    std::string out;
    try {
        writeValue(out, value);
    } catch (const NotEncodable&) {
        return "{}";
    }
    return out;
}

// A failure travels as an ordinary result with isError set, so the model gets to read the text,
// which a JSON-RPC error would not ensure.
json studioMCPToolResult(std::string_view text, bool isError) {
    return json{{"content", json::array({json{{"type", "text"}, {"text", std::string(text)}}})},
                {"isError", isError}};
}

namespace {

// Tells only which characters may occur in a number, not whether a run of them is one: "1-2"
// passes. Both users leave that decision to a real number or JSON parser.
bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The line with every number outside strings that no double holds written as null; none when it has none.
std::optional<std::string> overflowingNumbersAsNull(std::string_view line) {
    std::string written;
    written.reserve(line.size());
    bool changed = false;
    bool inString = false;
    for (std::size_t at = 0; at < line.size();) {
        const char c = line[at];
        if (inString) {
            written += c;
            // An escaped character is copied together with its backslash, so the quote in \" does
            // not end the string.
            if (c == '\\' && at + 1 < line.size()) {
                written += line[at + 1];
                at += 2;
                continue;
            }
            inString = c != '"';
            ++at;
            continue;
        }
        if (c == '"') {
            inString = true;
            written += c;
            ++at;
            continue;
        }
        // A JSON number starts with a minus sign or a digit, so the letter e in true or false is
        // copied like other text.
        if (c != '-' && (c < '0' || c > '9')) {
            written += c;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && isNumberCharacter(line[end])) {
            ++end;
        }
        const std::string_view token = line.substr(at, end - at);
        double value = 0;
        const auto read = std::from_chars(token.data(), token.data() + token.size(), value);
        // In {"a":1e309,"b":2} the first number becomes null and the second is copied, giving
        // {"a":null,"b":2}. A malformed token is copied too, so the second parse still refuses it.
        if (read.ec == std::errc::result_out_of_range) {
            written += "null";
            changed = true;
        } else {
            written += token;
        }
        at = end;
    }
    if (!changed) {
        // Without a replacement a second parse would fail just like the first, so the caller is
        // spared it.
        return std::nullopt;
    }
    return written;
}

} // namespace

std::optional<json> parseStudioMCPLine(std::string_view line) {
    // JSON has no room for a raw NUL byte, and the parser would take one for the end of the input.
    if (line.find('\0') != std::string_view::npos ||
        nestsDeeperThan(line, static_cast<int>(kDeepestStudioMCPNesting))) {
        return std::nullopt;
    }
    json value = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        // The parser refuses a number that overflows a double; such a request is still answered.
        if (const auto readable = overflowingNumbersAsNull(line)) {
            value = json::parse(readable->begin(), readable->end(), nullptr, /*allow_exceptions=*/false);
        }
    }
    // A failed parse yields a discarded value, which is not an object either, so this one test
    // covers broken text as well as arrays and plain values at the top level.
    if (!value.is_object()) {
        return std::nullopt;
    }
    return value;
}

// The view is shortened from its end, in the reverse order of the text. For
// {"method":"ping","id":7} the brace goes first, then 7 is taken, then the colon and the key are
// matched, and the comma before the key confirms a member.
std::optional<json> trailingStudioMCPRequestID(std::string_view text) {
    const auto trimEnd = [&text] {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                                 text.back() == '\n')) {
            text.remove_suffix(1);
        }
    };
    trimEnd();
    if (text.empty() || text.back() != '}') {
        return std::nullopt;
    }
    // Just one brace is removed. {"params":{"id":7}} therefore still ends in a brace, and the
    // nested id is not mistaken for that of the request.
    text.remove_suffix(1);
    trimEnd();
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t start = text.size();
    if (text.back() == '"') {
        // Back to the opening quote: one not preceded by an odd run of backslashes.
        std::size_t at = text.size() - 1;
        for (;;) {
            if (at == 0) {
                return std::nullopt;
            }
            --at;
            if (text[at] != '"') {
                continue;
            }
            // In the id "a\"b" the quote before b follows one backslash, an odd number, so it
            // belongs to the string and the search goes on to the quote before a.
            std::size_t slashes = 0;
            while (at > slashes && text[at - slashes - 1] == '\\') {
                ++slashes;
            }
            if (slashes % 2 == 0) {
                break;
            }
        }
        start = at;
    } else {
        while (start > 0 && isNumberCharacter(text[start - 1])) {
            --start;
        }
    }
    const std::string_view token = text.substr(start);
    // A value such as null or a closing bracket ends in no number character, which leaves the
    // token empty.
    if (token.empty()) {
        return std::nullopt;
    }
    json id = json::parse(token.begin(), token.end(), nullptr, /*allow_exceptions=*/false);
    if (!id.is_string() && !id.is_number()) {
        return std::nullopt;
    }
    text = text.substr(0, start);
    trimEnd();
    if (text.empty() || text.back() != ':') {
        return std::nullopt;
    }
    text.remove_suffix(1);
    trimEnd();
    if (!text.ends_with("\"id\"")) {
        return std::nullopt;
    }
    text.remove_suffix(4);
    trimEnd();
    // A key written "a\"id" also ends in the four characters matched above; the backslash left
    // before them shows that it is not the member id.
    if (text.empty() || (text.back() != ',' && text.back() != '{')) {
        return std::nullopt;
    }
    return id;
}

} // namespace zav
