/*
 * Turns classifier labels and catalogue keyword lists into numbered groups of words, and judges
 * from them whether two sets of words name different kinds of sound. `build` filters the raw words
 * into groups, and the constructor inverts those groups into the word index that lookups read.
 * `classesForWord` finds a word's group numbers, exactly or else by stem, and `vocabularyConflict`
 * gathers them for the query and for the candidate and compares the two sets.
 */
#include "search/SoundClassVocabulary.h"

#include "search/CatalogResource.h"
#include "search/SearchText.h"
#include "storage/analysis/SoundClassifier.h"

#include <algorithm>

namespace zav {
namespace {

using nlohmann::json;

// Empty pieces from leading, trailing or doubled underscores are dropped: "dog__bark_" gives "dog"
// and "bark", and an empty label gives no pieces.
std::vector<std::string> labelPieces(std::string_view label) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= label.size()) {
        const std::size_t underscore = label.find('_', start);
        const std::size_t end = underscore == std::string_view::npos ? label.size() : underscore;
        if (end > start) {
            pieces.emplace_back(label.substr(start, end - start));
        }
        if (underscore == std::string_view::npos) {
            break;
        }
        start = underscore + 1;
    }
    return pieces;
}

bool isUsableKeyword(const std::string& word, std::size_t minimumCharacters) {
    return searchCharacterCount(word) >= minimumCharacters &&
           !SoundClassVocabulary::stopWords().contains(word);
}

// The pool keywords of one catalogue entry ([id, name, keywords, ...]), or none when its third
// element is not a list of texts.
std::optional<std::vector<std::string>> poolKeywords(const json& entry) {
    if (!entry.is_array() || entry.size() < 3 || !entry[2].is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> keywords;
    for (const json& keyword : entry[2]) {
        if (!keyword.is_string()) {
            // One element that is not a text rejects the whole entry, including the keywords
            // already read.
            return std::nullopt;
        }
        keywords.push_back(keyword.get<std::string>());
    }
    return keywords;
}

} // namespace

const SearchWordSet& SoundClassVocabulary::stopWords() {
    static const SearchWordSet words{"and",   "the",     "of",    "sound", "noise", "music",
                                     "other", "general", "small", "large", "high",  "low"};
    return words;
}

SoundClassVocabulary SoundClassVocabulary::build(const std::optional<std::vector<std::string>>& knownLabels,
                                                 const json& catalog) {
    std::vector<Group> groups;
    if (knownLabels) {
        for (const std::string& label : *knownLabels) {
            Group group;
            for (std::string& piece : labelPieces(label)) {
                if (isUsableKeyword(piece, 3)) {
                    group.push_back(std::move(piece));
                }
            }
            if (!group.empty()) {
                groups.push_back(std::move(group));
            }
        }
    }
    const json* pools = nullptr;
    if (catalog.is_object()) {
        if (const auto found = catalog.find("pools"); found != catalog.end()) {
            pools = &*found;
        }
    }
    // One element that is not a list rules out all pools, while a list of the wrong inner shape
    // costs just that entry in the loop below.
    const bool poolsAreLists =
        pools != nullptr && pools->is_array() &&
        std::all_of(pools->begin(), pools->end(), [](const json& e) { return e.is_array(); });
    if (poolsAreLists) {
        for (const json& entry : *pools) {
            const std::optional<std::vector<std::string>> keywords = poolKeywords(entry);
            if (!keywords) {
                continue;
            }
            Group group;
            for (const std::string& keyword : *keywords) {
                if (isUsableKeyword(keyword, 3)) {
                    group.push_back(keyword);
                }
            }
            // A pool needs two usable keywords where a label needs one. What fails either test
            // leaves no gap, so a group's number is its place among the kept ones, not the
            // position of its label or pool.
            if (group.size() >= 2) {
                groups.push_back(std::move(group));
            }
        }
    }
    return SoundClassVocabulary(std::move(groups));
}

