#pragma once

#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchPlan.h"
#include "search/SearchRegex.h"
#include "search/SearchWordSet.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// One phrase of the query translation (the prepared search names it NativeSearch::TranslationRule).
struct NativeSearchTranslationRule {
    SearchRegex expression;          // the source phrase as a whole word sequence
    std::string replacement;         // the first translation, or the phrase itself when it has none
    std::vector<std::string> tokens; // the words of all translations, in order
    SearchWordSet sourceWords;       // the words of the source phrase
    bool isSource = false;           // some translation word names a sound source
    // The bytes every match holds (the phrase, when it is well-formed UTF-8): a text without them is not
    // matched, and the expression is not run on it. Empty: the expression is always run.
    std::string literal;

    // Whether the expression matches somewhere in `text`.
    bool matches(std::string_view text) const {
        return (literal.empty() || text.find(literal) != std::string_view::npos) && expression.matches(text);
    }
};

// The rules of the built-in Portuguese table with the catalogue's translations merged over it (a
// catalogue key replaces the built-in entry with the same folded key), longest phrase first (in
// characters; equal lengths in ascending order), so "tique taque" acts before any single word.
// Phrases that fold to nothing but blanks, or whose expression does not compile, give no rule.
std::vector<NativeSearchTranslationRule>
translationRules(const std::map<std::string, std::vector<std::string>>& translations);

// The rule of one (folded) phrase of a merged table; none when the phrase is blank or its expression
// does not compile.
std::optional<NativeSearchTranslationRule>
translationRule(std::string_view phrase, const std::map<std::string, std::vector<std::string>>& merged);

// Turns what the user typed into the plan of name, tag and trait matching and the text for the
// meaning search. Pure: reads only its arguments. The first form builds the translation rules from
// the configuration's translations; the second uses `rules` unchanged (the library model builds them
// once). Any text is accepted: punctuation, pattern metacharacters, ill-formed UTF-8 and very long
// queries give a plan whose words match literally.
NativeQueryInterpretation interpretSearchQuery(std::string_view query,
                                               const NativeSearchConfiguration& configuration);
NativeQueryInterpretation interpretSearchQuery(std::string_view query,
                                               const NativeSearchConfiguration& configuration,
                                               const std::vector<NativeSearchTranslationRule>& rules);

// The plan of a typed query that the machine translation extended (`expanded` is `typed`, a blank and
// the English text, as the library model searches it). The translation's words stand in for the typed
// words rather than being typed themselves: they leave `typedWords` (so that they neither count as words
// the user asked for nor match with typos) and become alternatives of each typed subject word, so that a
// sound that holds the translation covers the typed word. Nothing changes when the two are the same.
NativeQueryInterpretation interpretTranslatedQuery(std::string_view typed, std::string_view expanded,
                                                   const NativeSearchConfiguration& configuration,
                                                   const std::vector<NativeSearchTranslationRule>& rules);

// A comma-separated setting ("door slam, ,  Creak") as folded phrases in the order written, each
// trimmed of white space and line breaks, empty ones dropped.
std::vector<std::string> searchPhraseList(std::string_view setting);

} // namespace zav
