/*
 * Tallies words from tokenized item names and from the catalogue's synonym groups in one map, then
 * sorts the map's keys by their tallies. The comparator reads that same map, so counting has to be
 * finished before the sort starts.
 */
#include "search/CompletionWords.h"

#include "search/NativeSearchConfiguration.h"
#include "search/SearchText.h"
#include "search/SearchTokenizer.h"

#include <algorithm>
#include <optional>
#include <set>

namespace zav {

bool completionWordOrder(std::string_view a, std::string_view b,
                         const std::map<std::string, int, std::less<>>& counts) {
    const auto countOf = [&](std::string_view word) -> std::optional<int> {
        const auto found = counts.find(word);
        return found == counts.end() ? std::nullopt : std::optional<int>(found->second);
    };
    const std::optional<int> countA = countOf(a);
    const std::optional<int> countB = countOf(b);
    if ((!countA && !countB) || (countA && countB && *countA == *countB)) {
        return a < b;
    }
    // Reached when the counts differ or just one is missing. A missing word against a stored 0
    // gives false both ways, so the two tie.
    return countA.value_or(0) > countB.value_or(0);
}

std::vector<std::string> completionWords(const std::vector<std::string>& itemNames,
                                         const nlohmann::json& catalog) {
    std::map<std::string, int, std::less<>> counts;
    for (const std::string& name : itemNames) {
        const std::vector<std::string> words = tokenizeForSearch(name);
        // The views point into `words`, which must stay alive and unchanged while they are used.
        const std::set<std::string_view> distinct(words.begin(), words.end());
        for (const std::string_view word : distinct) {
            if (searchCharacterCount(word) > 2) {
                ++counts[std::string(word)];
            }
        }
    }
    for (const std::vector<std::string>& group : catalogSynonyms(catalog)) {
        for (const std::string& word : group) {
            // Adds to the name tallies: a word in two names and one group ends at 3.
            ++counts[word];
        }
    }
    std::vector<std::string> words;
    words.reserve(counts.size());
    for (const auto& entry : counts) {
        words.push_back(entry.first);
    }
    std::stable_sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
        return completionWordOrder(a, b, counts);
    });
    return words;
}

} // namespace zav
