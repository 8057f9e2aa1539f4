/*
 * Reads a leading scope symbol off the typed text, orders the pool suggestions and words the texts
 * of the field, the chip and the empty list. Stored symbols and typed text both pass through
 * firstCharacter, so parseScopeText can compare them as plain UTF-8 strings. ICU works on UTF-16,
 * hence the conversions at the edges. Nothing is kept between calls: lookups, ranks and names come
 * in as callbacks, and a set of symbols is checked as a whole before fromState hands it out.
 */
#include "quicksearch/QuickSearchScopes.h"

#include "model/SearchResultKind.h"
#include "platform/NumberFormat.h"

#include <nlohmann/json.hpp>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <set>

namespace zav {
namespace {

// The first character only needs the start of a long text.
constexpr std::size_t kFirstCharacterBytes = 256;

// Runs ICU twice: once without a buffer to learn the length, once to fill a string of that length.
// Malformed bytes turn into U+FFFD instead of failing the conversion.
std::u16string toUtf16(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    int32_t substitutions = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         &substitutions, &status);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    // The measuring call leaves a buffer overflow status, and ICU functions return at once when
    // given a failed status, so without this reset the second call would write nothing.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         &substitutions, &status);
    if (U_FAILURE(status)) {
        return {};
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Measures and then fills, like toUtf16, but without substitution: an unpaired surrogate fails the
// conversion and gives an empty string.
std::string toUtf8(std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return U_FAILURE(status) ? std::string() : out;
}

std::vector<UChar32> scalars(std::string_view text) {
    const std::u16string utf16 = toUtf16(text);
    std::vector<UChar32> out;
    for (int32_t i = 0; i < static_cast<int32_t>(utf16.size());) {
        UChar32 c = 0;
        // U16_NEXT advances `i` itself, by two units for a surrogate pair, which is why the loop
        // has no increment. An emoji outside the basic plane gives one entry, "e" with a combining
        // accent two.
        U16_NEXT(utf16.data(), i, static_cast<int32_t>(utf16.size()), c);
        out.push_back(c);
    }
    return out;
}

// Decides by Unicode category, so it holds for every script: "½" counts as a number, while "/"
// reaches the default and is only tested for whitespace.
bool isLetterNumberOrSpace(UChar32 c) {
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return u_isUWhiteSpace(c) != 0;
    }
}

std::string quoted(const std::string& text) {
    return "\u201C" + text + "\u201D";
}

} // namespace

// Cutting at a byte count can split a character at the far end of the piece; that tail reads as
// U+FFFD and leaves a first character of ordinary length untouched. An "e" followed by U+0301
// comes back whole, as three bytes.
std::string firstCharacter(std::string_view text) {
    const std::u16string utf16 = toUtf16(text.substr(0, std::min(text.size(), kFirstCharacterBytes)));
    if (utf16.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    // The deleter closes the iterator on every way out. The iterator reads `utf16` in place, so
    // that string must stay alive and unchanged while it is used.
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", utf16.data(), static_cast<int32_t>(utf16.size()), &status),
        &ubrk_close);
    if (U_FAILURE(status)) {
        return {};
    }
    ubrk_first(breaks.get());
    // The boundary is counted in UTF-16 units, so it cuts the UTF-16 text and not the bytes of
    // `text`.
    const int32_t end = ubrk_next(breaks.get());
    if (end == UBRK_DONE) {
        return toUtf8(utf16);
    }
    return toUtf8(std::u16string_view(utf16).substr(0, static_cast<std::size_t>(end)));
}

NativePanelSymbols NativePanelSymbols::fromState(const nlohmann::json* stored) {
    NativePanelSymbols symbols;
    const NativePanelSymbols defaults;
    if (stored == nullptr || !stored->is_object()) {
        return defaults;
    }
    // One value that is not a string rejects the whole object, even under a key that is not read
    // below. The check has to come first, because get_ref throws on a value of another type.
    for (const auto& [key, value] : stored->items()) {
        if (!value.is_string()) {
            return defaults; // not a dictionary of strings: read as empty
        }
    }
    const auto read = [stored](const char* key, std::string& symbol) {
        const auto it = stored->find(key);
        if (it != stored->end()) {
            std::string first = firstCharacter(it->get_ref<const std::string&>());
            if (!first.empty()) {
                symbol = std::move(first);
            }
        }
    };
    read("category", symbols.category);
    read("project", symbols.project);
    read("voice", symbols.voice);
    read("voices", symbols.voices);
    // Validity is judged after the defaults have filled the gaps. A stored category of "#" alone
    // collides with the default project symbol, so all four fall back and the category is "/"
    // again.
    return symbols.isValid() ? symbols : defaults;
}

std::map<std::string, std::string> NativePanelSymbols::dictionary() const {
    return {{"category", category}, {"project", project}, {"voice", voice}, {"voices", voices}};
}

bool NativePanelSymbols::isValid() const {
    std::set<UChar32> seen;
    for (const std::string* symbol : {&category, &project, &voice, &voices}) {
        const auto codes = scalars(*symbol);
        // The size test must stay first, since front() on an empty list is undefined. The insert
        // comes last and reports a symbol that an earlier one already uses.
        if (codes.size() != 1 || isLetterNumberOrSpace(codes.front()) || !seen.insert(codes.front()).second) {
            return false;
        }
    }
    return true;
}

// With the default symbols, "#drums kick" gives the word "drums" and, if a project is found for
// it, that project's scope with "kick" as the rest. If none is found, the result stays a project
// suggestion with the rest "drums kick".
ScopeGrammarResult
parseScopeText(std::string_view trimmed, const NativePanelSymbols& symbols,
               const std::function<std::optional<std::string>(const std::string&)>& firstProject,
               const std::function<std::optional<std::string>(const std::string&)>& firstPool) {
    ScopeGrammarResult result;
    const std::string first = firstCharacter(trimmed);
    if (first.empty()) {
        return result;
    }
    if (first != symbols.project && first != symbols.category) {
        if (first == symbols.voice || first == symbols.voices) {
            result.kind = ScopeGrammarResult::Kind::scope;
            result.scope = first == symbols.voice ? QuickSearchScope::voice() : QuickSearchScope::voices();
            // size() counts bytes, so a symbol of several bytes is removed whole. A blank after
            // the symbol stays in the rest.
            result.rest = std::string(trimmed.substr(first.size()));
        }
        return result;
    }
    const bool project = first == symbols.project;
    const std::string rest(trimmed.substr(first.size()));
    // Suggesting is the starting answer; only a lookup that returns an id replaces it below.
    result.kind =
        project ? ScopeGrammarResult::Kind::suggestProjects : ScopeGrammarResult::Kind::suggestPools;
    result.rest = rest;
    // Only the first blank splits: "#a b c" looks up "a" and leaves "b c". In "# x" the word is
    // empty, and the lookup is asked with an empty string.
    if (const auto blank = rest.find(' '); blank != std::string::npos) {
        const std::string word = rest.substr(0, blank);
        if (auto id = project ? firstProject(word) : firstPool(word)) {
            result.kind = ScopeGrammarResult::Kind::scope;
            result.scope =
                project ? QuickSearchScope::project(std::move(*id)) : QuickSearchScope::pool(std::move(*id));
            result.rest = rest.substr(blank + 1);
        }
    }
    return result;
}

std::vector<QuickSuggestion> poolSuggestions(
    const std::string& query, const std::unordered_map<std::string, int>& counts,
    const std::function<std::optional<int>(const std::string& pool, const std::string& query)>& rank,
    const std::function<std::string(const std::string& pool)>& name) {
    struct Ranked {
        int rank;
        QuickSuggestion suggestion;
    };
    std::vector<Ranked> ranked;
    for (const auto& [pool, count] : counts) {
        if (const auto r = rank(pool, query)) {
            ranked.push_back({*r, {pool, name(pool), count}});
        }
    }
    // A lower rank wins, then the larger count: rank 0 with 5 sounds comes before rank 0 with 3,
    // and both before rank 1 with 90. Ids are map keys and therefore unique, so no two entries tie
    // and the map's own order never shows.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) {
            return a.rank < b.rank;
        }
        if (a.suggestion.count != b.suggestion.count) {
            return a.suggestion.count > b.suggestion.count;
        }
        return a.suggestion.id < b.suggestion.id; // any order will do; this one is stable across runs
    });
    std::vector<QuickSuggestion> out;
    out.reserve(ranked.size());
    for (auto& r : ranked) {
        out.push_back(std::move(r.suggestion));
    }
    return out;
}

