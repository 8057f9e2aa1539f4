#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// A stored Studio value that does not read. `reason()` is a short lower-case text ("not a number"),
// `path()` where it sits in the document ("layers[2].sound"); `what()` joins them.
class StudioDecodeError : public std::runtime_error {
public:
    explicit StudioDecodeError(std::string reason, std::string path = {});

    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }

    // The same failure seen from the value that holds it: `place` is a key ("sound") or an index ("[2]").
    StudioDecodeError within(std::string_view place) const;

private:
    std::string reason_;
    std::string path_;
};

// Parses stored Studio JSON. Text longer than kStudioMaxDocumentBytes, nested deeper than
// kStudioMaxJsonDepth or holding more than about kStudioMaxJsonValues values throws StudioDecodeError
// before anything is built from it; so does text that is not JSON.
nlohmann::json parseStudioJson(std::string_view text);

enum class StudioJsonStyle { compact, pretty };

// The text of a written value. With `sortKeys` objects list their keys in byte order (the form of
// stored documents); otherwise in the order the writers give. Slashes are not escaped.
std::string studioJsonText(const nlohmann::ordered_json& value, StudioJsonStyle style, bool sortKeys);

// Reading a whole document as a value: either the value or the reason it did not read.
template <typename T>
struct StudioReadResult {
    std::optional<T> value;
    std::string failure;

    explicit operator bool() const { return value.has_value(); }
};

// Parses `text` and reads it with `T::fromJson`; never throws a decode error.
template <typename T>
StudioReadResult<T> readStudioJson(std::string_view text) {
    try {
        return {T::fromJson(parseStudioJson(text)), {}};
    } catch (const StudioDecodeError& error) {
        return {std::nullopt, error.what()};
    }
}

// The canonical upper-case form of a UUID text in either case, or none when it is not one.
std::optional<std::string> canonicalUuid(std::string_view text);

// Standard Base64 with padding.
std::string encodeBase64(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

// printf's "%.<decimals>f" without the locale: always a point, correctly rounded.
std::string formatFixed(double value, int decimals);

// The whole number nearest to `value` (halves away from zero) as text.
std::string formatRounded(double value);

// Reading helpers shared by the document types. A member that is absent or JSON null counts as absent.
namespace studio_json {

using Json = nlohmann::json;

const Json* member(const Json& object, std::string_view key);

// Throws "not an object" / "not an array".
void requireObject(const Json& value);
void requireArray(const Json& value);

// Conversions that answer none for a value of the wrong kind.
std::optional<double> asDouble(const Json& value);        // a finite number
std::optional<std::int64_t> asInteger(const Json& value); // an integer, or a float with no fraction in range
std::optional<std::uint64_t> asUnsigned(const Json& value); // a JSON integer at or above 0, never via a float
std::optional<bool> asBool(const Json& value);
std::optional<std::string> asString(const Json& value);
std::optional<std::string> asUuid(const Json& value); // canonical upper-case text

// Strict readers: the member must be present (not null) and of the right kind, else StudioDecodeError
// with the key as path ("missing", "not a number", "not a whole number", "not true or false",
// "not a string", "not a uuid").
double requireDouble(const Json& object, std::string_view key);
std::int64_t requireInteger(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);
std::string requireString(const Json& object, std::string_view key);
std::string requireUuid(const Json& object, std::string_view key);

// Strict readers of optional members: absent or null gives none; a present value of the wrong kind throws.
std::optional<double> optionalDouble(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key);
std::optional<bool> optionalBool(const Json& object, std::string_view key);
std::optional<std::string> optionalString(const Json& object, std::string_view key);
std::optional<std::string> optionalUuid(const Json& object, std::string_view key);

// A list of finite numbers; throws when an element is not one.
std::vector<double> readDoubles(const Json& value);

// Runs `read` and reports a decode error from inside it as sitting under `place`.
template <typename Read>
auto within(std::string_view place, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const StudioDecodeError& error) {
        throw error.within(place);
    }
}

std::string indexPlace(std::size_t index);

} // namespace studio_json

} // namespace zav
