#include "platform/TextEmbedding.h"

#include "inference/ModelError.h"
#include "inference/SentenceEncoder.h"
#include "platform/Failure.h"
#include "platform/Sha256.h"
#include "platform/SystemLog.h"
#include "platform/WordNetTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

// The English word and sentence embeddings, built from the WordNet table (WordNetTable.h).
//
// Word model (dimension 256, construction 1):
// 1. The word is lower-cased; anything but ASCII letters and digits gives no vector.
// 2. Its senses: in each part of speech, the senses of the word itself when it is a lemma there, else
//    those of its base forms from the exception lists ("mice" → "mouse"), else those of the base forms
//    that WordNet's suffix rules give ("barking" → "bark" as a verb, "dogs" → "dog"). A word with no
//    sense gives no vector.
// 3. Each sense weighs (SemCor count + 1) × 0.8^rank, three times that when it is audible (a sound or
//    noise, or a verb of making one: this is a sound library, so "bark" is first the dog's bark); the
//    12 heaviest are kept and scaled to sum 1.
// 4. Each sense spreads over the synsets around it: the sense's synset weighs 1, each hypernym step
//    multiplies by 0.9; from the sense's synset also "similar to" (× 0.8), pertainyms (× 0.7) and
//    derivationally related synsets (× 0.5), whose hypernyms follow with the same decay. A synset
//    reached along several paths keeps its heaviest weight. Spreading stops below 0.01.
// 5. The vector is the sum over the reached synsets of sense weight × spread weight × the square root
//    of the synset's information content × a pseudo-random ±1 vector seeded by the synset (feature
//    hashing with signs, dense), scaled to unit length. Synonyms share their synsets and come out close;
//    words under a common specific hypernym share its heavy features and come out near; unrelated words meet
//    only in very general synsets, whose information content is near 0, and come out far apart.
//
// Sentence model (dimension 256, construction 1):
// 1. The text is lower-cased (ASCII) and split at every byte that is not an ASCII letter or digit;
//    bytes of other scripts stay inside words. No word gives no vector.
// 2. Meaning part: the sum of the word model's vectors of the words. A word the word model does not know
//    is read as the known word one edit away (× 0.8: "explosoin" → "explosion"), else as two known words
//    written together (× 0.7 each: "carpassing" → "car", "passing"), else, from 6 letters on, as the
//    known word two edits away (× 0.6); a word none of these fit adds no meaning.
// 3. Spelling part: for each word, its character trigrams with boundary marks ("<ca", "car", "ar>")
//    each hashed to a pseudo-random ±1 vector (seeded apart from the synsets), summed per word and
//    scaled to unit length, then summed over the words. Misspellings and compounds share most trigrams
//    with the right word.
// 4. The vector is 0.9 × unit(meaning) + 0.436 × unit(spelling) (the spelling part alone when no word
//    has a meaning), scaled to unit length.
//
// Revisions: construction number × 2^32 + 31 bits mixed from the table's source hash, so the revision
// changes with the construction and with the WordNet data.
namespace zav {
namespace {

constexpr std::size_t wordDimension = 256;
constexpr std::size_t sentenceDimension = 256;
static_assert(wordDimension % 64 == 0 && sentenceDimension % 64 == 0, "features fill whole 64-bit words");
constexpr std::int64_t wordConstruction = 1;
constexpr std::int64_t sentenceConstruction = 1;
constexpr std::size_t sensesKept = 12;
constexpr double rankDecay = 0.8;
constexpr double audibleBoost = 3.0;
constexpr float hypernymDecay = 0.9f;
constexpr float similarWeight = 0.8f;
constexpr float pertainymWeight = 0.7f;
constexpr float derivationWeight = 0.5f;
constexpr float smallestSpread = 0.01f;
constexpr double meaningShare = 0.9;
constexpr double spellingShare = 0.43589; // √(1 − 0.9²)
constexpr std::uint64_t synsetSalt = 0x5EED0001ull;
constexpr std::uint64_t gramSalt = 0x5EED0002ull;

using PartOfSpeech = WordNetTable::PartOfSpeech;
using LinkKind = WordNetTable::LinkKind;

std::uint64_t splitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xCBF29CE484222325ull) {
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The signs of the 8 bits of every byte value, lowest bit first: +1 for a set bit, −1 for a clear one.
constexpr std::array<std::array<double, 8>, 256> byteSigns = [] {
    std::array<std::array<double, 8>, 256> signs{};
    for (std::size_t value = 0; value < 256; ++value) {
        for (std::size_t bit = 0; bit < 8; ++bit) {
            signs[value][bit] = ((value >> bit) & 1) ? 1.0 : -1.0;
        }
    }
    return signs;
}();

// Adds weight × a pseudo-random ±1 vector, seeded by `seed`, to `sum` (whose size is a multiple of 64).
// Component i takes its sign from bit i % 64 of the (i / 64 + 1)th number of the seeded sequence.
void addSignedFeature(std::vector<double>& sum, std::uint64_t seed, double weight) {
    std::uint64_t state = seed;
    for (std::size_t base = 0; base + 64 <= sum.size(); base += 64) {
        const std::uint64_t bits = splitMix(state);
        for (std::size_t byte = 0; byte < 8; ++byte) {
            const std::array<double, 8>& signs = byteSigns[(bits >> (8 * byte)) & 0xFF];
            double* target = sum.data() + base + 8 * byte;
            for (std::size_t bit = 0; bit < 8; ++bit) {
                target[bit] += weight * signs[bit];
            }
        }
    }
}

double norm(const std::vector<double>& values) {
    double squares = 0;
    for (const double value : values) {
        squares += value * value;
    }
    return std::sqrt(squares);
}

// Scales to unit length; false (values unchanged) when the vector is zero.
bool normalize(std::vector<double>& values) {
    const double length = norm(values);
    if (!(length > 0)) {
        return false;
    }
    for (double& value : values) {
        value /= length;
    }
    return true;
}

std::int64_t revisionFor(std::int64_t construction, std::uint64_t sourceHash, std::uint64_t salt) {
    std::uint64_t state = sourceHash ^ salt;
    return construction * (std::int64_t{1} << 32) + static_cast<std::int64_t>(splitMix(state) & 0x7FFFFFFF);
}

char lowerAsciiCharacter(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// WordNet's suffix rules per part of speech (suffix, replacement).
struct SuffixRule {
    std::string_view suffix;
    std::string_view ending;
};
constexpr std::array<SuffixRule, 8> nounRules = {{{"s", ""},
                                                  {"ses", "s"},
                                                  {"xes", "x"},
                                                  {"zes", "z"},
                                                  {"ches", "ch"},
                                                  {"shes", "sh"},
                                                  {"men", "man"},
                                                  {"ies", "y"}}};
constexpr std::array<SuffixRule, 8> verbRules = {
    {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}}};
constexpr std::array<SuffixRule, 4> adjectiveRules = {{{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}}};

std::span<const SuffixRule> rulesFor(PartOfSpeech partOfSpeech) {
    switch (partOfSpeech) {
    case PartOfSpeech::noun:
        return nounRules;
    case PartOfSpeech::verb:
        return verbRules;
    case PartOfSpeech::adjective:
        return adjectiveRules;
    case PartOfSpeech::adverb:
        break;
    }
    return {};
}

class WordModel final : public TextEmbedding {
public:
    explicit WordModel(std::shared_ptr<const WordNetTable> table)
        : table_(std::move(table))
        , revision_(revisionFor(wordConstruction, table_->sourceHash(), 0x57)) {}

    std::size_t dimension() const override { return wordDimension; }
    std::int64_t revision() const override { return revision_; }

    std::optional<std::vector<double>> vector(std::string_view text) const override {
        std::string word(text);
        std::transform(word.begin(), word.end(), word.begin(), lowerAsciiCharacter);
        if (word.empty() || !std::all_of(word.begin(), word.end(), isAsciiAlphanumeric)) {
            return std::nullopt;
        }
        std::vector<WeightedSense> senses = sensesOf(word);
        if (senses.empty()) {
            return std::nullopt;
        }
        std::vector<std::pair<std::uint32_t, float>> features;
        std::vector<std::pair<std::uint32_t, float>> spread;
        for (const WeightedSense& sense : senses) {
            spread.clear();
            spreadFrom(sense.synset, 1.0f, true, spread);
            for (const auto& [synset, weight] : spread) {
                const float contribution = static_cast<float>(sense.weight) * weight;
                auto existing = std::find_if(features.begin(), features.end(),
                                             [id = synset](const auto& entry) { return entry.first == id; });
                if (existing == features.end()) {
                    features.emplace_back(synset, contribution);
                } else {
                    existing->second += contribution;
                }
            }
        }
        std::vector<double> sum(wordDimension, 0.0);
        for (const auto& [synset, weight] : features) {
            const double informative = static_cast<double>(weight) * std::sqrt(table_->weight(synset));
            if (informative > 0) {
                addSignedFeature(sum, synsetSalt * 0x100000001ull + synset, informative);
            }
        }
        if (!normalize(sum)) {
            return std::nullopt;
        }
        return sum;
    }

    EnglishWordSenses chiefSenses(std::string_view text, std::size_t count) const {
        EnglishWordSenses result;
        std::string word(text);
        std::transform(word.begin(), word.end(), word.begin(), lowerAsciiCharacter);
        if (word.empty() || !std::all_of(word.begin(), word.end(), isAsciiAlphanumeric)) {
            return result;
        }
        const std::vector<WeightedSense> senses = sensesOf(word);
        for (std::size_t index = 0; index < senses.size() && index < count; ++index) {
            result.chief.push_back(senses[index].synset);
            for (const WordNetTable::Link& link : table_->links(senses[index].synset)) {
                if (link.kind == LinkKind::hypernym) {
                    result.broader.push_back(link.synset);
                }
            }
        }
        return result;
    }

private:
    struct WeightedSense {
        std::uint32_t synset;
        double weight;
    };

    void addSenses(std::uint32_t form, PartOfSpeech partOfSpeech, std::vector<WeightedSense>& out) const {
        for (const WordNetTable::Sense& sense : table_->senses(form)) {
            if (sense.partOfSpeech != partOfSpeech) {
                continue;
            }
            const double weight = (sense.count + 1.0) * std::pow(rankDecay, sense.rank) *
                                  (table_->audible(sense.synset) ? audibleBoost : 1.0);
            auto existing = std::find_if(out.begin(), out.end(),
                                         [&](const WeightedSense& s) { return s.synset == sense.synset; });
            if (existing == out.end()) {
                out.push_back({sense.synset, weight});
            } else {
                existing->weight = std::max(existing->weight, weight);
            }
        }
    }

    static bool hasPart(const std::vector<WordNetTable::Sense>& senses, PartOfSpeech partOfSpeech) {
        return std::any_of(senses.begin(), senses.end(),
                           [&](const WordNetTable::Sense& s) { return s.partOfSpeech == partOfSpeech; });
    }

    std::vector<WeightedSense> sensesOf(const std::string& word) const {
        std::vector<WeightedSense> result;
        const std::optional<std::uint32_t> self = table_->find(word);
        const std::vector<WordNetTable::Sense> ownSenses =
            self ? table_->senses(*self) : std::vector<WordNetTable::Sense>{};
        const std::vector<WordNetTable::BaseForm> exceptions =
            self ? table_->baseForms(*self) : std::vector<WordNetTable::BaseForm>{};
        for (const PartOfSpeech partOfSpeech :
             {PartOfSpeech::noun, PartOfSpeech::verb, PartOfSpeech::adjective, PartOfSpeech::adverb}) {
            if (hasPart(ownSenses, partOfSpeech)) {
                addSenses(*self, partOfSpeech, result);
                continue;
            }
            bool found = false;
            for (const WordNetTable::BaseForm& base : exceptions) {
                if (base.partOfSpeech == partOfSpeech) {
                    addSenses(base.form, partOfSpeech, result);
                    found = true;
                }
            }
            if (found) {
                continue;
            }
            for (const SuffixRule& rule : rulesFor(partOfSpeech)) {
                if (word.size() <= rule.suffix.size() || !word.ends_with(rule.suffix)) {
                    continue;
                }
                std::string base = word.substr(0, word.size() - rule.suffix.size());
                base += rule.ending;
                if (const auto form = table_->find(base)) {
                    addSenses(*form, partOfSpeech, result);
                }
            }
        }
        std::sort(result.begin(), result.end(), [](const WeightedSense& a, const WeightedSense& b) {
            return a.weight != b.weight ? a.weight > b.weight : a.synset < b.synset;
        });
        if (result.size() > sensesKept) {
            result.resize(sensesKept);
        }
        double total = 0;
        for (const WeightedSense& sense : result) {
            total += sense.weight;
        }
        for (WeightedSense& sense : result) {
            sense.weight /= total;
        }
        return result;
    }

    // Spreads `weight` from `synset` to its hypernyms and, from a sense's own synset, to its related
    // synsets; keeps the heaviest weight per synset.
    void spreadFrom(std::uint32_t synset, float weight, bool fromSense,
                    std::vector<std::pair<std::uint32_t, float>>& spread) const {
        if (weight < smallestSpread) {
            return;
        }
        auto existing = std::find_if(spread.begin(), spread.end(),
                                     [id = synset](const auto& entry) { return entry.first == id; });
        if (existing != spread.end()) {
            if (existing->second >= weight) {
                return;
            }
            existing->second = weight;
        } else {
            spread.emplace_back(synset, weight);
        }
        for (const WordNetTable::Link& link : table_->links(synset)) {
            switch (link.kind) {
            case LinkKind::hypernym:
                spreadFrom(link.synset, weight * hypernymDecay, false, spread);
                break;
            case LinkKind::similar:
                if (fromSense) {
                    spreadFrom(link.synset, weight * similarWeight, false, spread);
                }
                break;
            case LinkKind::pertainym:
                if (fromSense) {
                    spreadFrom(link.synset, weight * pertainymWeight, false, spread);
                }
                break;
            case LinkKind::derivation:
                if (fromSense) {
                    spreadFrom(link.synset, weight * derivationWeight, false, spread);
                }
                break;
            }
        }
    }

    std::shared_ptr<const WordNetTable> table_;
    std::int64_t revision_;
};

// Optimal string alignment distance (edits, with adjacent transpositions), or limit + 1 once it is
// certain to exceed `limit`.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t longer = std::max(a.size(), b.size());
    if (longer - std::min(a.size(), b.size()) > limit) {
        return limit + 1;
    }
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        std::size_t rowBest = current[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
            rowBest = std::min(rowBest, current[j]);
        }
        if (rowBest > limit) {
            return limit + 1;
        }
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

std::uint32_t gramKey(std::string_view gram) {
    return static_cast<std::uint32_t>(fnv1a(gram));
}

std::vector<std::uint32_t> gramKeys(std::string_view word) {
    const std::string marked = "<" + std::string(word) + ">";
    std::vector<std::uint32_t> keys;
    for (std::size_t start = 0; start + 3 <= marked.size(); ++start) {
        keys.push_back(gramKey(std::string_view(marked).substr(start, 3)));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The meaning a sentence takes from a word the word model does not know: the known word it is a
// misspelling of, or the known words it is a compound of.
class UnknownWordReader {
public:
    explicit UnknownWordReader(std::shared_ptr<const WordNetTable> table)
        : table_(std::move(table)) {}

    struct Reading {
        std::string word;
        double weight = 1;
    };

    // One edit away from a known word (weight 0.8); else two known words of 3 letters or more written
    // together (weight 0.7 each, the split with the longest shorter part); else, for words of 6 letters
    // or more, two edits away (weight 0.6). Among equally near words the one sharing more trigrams, then
    // the more frequent one (SemCor counts), then the first in byte order wins. Only words of 4 to 32
    // ASCII letters are read.
    std::vector<Reading> read(const std::string& word) const {
        if (word.size() < 4 || word.size() > 32 ||
            !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            return {};
        }
        if (auto near = nearestKnown(word, 1)) {
            return {{*near, 0.8}};
        }
        std::vector<Reading> parts;
        std::size_t bestShorter = 0;
        for (std::size_t split = 3; split + 3 <= word.size(); ++split) {
            const std::string first = word.substr(0, split);
            const std::string second = word.substr(split);
            const std::size_t shorter = std::min(first.size(), second.size());
            if (shorter > bestShorter && isKnown(first) && isKnown(second)) {
                bestShorter = shorter;
                parts = {{first, 0.7}, {second, 0.7}};
            }
        }
        if (!parts.empty()) {
            return parts;
        }
        if (word.size() >= 6) {
            if (auto near = nearestKnown(word, 2)) {
                return {{*near, 0.6}};
            }
        }
        return {};
    }

private:
    bool isKnown(const std::string& word) const {
        const auto form = table_->find(word);
        return form && table_->senseCount(*form) > 0;
    }

    std::optional<std::string> nearestKnown(const std::string& word, std::size_t limit) const {
        std::call_once(built_, [this] { build(); });
        const std::vector<std::uint32_t> keys = gramKeys(word);
        std::unordered_map<std::uint32_t, std::uint32_t> shared;
        for (const std::uint32_t key : keys) {
            const auto postings = index_.find(key);
            if (postings == index_.end()) {
                continue;
            }
            for (const std::uint32_t form : postings->second) {
                ++shared[form];
            }
        }
        // An edit touches at most three trigrams.
        const std::size_t needed = keys.size() > 3 * limit ? keys.size() - 3 * limit : 1;
        struct Candidate {
            std::size_t distance;
            std::uint32_t shared;
            std::uint32_t frequency;
            std::string_view form;
        };
        std::optional<Candidate> best;
        for (const auto& [form, count] : shared) {
            if (count < needed) {
                continue;
            }
            const std::string_view text = table_->form(form);
            const std::size_t distance = editDistance(word, text, limit);
            if (distance > limit || distance == 0) {
                continue;
            }
            const Candidate candidate{distance, count, frequency(form), text};
            const auto better = [](const Candidate& a, const Candidate& b) {
                if (a.distance != b.distance) {
                    return a.distance < b.distance;
                }
                if (a.shared != b.shared) {
                    return a.shared > b.shared;
                }
                if (a.frequency != b.frequency) {
                    return a.frequency > b.frequency;
                }
                return a.form < b.form;
            };
            if (!best || better(candidate, *best)) {
                best = candidate;
            }
        }
        if (!best) {
            return std::nullopt;
        }
        return std::string(best->form);
    }

    std::uint32_t frequency(std::uint32_t form) const {
        std::uint32_t total = 0;
        for (const WordNetTable::Sense& sense : table_->senses(form)) {
            total += sense.count;
        }
        return total;
    }

    // Trigram postings of the known words of 3 letters or more, made on the first unknown word.
    void build() const {
        for (std::uint32_t form = 0; form < table_->formCount(); ++form) {
            const std::string_view text = table_->form(form);
            if (text.size() < 3 || table_->senseCount(form) == 0) {
                continue;
            }
            for (const std::uint32_t key : gramKeys(text)) {
                index_[key].push_back(form);
            }
        }
    }

    std::shared_ptr<const WordNetTable> table_;
    mutable std::once_flag built_;
    mutable std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> index_;
};

class SentenceModel final : public TextEmbedding {
public:
    SentenceModel(std::shared_ptr<const WordNetTable> table, std::shared_ptr<const WordModel> words)
        : words_(std::move(words))
        , unknownWords_(std::move(table))
        , revision_(revisionFor(sentenceConstruction, static_cast<std::uint64_t>(words_->revision()), 0x53)) {
    }

    std::size_t dimension() const override { return sentenceDimension; }
    std::int64_t revision() const override { return revision_; }

    std::optional<std::vector<double>> vector(std::string_view text) const override {
        std::vector<double> meaning(sentenceDimension, 0.0);
        std::vector<double> spelling(sentenceDimension, 0.0);
        std::vector<double> wordSpelling(sentenceDimension, 0.0);
        bool anyWord = false;
        std::string word;
        const auto addMeaning = [&](const std::string& known, double weight) {
            if (const auto vector = words_->vector(known)) {
                for (std::size_t i = 0; i < sentenceDimension && i < vector->size(); ++i) {
                    meaning[i] += weight * (*vector)[i];
                }
                return true;
            }
            return false;
        };
        const auto finishWord = [&] {
            if (word.empty()) {
                return;
            }
            anyWord = true;
            if (!addMeaning(word, 1.0)) {
                for (const UnknownWordReader::Reading& reading : unknownWords_.read(word)) {
                    addMeaning(reading.word, reading.weight);
                }
            }
            std::fill(wordSpelling.begin(), wordSpelling.end(), 0.0);
            const std::string marked = "<" + word + ">";
            for (std::size_t start = 0; start + 3 <= marked.size(); ++start) {
                addSignedFeature(wordSpelling, fnv1a(std::string_view(marked).substr(start, 3), gramSalt),
                                 1.0);
            }
            normalize(wordSpelling);
            for (std::size_t i = 0; i < sentenceDimension; ++i) {
                spelling[i] += wordSpelling[i];
            }
            word.clear();
        };
        for (const char raw : text) {
            const char c = lowerAsciiCharacter(raw);
            if (isAsciiAlphanumeric(c) || static_cast<unsigned char>(c) >= 0x80) {
                word.push_back(c);
            } else {
                finishWord();
            }
        }
        finishWord();
        if (!anyWord) {
            return std::nullopt;
        }
        normalize(spelling);
        if (normalize(meaning)) {
            for (std::size_t i = 0; i < sentenceDimension; ++i) {
                spelling[i] = meaningShare * meaning[i] + spellingShare * spelling[i];
            }
            normalize(spelling);
        }
        return spelling;
    }

private:
    std::shared_ptr<const WordModel> words_;
    UnknownWordReader unknownWords_;
    std::int64_t revision_;
};

// A trained sentence model (SentenceEncoder) as the sentence embedding: construction 4 (2 had no lift, 3
// lifted the model's own vectors, see below), so that no revision of it meets one of WordNet's or an
// earlier one's; the low bits follow the model's files, its weights' digest among them.
constexpr std::int64_t trainedSentenceConstruction = 4;

// The trained model's cosines of related sound names sit far lower than those the meaning search's floors
// (0.44 with a word part, 0.34 without) and its window (0.055) were set for. The search moves every score
// it makes of this model's vectors and WordNet's word part, s, to (s + k²) / (1 + k²): the order of the
// scores is kept, and the floors and window fall lower and wider on the model's own scale. Of the values
// tried on recorded game sounds (bench/SemanticSearchEvaluation --lifts) k² = 1.5 answered most, with and
// without the word part, and lost nothing that the model's own floors of 0.20 and 0.15 found. (A constant
// component in the model's vectors moved the sentence part alone, which weighed WordNet's word part more
// against it and lost answers.)
constexpr double trainedScoreLift = 1.5; // k²

std::vector<double> toDoubles(const std::vector<float>& values) { return {values.begin(), values.end()}; }

class TrainedSentenceModel final : public TextEmbedding {
public:
    TrainedSentenceModel(SentenceEncoder encoder, std::uint64_t weightsDigest)
        : encoder_(std::move(encoder))
        , revision_(revisionFor(trainedSentenceConstruction, encoder_.fingerprint() ^ weightsDigest, 0x54)) {}

    std::size_t dimension() const override { return encoder_.dimension(); }
    std::int64_t revision() const override { return revision_; }
    double scoreLift() const override { return trainedScoreLift; }
    // No vector for a text without a single piece (empty, blanks, punctuation dropped by cleaning): the
    // model would place the bare class and separator tokens somewhere, which means nothing.
    std::optional<std::vector<double>> vector(std::string_view text) const override {
        if (!hasPieces(text)) {
            return std::nullopt;
        }
        return toDoubles(encoder_.encode(text));
    }
    // The texts with pieces encoded together, the others none.
    std::vector<std::optional<std::vector<double>>> vectors(std::span<const std::string> texts) const override {
        std::vector<std::optional<std::vector<double>>> result(texts.size());
        std::vector<std::string> kept;
        std::vector<std::size_t> slots;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (hasPieces(texts[i])) {
                kept.push_back(texts[i]);
                slots.push_back(i);
            }
        }
        if (kept.empty()) {
            return result;
        }
        const std::vector<std::vector<float>> values = encoder_.encode(kept);
        for (std::size_t k = 0; k < slots.size(); ++k) {
            result[slots[k]] = toDoubles(values[k]);
        }
        return result;
    }

private:
    bool hasPieces(std::string_view text) const { return encoder_.tokenizer().encode(text, 3).size() >= 3; }

    SentenceEncoder encoder_;
    std::int64_t revision_;
};

// 64 bits of the weights' SHA-256. In the model hub's cache the weights are a blob named by their SHA-256,
// read from the name; elsewhere (a chosen folder) the file is hashed once and the digest remembered by
// the file's path, size and modification time.
std::uint64_t weightsDigest(const std::filesystem::path& weights) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(weights, error);
    const std::filesystem::path file = error ? weights : resolved;
    const std::string name = file.filename().string();
    // The 64 hexadecimal digits folded into 64 bits.
    const auto hexValue = [](std::string_view hex) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < hex.size(); ++i) {
            const auto digit = static_cast<std::uint64_t>(hex[i] <= '9' ? hex[i] - '0' : hex[i] - 'a' + 10);
            value ^= digit << (4 * (15 - i % 16));
        }
        return value;
    };
    const bool isHubBlob = file.parent_path().filename() == "blobs" && name.size() == 64 &&
                           std::all_of(name.begin(), name.end(), [](char c) {
                               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                           });
    if (isHubBlob) {
        return hexValue(name);
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    const auto modified = std::filesystem::last_write_time(file, error).time_since_epoch().count();
    const std::string key = file.string() + '\n' + std::to_string(size) + '\n' + std::to_string(modified);
    static std::mutex mutex;
    static std::unordered_map<std::string, std::uint64_t> remembered;
    {
        const std::lock_guard lock(mutex);
        if (const auto found = remembered.find(key); found != remembered.end()) {
            return found->second;
        }
    }
    std::uint64_t digest = 0;
    try {
        digest = hexValue(hexEncodeDigest(sha256OfFile(file)));
    } catch (const std::exception&) {
        return 0; // the encoder read the file a moment ago; a digest that fails now leaves the layout's revision
    }
    const std::lock_guard lock(mutex);
    remembered.insert_or_assign(key, digest);
    return digest;
}

struct WordNetModels {
    std::shared_ptr<const WordModel> words;
    std::shared_ptr<const SentenceModel> sentences;
};

std::atomic<bool> embeddingsAbsent{false};

const WordNetModels& wordNetModels() {
    static const WordNetModels loaded = [] {
        WordNetModels result;
        const std::optional<std::filesystem::path> path = WordNetTable::defaultPath();
        if (std::shared_ptr<const WordNetTable> table = path ? WordNetTable::load(*path) : nullptr) {
            result.words = std::make_shared<const WordModel>(table);
            result.sentences = std::make_shared<const SentenceModel>(table, result.words);
        }
        return result;
    }();
    return loaded;
}

std::string shortModelName(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The trained sentence model: where it is looked for, what was loaded and why.
struct TrainedSentenceState {
    std::mutex loadMutex; // held while a model loads
    std::mutex mutex;     // held briefly, for the fields below
    std::uint64_t generation = 0; // raised by every change of where the model is looked for
    std::optional<std::filesystem::path> chosenFolder;
    bool absentForTesting = false;
    bool loaded = false;  // looked up since the last change of the above
    bool trained = false; // the look-up found a trained model (else WordNet's answers)
    // Held by its users alone, so that the weights are freed with the last of them; loaded again after.
    std::weak_ptr<const TrainedSentenceModel> model;
    SentenceModelStatus status;
};

TrainedSentenceState& trainedState() {
    static TrainedSentenceState state;
    return state;
}

SentenceModelStatus wordNetStatus(std::string why) {
    return {"WordNet", false, "Smart search uses WordNet's word senses: " + std::move(why)};
}

// Where the trained model would come from, and the status when it is not there. Caller holds the lock.
std::optional<std::filesystem::path> trainedFolder(const TrainedSentenceState& state, SentenceModelStatus& absent) {
    if (state.absentForTesting) {
        absent = wordNetStatus("the trained sentence model is switched off.");
        return std::nullopt;
    }
    if (state.chosenFolder) {
        std::error_code error;
        if (!std::filesystem::exists(*state.chosenFolder / "model.safetensors", error)) {
            absent = wordNetStatus("the folder " + state.chosenFolder->string() +
                                   " holds no sentence model (model.safetensors).");
            return std::nullopt;
        }
        return state.chosenFolder;
    }
    if (auto snapshot = modelHubSnapshot(kDefaultSentenceModel)) {
        return snapshot;
    }
    absent = wordNetStatus("the trained sentence model " + shortModelName(kDefaultSentenceModel) +
                           " is not in the model hub's cache (scripts/fetch-models fetches it).");
    return std::nullopt;
}

std::string describedSource(const TrainedSentenceState& state) {
    return state.chosenFolder ? "from the folder " + state.chosenFolder->string()
                              : "from the model hub's cache";
}

// What the person can do when the model there does not load: the way to another copy.
std::string nextStepAfterFailure(const TrainedSentenceState& state) {
    return state.chosenFolder ? " Choose another model folder, or use the hub's model."
                              : " Run scripts/fetch-models to fetch it again, or choose a model folder.";
}

std::shared_ptr<const TrainedSentenceModel> trainedSentenceModel() {
    TrainedSentenceState& state = trainedState();
    // One load at a time; the status, read from the main thread, never waits for a load.
    const std::lock_guard loading(state.loadMutex);
    std::filesystem::path folder;
    std::string name;
    std::string source;
    std::string nextStep;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(state.mutex);
        if (state.loaded && !state.trained) {
            return nullptr;
        }
        if (std::shared_ptr<const TrainedSentenceModel> held = state.model.lock()) {
            return held;
        }
        SentenceModelStatus absent;
        const std::optional<std::filesystem::path> found = trainedFolder(state, absent);
        if (!found) {
            state.loaded = true;
            state.trained = false;
            state.model.reset();
            state.status = absent;
            return nullptr;
        }
        folder = *found;
        name = state.chosenFolder ? folder.filename().string() : shortModelName(kDefaultSentenceModel);
        source = describedSource(state);
        nextStep = nextStepAfterFailure(state);
        generation = state.generation;
    }
    std::shared_ptr<const TrainedSentenceModel> model;
    SentenceModelStatus status;
    try {
        SentenceEncoder encoder = SentenceEncoder::load(folder);
        const std::uint64_t digest = weightsDigest(folder / "model.safetensors");
        model = std::make_shared<const TrainedSentenceModel>(std::move(encoder), digest);
        status = {name, true, "Smart search uses the trained sentence model " + name + " " + source + "."};
    } catch (const inference::ModelError& failure) {
        status = wordNetStatus(failure.message() + nextStep);
    } catch (const Failure& failure) {
        status = wordNetStatus(failure.message() + nextStep);
    } catch (const std::exception& error) {
        status = wordNetStatus("the sentence model in " + folder.string() + " could not be loaded (" + error.what() +
                               ")." + nextStep);
    }
    const std::lock_guard lock(state.mutex);
    // Loaded again after a release: said once, when first loaded.
    const bool again = state.loaded && state.trained && state.status.explanation == status.explanation;
    if (!again) {
        systemLog(LogCategory::diagnostics, model ? LogLevel::info : LogLevel::notice, status.explanation);
    }
    // A choice made while the model loaded wins: the next call loads that one.
    if (state.generation == generation) {
        state.loaded = true;
        state.trained = model != nullptr;
        state.model = model;
        state.status = std::move(status);
    }
    return model;
}

} // namespace

