#pragma once

#include "search/SearchWordSet.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The rules of "Auto-organize": which of the fixed sound categories may still become pools, where a sound
// that no pool claims well would go, and which categories gathered enough sounds to be proposed. Pure.
namespace zav {

// One row of the fixed category table. `description` is the prompt the audio model scores.
struct SoundCategory {
    std::string name;
    std::string description;
    std::vector<std::string> keywords;

    friend bool operator==(const SoundCategory&, const SoundCategory&) = default;
};

// A suggested pool: the category's name, description and keywords, and the sounds that led to it in
// library order (the sounds are not stored when the proposal is accepted).
struct PoolProposal {
    std::string name;
    std::string description;
    std::vector<std::string> keywords;
    std::vector<std::string> soundIDs;

    friend bool operator==(const PoolProposal&, const PoolProposal&) = default;
};

// The 14 categories, in table order.
const std::vector<SoundCategory>& soundCategories();

// Fewer sounds than this and a category is not proposed.
inline constexpr std::size_t kMinimumProposalSounds = 8;

// The words existing pools have taken: the words of their names longer than two characters, and every
// pool keyword.
SearchWordSet takenPoolWords(const std::vector<std::string>& poolNames,
                             const std::map<std::string, SearchWordSet>& poolKeywords);

// The categories, in table order, whose names take no word of `taken`. A name word counts when it is
// longer than two characters; it is taken when `taken` holds it, or, for a word of more than four
// characters ending in "s", holds it without that "s".
std::vector<const SoundCategory*> keptSoundCategories(const SearchWordSet& taken);

// Where one sound the user never placed goes: an index into `kept`, or none.
// - `top`: the score of its first keyword suggestion among the existing pools (0 without one).
// - `words`: its inference words.
// - `scores`: its audio score for each prompt (the existing pools' prompts first, then one per kept
//   category), or null; scores of another count than the prompts are not used.
std::optional<std::size_t> suggestedCategory(int top, const std::vector<std::string>& words,
                                             const std::vector<const SoundCategory*>& kept,
                                             const std::vector<float>* scores, std::size_t existingPrompts);

// The proposals of the categories that gathered at least `kMinimumProposalSounds` sounds, most sounds
// first (equal counts in table order). `gathered` maps an index into `kept` to its sounds in library
// order.
std::vector<PoolProposal> poolProposals(const std::vector<const SoundCategory*>& kept,
                                        const std::map<std::size_t, std::vector<std::string>>& gathered);

} // namespace zav
