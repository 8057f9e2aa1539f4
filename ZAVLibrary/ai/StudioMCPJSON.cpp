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

template <typename Number>
void writeNumber(std::string& out, Number number) {
    std::array<char, 64> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc()) {
        throw NotEncodable{};
    }
    out.append(digits.data(), end);
}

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
    case json::value_t::number_unsigned:
        writeNumber(out, value.get<std::uint64_t>());
        break;
    case json::value_t::number_float: {
        const double number = value.get<double>();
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
        members.reserve(value.size());
        bool mended = false;
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string key = wellFormedUtf8(it.key());
            mended = mended || key != it.key();
            members.emplace_back(std::move(key), &it.value());
        }
        if (mended) {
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

json studioMCPToolResult(std::string_view text, bool isError) {
    return json{{"content", json::array({json{{"type", "text"}, {"text", std::string(text)}}})},
                {"isError", isError}};
}

std::optional<json> parseStudioMCPLine(std::string_view line) {
    // JSON has no room for a raw NUL byte, and the parser would take one for the end of the input.
    if (line.find('\0') != std::string_view::npos ||
        nestsDeeperThan(line, static_cast<int>(kDeepestStudioMCPNesting))) {
        return std::nullopt;
    }
    json value = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) {
        return std::nullopt;
    }
    return value;
}

} // namespace zav
