#include "search/NearSynonymMeaning.h"

#include "platform/Task.h"
#include "platform/TextEmbedding.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchPlan.h"
#include "search/RankingWordParts.h"
#include "search/SearchWords.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zav {

namespace {

constexpr std::size_t kQueryWordSenses = 3;
constexpr std::size_t kSoundWordSenses = 2;
constexpr std::size_t kCancellationStride = 256;

bool sharesSynset(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    return std::any_of(a.begin(), a.end(), [&b](std::uint32_t synset) {
        return std::find(b.begin(), b.end(), synset) != b.end();
    });
}

void throwWhenStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

} // namespace

void addNearSynonymMeaning(NativeSearchPlan& plan, const std::vector<NativeSearchEntry>& entries,
                           NativeSearchScores& meaningScores, const std::stop_token& stop) {
    if (plan.mode == "keyword" || plan.mode == "name" || plan.subjectWords.empty() || entries.empty()) {
        return;
    }
    // The subject words the word senses know.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> asked;
    for (const std::string& word : plan.subjectWords) {
        EnglishWordSenses senses = englishWordSenses(word, kQueryWordSenses);
        if (!senses.chief.empty()) {
            asked.emplace_back(word, std::move(senses.chief));
        }
    }
    if (asked.empty()) {
        return;
    }
    // A subject word spelled in the library needs no stand-in; most queries end here, often early.
    std::size_t unspelled = asked.size();
    std::vector<bool> spelled(asked.size(), false);
    for (std::size_t index = 0; index < entries.size() && unspelled > 0; ++index) {
        if (index % kCancellationStride == 0) {
            throwWhenStopped(stop);
        }
        for (const SearchWordList* list : ranking_words::searchedLists(entries[index].fields)) {
            for (const std::string_view word : *list) {
                for (std::size_t place = 0; place < asked.size(); ++place) {
                    // The flag lets each place count down once; a second hit would take the
                    // unsigned `unspelled` too low and end the search early.
                    if (!spelled[place] && asked[place].first == word) {
                        spelled[place] = true;
                        --unspelled;
                    }
                }
            }
        }
    }
    if (unspelled == 0) {
        return;
    }
    // Runs from the back so that erasing does not shift the places still to be tested: with
    // spelled = {true, false, true}, places 2 and 0 go and the word at 1 remains.
    for (std::size_t place = asked.size(); place-- > 0;) {
        if (spelled[place]) {
            asked.erase(asked.begin() + static_cast<std::ptrdiff_t>(place));
        }
    }
    // The library's words, each once.
    std::unordered_set<std::string_view> words;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (index % kCancellationStride == 0) {
            throwWhenStopped(stop);
        }
        for (const SearchWordList* list : ranking_words::searchedLists(entries[index].fields)) {
            words.insert(list->begin(), list->end());
        }
    }
    // Which library words stand in for which subject words.
    std::unordered_set<std::string_view> standIns;
    std::size_t looked = 0;
    for (const std::string_view word : words) {
        if (++looked % kCancellationStride == 0) {
            throwWhenStopped(stop);
        }
        const EnglishWordSenses senses = englishWordSenses(word, kSoundWordSenses);
        if (senses.chief.empty()) {
            continue;
        }
        for (std::size_t place = 0; place < asked.size(); ++place) {
            const std::vector<std::uint32_t>& meant = asked[place].second;
            // Works one way only. With a subject word meaning {3, 9}, a library word with chief
            // {7} and broader {3} matches; with the roles swapped it would not, because the
            // subject word's broader senses are not kept.
            if (sharesSynset(senses.chief, meant) || sharesSynset(senses.broader, meant)) {
                standIns.insert(word);
                plan.alternatives[asked[place].first].insert(std::string(word));
                // Coverage finds an alternative in a sound's texts by its word pattern.
                if (!plan.wordPatterns.contains(word)) {
                    if (auto pattern = wordPattern(word)) {
                        plan.wordPatterns.insert(std::move(*pattern));
                    }
                }
            }
        }
    }
    if (standIns.empty()) {
        return;
    }
    // Below every sound the meaning index answered with: the index weighed the whole query, a stand-in
    // one word of it.
    double standInScore = kNearSynonymMeaning;
    // Must finish before scores are added below. Index scores of 0.62 and 0.41 give 0.41; 0.62
    // alone, or no scores, gives 0.5.
    for (const auto& [id, score] : meaningScores) {
        standInScore = std::min(standInScore, score);
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (index % kCancellationStride == 0) {
            throwWhenStopped(stop);
        }
        const NativeSearchEntry& entry = entries[index];
        const auto lists = ranking_words::searchedLists(entry.fields);
        const bool holds =
            std::any_of(lists.begin(), lists.end(), [&standIns](const SearchWordList* list) {
                return std::any_of(list->begin(), list->end(),
                                   [&standIns](std::string_view word) { return standIns.contains(word); });
            });
        if (holds) {
            // An id without a score gets an entry here and is raised to `standInScore`. A score
            // from the index is never below that value, so the maximum keeps it.
            double& score = meaningScores[entry.id()];
            score = std::max(score, standInScore);
        }
    }
}

} // namespace zav
