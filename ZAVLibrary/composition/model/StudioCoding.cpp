/*
 * Holds the shared tools for Studio documents: errors that know their place, guarded parsing and
 * writing of JSON, UUID, Base64 and number text, and typed access to JSON members. The typed
 * readers come in layers. An as… function converts a value or gives nullopt, requireAs and
 * optionalAs turn that into a decision about a key, and the named require… and optional… functions
 * pair one converter with its reason. Failures leave as StudioDecodeError, whose path grows from
 * the inside out through within().
 */
#include "composition/model/StudioCoding.h"

#include "composition/model/StudioLimits.h"
#include "platform/JSONShape.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace zav {

// The base class is initialised before the members, so the message is built while reason and path
// still hold their text; only then are they moved. A path "length" with the reason "missing" gives
// "length: missing", and an empty path gives the bare reason.
StudioDecodeError::StudioDecodeError(std::string reason, std::string path)
    : std::runtime_error(path.empty() ? reason : path + ": " + reason)
    , reason_(std::move(reason))
    , path_(std::move(path)) {}

// Returns a new error with the place put in front and leaves this one unchanged. "length" within
// "[3]" becomes "[3].length", and that within "studioPresets" becomes "studioPresets[3].length".
// With no path yet, the place alone becomes the path.
StudioDecodeError StudioDecodeError::within(std::string_view place) const {
    std::string joined(place);
    if (!path_.empty()) {
        // An index follows its list directly, so a dot is added only in front of a name.
        if (path_.front() != '[') {
            joined += '.';
        }
        joined += path_;
    }
    return StudioDecodeError(reason_, std::move(joined));
}

// The limits are tested from the cheapest to the dearest: the byte count, then a scan of the text,
// and only then the parse that builds the whole tree. A document exactly at a limit still passes.
nlohmann::json parseStudioJson(std::string_view text) {
    if (text.size() > kStudioMaxDocumentBytes) {
        throw StudioDecodeError("document too large");
    }
    const JSONTextShape shape = scanJSONText(text, kStudioMaxJsonDepth, kStudioMaxJsonValues);
    if (shape.depth > kStudioMaxJsonDepth) {
        throw StudioDecodeError("document nested too deeply");
    }
    if (shape.values > kStudioMaxJsonValues) {
        throw StudioDecodeError("document holds too many values");
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        // The library's own exceptions are turned into StudioDecodeError, so callers have one type
        // to handle for bad text.
        throw StudioDecodeError("not valid json");
    }
}

std::string studioJsonText(const nlohmann::ordered_json& value, StudioJsonStyle style, bool sortKeys) {
    // An indent of 2 spreads the document over lines; -1 makes the library write it on a single
    // line.
    const int indent = style == StudioJsonStyle::pretty ? 2 : -1;
    // Text that is not UTF-8 (a file name, say) is written with replacement characters rather than
    // failing the whole document.
    constexpr auto handler = nlohmann::ordered_json::error_handler_t::replace;
    // ordered_json keeps the order in which members were added, while plain json stores them
    // sorted by key. Copying into the plain type therefore sorts the objects at each depth; lists
    // keep their order.
    if (sortKeys) {
        const nlohmann::json sorted = value;
        return sorted.dump(indent, ' ', false, handler);
    }
    return value.dump(indent, ' ', false, handler);
}

// Accepts 36 characters grouped 8-4-4-4-12 and returns them with the letters in upper case, so two
// spellings of one UUID compare equal as text. Braces or missing dashes give nullopt.
std::optional<std::string> canonicalUuid(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        char& c = result[i];
        // The four dash positions are handled first; a dash anywhere else falls through to the
        // last branch and is refused.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return std::nullopt;
            }
        } else if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return result;
}

namespace {
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The reverse of kBase64Digits. The padding sign '=' gives -1 like any foreign character, so
// decodeBase64 has to deal with it before calling this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}
} // namespace

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Rounds up to whole groups: 3 bytes need 4 characters, 4 bytes need 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Packs three bytes into 24 bits and cuts them into four numbers of 6 bits, highest first.
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kBase64Digits[(group >> 18) & 63];
        text += kBase64Digits[(group >> 12) & 63];
        text += kBase64Digits[(group >> 6) & 63];
        text += kBase64Digits[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and the missing low bits stay zero. The single byte 0x4D
        // gives the digits 19 and 16, thus "TQ=="; 0x4D 0x61 gives "TWE=".
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            group |= std::uint32_t{bytes[i + 1]} << 8;
        }
        text += kBase64Digits[(group >> 18) & 63];
        text += kBase64Digits[(group >> 12) & 63];
        text += rest == 2 ? kBase64Digits[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// Reads padded text only: a length that is not a multiple of 4, a line break or any other foreign
// character gives nullopt. Empty text is valid and gives an empty vector, which callers must tell
// apart from nullopt.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + static_cast<std::size_t>(j)];
            // Padding counts only in the last two places of the last group. Elsewhere '=' goes on
            // to base64Value and fails there, as in "T===".
            if (c == '=' && last && j >= 2) {
                values[j] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) {
                return std::nullopt; // a digit after padding
            }
            values[j] = base64Value(c);
            if (values[j] < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t group =
            (static_cast<std::uint32_t>(values[0]) << 18) | (static_cast<std::uint32_t>(values[1]) << 12) |
            (static_cast<std::uint32_t>(values[2]) << 6) | static_cast<std::uint32_t>(values[3]);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        // Each padding sign stands for one byte that was not there: "TWE=" yields two bytes,
        // "TQ==" one.
        if (padding < 2) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<std::uint8_t>(group));
        }
    }
    return bytes;
}