std::string soundCountText(std::int64_t count) {
    return formatDecimal(count) + (count == 1 ? " sound" : " sounds");
}

std::string placeholderText(const std::optional<QuickSearchScope>& scope, const std::string& scopeName,
                            std::int64_t soundCount) {
    // The voice scopes fall through to the wording for the whole library.
    if (scope &&
        (scope->kind == QuickSearchScope::Kind::category || scope->kind == QuickSearchScope::Kind::project)) {
        return "Search in " + scopeName;
    }
    return soundCount >= 1 ? "Search " + soundCountText(soundCount) : "Search sounds";
}

std::string fieldToolTip(const NativePanelSymbols& symbols) {
    return symbols.category + " Pools \u00B7 " + symbols.project + " Projects";
}

// The signs are fixed here and do not follow the symbols in NativePanelSymbols.
std::string chipText(const std::optional<QuickSearchScope>& scope, const std::string& name) {
    if (!scope) {
        return {};
    }
    switch (scope->kind) {
    case QuickSearchScope::Kind::category:
        return "/" + name;
    case QuickSearchScope::Kind::project:
        return "#" + (name.empty() ? std::string("Project") : name);
    case QuickSearchScope::Kind::voices:
    case QuickSearchScope::Kind::voice:
        return name;
    }
    return {};
}

