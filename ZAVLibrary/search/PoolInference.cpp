/*
 * Scores a sound's words against each pool's keywords and settles on one pool name, letting audio
 * affinity break ties and correct weak choices. inferPoolsForSound tries its fixed rules before it
 * builds any words, and its sorted list is what decidePool expects. Both ways through decidePool
 * that have a result end in audioOverride. Affinity values carry no pool names: value i belongs to
 * entry i of the order vector, so the two must stay parallel.
 */
#include "search/PoolInference.h"

#include "search/SearchText.h"
#include "search/SearchTokenizer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace zav {
namespace {

// A rule's candidate stands alone with a score above 1, so neither the tie-break nor the
// weak-match test in audioOverride can replace it.
constexpr int kRuleScore = 9;
// None of these ends with another, so a word matches at most one and their order has no effect. A
// new suffix such as "s" would break that.
constexpr std::string_view kStemSuffixes[] = {"zav", "fx", "sounds", "sound", "samples"};

// NaN affinities never lead.
double affinityValue(float value) {
    // A NaN compares false with everything, so one in first place would otherwise stay the best
    // value for good.
    return std::isnan(value) ? -std::numeric_limits<double>::infinity() : static_cast<double>(value);
}

// Equal lengths make every position found in the order a valid index into the values. Two empty
// vectors pass, which is why audioOverride also tests for emptiness.
bool isUsable(const PoolAffinity& affinity, const std::vector<std::string>& order) {
    return affinity.has_value() && affinity->size() == order.size();
}

std::optional<std::size_t> positionOf(const std::vector<std::string>& order, std::string_view pool) {
    const auto found = std::find(order.begin(), order.end(), pool);
    if (found == order.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - order.begin());
}

} // namespace

const std::vector<std::string>& voiceCategories() {
    static const std::vector<std::string> categories{"voiceover", "two",   "three", "tie",
                                                     "high",      "low",   "war",   "player",
                                                     "survival",  "story", "fight", "sudden"};
    return categories;
}

std::vector<std::string> poolInferenceWords(std::string_view name, std::string_view category,
                                            std::string_view pack, std::string_view rel) {
    std::string text;
    text.append(name).append(" ").append(category).append(" ").append(pack).append(" ");
    // Folder names: the path without its file name; "Impacts - Metal" counts from after the " - ".
    const std::size_t lastSlash = rel.rfind('/');
    const std::string_view folders =
        lastSlash == std::string_view::npos ? std::string_view{} : rel.substr(0, lastSlash);
    bool first = true;
    std::size_t start = 0;
    // "Guns/Impacts - Metal/hit.wav" leaves the folders "Guns/Impacts - Metal" and adds "Guns
    // Metal". Doubled slashes give empty pieces, which are skipped; start may equal the size after
    // a trailing slash, where substr is still valid.
    while (start <= folders.size() && !folders.empty()) {
        const std::size_t slash = folders.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? folders.size() : slash;
        std::string_view folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            // The first " - " is the cut, so "A - B - C" keeps "B - C".
            if (const std::size_t dash = folder.find(" - "); dash != std::string_view::npos) {
                folder = folder.substr(dash + 3);
            }
            if (!first) {
                text.push_back(' ');
            }
            text.append(folder);
            first = false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }

    std::vector<std::string> words = tokenizeForSearch(text);
    // Stems are gathered apart because growing `words` inside the loop would invalidate its
    // iterators.
    std::vector<std::string> stems;
    for (const std::string& word : words) {
        for (const std::string_view suffix : kStemSuffixes) {
            if (!word.ends_with(suffix)) {
                continue;
            }
            const std::string_view remainder = std::string_view(word).substr(0, word.size() - suffix.size());
            if (searchCharacterCount(remainder) > 1) {
                stems.emplace_back(remainder);
                break;
            }
        }
    }
    words.insert(words.end(), std::make_move_iterator(stems.begin()), std::make_move_iterator(stems.end()));
    return words;
}

// Each keyword adds its best result once, however many words it fits. Keywords "gun", "metal" and
// "ax" against the words "guns", "metal" and "axe" give 1 + 2 + 0 = 3, "ax" being too short for
// the prefix test.
int wordOverlapScore(const std::vector<std::string>& keywords, const std::vector<std::string>& words) {
    int score = 0;
    for (const std::string& keyword : keywords) {
        if (std::find(words.begin(), words.end(), keyword) != words.end()) {
            score += 2;
        } else if (searchCharacterCount(keyword) >= 3 &&
                   std::any_of(words.begin(), words.end(),
                               [&](const std::string& word) { return word.starts_with(keyword); })) {
            score += 1;
        }
    }
    return score;
}

