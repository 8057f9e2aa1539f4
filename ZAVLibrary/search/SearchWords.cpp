/*
 * Turns a query word into a substring stem and a whole-word regular expression, and outside
 * keyword mode tests a text with both. The two share withoutPluralS and withoutFinalE, so the stem
 * is contained in each form of the word the expression accepts. fieldMatchesWord depends on this,
 * because it gives up before trying the expression when the stem is absent.
 */
#include "search/SearchWords.h"

#include "search/SearchSubstring.h"
#include "search/SearchText.h"

#include <vector>

namespace zav {
namespace {

// The number of characters of a word and its last character; plain ASCII needs no segmentation.
struct CharacterTail {
    std::size_t count = 0;
    std::string_view last;
};

CharacterTail characterTail(std::string_view word) {
    if (word.empty()) {
        return {};
    }
    if (isAsciiText(word)) {
        return {word.size(), word.substr(word.size() - 1)};
    }
    const std::vector<std::string_view> characters = searchCharacters(word);
    return {characters.size(), characters.back()};
}

// Removes the last character, which may be several bytes long; `tail` must come from the same
// `word`.
std::string_view dropLast(std::string_view word, const CharacterTail& tail) {
    return word.substr(0, word.size() - tail.last.size());
}

// The final "s" rule, shared by the stem and the pattern.
std::string_view withoutPluralS(std::string_view word) {
    if (word.empty() || word.back() != 's' || word.ends_with("ss")) {
        return word;
    }
    // Characters are counted only after the cheap byte tests. "cars" has 4 and keeps its "s",
    // "birds" has 5 and becomes "bird".
    const CharacterTail tail = characterTail(word);
    if (tail.count < 5 || tail.last != "s") {
        return word;
    }
    return dropLast(word, tail);
}

// The final "e" rule: `word` without its last character when that is an "e" and the word has more
// than 3 characters; else none.
std::optional<std::string_view> withoutFinalE(std::string_view word) {
    if (word.empty() || word.back() != 'e') {
        return std::nullopt;
    }
    const CharacterTail tail = characterTail(word);
    if (tail.count <= 3 || tail.last != "e") {
        return std::nullopt;
    }
    return dropLast(word, tail);
}

std::string_view stemView(std::string_view word) {
    const std::string_view s = withoutPluralS(word);
    return withoutFinalE(s).value_or(s);
}

// The lookahead bars digits too: in "door2a" the digit run can give back its 2, and without \p{N}
// the match would then end after "door".
constexpr std::string_view kDigitsThenNoLetterAfter = "[0-9]*(?![\\p{L}\\p{N}])";

} // namespace

std::string searchStem(std::string_view word) {
    return std::string(stemView(word));
}

std::string wordPatternSource(std::string_view word) {
    const std::string_view s = withoutPluralS(word);
    const std::string escaped = SearchRegex::escape(s);
    std::string core;
    // "closes" first loses its "s" and gives (?:close(?:s|d)?|closing), with the stem "clos" in
    // all four forms. "axe" is too short for this branch and gives axe(?:s|es|ing|ed)?.
    if (const std::optional<std::string_view> withoutE = withoutFinalE(s)) {
        core = "(?:" + escaped + "(?:s|d)?|" + SearchRegex::escape(*withoutE) + "ing)";
    } else {
        core = escaped + "(?:s|es|ing|ed)?";
    }
    std::string pattern;
    pattern.reserve(kNoLetterBefore.size() + core.size() + kDigitsThenNoLetterAfter.size());
    pattern.append(kNoLetterBefore).append(core).append(kDigitsThenNoLetterAfter);
    return pattern;
}

std::optional<std::pair<std::string, SearchRegex>> wordPattern(std::string_view word) {
    std::optional<SearchRegex> compiled = SearchRegex::compile(wordPatternSource(word));
    if (!compiled) {
        return std::nullopt;
    }
    return std::make_pair(std::string(word), std::move(*compiled));
}

bool fieldMatchesWord(std::string_view word, std::string_view text, const NativeSearchPlan& plan) {
    if (plan.mode == "keyword") {
        return searchTextContains(text, word);
    }
    if (!searchTextContains(text, stemView(word))) {
        return false;
    }
    // The lookup uses the word as given, not its stem, just as wordPattern puts the unchanged word
    // in its pair.
    const auto pattern = plan.wordPatterns.find(word);
    if (pattern == plan.wordPatterns.end()) {
        return false;
    }
    return pattern->second.matches(text);
}

} // namespace zav
