#pragma once

#include "platform/Utf8.h"
#include "quicksearch/QuickSearchResults.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Narrowing the quick search to a pool or a project: the four scope symbols and their stored form, the
// grammar that reads a leading symbol off the field's text, the pool suggestions, the field's placeholder
// and tool tip, and every text the list shows when it is empty. Plain code, no Qt.
namespace zav {

// The four one-character symbols; each is one Unicode scalar, as UTF-8.
struct NativePanelSymbols {
    static constexpr const char* kStateKey = "native:panel-symbols";

    std::string category = "/";
    std::string project = "#";
    std::string voice = ">";
    std::string voices = "@";

    // From the stored dictionary (may be null): the first character of each string, a missing key or an
    // empty string giving that symbol's default; a set that is not valid gives all four defaults.
    static NativePanelSymbols fromState(const nlohmann::json* stored);
    // Each symbol under "category", "project", "voice" and "voices".
    std::map<std::string, std::string> dictionary() const;
    // All four different, none a letter, number or whitespace, each exactly one Unicode scalar.
    bool isValid() const;
    friend bool operator==(const NativePanelSymbols&, const NativePanelSymbols&) = default;
};

// The first user-perceived character of `text` (a scalar with its combining marks), as UTF-8; invalid
// UTF-8 reads as U+FFFD.
std::string firstCharacter(std::string_view text);

// What the grammar made of the field's text.
struct ScopeGrammarResult {
    enum class Kind {
        none,            // no scope symbol: search the whole library
        scope,           // a scope was found: search `rest` in it
        suggestProjects, // list the projects matching `rest`
        suggestPools,    // list the pools matching `rest`
    };
    Kind kind = Kind::none;
    std::optional<QuickSearchScope> scope;
    std::string rest; // the text after the scope's word and blank, or the text after the symbol
};

// The grammar on trimmed text: a leading project or pool symbol, a word and a blank (U+0020) set the
// scope to the first project matching the word or the first pool suggested for it; a symbol without a
// blank, or a word that names nothing, suggests. A leading voice symbol sets the voice scope and the
// voices symbol the voices scope, with the text after the symbol (the pool and project symbols first).
ScopeGrammarResult
parseScopeText(std::string_view trimmed, const NativePanelSymbols& symbols,
               const std::function<std::optional<std::string>(const std::string&)>& firstProject,
               const std::function<std::optional<std::string>(const std::string&)>& firstPool);

// The pools for `query`: every pool in `counts` that `rank` ranks, by rank then by most sounds.
std::vector<QuickSuggestion> poolSuggestions(
    const std::string& query, const std::unordered_map<std::string, int>& counts,
    const std::function<std::optional<int>(const std::string& pool, const std::string& query)>& rank,
    const std::function<std::string(const std::string& pool)>& name);

// Cached sounds per pool, valid while the library's list revision and its size are what they were.
struct QuickCategoryCounts {
    std::int64_t revision = 0;
    std::int64_t count = 0;
    std::unordered_map<std::string, int> counts;
    bool validFor(std::int64_t listRevision, std::int64_t soundCount) const {
        return revision == listRevision && count == soundCount;
    }
};

// From this many sounds on, pools are counted in the background.
inline constexpr std::int64_t kBackgroundPoolCountFrom = 256;

// "1 sound", "1,234 sounds" (the locale's decimal style).
std::string soundCountText(std::int64_t count);

// The field's placeholder: "Search in " and the scope's name, else "Search 1,234 sounds" or "Search sounds".
std::string placeholderText(const std::optional<QuickSearchScope>& scope, const std::string& scopeName,
                            std::int64_t soundCount);
// The field's tool tip: "/ Pools · # Projects" with the user's symbols.
std::string fieldToolTip(const NativePanelSymbols& symbols);
// The chip: "/" and the pool's name, "#" and the project's name ("Project" without one); empty without scope.
std::string chipText(const std::optional<QuickSearchScope>& scope, const std::string& name);

// What decides the text of an empty list.
struct QuickEmptyStateInput {
    std::int64_t soundCount = 0;
    bool isSuggesting = false;
    QuickSuggestionKind suggestionKind = QuickSuggestionKind::category;
    bool hasProjects = false;
    std::optional<QuickSearchScope> scope;
    std::string query;
    bool byName = false;
    bool audioIndexing = false;
    std::optional<std::string> missingTranslationLanguage;
    std::string missingTranslationPackage;
    std::optional<std::string> comparisonBuildTag;
};

// The first rule that applies, from the empty library down to the no-match message.
std::string emptyStateText(const QuickEmptyStateInput& input);
// "Searching for “query”…", "Could not search for “query”. Try again.", "Loading pools…".
std::string searchingText(const std::string& query);
std::string searchFailedText(const std::string& query);
inline constexpr const char* kLoadingPoolsText = "Loading pools…";

// The footer's selection hint under a list without rows: "Try another name" under suggestions that found
// nothing, "Try another search or scope" under anything else that is empty, and nothing while the list
// is `waiting` for an answer (the pools are being counted or a search runs): nothing has been found
// wanting yet, so there is nothing to try again.
std::string emptyListHint(bool suggesting, bool waiting);

} // namespace zav