std::vector<PoolCandidate> inferPoolsForSound(std::string_view name, std::string_view category,
                                              std::string_view pack, std::string_view rel,
                                              const std::vector<NativeSearchCatalog::InferencePool>& pools) {
    // The first rule that applies wins, so a "UIZAV" pack gives "ui" even when the category is a
    // voice one.
    if (pack == "UIZAV" || category == "UIZAV") {
        return {{"ui", kRuleScore}};
    }
    const std::vector<std::string>& voices = voiceCategories();
    if (std::find(voices.begin(), voices.end(), category) != voices.end() || pack == "voiceover") {
        return {{"voices", kRuleScore}};
    }
    if (category == "minecart") {
        return {{"mechanical", kRuleScore}};
    }
    const std::vector<std::string> words = poolInferenceWords(name, category, pack, rel);
    std::vector<PoolCandidate> candidates;
    for (const auto& [pool, keywords] : pools) {
        const int score = wordOverlapScore(keywords, words);
        if (score > 0) {
            candidates.push_back({pool, score});
        }
    }
    // Stability matters: decidePool falls back on the front candidate, so among equal scores the
    // earlier pool in `pools` wins.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const PoolCandidate& a, const PoolCandidate& b) { return a.score > b.score; });
    return candidates;
}

std::string decidePool(const std::vector<PoolCandidate>& candidates, const PoolAffinity& affinity,
                       const std::vector<std::string>& affinityOrder) {
    if (candidates.empty()) {
        return audioOverride(std::string(kMiscPool), 1, affinity, affinityOrder);
    }
    std::string current = candidates.front().pool;
    const int top = candidates.front().score;
    // Counting against the front score relies on the candidates being sorted best first.
    const auto tied = static_cast<std::size_t>(std::count_if(
        candidates.begin(), candidates.end(), [&](const PoolCandidate& c) { return c.score == top; }));
    if (tied > 1 && isUsable(affinity, affinityOrder)) {
        struct Found {
            const std::string* pool;
            double value;
        };
        std::vector<Found> found;
        for (const PoolCandidate& candidate : candidates) {
            if (candidate.score != top) {
                continue;
            }
            // A tied pool absent from the order has no value and drops out of the comparison.
            if (const auto position = positionOf(affinityOrder, candidate.pool)) {
                found.push_back({&candidate.pool, affinityValue((*affinity)[*position])});
            }
        }
        if (!found.empty()) {
            const Found* best = &found.front();
            for (const Found& f : found) {
                if (f.value > best->value) {
                    best = &f;
                }
            }
            // With tied values 1.2 and 1.9 the lead is 0.7 and the second pool wins; with 1.2 and
            // 1.5 the front candidate stays. A lone finite value has an infinite lead. If all are
            // NaN, the difference is NaN and the test fails, so the front stays.
            double rival = -std::numeric_limits<double>::infinity();
            for (const Found& f : found) {
                if (*f.pool != *best->pool) {
                    rival = std::max(rival, f.value);
                }
            }
            if (best->value - rival >= 0.5) {
                current = *best->pool;
            }
        }
    }
    return audioOverride(current, top, affinity, affinityOrder);
}

std::string audioOverride(const std::string& current, int strength, const PoolAffinity& affinity,
                          const std::vector<std::string>& affinityOrder) {
    if (!isUsable(affinity, affinityOrder) || affinity->empty()) {
        return current;
    }
    // The best position (the first on equal values) and the best value among the others.
    std::size_t e = 0;
    double f = affinityValue((*affinity)[0]);
    for (std::size_t i = 1; i < affinity->size(); ++i) {
        if (affinityValue((*affinity)[i]) > f) {
            f = affinityValue((*affinity)[i]);
            e = i;
        }
    }
    // With a single pool this stays at minus infinity, so only the threshold on f decides. Two
    // equal best values make the gap 0, and audio then changes nothing.
    double b = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < affinity->size(); ++i) {
        if (i != e) {
            b = std::max(b, affinityValue((*affinity)[i]));
        }
    }
    const double gap = f - b;
    const std::optional<std::string> audioChoice =
        f >= 3 && gap >= 0.75 ? std::optional<std::string>(affinityOrder[e]) : std::nullopt;
    // This branch settles "misc" without reading the strength. A best value of 2.4 over 1.5 moves
    // the sound; 2.4 over 2.0 leaves it in "misc".
    if (current == kMiscPool) {
        return f >= 2 && gap >= 0.75 ? affinityOrder[e] : std::string(kMiscPool);
    }
    // A current pool at 0.4 yields to one at 3.2 when the next best is 2.1, but at 1.3 it would
    // stay. A pool missing from the order also stays, since there is no value to hold against it.
    if (audioChoice && *audioChoice != current && strength <= 1) {
        if (const auto position = positionOf(affinityOrder, current)) {
            if (affinityValue((*affinity)[*position]) < 1) {
                return *audioChoice;
            }
        }
    }
    return current;
}

} // namespace zav
