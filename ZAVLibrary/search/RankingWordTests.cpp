/*
 * Judges one sound against the words of a query plan: whether its name, tags or category hold
 * them, how many of them it covers, and whether its kind contradicts the query's subject. A word
 * is first looked for by its pattern; some tests then go on to looser matches such as beginnings,
 * endings, compounds of two query words, and typos. These tests keep no state between calls and
 * work from the plan and the sound's fields, plus ready-made word hits where coverage is given
 * them. markSpelledRight runs over the whole library beforehand and records in the plan which
 * typed words stand somewhere in it. matchesAnyWord then holds those words to the pattern alone,
 * so the marking has to come first to have an effect.
 */
#include "search/RankingWordTests.h"

#include "search/NativeMatchScoring.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchFields.h"
#include "search/NativeSearchTable.h"
#include "search/RankingWordParts.h"
#include "search/SearchSubstring.h"
#include "search/SearchText.h"
#include "search/SearchTextParts.h"
#include "search/SearchVocabulary.h"
#include "search/SearchWords.h"
#include "search/SoundClassVocabulary.h"

#include "platform/ThreadPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

namespace zav {
namespace {

bool typedOrUnrecorded(std::string_view word, const NativeSearchPlan& plan) {
    // An empty typedWords means that nothing was recorded about typing, so every word then passes
    // as typed.
    return plan.typedWords.empty() || plan.typedWords.contains(word);
}

bool typoRuleHolds(std::string_view word, const SearchWordList& list,
                   const NativeSearchPlan& plan) {
    // The permission is asked first, so the list is searched for near spellings only for words
    // that may be mistyped at all.
    return typoAllowedForWord(word, plan) && closeToSomeWord(word, list);
}

// The pair set a text must hold for fieldMatchesWord to find `word` in it: that of the word in keyword
// mode, else that of its stem.
std::uint64_t requiredPairs(std::string_view word, const NativeSearchPlan& plan) {
    if (plan.mode == "keyword") {
        return searchBytePairs(word);
    }
    const std::string stem = searchStem(word);
    return searchBytePairs(stem);
}

// What is already known of a word's pattern in the three searched texts.
enum class PatternKnown { no, found, absent };

// What `hits` (made for `plan`) say of `word`: known only for words of the plan's word list.
PatternKnown patternKnown(std::string_view word, const NativeSearchPlan& plan, const SearchWordHits* hits) {
    if (hits == nullptr) {
        return PatternKnown::no;
    }
    // The binary search needs plan.words in ascending order, and the place found doubles as the
    // bit number in the hits. With the words "door", "slam" and "wood", "slam" is at place 1 and
    // its bit is 0b10.
    const auto at = std::lower_bound(plan.words.begin(), plan.words.end(), word, std::less<>());
    if (at == plan.words.end() || *at != word) {
        return PatternKnown::no;
    }
    const auto place = static_cast<std::size_t>(at - plan.words.begin());
    // The hits are 64 bits wide, and shifting by 64 or more would be undefined. Words from the
    // 65th on stay unknown and are searched for in the texts.
    if (place >= 64) {
        return PatternKnown::no;
    }
    const std::uint64_t bit = std::uint64_t{1} << place;
    if ((hits->found & bit) != 0) {
        return PatternKnown::found;
    }
    // With neither bit set the question is open, which must not be read as absent: the caller
    // still has to search.
    return (hits->absent & bit) != 0 ? PatternKnown::absent : PatternKnown::no;
}

// By pattern in a searched text, or as the end of a searched word at least 2 characters longer.
bool coveredDirectly(std::string_view word, const NativeSearchFields& fields, const NativeSearchPlan& plan,
                     PatternKnown known = PatternKnown::no) {
    // A found pattern settles the question. An absent one only spares the search of the texts,
    // since the word may still be the ending of a longer word below.
    if (known == PatternKnown::found) {
        return true;
    }
    if (known == PatternKnown::no) {
        const std::array<const std::string*, 3> texts = ranking_words::searchedTexts(fields);
        // A text lacking a byte pair of what must occur in it is passed over without a substring search.
        const std::uint64_t needed = fields.pairs.computed ? requiredPairs(word, plan) : 0;
        for (std::size_t column = 0; column < texts.size(); ++column) {
            // When no pair sets were computed, needed is 0 and this test lets every text through
            // to the real search.
            if ((fields.pairs.texts[column] & needed) != needed) {
                continue;
            }
            if (fieldMatchesWord(word, *texts[column], plan)) {
                return true;
            }
        }
    }
    const std::size_t characters = searchCharacterCount(word);
    // Shorter words do not count as endings: "at" would otherwise be covered by "combat".
    if (characters < 3) {
        return false;
    }
    for (const SearchWordList* list : ranking_words::searchedLists(fields)) {
        for (const std::string_view candidate : *list) {
            // The byte comparison cheaply drops candidates that are too short before characters
            // are counted. As an ending, "rain" (4 characters) is accepted in "terrain" (7, at
            // least 6 needed) but not in "train" (5).
            if (candidate.size() > word.size() && std::string_view(candidate).ends_with(word) &&
                searchCharacterCount(candidate) >= characters + 2) {
                return true;
            }
        }
    }
    return false;
}

// True when some word of the lists contains `first` immediately followed by `second`.
bool compoundPresent(std::string_view first, std::string_view second, const NativeSearchFields& fields) {
    for (const SearchWordList* list : ranking_words::searchedLists(fields)) {
        for (const std::string_view candidate : *list) {
            const std::string_view text = candidate;
            // The search resumes one byte after the last hit, so overlapping places are tried too.
            // For "aa" followed by "b" in "aaab", the hit at 0 leaves "ab" and fails, while the
            // hit at 1 leaves "b" and succeeds.
            for (std::size_t at = text.find(first); at != std::string_view::npos;
                 at = text.find(first, at + 1)) {
                if (text.substr(at + first.size()).starts_with(second)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Every concatenation of two different counted words that occurs inside a word of the sound.
std::vector<std::string> presentCompounds(const SearchWordSet& words, const NativeSearchFields& fields) {
    std::vector<std::string> compounds;
    // Both orders of each pair are tried, because the sound may join the words the other way round
    // from the query. The work grows with the square of the word count, which is why coverageOf
    // calls this only when a word is still uncovered.
    for (const std::string& first : words) {
        for (const std::string& second : words) {
            if (first != second && compoundPresent(first, second, fields)) {
                compounds.push_back(first + second);
            }
        }
    }
    return compounds;
}

} // namespace

NativeSearchPlan markSpelledRight(NativeSearchPlan plan, std::span<const NativeSearchEntry> entries,
                                  ThreadPool* pool, std::size_t processors) {
    // Keyword plans come back as they were, with nothing added to spelledRight.
    if (plan.mode == "keyword") {
        return plan;
    }
    auto holdsWord = [&plan](const NativeSearchEntry& entry, const std::string& word) {
        const auto texts = ranking_words::searchedTexts(entry.fields);
        const auto lists = ranking_words::searchedLists(entry.fields);
        // One index serves both arrays, so searchedTexts and searchedLists must give their columns
        // in the same order.
        for (std::size_t column = 0; column < 3; ++column) {
            if (fieldMatchesWord(word, *texts[column], plan) || someWordBeginsWith(*lists[column], word)) {
                return true;
            }
        }
        return false;
    };
    // Most words stand in some early entry; only a word the library lacks (a typo) needs the whole pass,
    // which then runs in chunks. The answer is the same either way: does any entry hold the word.
    constexpr std::size_t kAlone = 4096;
    // The size is compared before subtracting because the unsigned difference would wrap round for
    // a small library. With 10000 entries, 5904 are left to be split into chunks; a processor
    // count of 0 is taken as 1.
    const SearchChunking chunking = searchChunking(entries.size() > kAlone ? entries.size() - kAlone : 0,
                                                   processors == 0 ? 1 : processors);
    for (const std::string& word : plan.words) {
        // matchesAnyWord passes over short and untyped words before spelling matters to it, so a
        // search of the library for them would be wasted there.
        if (searchCharacterCount(word) <= 3 || !typedOrUnrecorded(word, plan)) {
            continue;
        }
        bool found = false;
        const std::size_t head = std::min(entries.size(), kAlone);
        for (std::size_t index = 0; index < head && !found; ++index) {
            found = holdsWord(entries[index], word);
        }
        if (!found && entries.size() > head) {
            const std::span<const NativeSearchEntry> rest = entries.subspan(head);
            std::atomic<bool> anywhere{false};
            auto scan = [&](std::size_t chunk) {
                // Chunks count from the start of rest, not of entries. The end is clamped because
                // the last chunk may be only partly filled.
                const std::size_t begin = chunk * chunking.size;
                const std::size_t end = std::min(begin + chunking.size, rest.size());
                for (std::size_t index = begin; index < end; ++index) {
                    // Relaxed order is enough, since the flag publishes no other data: a thread
                    // that sees it late merely scans a few more entries.
                    if (anywhere.load(std::memory_order_relaxed)) {
                        return;
                    }
                    if (holdsWord(rest[index], word)) {
                        anywhere.store(true, std::memory_order_relaxed);
                        return;
                    }
                }
            };
            if (pool != nullptr && chunking.count > 1) {
                // The scan refers to locals of this loop and reads the plan, so parallelFor must
                // not return before its last chunk is done.
                pool->parallelFor(chunking.count, scan);
            } else {
                for (std::size_t chunk = 0; chunk < chunking.count; ++chunk) {
                    scan(chunk);
                }
            }
            found = anywhere.load();
        }
        if (found) {
            // The plan is changed only here, between two scans, while no thread is reading it
            // through holdsWord.
            plan.spelledRight.insert(word);
        }
    }
    return plan;
}

// The same marking, answered from the table's distinct words where possible. The table must have
// been built from these very entries in the same order, since a sound's place in its slice is
// turned back into an index into entries.
NativeSearchPlan markSpelledRight(NativeSearchPlan plan, std::span<const NativeSearchEntry> entries,
                                  const NativeSearchTable& table, ThreadPool* pool) {
    if (plan.mode == "keyword") {
        return plan;
    }
    constexpr std::uint8_t kSearchedColumns = 0b111; // name, tags, category
    auto beginsSomeWord = [&table](const std::string& word) {
        for (std::size_t index = 0; index < table.sliceCount(); ++index) {
            const NativeSearchTable::Slice& slice = table.slice(index);
            // A slice's words are sorted, so those beginning with the word form one unbroken run
            // that starts at the lower bound: for "thun", first "thunder", then "thunk". The walk
            // ends at the first word without that beginning.
            auto at = std::lower_bound(slice.words.begin(), slice.words.end(), word);
            for (; at != slice.words.end() && std::string_view(*at).starts_with(word); ++at) {
                // A word of the run that stands in none of the searched columns does not count,
                // but a later one may, so the walk goes on.
                if ((slice.wordColumns[static_cast<std::size_t>(at - slice.words.begin())] & kSearchedColumns) != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    auto patternSomewhere = [&](const std::string& word) {
        const std::uint64_t needed = requiredPairs(word, plan);
        std::atomic<bool> anywhere{false};
        // A word of lower-case ASCII letters stands in a plain sound's text exactly where it stands in
        // one of its words: a slice of plain sounds alone is answered by its distinct words.
        const bool byWords =
            !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        auto scan = [&](std::size_t index) {
            const NativeSearchTable::Slice& slice = table.slice(index);
            if (byWords && slice.allPlain) {
                for (std::size_t at = 0; at < slice.words.size(); ++at) {
                    if ((slice.wordColumns[at] & kSearchedColumns) != 0 &&
                        fieldMatchesWord(word, slice.words[at], plan)) {
                        anywhere.store(true, std::memory_order_relaxed);
                        return;
                    }
                }
                return;
            }
            // Slices hold kSliceSize sounds each, with count() giving how many are really there,
            // so this is the index in entries of the slice's first sound.
            const std::size_t first = index * NativeSearchTable::kSliceSize;
            for (std::size_t sound = 0; sound < slice.count(); ++sound) {
                // Looking at the shared flag once in 256 sounds keeps the threads from contending
                // for it, yet lets them stop soon after another has found the word.
                if (sound % 256 == 0 && anywhere.load(std::memory_order_relaxed)) {
                    return;
                }
                const NativeSearchPairs& pairs = slice.pairs[sound];
                for (std::size_t column = 0; column < 3; ++column) {
                    // The pair sets lie in the slice itself, so an entry's texts are read only
                    // when they could hold the word.
                    if ((pairs.texts[column] & needed) != needed) {
                        continue;
                    }
                    const auto texts = ranking_words::searchedTexts(entries[first + sound].fields);
                    if (fieldMatchesWord(word, *texts[column], plan)) {
                        anywhere.store(true, std::memory_order_relaxed);
                        return;
                    }
                }
            }
        };
        if (pool != nullptr && table.sliceCount() > 1) {
            pool->parallelFor(table.sliceCount(), scan);
        } else {
            for (std::size_t index = 0; index < table.sliceCount(); ++index) {
                scan(index);
            }
        }
        return anywhere.load();
    };
    for (const std::string& word : plan.words) {
        if (searchCharacterCount(word) <= 3 || !typedOrUnrecorded(word, plan)) {
            continue;
        }
        // Beginnings take one binary search per slice, while the pattern may have to read many
        // texts, so the cheaper question goes first. The answer would be the same in either order.
        if (beginsSomeWord(word) || patternSomewhere(word)) {
            plan.spelledRight.insert(word);
        }
    }
    return plan;
}

bool matchesAllWordsInName(const NativeSearchFields& fields, const NativeSearchPlan& plan) {
    const bool nameMode = plan.mode == "name";
    auto inName = [&](std::string_view word) {
        // Four ways to stand in the name, each tried only when those before it failed. The test
        // for an empty word is needed because every word begins with the empty string.
        return fieldMatchesWord(word, fields.name, plan) ||
               (nameMode && searchTextContains(fields.name, word)) ||
               (!word.empty() && someWordBeginsWith(fields.nameWords, word)) ||
               typoRuleHolds(word, fields.nameWords, plan);
    };
    // Primary words, when the plan has some, are the only ones required; the rest of plan.words is
    // then not asked for.
    if (!plan.primaryWords.empty()) {
        return std::all_of(plan.primaryWords.begin(), plan.primaryWords.end(), inName);
    }
    // Without this, all_of over no words would be true and an empty query would match every sound.
    if (plan.words.empty()) {
        return false;
    }
    return std::all_of(plan.words.begin(), plan.words.end(), inName);
}

bool matchesAllWordsInNameOrCategory(const NativeSearchFields& fields, const NativeSearchPlan& plan) {
    const SearchWordSet& words = ranking_words::countedWords(plan);
    if (words.empty()) {
        return false;
    }
    // Each word may stand in either field, so one can come from the name and the next from the
    // category. Only the pattern counts here: tags, beginnings and typos are not considered.
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return fieldMatchesWord(word, fields.name, plan) || fieldMatchesWord(word, fields.category, plan);
    });
}

bool matchesAnyWord(const NativeSearchFields& fields, const NativeSearchPlan& plan) {
    const bool nameMode = plan.mode == "name";
    const auto texts = ranking_words::searchedTexts(fields);
    const auto lists = ranking_words::searchedLists(fields);
    for (const std::string& word : ranking_words::countedWords(plan)) {
        for (const std::string* text : texts) {
            if (fieldMatchesWord(word, *text, plan)) {
                return true;
            }
        }
        // From here on the matching is looser, and only for typed words of 4 or more characters. A
        // word marked as spelled right stands somewhere in the library, so a sound must hold it by
        // pattern.
        if (searchCharacterCount(word) <= 3 || plan.spelledRight.contains(word) ||
            !typedOrUnrecorded(word, plan)) {
            continue;
        }
        // Text and word list of the same column are asked together; the plain substring test
        // applies only in name mode.
        for (std::size_t column = 0; column < 3; ++column) {
            if ((nameMode && searchTextContains(*texts[column], word)) ||
                someWordBeginsWith(*lists[column], word) || typoRuleHolds(word, *lists[column], plan)) {
                return true;
            }
        }
    }
    return false;
}

namespace {

SearchWordCoverage coverageOf(const NativeSearchFields& fields, const NativeSearchPlan& plan,
                              const SearchWordHits* hits) {
    const SearchWordSet& words = ranking_words::countedWords(plan);

    int total = static_cast<int>(words.size());
    if (!plan.typedWords.empty()) {
        const auto typed = std::count_if(words.begin(), words.end(), [&](const std::string& word) {
            return plan.typedWords.contains(word);
        });
        // If none of the counted words was typed, the total stays at the number of counted words
        // instead of dropping to 0.
        if (typed != 0) {
            total = static_cast<int>(typed);
        }
    }

    int matched = 0;
    // Two query words written apart that the sound writes as one word ("foot steps", "footsteps"); built
    // only when some word is not covered otherwise.
    std::optional<std::vector<std::string>> compounds;
    // Each word runs through the tests in turn and stops at the first that covers it, so it adds
    // at most 1 to matched.
    for (const std::string& word : words) {
        bool covered = coveredDirectly(word, fields, plan, patternKnown(word, plan, hits));
        if (!covered) {
            if (const auto alternatives = plan.alternatives.find(word);
                alternatives != plan.alternatives.end()) {
                // One alternative is enough, and it counts for the word it stands for.
                // Alternatives get the pattern and ending tests, but not the typo test below.
                covered = std::any_of(alternatives->second.begin(), alternatives->second.end(),
                                      [&](const std::string& alternative) {
                                          return coveredDirectly(alternative, fields, plan,
                                                                 patternKnown(alternative, plan, hits));
                                      });
            }
        }
        if (!covered && typoAllowedForWord(word, plan)) {
            const auto lists = ranking_words::searchedLists(fields);
            covered = std::any_of(lists.begin(), lists.end(), [&](const SearchWordList* list) {
                return closeToSomeWord(word, *list);
            });
        }
        if (!covered) {
            // An optional tells "not built yet" from "built and empty", so the pairs are worked
            // out at most once per sound.
            if (!compounds) {
                compounds = presentCompounds(words, fields);
            }
            // A compound covers a word at either of its ends. If the sound writes "footsteps" and
            // the query has "foot" and "steps", the compound "footsteps" starts with the one and
            // ends with the other, so both count.
            covered = std::any_of(compounds->begin(), compounds->end(), [&](const std::string& compound) {
                return std::string_view(compound).starts_with(word) ||
                       std::string_view(compound).ends_with(word);
            });
        }
        if (covered) {
            ++matched;
        }
    }
    // Untyped words can be matched as well while only typed ones make up the total, hence the cap:
    // 3 matched words with 2 typed give 2 of 2.
    return {std::min(matched, total), total};
}

} // namespace

SearchWordCoverage wordCoverage(const NativeSearchFields& fields, const NativeSearchPlan& plan) {
    return coverageOf(fields, plan, nullptr);
}

// The hits must have been made for this plan and these fields: their bits are places in
// plan.words, and a bit that is set is believed without looking at the texts.
SearchWordCoverage wordCoverage(const NativeSearchFields& fields, const NativeSearchPlan& plan,
                                const SearchWordHits& hits) {
    return coverageOf(fields, plan, &hits);
}

bool kindConflictsWithQuery(const std::optional<std::string>& kind, const SearchGroupSet& kindFamily,
                            const NativeSearchPlan& plan, const SoundClassVocabulary& vocabulary) {
    // Without a kind or a subject there is nothing to contradict, and keyword mode does not judge
    // kinds.
    if (!kind || plan.mode == "keyword" || plan.subjectWords.empty()) {
        return false;
    }
    const std::string& kindText = *kind;
    const std::size_t kindCharacters = searchCharacterCount(kindText);
    const std::string_view stem = ranking_words::kindStem(kindText, kindCharacters);

    // The query speaks of this kind itself.
    auto speaksOfKind = [&](const std::string& word) {
        // Words of 1 or 2 characters would turn up inside many kinds by chance and hide a real
        // conflict.
        if (searchCharacterCount(word) <= 2) {
            return false;
        }
        // Containment is tried both ways: the kind "footsteps" is spoken of by "foot". The stem is
        // sought inside the word only for kinds of 4 or more characters, so that "scar" does not
        // speak of the kind "car".
        return word == kindText || word == stem || searchTextContains(kindText, word) ||
               (kindCharacters >= 4 && searchTextContains(word, stem));
    };
    // One such word anywhere in the query, not just in its subject, rules the conflict out.
    if (std::any_of(plan.words.begin(), plan.words.end(), speaksOfKind) ||
        std::any_of(plan.subjectWords.begin(), plan.subjectWords.end(), speaksOfKind)) {
        return false;
    }

    std::set<int> queryGroups;
    bool broad = false;
    // The groups of all broad subject words are pooled, so sharing a group with one of them is
    // enough later on.
    for (const std::string& word : plan.subjectWords) {
        if (broadSubjectWords().contains(word)) {
            broad = true;
            const std::set<int> groups = vocabulary.classesForWord(word);
            queryGroups.insert(groups.begin(), groups.end());
        }
    }
    // A subject without a broad word is taken as specific: the kind was not mentioned above, so it
    // conflicts without asking the vocabulary for groups.
    if (!broad) {
        return true;
    }
    // A family handed in takes precedence; the vocabulary is asked about the kind only when the
    // family is empty.
    const std::set<int> kindGroups =
        kindFamily.empty() ? vocabulary.classesForWord(kindText) : kindFamily.toSet();
    // Kind groups {2, 5} against query groups {5, 7} share 5 and do not conflict, while {2} alone
    // does. A kind without groups shares nothing, so it counts as a conflict too.
    return std::none_of(kindGroups.begin(), kindGroups.end(),
                        [&](int group) { return queryGroups.contains(group); });
}

bool kindConflictsWithQuery(const std::optional<std::string>& kind, const SearchGroupSet& kindFamily,
                            const NativeSearchPlan& plan) {
    // For callers without a vocabulary of their own, the shared one decides.
    return kindConflictsWithQuery(kind, kindFamily, plan, SoundClassVocabulary::shared());
}

} // namespace zav