// The order of the tests is the priority: an empty library outranks suggestions, these outrank an
// empty query, and the no-match message is what remains.
std::string emptyStateText(const QuickEmptyStateInput& input) {
    if (input.soundCount <= 0) {
        const std::string name = input.comparisonBuildTag ? "ZAV Vorlek A-251" : "ZAV Vorlek";
        return "Choose a sound folder in " + name + " to search it here.";
    }
    if (input.isSuggesting && input.suggestionKind == QuickSuggestionKind::project) {
        return input.hasProjects ? "No project matches " + quoted(input.query) + "."
                                 : "No projects yet. Create one in Projects.";
    }
    // Project suggestions have returned above, so this is the pool case.
    if (input.isSuggesting) {
        return "No pool matches " + quoted(input.query) + ".";
    }
    if (input.query.empty()) {
        if (input.scope && input.scope->kind == QuickSearchScope::Kind::project) {
            return "This project has no sounds yet.";
        }
        return "Type to search your sounds. Recent sounds appear here.";
    }
    std::string text = noMatchesMessage(input.query, input.byName) + ".";
    // Search by name gets the bare message. Otherwise both hints may follow it, indexing first.
    if (!input.byName) {
        if (input.audioIndexing) {
            text += " Still listening to your sounds; more may be found soon.";
        }
        if (input.missingTranslationLanguage) {
            const std::string& language = *input.missingTranslationLanguage;
            text += " Install " + translationRemedy(language, input.missingTranslationPackage) +
                    " to search in " + language + ".";
        }
    }
    return text;
}

std::string searchingText(const std::string& query) {
    return "Searching for " + quoted(query) + "\u2026";
}

std::string searchFailedText(const std::string& query) {
    return "Could not search for " + quoted(query) + ". Try again.";
}

std::string emptyListHint(bool suggesting, bool waiting) {
    if (waiting) {
        return {};
    }
    return suggesting ? "Try another name" : "Try another search or scope";
}

} // namespace zav
