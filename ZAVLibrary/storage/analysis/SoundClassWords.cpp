/*
 * Turns packed sound classes into search words, a short list of top words and a guessed category,
 * with the help of three constant tables. Each query unpacks the classes through entries() and
 * drops labels below a confidence limit before it consults the tables. The two word lists are
 * sorted by score before repeats are dropped, so a repeated word keeps the place of its strongest
 * label. The category query instead adds scores up by name and answers only when one name is
 * clearly ahead.
 */
#include "storage/analysis/SoundClassWords.h"

#include "storage/analysis/SoundClasses.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zav {
namespace SoundClassWords {

// The lambda fills the table once, on the first call; later calls return the same object, so
// references to its strings stay valid. std::less<> permits lookups by string_view or literal
// without building a std::string.
const std::map<std::string, std::string, std::less<>>& labelWords() {
    static const std::map<std::string, std::string, std::less<>> table = [] {
        std::map<std::string, std::string, std::less<>> words;
        // Labels whose word is the label with blanks for underscores.
        for (const char* label :
             {"door",      "door_slam",  "knock",        "glass_clink", "zipper",     "scissors",
              "hammer",    "saw",        "drill",        "power_tool",  "squeak",     "boom",
              "click",     "tick",       "typing",       "typewriter",  "beep",       "printer",
              "bell",      "chime",      "gong",         "cymbal",      "drum",       "firecracker",
              "fireworks", "fire",       "fire_crackle", "water",       "rain",       "thunder",
              "wind",      "waterfall",  "boiling",      "engine",      "motorcycle", "helicopter",
              "aircraft",  "train",      "crowd",        "applause",    "cheering",   "yell",
              "shout",     "battle_cry", "gasp",         "sigh",        "cough",      "sneeze",
              "burp",      "dog",        "dog_bark",     "cat",         "bird"}) {
            std::string word(label);
            std::replace(word.begin(), word.end(), '_', ' ');
            words.emplace(label, std::move(word));
        }
        // Labels whose word differs from their own spelling. Several labels may share one word, as
        // the four laughter labels share "laugh"; the word lists drop the repeats that result.
        const std::pair<std::vector<const char*>, const char*> other[] = {
            {{"door_sliding"}, "sliding door"},
            {{"door_bell"}, "doorbell"},
            {{"drawer_open_close"}, "drawer"},
            {{"glass_breaking"}, "glass break"},
            {{"wood_cracking"}, "wood crack"},
            {{"chopping_wood"}, "wood chop"},
            {{"crushing"}, "crush"},
            {{"crumpling_crinkling"}, "crumple"},
            {{"tearing"}, "tear"},
            {{"keys_jangling"}, "keys"},
            {{"coin_dropping"}, "coin"},
            {{"ratchet_and_pawl"}, "ratchet"},
            {{"thump_thud"}, "thud"},
            {{"slap_smack"}, "slap"},
            {{"bowling_impact"}, "impact"},
            {{"whoosh_swoosh_swish"}, "whoosh"},
            {{"tick_tock"}, "ticking"},
            {{"typing_computer_keyboard"}, "typing"},
            {{"reverse_beeps"}, "beep"},
            {{"camera"}, "camera shutter"},
            {{"alarm_clock", "smoke_detector"}, "alarm"},
            {{"finger_snapping"}, "snap"},
            {{"clapping"}, "clap"},
            {{"church_bell"}, "bell"},
            {{"wind_chime"}, "chime"},
            {{"bass_drum", "snare_drum", "drum_kit", "timpani"}, "drum"},
            {{"gunshot_gunfire"}, "gunshot"},
            {{"artillery_fire"}, "artillery"},
            {{"eruption"}, "rumble"},
            {{"raindrop", "liquid_dripping"}, "drip"},
            {{"thunderstorm"}, "thunder"},
            {{"wind_rustling_leaves"}, "leaves"},
            {{"ocean", "sea_waves"}, "waves"},
            {{"stream_burbling"}, "stream"},
            {{"liquid_splashing"}, "splash"},
            {{"liquid_pouring"}, "pour"},
            {{"liquid_sloshing"}, "slosh"},
            {{"underwater_bubbling"}, "bubbles"},
            {{"engine_accelerating_revving"}, "engine rev"},
            {{"engine_idling"}, "engine idle"},
            {{"engine_starting"}, "engine start"},
            {{"car_passing_by"}, "car pass"},
            {{"vehicle_skidding"}, "skid"},
            {{"airplane"}, "aircraft"},
            {{"person_walking"}, "footsteps"},
            {{"person_running"}, "running"},
            {{"person_shuffling"}, "shuffle"},
            {{"laughter", "belly_laugh", "giggling", "chuckle_chortle"}, "laugh"},
            {{"screaming"}, "scream"},
            {{"breathing"}, "breath"},
            {{"whispering"}, "whisper"},
            {{"speech"}, "voice"},
            {{"babble", "chatter"}, "voices"},
            {{"dog_growl"}, "growl"},
            {{"cat_meow"}, "meow"},
            {{"bird_chirp_tweet"}, "bird chirp"},
            {{"lion_roar"}, "roar"},
            {{"snake_hiss"}, "hiss"},
            {{"horse_neigh"}, "horse"},
            {{"mechanical_fan"}, "fan"},
            // Added after the first table: sirens and horns.
            {{"siren", "police_siren", "ambulance_siren", "fire_engine_siren", "civil_defense_siren",
              "emergency_vehicle"},
             "siren"},
            {{"car_horn", "air_horn", "train_horn", "foghorn"}, "horn"},
        };
        for (const auto& [labels, word] : other) {
            for (const char* label : labels) {
                // Assignment replaces an existing entry, so a label listed in both tables would
                // take its word from this one, whereas the emplace above keeps what is already
                // there.
                words[label] = word;
            }
        }
        return words;
    }();
    return table;
}

// Being absent from labelWords() is not enough to silence a label, because labelText spells out
// labels it does not find there: without this set "silence" would become a search word. The other
// two queries need no such check, as they pass over labels without a word.
const std::set<std::string, std::less<>>& labelsWithoutWords() {
    static const std::set<std::string, std::less<>> labels{"music", "silence", "noise", "speech_synthesizer"};
    return labels;
}

// The values share one name space with the pool ids in inferredCategory, so a pool whose id is
// "creatures" adds to the same score as the label "dog". A label needs no entry in labelWords() to
// be listed here; "insect" has none.
const std::map<std::string, std::string, std::less<>>& labelCategories() {
    static const std::map<std::string, std::string, std::less<>> table = [] {
        std::map<std::string, std::string, std::less<>> categories;
        const std::pair<std::vector<const char*>, const char*> groups[] = {
            {{"speech", "male_speech_man_speaking", "female_speech_woman_speaking",
              "child_speech_kid_speaking", "laughter"},
             "voices"},
            {{"gunshot_gunfire"}, "weapons"},
            {{"dog", "cat", "bird", "insect"}, "creatures"},
            {{"typing", "computer_keyboard", "beep"}, "ui"},
            {{"camera"}, "mechanical"},
            {{"car_horn", "smoke_detector", "fire_alarm"}, "alarms"},
        };
        for (const auto& [labels, category] : groups) {
            for (const char* label : labels) {
                categories.emplace(label, category);
            }
        }
        return categories;
    }();
    return table;
}

} // namespace SoundClassWords