const SoundClassVocabulary& SoundClassVocabulary::shared() {
    static const SoundClassVocabulary vocabulary =
        build(SoundClassifier::knownClassifications(), loadCatalog());
    return vocabulary;
}

SoundClassVocabulary::SoundClassVocabulary(std::vector<Group> groups)
    : groups_(std::move(groups)) {
    // A word held by several groups collects all their numbers: with {dog, bark} and {dog, cat},
    // "dog" maps to {0, 1}. The loop reads `groups_`, since the parameter has been moved from.
    for (std::size_t number = 0; number < groups_.size(); ++number) {
        for (const std::string& word : groups_[number]) {
            index_[word].insert(static_cast<int>(number));
        }
    }
}

std::set<int> SoundClassVocabulary::classesForWord(std::string_view word) const {
    // An exact hit ends the search, so stems are tried just for words the index lacks.
    if (const auto found = index_.find(word); found != index_.end()) {
        return found->second;
    }
    const std::vector<std::string_view> characters = searchCharacters(word);
    if (characters.size() < 5) {
        return {};
    }
    // Up to three characters are cut as a possible ending, but at least four stay: "barking" has
    // 7, giving max(4, 4) = 4 and the stem "bark", which also reaches "barks". For "thunderstorm"
    // the stem has 9 characters, so "thunder" is found by the second loop instead.
    const std::size_t stemCharacters = std::max<std::size_t>(characters.size() - 3, 4);
    // A character may take several bytes, so the stem's length in bytes is summed to cut between
    // characters.
    std::size_t stemBytes = 0;
    for (std::size_t i = 0; i < stemCharacters; ++i) {
        stemBytes += characters[i].size();
    }
    const std::string_view stem = word.substr(0, stemBytes);
    // The index is ordered by bytes, so the words beginning with the stem stand together from the
    // stem's place on, and the words that begin the word are found by looking up each of its
    // beginnings. A word of fewer than 4 bytes never has more than 3 characters.
    std::set<int> classes;
    auto add = [&classes](const std::string& indexWord, const std::set<int>& numbers) {
        if (searchCharacterCount(indexWord) > 3) {
            classes.insert(numbers.begin(), numbers.end());
        }
    };
    for (auto at = index_.lower_bound(stem);
         at != index_.end() && std::string_view(at->first).starts_with(stem); ++at) {
        add(at->first, at->second);
    }
    for (std::size_t length = 4; length <= word.size(); ++length) {
        if (const auto found = index_.find(word.substr(0, length)); found != index_.end()) {
            add(found->first, found->second);
        }
    }
    return classes;
}

bool SoundClassVocabulary::vocabularyConflict(const std::vector<std::string>& candidateWords,
                                              const SearchWordSet& queryWords) const {
    if (queryWords.empty()) {
        return false;
    }
    for (const std::string& word : candidateWords) {
        if (queryWords.contains(word)) {
            return false;
        }
    }
    std::set<int> queryClasses;
    for (const std::string& word : queryWords) {
        const std::set<int> classes = classesForWord(word);
        queryClasses.insert(classes.begin(), classes.end());
    }
    // Words outside the vocabulary add no groups, so a side is judged by its known words; with
    // none known there is no ground for a conflict.
    if (queryClasses.empty()) {
        return false;
    }
    std::set<int> candidateClasses;
    for (const std::string& word : candidateWords) {
        const std::set<int> classes = classesForWord(word);
        candidateClasses.insert(classes.begin(), classes.end());
    }
    if (candidateClasses.empty()) {
        return false;
    }
    // One common group is enough to avoid a conflict: query groups {0, 1} against candidate groups
    // {1, 4} give false, against {4} true.
    return std::none_of(candidateClasses.begin(), candidateClasses.end(),
                        [&](int number) { return queryClasses.contains(number); });
}

} // namespace zav