// Uses to_chars, so the decimal sign is a point whatever the locale. The largest double has 309
// digits before the point; with a sign and the point that leaves room for 89 decimals.
std::string formatFixed(double value, int decimals) {
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

// Halves round away from zero: 2.5 gives "3" and -2.5 gives "-3".
std::string formatRounded(double value) {
    const double rounded = std::round(value);
    // -0.4 rounds to negative zero, which compares equal to 0 and so is caught here.
    if (rounded == 0) {
        return "0"; // never "-0"
    }
    return formatFixed(rounded, 0);
}

namespace studio_json {

// Treats a null member, an absent one and a value that is not an object alike, as nullptr. The
// optional… readers rest on this: a null reads as not set. The pointer refers into the object and
// lasts only as long as that value does.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

// The error carries no place, since this function knows only the value; a caller adds it through
// within.
void requireObject(const Json& value) {
    if (!value.is_object()) {
        throw StudioDecodeError("not an object");
    }
}

void requireArray(const Json& value) {
    if (!value.is_array()) {
        throw StudioDecodeError("not an array");
    }
}

std::optional<double> asDouble(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// The bound lies just under the largest 64-bit integer, about 9.223e18, so a larger float is
// turned away before any conversion that could overflow. Numbers stored as integers skip this
// test.
std::optional<std::int64_t> asInteger(const Json& value) {
    // A whole number written with a point ("2.0") reads, within ±9.2e18; anything with a fraction does not.
    if (value.is_number_float() && std::fabs(value.get<double>()) > 9.2e18) {
        return std::nullopt;
    }
    return wholeJSONNumber(value);
}

std::optional<std::uint64_t> asUnsigned(const Json& value) {
    // Tested first because values above the signed range, which the parser stores as unsigned,
    // would be mangled by the signed read below. That branch serves numbers stored as signed, such
    // as those set from an int in code. Unlike asInteger, "2.0" does not read here.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

std::optional<bool> asBool(const Json& value) {
    if (!value.is_boolean()) {
        return std::nullopt;
    }
    return value.get<bool>();
}

std::optional<std::string> asString(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

std::optional<std::string> asUuid(const Json& value) {
    // get_ref throws on a value of another type, so this test has to come before it.
    if (!value.is_string()) {
        return std::nullopt;
    }
    return canonicalUuid(value.get_ref<const std::string&>());
}

namespace {

const Json& required(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        throw StudioDecodeError("missing", std::string(key));
    }
    return *value;
}

// Returns the bare value and throws "missing" or the given reason, both with the key as their
// place. The test below asks whether the optional holds something, not what it holds, so a false
// read by asBool is a valid result.
template <typename Convert>
auto requireAs(const Json& object, std::string_view key, Convert convert, const char* reason) {
    auto converted = convert(required(object, key));
    if (!converted) {
        throw StudioDecodeError(reason, std::string(key));
    }
    return *converted;
}

// Absent or null gives nullopt, but a value of the wrong kind still throws, so a mistake is not
// taken for a setting left out. The return type is spelt out because it could not be deduced from
// a bare nullopt.
template <typename Convert>
auto optionalAs(const Json& object, std::string_view key, Convert convert, const char* reason)
    -> decltype(convert(object)) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    auto converted = convert(*value);
    if (!converted) {
        throw StudioDecodeError(reason, std::string(key));
    }
    return converted;
}

// These reasons end up after the path in the message, as in "length: not a number".
constexpr const char* kNotNumber = "not a number";
constexpr const char* kNotWhole = "not a whole number";
constexpr const char* kNotBool = "not true or false";
constexpr const char* kNotString = "not a string";
constexpr const char* kNotUuid = "not a uuid";

} // namespace

double requireDouble(const Json& object, std::string_view key) {
    return requireAs(object, key, asDouble, kNotNumber);
}
std::int64_t requireInteger(const Json& object, std::string_view key) {
    return requireAs(object, key, asInteger, kNotWhole);
}
bool requireBool(const Json& object, std::string_view key) {
    return requireAs(object, key, asBool, kNotBool);
}
std::string requireString(const Json& object, std::string_view key) {
    return requireAs(object, key, asString, kNotString);
}
std::string requireUuid(const Json& object, std::string_view key) {
    return requireAs(object, key, asUuid, kNotUuid);
}

std::optional<double> optionalDouble(const Json& object, std::string_view key) {
    return optionalAs(object, key, asDouble, kNotNumber);
}
std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key) {
    return optionalAs(object, key, asInteger, kNotWhole);
}
std::optional<bool> optionalBool(const Json& object, std::string_view key) {
    return optionalAs(object, key, asBool, kNotBool);
}
std::optional<std::string> optionalString(const Json& object, std::string_view key) {
    return optionalAs(object, key, asString, kNotString);
}
std::optional<std::string> optionalUuid(const Json& object, std::string_view key) {
    return optionalAs(object, key, asUuid, kNotUuid);
}

// Stops at the first element that is not a finite number and names it by index, "[2]" for the
// third. A null inside the list counts as such an element; it is not skipped.
std::vector<double> readDoubles(const Json& value) {
    requireArray(value);
    std::vector<double> numbers;
    numbers.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto number = asDouble(value[i]);
        if (!number) {
            throw StudioDecodeError(kNotNumber, indexPlace(i));
        }
        numbers.push_back(*number);
    }
    return numbers;
}

// The leading bracket is what StudioDecodeError::within looks for when it decides to leave out the
// dot, so the two must change together.
std::string indexPlace(std::size_t index) {
    return "[" + std::to_string(index) + "]";
}

} // namespace studio_json

} // namespace zav
