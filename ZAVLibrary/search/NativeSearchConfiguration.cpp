/*
 * Reads search options from the state JSON and search vocabulary from the catalogue JSON into one
 * plain configuration value. Each reader looks its key up through the same null-returning lookup,
 * checks the type before converting, and falls back to a default, so a wrong shape does not reach
 * a throwing conversion. The settings half can be read and compared alone; the full read builds on
 * it and then adds the three vocabulary tables.
 */
#include "search/NativeSearchConfiguration.h"

#include <optional>

namespace zav {
namespace {

using nlohmann::json;

// The pointer refers into the given object, so it is valid only while that object lives unchanged.
// A non-object gives null here, which lets callers pass a JSON value of another type, such as null
// or an array.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string stateString(const json& state, const char* key, const char* fallback) {
    const json* value = member(state, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

bool stateBool(const json& state, const char* key, bool fallback) {
    const json* value = member(state, key);
    return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

// All or nothing: ["hit", 5] gives no list rather than ["hit"], while an empty array is a valid
// empty list. Callers rely on that difference to tell bad data from no words.
std::optional<std::vector<std::string>> stringList(const json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const json& element : value) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        list.push_back(element.get<std::string>());
    }
    return list;
}

} // namespace

std::vector<std::vector<std::string>> catalogSynonyms(const json& catalog) {
    const json* value = member(catalog, "synonyms");
    if (value == nullptr || !value->is_array()) {
        return {};
    }
    std::vector<std::vector<std::string>> groups;
    groups.reserve(value->size());
    for (const json& group : *value) {
        std::optional<std::vector<std::string>> words = stringList(group);
        // One bad group discards the groups already read, so [["hit", "impact"], ["boom", 5]]
        // yields no synonyms at all.
        if (!words) {
            return {};
        }
        groups.push_back(std::move(*words));
    }
    return groups;
}

std::map<std::string, std::vector<std::string>> catalogTranslations(const json& catalog) {
    const json* value = member(catalog, "translations");
    if (value == nullptr || !value->is_object()) {
        return {};
    }
    std::map<std::string, std::vector<std::string>> table;
    for (const auto& [key, entry] : value->items()) {
        std::optional<std::vector<std::string>> words = stringList(entry);
        if (!words) {
            return {};
        }
        // Keys of a JSON object are unique, so emplace does not drop an entry here.
        table.emplace(key, std::move(*words));
    }
    return table;
}

std::map<std::string, std::vector<std::string>> catalogTraitWords(const json& catalog) {
    const json* value = member(catalog, "traits");
    if (value == nullptr || !value->is_object()) {
        return {};
    }
    std::map<std::string, std::vector<std::string>> traits;
    for (const auto& [name, trait] : value->items()) {
        if (!trait.is_object()) {
            return {};
        }
        const json* words = member(trait, "words");
        // Unusable words cost only this trait its list, and its name stays in the table; a trait
        // that is not an object empties the whole table above.
        traits.emplace(name, words != nullptr ? stringList(*words).value_or(std::vector<std::string>{})
                                              : std::vector<std::string>{});
    }
    return traits;
}

NativeSearchConfiguration readSearchSettings(const json& state) {
    NativeSearchConfiguration configuration;
    // Only the JSON type is checked, so a string outside the known modes or columns passes through
    // unchanged and consumers must cope with it.
    configuration.mode = stateString(state, "native:search-mode", "balanced");
    configuration.columns = stateString(state, "native:search-columns", "all");
    configuration.exact = stateString(state, "native:search-exact", "");
    configuration.exclude = stateString(state, "native:search-exclude", "");
    configuration.translate = stateBool(state, "native:search-translate", true);
    configuration.thesaurus = stateBool(state, "native:search-thesaurus", true);
    return configuration;
}

bool sameSearchSettings(const NativeSearchConfiguration& one, const NativeSearchConfiguration& other) {
    // Fields are listed by hand, so a setting added to readSearchSettings must be added here too,
    // or a change to it goes unnoticed.
    return one.mode == other.mode && one.columns == other.columns && one.exact == other.exact &&
           one.exclude == other.exclude && one.translate == other.translate && one.thesaurus == other.thesaurus;
}

NativeSearchConfiguration readSearchConfiguration(const json& state, const json& catalog) {
    NativeSearchConfiguration configuration = readSearchSettings(state);
    configuration.traitWords = catalogTraitWords(catalog);
    configuration.synonyms = catalogSynonyms(catalog);
    configuration.translations = catalogTranslations(catalog);
    return configuration;
}

} // namespace zav
