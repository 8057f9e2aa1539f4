#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The one setting that decides whether searches show matches by meaning and sound or file-name matches,
// shared by the Explorer and Quick Search, and the two search messages both of them show. Main thread
// only (the writer touches the model).
namespace zav {

class NativeLibraryModel;

// The state key of the setting: the text "name" selects file-name matches, anything else meaning.
inline constexpr const char* kSearchResultKindKey = "native:search-result-kind";

// True exactly when the state dictionary holds the text "name" under the key (compared exactly, so
// "Name" counts as meaning; a missing key or a value of another type too).
bool prefersNameResults(const nlohmann::json& state);

// Stores the kind when it differs from the stored one: "name" or "meaning", then one more search
// revision and the model's change callback. Choosing the stored kind changes nothing at all.
void setSearchResultKind(bool byName, NativeLibraryModel& model);

// "No file names match “query”" for file-name matches, else "Nothing is named or sounds like “query”".
std::string noMatchesMessage(const std::string& query, bool byName);

// The hint shown while the query's language cannot be translated on this machine; it names `package`,
// the language pair's package (an empty one: the pair with English in general).
std::string translationHint(const std::string& language, const std::string& package);

// What installs the translation: "the package apertium-eng-spa", or, without a package name, "the
// Apertium pair for Spanish and English".
std::string translationRemedy(const std::string& language, const std::string& package);

} // namespace zav
