#pragma once

// Small hand-made plans and entries for the scoring and ranking tests: each test states exactly which
// words are searched, typed, primary and subject words, so a failure points at one rule.

#include "SearchLibraryFixture.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchFields.h"
#include "search/NativeSearchPlan.h"
#include "search/SearchWords.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zav::ranking_test {

// Adds the word patterns of `words` to the plan (words without a pattern never match by pattern).
inline void addPatterns(NativeSearchPlan& plan, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (auto pattern = wordPattern(word)) {
            plan.wordPatterns.insert_or_assign(pattern->first, pattern->second);
        }
    }
}

// A plan searching `words` in every column: all of them typed and primary, none a subject word.
inline NativeSearchPlan plan(std::vector<std::string> words, std::string mode = "balanced") {
    NativeSearchPlan result;
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    result.words = words;
    result.mode = std::move(mode);
    result.columns = "all";
    result.primaryWords = SearchWordSet(words.begin(), words.end());
    result.typedWords = SearchWordSet(words.begin(), words.end());
    addPatterns(result, words);
    return result;
}

// The same plan with every word also a subject word.
inline NativeSearchPlan subjectPlan(std::vector<std::string> words, std::string mode = "balanced") {
    NativeSearchPlan result = plan(std::move(words), std::move(mode));
    result.subjectWords = result.primaryWords;
    return result;
}

inline NativeSearchFields fields(std::string_view name, std::string_view tags = "",
                                 std::string_view category = "", std::string_view heard = "") {
    return makeSearchFields(name, tags, category, heard);
}

// An entry at `rel` whose texts are given directly (no automatic tags, pool "misc").
inline NativeSearchEntry entry(std::string_view rel, std::string_view tags = "",
                               std::string_view category = "", std::string_view heard = "") {
    NativeSearchEntry result;
    result.item = search_fixture::makeItem(rel);
    result.title = result.item.name;
    result.pool = "misc";
    result.poolName = "Misc";
    result.duration = 1.0;
    result.folders = searchEntryFolders(rel, result.item.pack);
    result.fields = makeSearchFields(result.item.name, tags, category, heard);
    return result;
}

} // namespace zav::ranking_test
