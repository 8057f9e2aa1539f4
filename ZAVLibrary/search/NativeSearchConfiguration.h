#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zav {

// The user's search options and the catalogue's search vocabulary, read fresh for every search.
// A plain value that may be handed to background work.
struct NativeSearchConfiguration {
    std::string mode = "balanced"; // "balanced" (shown as "Smart"), "describe", "keyword", "name", or other
    std::string columns = "all";   // "all", "name", "tags" or "category"
    std::string exact;             // required phrases, comma-separated, as typed
    std::string exclude;           // excluded phrases, comma-separated, as typed
    bool translate = true;         // translate Portuguese queries to English
    bool thesaurus = true;         // expand queries with synonyms
    std::map<std::string, std::vector<std::string>> traitWords;   // trait name -> words that ask for it
    std::vector<std::vector<std::string>> synonyms;               // synonym groups
    std::map<std::string, std::vector<std::string>> translations; // source phrase -> English words

    bool operator==(const NativeSearchConfiguration&) const = default;
};

// Reads the configuration from the library state dictionary and the catalogue (both JSON objects).
// State keys: "native:search-mode", "native:search-columns", "native:search-exact",
// "native:search-exclude" (strings) and "native:search-translate", "native:search-thesaurus"
// (Booleans). Catalogue keys: "traits" (each trait's "words"), "synonyms", "translations". Never
// fails: anything missing or of another shape takes its default (a value whose shape is wrong
// anywhere reads as a whole as the default, except that a trait whose "words" are unusable still gets
// an entry with no words).
NativeSearchConfiguration readSearchConfiguration(const nlohmann::json& state, const nlohmann::json& catalog);

// The state's part alone (mode, columns, exact, exclude, translate, thesaurus); the catalogue's words are
// left empty.
NativeSearchConfiguration readSearchSettings(const nlohmann::json& state);

// Whether two configurations hold the same state settings (the catalogue's words are not compared).
bool sameSearchSettings(const NativeSearchConfiguration& one, const NativeSearchConfiguration& other);

// Catalogue readers shared with other parts of search. Each gives an empty value when the entry is
// missing or not exactly of its shape.
std::vector<std::vector<std::string>> catalogSynonyms(const nlohmann::json& catalog);
std::map<std::string, std::vector<std::string>> catalogTranslations(const nlohmann::json& catalog);
std::map<std::string, std::vector<std::string>> catalogTraitWords(const nlohmann::json& catalog);

} // namespace zav
