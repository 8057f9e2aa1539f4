/*
 * Proposes new sound pools in stages that share indices into one list. `keptSoundCategories` drops
 * the table rows whose name words are among those `takenPoolWords` collects, `suggestedCategory`
 * places one sound by keyword overlap first and by audio scores second, and `poolProposals` turns
 * the gathered groups into proposals. The last two need the same `kept` list, since an index
 * returned by one is a key of `gathered` for the other.
 */
#include "model/PoolSuggestions.h"

#include "search/PoolInference.h"
#include "search/SearchText.h"
#include "search/SearchTokenizer.h"

#include <algorithm>

namespace zav {

namespace {

bool countsAsWord(const std::string& word) {
    return searchCharacterCount(word) > 2;
}

bool isTaken(const std::string& word, const SearchWordSet& taken) {
    if (taken.contains(word)) {
        return true;
    }
    // Matches the singular too: with "bell" taken, "bells" (5 characters) counts as taken, while a
    // four-character word such as "cars" has to match exactly. Cutting one byte is enough because
    // the "s" is a single byte in UTF-8.
    return word.ends_with('s') && searchCharacterCount(word) > 4 &&
           taken.contains(word.substr(0, word.size() - 1));
}

} // namespace

const std::vector<SoundCategory>& soundCategories() {
    // Built once, on the first call, and kept until the program ends; `keptSoundCategories` hands
    // out pointers into it.
    static const std::vector<SoundCategory> categories{
        {"Synths & Instruments",
         "musical instrument notes: synthesizer, electric piano, organ, strings, brass",
         {"synth", "synths", "synthesizer", "pad", "pads", "epiano", "rhodes", "organ", "brass", "strings",
          "lead", "arp", "chord", "ethno", "flute", "guitar", "sitar", "keyboard"}},
        {"Drums & Percussion",
         "drum hits: kick drum, snare drum, tom, cymbal, percussion",
         {"drum", "drums", "kick", "snare", "hat", "hihat", "tom", "perc", "percussion", "cymbal", "clap",
          "rimshot", "clave", "conga", "bongo", "tabla", "bd", "sd", "hh"}},
        {"Animals",
         "animals: dog barking, cat meowing, birds, farm animals, wildlife",
         {"dog", "bark", "cat", "meow", "bird", "chirp", "cow", "moo", "pig", "oink", "horse", "neigh",
          "sheep", "chicken", "duck", "owl"}},
        {"Vehicles",
         "vehicles: car engine, motorcycle, truck, vehicle passing by",
         {"car", "cars", "vehicle", "veh", "truck", "motorcycle", "traffic", "tractor", "bus", "train",
          "driveby"}},
        {"Crowds",
         "crowds: many people talking, cheering, applause",
         {"applause", "cheer", "audience", "people", "walla"}},
        {"Household",
         "household objects: kitchen, appliances, furniture",
         {"kitchen", "appliance", "dryer", "vacuum", "fridge", "microwave", "toilet", "dishes"}},
        {"Risers & Transitions",
         "risers and transitions: build-up, swell, sweep",
         {"transition", "sweep", "swell", "buildup", "uplifter", "downlifter"}},
        {"Bells & Chimes",
         "bells and chimes: bell ringing, chime, ding",
         {"bell", "bells", "chime", "chimes", "ding", "gong"}},
        {"Electricity",
         "electricity: electric zap, buzz, high voltage spark",
         {"electric", "electricity", "voltage", "spark", "sparks", "taser"}},
        {"Horror",
         "horror: eerie drone, scary atmosphere, creepy sounds",
         {"horror", "eerie", "creepy", "scary", "sinister", "haunted"}},
        {"Body & Breath",
         "human body: breathing, heartbeat, gasps",
         {"heartbeat", "heart", "gasp", "cough", "sneeze", "sniff"}},
        {"Cartoon",
         "cartoon sounds: boing, slide whistle, comic effects",
         {"cartoon", "boing", "comic", "toon", "slapstick"}},
        {"Weather", "weather: rain, thunder, storm, wind", {"weather", "hail"}},
        {"Nature",
         "nature: forest, birds singing, insects, outdoor ambience",
         {"nature", "insect", "insects", "cricket", "crickets"}},
    };
    return categories;
}

SearchWordSet takenPoolWords(const std::vector<std::string>& poolNames,
                             const std::map<std::string, SearchWordSet>& poolKeywords) {
    SearchWordSet taken;
    for (const auto& name : poolNames) {
        for (auto& word : tokenizeForSearch(name)) {
            if (countsAsWord(word)) {
                taken.insert(std::move(word));
            }
        }
    }
    // Keywords go in without the length test that name words get. Those of one or two characters
    // have no effect in `keptSoundCategories`, which looks up longer words only.
    for (const auto& [id, keywords] : poolKeywords) {
        taken.insert(keywords.begin(), keywords.end());
    }
    return taken;
}

std::vector<const SoundCategory*> keptSoundCategories(const SearchWordSet& taken) {
    std::vector<const SoundCategory*> kept;
    for (const auto& category : soundCategories()) {
        const auto words = tokenizeForSearch(category.name);
        const bool clashes = std::any_of(words.begin(), words.end(), [&](const std::string& word) {
            return countsAsWord(word) && isTaken(word, taken);
        });
        if (!clashes) {
            kept.push_back(&category);
        }
    }
    return kept;
}

std::optional<std::size_t> suggestedCategory(int top, const std::vector<std::string>& words,
                                             const std::vector<const SoundCategory*>& kept,
                                             const std::vector<float>* scores, std::size_t existingPrompts) {
    std::optional<std::size_t> best;
    int bestScore = 0;
    for (std::size_t index = 0; index < kept.size(); ++index) {
        const int score = wordOverlapScore(kept[index]->keywords, words);
        // The comparison is strict, so equal scores leave the earlier table row in place. The
        // first row is taken even at score 0; the test after the loop then rejects it.
        if (!best || score > bestScore) {
            best = index;
            bestScore = score;
        }
    }
    // Keywords decide alone only with an overlap of at least 2 that also beats the existing pool:
    // `top` 1 against 2 gives the category, while `top` 2 against 2 falls through to the return
    // below.
    if (best && bestScore >= 2 && top < bestScore) {
        return best;
    }
    if (top > 1) {
        return std::nullopt; // an existing pool already fits the sound
    }
    // An empty list is refused because the search below reads element 0. The size test makes each
    // index from `existingPrompts` on stand for one kept category.
    if (scores == nullptr || scores->empty() || scores->size() != existingPrompts + kept.size()) {
        return std::nullopt;
    }
    std::size_t winner = 0;
    for (std::size_t prompt = 1; prompt < scores->size(); ++prompt) {
        if ((*scores)[prompt] > (*scores)[winner]) {
            winner = prompt;
        }
    }
    if (winner < existingPrompts) {
        return std::nullopt;
    }
    // A weak keyword match with an existing pool (`top` 1) raises the audio score a new category
    // needs from 2.0 to 3.0.
    const double threshold = top != 0 ? 3.0 : 2.0;
    const float highest = (*scores)[winner];
    // Negated so that a score that is not a number fails too.
    if (!(highest >= threshold)) {
        return std::nullopt;
    }
    for (std::size_t prompt = 0; prompt < scores->size(); ++prompt) {
        // The winner has to lead every other prompt by 0.75: 3.0 against 2.5 gives no suggestion,
        // 3.0 against 2.25 does. A tie therefore gives none.
        if (prompt != winner && !(highest - (*scores)[prompt] >= 0.75f)) {
            return std::nullopt;
        }
    }
    // With 3 existing prompts, winning prompt 5 is `kept[2]`.
    return winner - existingPrompts;
}

std::vector<PoolProposal> poolProposals(const std::vector<const SoundCategory*>& kept,
                                        const std::map<std::size_t, std::vector<std::string>>& gathered) {
    std::vector<std::size_t> order;
    for (const auto& [index, sounds] : gathered) {
        if (index < kept.size() && sounds.size() >= kMinimumProposalSounds) {
            order.push_back(index);
        }
    }
    // The map yields its indices in ascending order and the sort is stable, so ties stay in table
    // order: counts 8, 12, 8 at indices 0, 3, 5 come out as 3, 0, 5.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return gathered.at(a).size() > gathered.at(b).size();
    });
    std::vector<PoolProposal> proposals;
    for (const std::size_t index : order) {
        const SoundCategory& category = *kept[index];
        proposals.push_back({category.name, category.description, category.keywords, gathered.at(index)});
    }
    return proposals;
}

} // namespace zav
