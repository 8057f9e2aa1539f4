#pragma once

#include "search/NativeSearchFields.h"
#include "search/NativeSearchPlan.h"
#include "search/SearchPairBits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A test on a sound's byte-pair sets alone (NativeSearchPairs) of whether the text scorer could give it
// any score for one plan. It never turns away a sound the scorer would score: it only rules out sounds
// none of whose allowed texts holds every byte pair of some query word that could bring the sound in
// (the scorer's own first test; outside keyword mode only the subject words can), and it stands aside
// for plans that can score a sound without such a word (exact phrases, sound traits, typo tolerance).
// Ranking runs it first, so that most sounds of a large library are ruled out without reading their
// texts.
namespace zav {

class SearchPrefilter {
public:
    // `plan` is the plan as the scorer gets it (spelled-right words marked). With `typoWords` (the
    // scorer's typo words, NativeSearchScorer::typoWords), a word that may match by typo no longer makes
    // the prefilter stand aside: the caller looks the sound's close spellings up apart (typoMayMatch).
    explicit SearchPrefilter(const NativeSearchPlan& plan, const std::vector<std::string>* typoWords = nullptr);

    // False when the pair sets cannot judge this plan: every sound may then match.
    bool active() const { return active_; }

    // Whether a sound whose pair sets are `pairs` (computed from its fields) may get a text score above
    // 0. Always true when the prefilter is not active or the pairs were not computed.
    bool mayMatch(const NativeSearchPairs& pairs) const {
        if (!active_ || !pairs.computed) {
            return true;
        }
        for (const Need& need : needs_) {
            const std::uint64_t text = pairs.texts[need.column];
            const bool met = need.startsWord
                                 ? holds(pairs.firstPairs[need.column], need.firstPair) &&
                                       (holds(text, need.pairs) || (text & kSearchNonAsciiPairBit) != 0)
                                 : holds(text, need.pairs);
            if (met) {
                return true;
            }
        }
        return false;
    }

    // Whether a sound whose close spellings are `typo` may match by typo: some word that could bring it in
    // is close to a word of an allowed column.
    bool typoMayMatch(const std::array<std::uint32_t, 4>& typo) const {
        std::uint32_t any = 0;
        for (std::size_t column = 0; column < 3; ++column) {
            any |= typoColumnAllowed_[column] ? typo[column] : 0;
        }
        return (any & typoBits_) != 0;
    }

    // Whether typoMayMatch can ever answer yes.
    bool looksUpTypos() const { return typoBits_ != 0; }

private:
    // One way some word can match: the pairs it needs in one column's text; or, to begin one of the
    // column's words, its first pair among their first pairs and, when the text is ASCII, its pairs in
    // the text (an ASCII text's words are pieces of it; other texts' words may be folded differently).
    struct Need {
        std::uint64_t pairs = 0;
        std::uint64_t firstPair = 0;
        std::uint8_t column = 0;
        bool startsWord = false;

        bool operator==(const Need&) const = default;
    };

    static bool holds(std::uint64_t set, std::uint64_t needed) { return (set & needed) == needed; }

    std::vector<Need> needs_;
    bool active_ = false;
    std::uint32_t typoBits_ = 0; // the typo words that could bring a sound in
    std::array<bool, 3> typoColumnAllowed_{};
};

namespace prefetch_detail {

// The first cache lines of `bytes` bytes from `data` (at most four).
inline void prefetchLines(const void* data, std::size_t bytes) {
    const char* const start = static_cast<const char*>(data);
    const std::size_t end = bytes < 256 ? bytes : 256;
    for (std::size_t line = 0; line == 0 || line < end; line += 64) {
        __builtin_prefetch(start + line);
    }
}

} // namespace prefetch_detail

// Asks for the texts and word lists of `fields` to be brought into the cache (their first four lines).
inline void prefetchSearchFields(const NativeSearchFields& fields) {
    using prefetch_detail::prefetchLines;
    prefetchLines(fields.name.data(), fields.name.size());
    prefetchLines(fields.tags.data(), fields.tags.size());
    prefetchLines(fields.category.data(), fields.category.size());
    prefetchLines(fields.heard.data(), fields.heard.size());
    // A word list's size is written in its block: reading it would wait for the very line asked for, so
    // its first two lines are asked for blind.
    for (const SearchWordList* list : {&fields.nameWords, &fields.tagWords, &fields.categoryWords, &fields.heardWords}) {
        if (list->block() != nullptr) {
            prefetchLines(list->block(), 128);
        }
    }
}

} // namespace zav
