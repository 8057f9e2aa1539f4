#pragma once

#include "search/NativeSearchPlan.h"
#include "search/SearchGroupSet.h"

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

// Yes-or-no questions the ranking asks about one sound beyond its match score: are all query words in
// its name, does it match any word, how many of the words that count does it cover, does its kind of
// sound contradict the query. Only the name, tags and category take part. Pure; safe from any thread.
namespace zav {

struct NativeSearchEntry;
struct NativeSearchFields;
class NativeSearchTable;
class SoundClassVocabulary;
class ThreadPool;

// The plan with `spelledRight` filled: every word of `words` longer than 3 characters (and typed, when
// typed words are recorded) that some entry holds by its word pattern, or as the beginning of a word,
// in its name, tags or category. Such words never match by typo in this search. Keyword mode keeps the
// plan unchanged. With a pool, a word no early entry holds is looked for in parallel chunks (as many
// as `processors` allows); the answer does not depend on it.
NativeSearchPlan markSpelledRight(NativeSearchPlan plan, std::span<const NativeSearchEntry> entries,
                                  ThreadPool* pool = nullptr, std::size_t processors = 0);
// The same answer read from the table of the entries (made from exactly these entries): beginnings from
// its distinct words, patterns only in the texts whose pair sets may hold them.
NativeSearchPlan markSpelledRight(NativeSearchPlan plan, std::span<const NativeSearchEntry> entries,
                                  const NativeSearchTable& table, ThreadPool* pool = nullptr);

// Every primary word (every word when there are none) is in the name: by pattern, as a substring in
// mode "name", as the beginning of a name word, or by typo. False with no words.
bool matchesAllWordsInName(const NativeSearchFields& fields, const NativeSearchPlan& plan);

// Every subject word (primary words when there are none) is in the name or the category by pattern.
// False with no words.
bool matchesAllWordsInNameOrCategory(const NativeSearchFields& fields, const NativeSearchPlan& plan);

// Some subject word (primary word when there are none) is in the name, tags or category: by pattern,
// or, for a typed word of more than 3 characters that is not spelled right, as a substring in mode
// "name", as the beginning of a word, or by typo.
bool matchesAnyWord(const NativeSearchFields& fields, const NativeSearchPlan& plan);

struct SearchWordCoverage {
    int matched = 0;
    int total = 0;

    bool complete() const { return total >= 1 && matched >= total; }
    bool operator==(const SearchWordCoverage&) const = default;
};

// How many of the subject words (primary words when there are none) the sound covers, out of how many
// count (the typed ones, when any of them was typed). A word is covered by pattern, as the end of a
// longer word ("shot" in "gunshot"), through one of its alternatives, or as part of a compound of two
// query words ("foot steps" in "footsteps").
SearchWordCoverage wordCoverage(const NativeSearchFields& fields, const NativeSearchPlan& plan);
// The same, taking what the scorer already found out about the words' patterns in these fields (the
// hits of NativeSearchScorer::score for the same fields and plan) instead of searching the texts again.
// The answer equals the one without hits.
SearchWordCoverage wordCoverage(const NativeSearchFields& fields, const NativeSearchPlan& plan,
                                const SearchWordHits& hits);

// True when the sound's kind folder names another kind of sound than the query asks for: the query does
// not speak of the kind itself, and its broad subject words share no vocabulary group with the kind.
// False without a kind, in keyword mode, or without subject words.
bool kindConflictsWithQuery(const std::optional<std::string>& kind, const SearchGroupSet& kindFamily,
                            const NativeSearchPlan& plan, const SoundClassVocabulary& vocabulary);
// The same with SoundClassVocabulary::shared().
bool kindConflictsWithQuery(const std::optional<std::string>& kind, const SearchGroupSet& kindFamily,
                            const NativeSearchPlan& plan);

} // namespace zav
