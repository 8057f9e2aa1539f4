#pragma once

#include "search/NativeSearchRanking.h"

#include <stop_token>
#include <vector>

namespace zav {

struct NativeSearchEntry;
struct NativeSearchPlan;

// Meaning by word senses. The meaning index embeds each sound's whole description, so one word of a
// query meets a sound's many words diluted, and a near-synonym ("automobile" for a sound named "Car")
// seldom clears its floor. With word senses in place of a sentence model, a sound that holds a
// near-synonym of a query word is a meaning match in its own right.
//
// For each subject word of a smart-mode plan that no sound's name, tags or category spells, the words of
// those texts that are its near-synonyms by their word senses (one of a word's two chief senses is one of
// the query word's three chief senses, or lies right below one: a kind of it, "puppy" for "dog") become
// its alternatives in the plan, so that they cover it; and every sound holding one gets a meaning score
// of `kNearSynonymMeaning`, or the lowest score of the meaning index's answer when that is lower, unless
// the meaning index gave it more. Nothing changes without word senses,
// in keyword and name modes, or when every subject word is spelled in the library. Fails only with the
// cancellation error (looked at every 256 entries).
inline constexpr double kNearSynonymMeaning = 0.5;
void addNearSynonymMeaning(NativeSearchPlan& plan, const std::vector<NativeSearchEntry>& entries,
                           NativeSearchScores& meaningScores, const std::stop_token& stop);

} // namespace zav
