#pragma once

#include "search/NativeSearchCatalog.h"

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which pool a sound the user never placed belongs to: keyword overlap of its name, category, pack
// and folders with the pools' keywords, a few fixed rules for well-known packs, and the sound's audio
// affinity to each pool to confirm, break a tie or overrule a weak word match. Pure; never fails.
namespace zav {

// The fields of a library item that inference reads: `name`, `category`, `pack` and `rel` (the path
// relative to the source folder, "/"-separated).
template <class Item>
concept PoolInferenceItem = requires(const Item& item) {
    {std::string_view(item.name)};
    {std::string_view(item.category)};
    {std::string_view(item.pack)};
    {std::string_view(item.rel)};
};

// A pool proposed for a sound with its keyword score.
struct PoolCandidate {
    std::string pool;
    int score = 0;

    bool operator==(const PoolCandidate&) const = default;
};

// One affinity value per pool of `order` (the sound's z-score for each pool's text prompt). Usable
// only when present and exactly as long as the order.
using PoolAffinity = std::optional<std::vector<float>>;

// The sound's words: its name, category, pack and folder names (a folder "Impacts - Metal" counts as
// "Metal"), split by the search tokenizer; then, for each word, its stem without the first of the
// suffixes "zav", "fx", "sounds", "sound", "samples" that it ends with and that leaves more than one
// character ("gunsounds" adds "gun"; "fx" adds nothing).
std::vector<std::string> poolInferenceWords(std::string_view name, std::string_view category,
                                            std::string_view pack, std::string_view rel);

// The sum over the keywords of 2 for a word equal to the keyword, else 1 for a keyword of at least 3
// characters that begins some word.
int wordOverlapScore(const std::vector<std::string>& keywords, const std::vector<std::string>& words);

// The candidates of one sound, best first. The pack or category "UIZAV" gives only ("ui", 9); a voice
// category or the pack "voiceover" gives only ("voices", 9); the category "minecart" gives only
// ("mechanical", 9) (all exact and case-sensitive). Otherwise every inference pool with a positive
// overlap score, highest first, equal scores in catalogue order; possibly none.
std::vector<PoolCandidate> inferPoolsForSound(std::string_view name, std::string_view category,
                                              std::string_view pack, std::string_view rel,
                                              const std::vector<NativeSearchCatalog::InferencePool>& pools);

// The chosen pool: "misc" (strength 1) without candidates, else the first candidate, where a tie at
// the top score goes to the tied pool whose affinity leads the other tied pools by at least 0.5; then
// audioOverride.
std::string decidePool(const std::vector<PoolCandidate>& candidates, const PoolAffinity& affinity,
                       const std::vector<std::string>& affinityOrder);

// The pool after the audio check. Audio clearly prefers a pool when its affinity f is at least 3 and
// leads the next by at least 0.75. A "misc" pool moves to the best-affinity pool when f is at least 2
// with that lead. A weak word match (strength at most 1) yields to the audio's clear choice when its
// own pool's affinity is below 1. Otherwise the current pool stays.
std::string audioOverride(const std::string& current, int strength, const PoolAffinity& affinity,
                          const std::vector<std::string>& affinityOrder);

// The catch-all pool, chosen when nothing else claims a sound.
inline constexpr std::string_view kMiscPool = "misc";

// The 12 categories whose sounds are voices: "voiceover", "two", "three", "tie", "high", "low", "war",
// "player", "survival", "story", "fight", "sudden".
const std::vector<std::string>& voiceCategories();

template <PoolInferenceItem Item>
std::vector<std::string> poolInferenceWords(const Item& item) {
    return poolInferenceWords(item.name, item.category, item.pack, item.rel);
}

template <PoolInferenceItem Item>
std::vector<PoolCandidate> inferPoolsForSound(const Item& item,
                                              const std::vector<NativeSearchCatalog::InferencePool>& pools) {
    return inferPoolsForSound(item.name, item.category, item.pack, item.rel, pools);
}

} // namespace zav