namespace {

// Higher score first; equal scores by key in ascending string order.
template <class T>
void sortByScoreThenKey(std::vector<std::pair<T, double>>& items) {
    // Scores are compared exactly, which works because they come from whole thousandths: equal
    // stored values unpack to equal doubles, and none is NaN, which would break the ordering the
    // sort relies on.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return a.first < b.first;
    });
}

// Empty pieces are dropped, so "a__b_" split at '_' gives "a" and "b", and an empty text gives
// nothing.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        // The min turns "not found" into the end of the text. Without it the last piece would
        // leave `end` at npos, `end + 1` would wrap to 0 and the loop would start over forever.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            pieces.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

// Keeps the first occurrence and its position. The search is linear, which suits lists of a few
// words.
void appendUnique(std::vector<std::string>& list, std::string text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) {
        list.push_back(std::move(text));
    }
}

// Counts UTF-8 characters, not bytes, by skipping continuation bytes (binary 10xxxxxx): "Tür" has
// four bytes but counts as 3.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A keyword of four or more characters also matches as the beginning of a word: "foot" matches
// "footsteps", but "rum" does not match "rumble". It never works the other way round, so "doors"
// does not match "door". Case matters.
bool keywordMatches(std::string_view keyword, std::string_view word) {
    return keyword == word || (characterCount(keyword) >= 4 && word.starts_with(keyword));
}

} // namespace

