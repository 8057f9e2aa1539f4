#include "search/SearchPrefilter.h"

#include "search/NativeMatchScoring.h"
#include "search/SearchWords.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zav {

SearchPrefilter::SearchPrefilter(const NativeSearchPlan& plan, const std::vector<std::string>* typoWords) {
    const bool keyword = plan.mode == "keyword";
    const bool nameMode = plan.mode == "name";
    const bool traitsAllowed = !keyword && !nameMode;
    // Phrases and traits score a sound without any word; a word allowed typos may match a word of the
    // sound whose pairs differ from its own.
    if (!plan.exact.empty() || (traitsAllowed && !plan.traits.empty())) {
        return;
    }
    // Outside keyword mode, and without traits, the scorer keeps only a sound that matches some subject
    // word (in any way): the other words (synonyms, plurals) cannot bring one in by themselves.
    const bool subjectNeeded = !keyword && !plan.subjectWords.empty() && plan.traits.empty();
    auto counts = [&](const std::string& word) { return !subjectNeeded || plan.subjectWords.contains(word); };
    // The columns the scorer looks words up in: name, tags, category, heard (as its `columns` setting says).
    constexpr std::array<std::string_view, 4> kColumnValues = {"name", "tag", "pool", "sounds like"};
    std::array<bool, 4> allowed{};
    for (std::size_t column = 0; column < allowed.size(); ++column) {
        allowed[column] = plan.columns == "all" || plan.columns == kColumnValues[column] ||
                          (column == 1 && plan.columns == "tags") ||
                          (column == 2 && plan.columns == "category");
    }
    for (const std::string& word : plan.words) {
        if (!counts(word) || !typoAllowedForWord(word, plan)) {
            continue;
        }
        // A word whose close spellings are not looked up apart may bring in any sound.
        if (typoWords == nullptr) {
            return;
        }
        const auto known = std::find(typoWords->begin(), typoWords->end(), word);
        if (known == typoWords->end()) {
            typoBits_ = 0;
            return;
        }
        typoBits_ |= 1u << static_cast<unsigned>(known - typoWords->begin());
    }
    for (std::size_t column = 0; column < typoColumnAllowed_.size(); ++column) {
        typoColumnAllowed_[column] = allowed[column]; // typos are never looked for in the heard labels
    }

    auto add = [this](const Need& need) {
        if (std::find(needs_.begin(), needs_.end(), need) == needs_.end()) {
            needs_.push_back(need);
        }
    };
    for (const std::string& word : plan.words) {
        if (!counts(word)) {
            continue;
        }
        const std::uint64_t textPairs = searchBytePairs(word);
        // A whole-word pattern needs its stem in the text; a keyword needs the word itself.
        const std::uint64_t patternPairs = keyword ? textPairs : searchBytePairs(searchStem(word));
        const std::uint64_t firstPair = searchBytePairs(std::string_view(word).substr(0, 2));
        for (std::size_t column = 0; column < allowed.size(); ++column) {
            if (!allowed[column]) {
                continue;
            }
            const auto at = static_cast<std::uint8_t>(column);
            add({patternPairs, 0, at, false});
            if (column == 3) {
                continue; // the heard labels match by pattern only
            }
            if (nameMode) {
                add({textPairs, 0, at, false}); // a part of a longer word
            }
            add({textPairs, firstPair, at, true}); // the start of one of the column's words
        }
    }
    // A need of no pairs is met by every sound: nothing would be ruled out.
    active_ = std::none_of(needs_.begin(), needs_.end(),
                           [](const Need& need) { return need.pairs == 0 && need.firstPair == 0; });
}

} // namespace zav
