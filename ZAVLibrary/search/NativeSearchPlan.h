#pragma once

#include "search/SearchRegex.h"
#include "search/SearchWordSet.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// The interpreted query that every name, tag and trait test reads (made by interpretSearchQuery).
// A plain value: copies share the compiled word patterns, which are immutable, so one plan may be
// read by many matching threads at once.
struct NativeSearchPlan {
    std::vector<std::string> words;   // the searched words, sorted ascending, no duplicates
    std::vector<std::string> traits;  // trait names asked for, sorted ascending
    std::string mode;                 // "keyword", "name", "describe" or a smart mode ("balanced")
    std::string columns;              // "all", "name", "tags" or "category"
    std::vector<std::string> exact;   // required phrases, folded, in the order written
    std::vector<std::string> exclude; // excluded phrases, folded, in the order written
    SearchWordSet sourceWords;        // sound-source words and their synonyms; one must match
    SearchWordSet primaryWords;       // the words whose coverage counts
    std::map<std::string, SearchRegex, std::less<>> wordPatterns; // per word of `words` that compiles
    SearchWordSet typedWords;   // folded words the user typed; only these may match with typos
    SearchWordSet spelledRight; // typed words found literally in the library; filled by ranking
    SearchWordSet subjectWords; // content words (no stop, trait or generic words); empty in keyword mode
    std::map<std::string, SearchWordSet, std::less<>> alternatives; // subject word -> its synonyms
};

// Which words of a plan's `words` (by their place in it; the first 64 only) the scorer looked for by
// their word pattern in one sound's name, tags and category, and what it found. A word in neither set was
// not looked for in all three texts (the query named other columns, or the sound was turned away before
// its words were looked at), so the answer must come from the texts.
struct SearchWordHits {
    std::uint64_t found = 0;  // the pattern matched one of the three texts
    std::uint64_t absent = 0; // the pattern matched none of the three texts

    bool operator==(const SearchWordHits&) const = default;
};

// A query interpreted for both text matching and the meaning search.
struct NativeQueryInterpretation {
    NativeSearchPlan plan;
    std::string semanticText;                  // what the meaning index embeds
    std::optional<std::string> semanticSource; // sound-source words of semanticText, or none
};

} // namespace zav