std::vector<std::string> SoundClasses::labelText(double minimum) const {
    std::vector<std::pair<std::string, double>> kept;
    for (auto& entry : entries()) {
        if (entry.second >= minimum) {
            kept.push_back(std::move(entry));
        }
    }
    // Sorting comes before the lookup, so equal scores are ordered by label here; topWords sorts
    // after the lookup and orders them by word.
    sortByScoreThenKey(kept);
    const auto& words = SoundClassWords::labelWords();
    const auto& silent = SoundClassWords::labelsWithoutWords();
    std::vector<std::string> result;
    for (const auto& [label, confidence] : kept) {
        if (const auto found = words.find(label); found != words.end()) {
            appendUnique(result, found->second);
        } else if (!silent.contains(label)) {
            // A label in neither table is spelled out: "male_speech_man_speaking" becomes "male
            // speech man speaking".
            std::string joined;
            for (const std::string& piece : split(label, '_')) {
                joined += joined.empty() ? piece : " " + piece;
            }
            appendUnique(result, std::move(joined));
        }
    }
    return result;
}

std::vector<std::string> SoundClasses::topWords(std::size_t limit, double minimum) const {
    const auto& words = SoundClassWords::labelWords();
    std::vector<std::pair<std::string, double>> kept;
    for (const auto& [label, confidence] : entries()) {
        if (confidence < minimum) {
            continue;
        }
        if (const auto found = words.find(label); found != words.end()) {
            kept.emplace_back(found->second, confidence);
        }
    }
    sortByScoreThenKey(kept);
    std::vector<std::string> result;
    for (auto& [word, confidence] : kept) {
        // Tested before adding, so a limit of 0 gives an empty list. Only distinct words count
        // towards the limit, since a repeat leaves the size unchanged.
        if (result.size() == limit) {
            break;
        }
        appendUnique(result, std::move(word));
    }
    return result;
}

std::optional<std::string> SoundClasses::inferredCategory(const std::vector<SoundClassPool>& pools,
                                                          const SoundClasses& classes) {
    const auto& categories = SoundClassWords::labelCategories();
    const auto& words = SoundClassWords::labelWords();
    std::vector<std::pair<std::string, double>> scores; // in order of first score
    // Adds to the score already held under this name or opens a new one, so several weak labels
    // can together carry a category: two labels of 0.2 reach 0.4 and pass the 0.35 minimum that
    // neither passes alone.
    const auto addScore = [&scores](const std::string& name, double confidence) {
        const auto found = std::find_if(scores.begin(), scores.end(),
                                        [&](const auto& score) { return score.first == name; });
        if (found == scores.end()) {
            scores.emplace_back(name, confidence);
        } else {
            found->second += confidence;
        }
    };
    for (const auto& [label, confidence] : classes.entries()) {
        if (confidence < 0.2) {
            continue;
        }
        // The fixed table takes precedence and ends the matter for this label: "dog" always scores
        // for "creatures", even if a pool has the keyword "dog". "dog_bark" is not in that table,
        // so it goes on to the pools.
        if (const auto category = categories.find(label); category != categories.end()) {
            addScore(category->second, confidence);
            continue;
        }
        const auto word = words.find(label);
        if (word == words.end()) {
            continue;
        }
        // Keywords are compared with single words of the phrase, so "door slam" can be matched by
        // "door" or by "slam", but not by a keyword that contains a blank.
        const std::vector<std::string> pieces = split(word->second, ' ');
        for (const SoundClassPool& pool : pools) {
            const bool matches =
                std::any_of(pool.keywords.begin(), pool.keywords.end(), [&](const std::string& keyword) {
                    return std::any_of(pieces.begin(), pieces.end(), [&](const std::string& piece) {
                        return keywordMatches(keyword, piece);
                    });
                });
            if (matches) {
                addScore(pool.id, confidence);
                // One label scores for one pool at most, which makes the order of `pools`
                // significant: where two pools both match, the earlier one gets the whole
                // confidence.
                break;
            }
        }
    }
    if (scores.empty()) {
        return std::nullopt;
    }
    // On a tie this picks the first name, but the tie never gets through: the other name is then a
    // runner-up with the same score, and the 1.5 ratio below fails.
    const auto best = std::max_element(scores.begin(), scores.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (best->second < 0.35) {
        return std::nullopt;
    }
    // Stays none when there is a single candidate, which then needs no lead over anything.
    // Otherwise it becomes the highest score apart from the best.
    std::optional<double> runnerUp;
    for (auto it = scores.begin(); it != scores.end(); ++it) {
        if (it != best) {
            runnerUp = std::max(runnerUp.value_or(it->second), it->second);
        }
    }
    // With 0.5 for the best, a runner-up of 0.3 asks for 0.45 and the best wins; a runner-up of
    // 0.4 asks for 0.6 and there is no answer.
    if (!runnerUp || best->second >= 1.5 * *runnerUp) {
        return best->first;
    }
    return std::nullopt;
}

} // namespace zav
