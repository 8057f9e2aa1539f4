/*
 * Turns Studio sounds and recovery entries into JSON texts and back, and reads, compares and
 * builds the lists of texts that hold them in the app's state. A list is handled as plain strings,
 * so one entry that no longer decodes does not stop the others from being read. Encoding and
 * decoding report failure as an empty optional, while the `fromJson` beneath them throws. Both
 * list types, plain strings and shared ones, run through the same templates.
 */
#include "composition/store/StudioStoredTexts.h"

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioLimits.h"
#include "model/NativeStateValues.h"

#include <exception>

namespace zav {

nlohmann::ordered_json StudioRecovered::toJson() const {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    value["mix"] = mix.toJson();
    value["closed"] = closed.secondsSinceReferenceDate;
    return value;
}

StudioRecovered StudioRecovered::fromJson(const nlohmann::json& value) {
    studio_json::requireObject(value);
    const nlohmann::json* mix = studio_json::member(value, "mix");
    if (!mix) {
        throw StudioDecodeError("missing", "mix");
    }
    // `within` is given the key "mix" around the nested read, and `closed` starts empty until the
    // next line fills it.
    StudioRecovered entry{studio_json::within("mix", [&] { return StudioMix::fromJson(*mix); }), {}};
    entry.closed.secondsSinceReferenceDate = studio_json::requireDouble(value, "closed");
    return entry;
}

std::vector<std::string> storedTextList(const nlohmann::json* value) {
    const nlohmann::json* array = storedArray(value);
    if (!array) {
        return {};
    }
    // All elements are checked before one is copied, so a single non-string gives an empty list,
    // not a shortened one: ["a", 5] reads as {}.
    for (const nlohmann::json& element : *array) {
        if (!element.is_string()) {
            return {};
        }
    }
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const nlohmann::json& element : *array) {
        texts.push_back(element.get_ref<const std::string&>());
    }
    return texts;
}

namespace {

const std::string& storedTextOf(const std::string& text) {
    return text;
}
// Dereferenced without a check, so the pointers in a shared list must not be null.
const std::string& storedTextOf(const std::shared_ptr<const std::string>& text) {
    return *text;
}

template <typename Texts>
bool storedTextsEqual(const nlohmann::json* value, const Texts& texts) {
    // Agrees with `storedTextList` without building its vector: a value that reads as empty equals
    // only an empty list. For example, ["a", 5] against no texts differs in size, 2 to 0, yet
    // compares equal because the stored list reads as {}.
    const nlohmann::json* array = storedArray(value);
    if (!array) {
        return texts.empty();
    }
    if (array->size() != texts.size()) {
        // Only a list that reads as empty (an element is not text) can equal no texts.
        return texts.empty() && storedTextList(value).empty();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const nlohmann::json& element = (*array)[i];
        if (!element.is_string()) {
            return false; // the stored list reads as empty, and `texts` is not
        }
        if (element.get_ref<const std::string&>() != storedTextOf(texts[i])) {
            return false;
        }
    }
    return true;
}

template <typename Texts>
nlohmann::json textsValue(const Texts& texts) {
    nlohmann::json array = nlohmann::json::array();
    // Reserving on the underlying array avoids repeated growth, which `push_back` on the JSON
    // value would otherwise cause.
    array.get_ref<nlohmann::json::array_t&>().reserve(texts.size());
    for (const auto& text : texts) {
        array.push_back(storedTextOf(text));
    }
    return array;
}

} // namespace

bool storedTextListEquals(const nlohmann::json* value, const std::vector<std::string>& texts) {
    return storedTextsEqual(value, texts);
}

bool storedTextListEquals(const nlohmann::json* value, const std::vector<std::shared_ptr<const std::string>>& texts) {
    return storedTextsEqual(value, texts);
}

nlohmann::json textListValue(const std::vector<std::string>& texts) {
    return textsValue(texts);
}

nlohmann::json textListValue(const std::vector<std::shared_ptr<const std::string>>& texts) {
    return textsValue(texts);
}

namespace {

// A text the reader would refuse is no text: writing it would hide the sound behind an unreadable entry.
std::optional<std::string> storableStudioText(const nlohmann::ordered_json& value) {
    std::string text = studioJsonText(value, StudioJsonStyle::compact, false);
    // A text of exactly the limit is still stored; one byte more is refused.
    if (text.size() > kStudioMaxDocumentBytes) {
        return std::nullopt;
    }
    return text;
}

template <typename T>
std::optional<T> decodeStoredStudioText(std::string_view text) {
    // Parsing and `fromJson` share one try block, so bad syntax and a wrong shape end the same way
    // for the caller.
    try {
        return T::fromJson(parseStudioJson(text));
    } catch (const std::exception&) {
        // Not JSON, another shape, too large or too deep: an unreadable entry.
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> encodeStudioMixText(const StudioMix& mix) {
    // Only the JSON library's own exceptions become none here; others, such as running out of
    // memory, pass on to the caller.
    try {
        return storableStudioText(mix.toJson());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> encodeRecoveredText(const StudioRecovered& entry) {
    try {
        return storableStudioText(entry.toJson());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<StudioMix> decodeStudioMixText(std::string_view text) {
    return decodeStoredStudioText<StudioMix>(text);
}

std::optional<StudioRecovered> decodeRecoveredText(std::string_view text) {
    return decodeStoredStudioText<StudioRecovered>(text);
}

} // namespace zav