std::vector<std::optional<std::vector<double>>> TextEmbedding::vectors(std::span<const std::string> texts) const {
    std::vector<std::optional<std::vector<double>>> result;
    result.reserve(texts.size());
    for (const std::string& text : texts) {
        result.push_back(vector(text));
    }
    return result;
}

std::shared_ptr<const TextEmbedding> englishWordEmbedding() {
    if (embeddingsAbsent.load()) {
        return nullptr;
    }
    return wordNetModels().words;
}

std::shared_ptr<const TextEmbedding> englishSentenceEmbedding() {
    if (embeddingsAbsent.load()) {
        return nullptr;
    }
    if (std::shared_ptr<const TrainedSentenceModel> trained = trainedSentenceModel()) {
        return trained;
    }
    return wordNetModels().sentences;
}

SentenceModelStatus englishSentenceModelStatus() {
    TrainedSentenceState& state = trainedState();
    const std::lock_guard lock(state.mutex);
    if (state.loaded) {
        return state.status;
    }
    SentenceModelStatus absent;
    if (!trainedFolder(state, absent)) {
        return absent;
    }
    const std::string name =
        state.chosenFolder ? state.chosenFolder->filename().string() : shortModelName(kDefaultSentenceModel);
    return {name, true,
            "Smart search uses the trained sentence model " + name + " " + describedSource(state) +
                " (loaded at the first search)."};
}

std::uint64_t sentenceModelChoice() {
    TrainedSentenceState& state = trainedState();
    const std::lock_guard lock(state.mutex);
    return state.generation;
}

void setSentenceModelFolder(std::optional<std::filesystem::path> folder) {
    TrainedSentenceState& state = trainedState();
    const std::lock_guard lock(state.mutex);
    if (state.chosenFolder != folder) {
        state.chosenFolder = std::move(folder);
        state.loaded = false;
        state.trained = false;
        state.model.reset();
        ++state.generation;
    }
}

std::optional<std::filesystem::path> modelHubSnapshot(std::string_view name) {
    const auto variable = [](const char* key) -> std::optional<std::filesystem::path> {
        const char* value = std::getenv(key);
        if (value == nullptr || *value == '\0') {
            return std::nullopt;
        }
        return std::filesystem::path(value);
    };
    std::filesystem::path cache;
    if (auto hub = variable("HF_HUB_CACHE")) {
        cache = *hub;
    } else if (auto home = variable("HF_HOME")) {
        cache = *home / "hub";
    } else if (auto xdg = variable("XDG_CACHE_HOME")) {
        cache = *xdg / "huggingface" / "hub";
    } else if (auto user = variable("HOME")) {
        cache = *user / ".cache" / "huggingface" / "hub";
    } else {
        return std::nullopt;
    }
    std::string folderName = "models--";
    for (const char c : name) {
        folderName += c == '/' ? std::string("--") : std::string(1, c);
    }
    const std::filesystem::path model = cache / folderName;
    std::error_code error;
    std::ifstream reference(model / "refs" / "main");
    std::string commit;
    if (reference && std::getline(reference, commit) && !commit.empty() &&
        commit.find('/') == std::string::npos && commit.find("..") == std::string::npos &&
        std::filesystem::is_directory(model / "snapshots" / commit, error)) {
        return model / "snapshots" / commit;
    }
    // A cache filled without refs (a copied folder): its one snapshot.
    std::vector<std::filesystem::path> snapshots;
    for (std::filesystem::directory_iterator it(model / "snapshots", error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error)) {
            snapshots.push_back(it->path());
        }
    }
    if (snapshots.size() == 1) {
        return snapshots.front();
    }
    return std::nullopt;
}

EnglishWordSenses englishWordSenses(std::string_view word, std::size_t count) {
    if (embeddingsAbsent.load() || !wordNetModels().words) {
        return {};
    }
    return wordNetModels().words->chiefSenses(word, count);
}

void setTextEmbeddingsAbsentForTesting(bool absent) {
    embeddingsAbsent.store(absent);
}

void setTrainedSentenceModelAbsentForTesting(bool absent) {
    TrainedSentenceState& state = trainedState();
    const std::lock_guard lock(state.mutex);
    if (state.absentForTesting != absent) {
        state.absentForTesting = absent;
        state.loaded = false;
        state.trained = false;
        state.model.reset();
        ++state.generation;
    }
}

} // namespace zav
