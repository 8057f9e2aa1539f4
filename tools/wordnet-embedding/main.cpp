// wordnet-embedding: turns the WordNet database (data.*, index.*, *.exc, cntlist.rev) into the compact
// word table that the English word and sentence embeddings read at run time (platform/TextEmbedding.cpp).
//
//     wordnet-embedding <wordnet folder> <output file>
//
// The table keeps only what the vectors are built from, so it stays a few megabytes and loads with one
// read:
// - every single-word lemma made of ASCII letters and digits (collocations such as "car_door" and forms
//   with hyphens or dots can never be looked up, since texts are split at every other character), with
//   its senses in WordNet's order, each with its part of speech, rank and SemCor count (cntlist);
// - the inflected forms of the exception lists with their base forms and part of speech;
// - every synset with an information-content weight and its links: hypernyms and instance hypernyms,
//   "similar to" (adjective satellites to their head), pertainyms and derivationally related forms.
//
// Information content of a synset: -ln(share of all lemma senses that lie at or below it in the hypernym
// graph), divided by the largest value, so "entity" weighs almost nothing and a leaf weighs 1.
//
// Audible synsets: those at or below "sound" (the audible event, the auditory effect) and "noise", or
// the verbs of making a sound ("sound", "utter", "make noise") in the hypernym graph.
//
// Layout (little-endian, every section starts on a multiple of 4 bytes), version 2:
//   header: magic u32 "ZWNT" (0x544E575A), version u32, source hash u64 (FNV-1a of the input files),
//           string count S, string bytes B, sense count N, exception count E, synset count Y, link count L
//   u32 stringOffset[S + 1]; char strings[B] (padded to 4); strings sorted by bytes, unique
//   u32 senseStart[S + 1]; sense records[N] of 8 bytes: u32 synset, u16 count, u8 part of speech, u8 rank
//   u32 exceptionStart[S + 1]; u32 exceptions[E]: base string index << 2 | part of speech
//   f32 weight[Y]; u8 audible[Y] (padded to 4); u32 linkStart[Y + 1]; u32 links[L]: target << 2 | kind
// Parts of speech: 0 noun, 1 verb, 2 adjective, 3 adverb. Link kinds: 0 hypernym, 1 similar to,
// 2 pertainym, 3 derivation.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::uint32_t tableMagic = 0x544E575A;
constexpr std::uint32_t tableVersion = 2;

enum Kind : std::uint32_t { hypernym = 0, similar = 1, pertainym = 2, derivation = 3 };

const std::array<const char*, 4> posNames = {"noun", "verb", "adj", "adv"};

int posIndex(char letter) {
    switch (letter) {
    case 'n':
        return 0;
    case 'v':
        return 1;
    case 'a':
    case 's':
        return 2;
    case 'r':
        return 3;
    default:
        return -1;
    }
}

bool isPlainWord(const std::string& word) {
    if (word.empty()) {
        return false;
    }
    return std::all_of(word.begin(), word.end(),
                       [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::uint64_t fnv1a(std::uint64_t hash, const std::string& bytes) {
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Synset {
    float weight = 0;
    bool audible = false;
    std::vector<std::uint32_t> links; // target << 2 | kind
};

struct Sense {
    std::uint32_t synset;
    std::uint16_t count;
    std::uint8_t pos;
    std::uint8_t rank;
};

class Builder {
public:
    explicit Builder(std::filesystem::path folder)
        : folder_(std::move(folder)) {}

    void run(const std::filesystem::path& output) {
        for (int pos = 0; pos < 4; ++pos) {
            readData(pos);
        }
        for (int pos = 0; pos < 4; ++pos) {
            resolveLinks(pos);
        }
        readCounts();
        for (int pos = 0; pos < 4; ++pos) {
            readIndex(pos);
        }
        for (int pos = 0; pos < 4; ++pos) {
            readExceptions(pos);
        }
        computeWeights();
        markAudible();
        write(output);
    }

private:
    using Key = std::pair<int, std::uint32_t>; // part of speech, byte offset in its data file

    void readData(int pos) {
        const std::string text = readFile(folder_ / (std::string("data.") + posNames[pos]));
        hash_ = fnv1a(hash_, text);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] == ' ') {
                continue; // licence header
            }
            std::istringstream fields(line);
            std::uint32_t offset = 0;
            std::string lexFile, type, wordCountHex;
            fields >> offset >> lexFile >> type >> wordCountHex;
            const int words = std::stoi(wordCountHex, nullptr, 16);
            for (int i = 0; i < words; ++i) {
                std::string word, lexId;
                fields >> word >> lexId;
            }
            int pointers = 0;
            fields >> pointers;
            const auto index = static_cast<std::uint32_t>(synsets_.size());
            synsetIndex_[{pos, offset}] = index;
            synsets_.emplace_back();
            auto& raw = rawLinks_.emplace_back();
            for (int i = 0; i < pointers; ++i) {
                std::string symbol, targetOffset, targetPos, sourceTarget;
                fields >> symbol >> targetOffset >> targetPos >> sourceTarget;
                Kind kind;
                if (symbol == "@" || symbol == "@i") {
                    kind = hypernym;
                } else if (symbol == "&") {
                    kind = similar;
                } else if (symbol == "\\") {
                    kind = pertainym;
                } else if (symbol == "+") {
                    kind = derivation;
                } else {
                    continue;
                }
                raw.push_back(
                    {kind, posIndex(targetPos[0]), static_cast<std::uint32_t>(std::stoul(targetOffset))});
            }
        }
    }

    void resolveLinks(int pos) {
        for (const auto& [key, index] : synsetIndex_) {
            if (key.first != pos) {
                continue;
            }
            std::vector<std::uint32_t>& links = synsets_[index].links;
            for (const RawLink& raw : rawLinks_[index]) {
                const auto target = synsetIndex_.find({raw.pos, raw.offset});
                if (target == synsetIndex_.end()) {
                    continue;
                }
                const std::uint32_t packed = target->second << 2 | raw.kind;
                if (std::find(links.begin(), links.end(), packed) == links.end()) {
                    links.push_back(packed);
                }
            }
            std::sort(links.begin(), links.end(), [](std::uint32_t a, std::uint32_t b) {
                return (a & 3) != (b & 3) ? (a & 3) < (b & 3) : a < b;
            });
        }
    }

    // cntlist.rev: "lemma%type:lexfile:lexid:head:headid sense_number count".
    void readCounts() {
        const std::filesystem::path path = folder_ / "cntlist.rev";
        if (!std::filesystem::exists(path)) {
            return;
        }
        const std::string text = readFile(path);
        hash_ = fnv1a(hash_, text);
        std::istringstream lines(text);
        std::string key;
        int senseNumber = 0;
        int count = 0;
        while (lines >> key >> senseNumber >> count) {
            const auto percent = key.find('%');
            if (percent == std::string::npos || percent + 1 >= key.size()) {
                continue;
            }
            const int type = key[percent + 1] - '0';
            const int pos = type == 1 ? 0 : type == 2 ? 1 : (type == 3 || type == 5) ? 2 : type == 4 ? 3 : -1;
            if (pos < 0) {
                continue;
            }
            counts_[lowered(key.substr(0, percent)) + "%" + std::to_string(pos) + "%" +
                    std::to_string(senseNumber)] = count;
        }
    }

    // index.pos: "lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...".
    void readIndex(int pos) {
        const std::string text = readFile(folder_ / (std::string("index.") + posNames[pos]));
        hash_ = fnv1a(hash_, text);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] == ' ') {
                continue;
            }
            std::istringstream fields(line);
            std::string lemma, posLetter;
            int synsetCount = 0;
            int pointerCount = 0;
            fields >> lemma >> posLetter >> synsetCount >> pointerCount;
            lemma = lowered(lemma);
            for (int i = 0; i < pointerCount; ++i) {
                std::string symbol;
                fields >> symbol;
            }
            int senseCount = 0;
            int tagged = 0;
            fields >> senseCount >> tagged;
            if (!isPlainWord(lemma)) {
                continue;
            }
            auto& senses = senses_[lemma];
            for (int rank = 0; rank < synsetCount; ++rank) {
                std::uint32_t offset = 0;
                fields >> offset;
                const auto synset = synsetIndex_.find({pos, offset});
                if (synset == synsetIndex_.end()) {
                    continue;
                }
                const auto count =
                    counts_.find(lemma + "%" + std::to_string(pos) + "%" + std::to_string(rank + 1));
                const int value = count == counts_.end() ? 0 : count->second;
                senses.push_back({synset->second, static_cast<std::uint16_t>(std::min(value, 65535)),
                                  static_cast<std::uint8_t>(pos),
                                  static_cast<std::uint8_t>(std::min(rank, 255))});
            }
        }
    }

    // pos.exc: "inflected base [base...]".
    void readExceptions(int pos) {
        const std::string text = readFile(folder_ / (std::string(posNames[pos]) + ".exc"));
        hash_ = fnv1a(hash_, text);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string form;
            fields >> form;
            form = lowered(form);
            if (!isPlainWord(form)) {
                continue;
            }
            std::string base;
            while (fields >> base) {
                base = lowered(base);
                const auto senses = senses_.find(base);
                if (base == form || senses == senses_.end() ||
                    std::none_of(senses->second.begin(), senses->second.end(),
                                 [pos](const Sense& s) { return s.pos == pos; })) {
                    continue;
                }
                exceptions_[form].push_back({base, pos});
            }
        }
    }

    void computeWeights() {
        // Lemma senses at or below each synset, counting each ancestor once per synset.
        std::vector<std::uint32_t> own(synsets_.size(), 0);
        for (const auto& [lemma, senses] : senses_) {
            for (const Sense& sense : senses) {
                ++own[sense.synset];
            }
        }
        std::vector<double> below(synsets_.size(), 0);
        std::vector<std::uint32_t> stack;
        std::unordered_set<std::uint32_t> seen;
        double total = 0;
        for (std::uint32_t s = 0; s < synsets_.size(); ++s) {
            const double mass = own[s] + 1.0;
            total += mass;
            seen.clear();
            stack.assign(1, s);
            while (!stack.empty()) {
                const std::uint32_t at = stack.back();
                stack.pop_back();
                if (!seen.insert(at).second) {
                    continue;
                }
                below[at] += mass;
                for (const std::uint32_t link : synsets_[at].links) {
                    if ((link & 3) == hypernym) {
                        stack.push_back(link >> 2);
                    }
                }
            }
        }
        double largest = 0;
        for (std::uint32_t s = 0; s < synsets_.size(); ++s) {
            synsets_[s].weight = static_cast<float>(std::log(total / below[s]));
            largest = std::max(largest, static_cast<double>(synsets_[s].weight));
        }
        for (Synset& synset : synsets_) {
            synset.weight = static_cast<float>(synset.weight / largest);
        }
    }

    // Synsets at or below one of the audible roots in the hypernym graph: sounds and noises, and the
    // verbs of making them. The roots are WordNet 3.0 offsets; a root the data lacks is skipped.
    void markAudible() {
        const std::array<Key, 6> roots = {{
            {0, 7371293}, // sound: the sudden occurrence of an audible event
            {0, 4981139}, // sound: the particular auditory effect produced by a given cause
            {1, 2176286}, // sound, go: make a certain noise or sound
            {1, 2179536}, // sound: cause to sound
            {1, 983842},  // utter, emit, let out: express audibly
            {1, 2172906}, // make noise, resound, noise: emit a noise
        }};
        std::vector<std::uint32_t> rootIndices;
        for (const Key& root : roots) {
            if (const auto found = synsetIndex_.find(root); found != synsetIndex_.end()) {
                rootIndices.push_back(found->second);
            }
        }
        std::vector<std::uint32_t> stack;
        std::unordered_set<std::uint32_t> seen;
        for (std::uint32_t s = 0; s < synsets_.size(); ++s) {
            seen.clear();
            stack.assign(1, s);
            while (!stack.empty() && !synsets_[s].audible) {
                const std::uint32_t at = stack.back();
                stack.pop_back();
                if (!seen.insert(at).second) {
                    continue;
                }
                if (std::find(rootIndices.begin(), rootIndices.end(), at) != rootIndices.end()) {
                    synsets_[s].audible = true;
                }
                for (const std::uint32_t link : synsets_[at].links) {
                    if ((link & 3) == hypernym) {
                        stack.push_back(link >> 2);
                    }
                }
            }
        }
    }

    template <class T>
    static void put(std::string& out, T value) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.append(bytes, sizeof(T));
    }

    static void pad(std::string& out) {
        while (out.size() % 4 != 0) {
            out.push_back('\0');
        }
    }

    void write(const std::filesystem::path& output) {
        std::vector<std::string> strings;
        for (const auto& [lemma, senses] : senses_) {
            if (!senses.empty()) {
                strings.push_back(lemma);
            }
        }
        for (const auto& [form, bases] : exceptions_) {
            strings.push_back(form);
        }
        std::sort(strings.begin(), strings.end());
        strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
        std::unordered_map<std::string, std::uint32_t> stringIndex;
        for (std::uint32_t i = 0; i < strings.size(); ++i) {
            stringIndex[strings[i]] = i;
        }

        std::string body;
        std::uint32_t stringBytes = 0;
        for (const std::string& s : strings) {
            stringBytes += static_cast<std::uint32_t>(s.size());
        }
        std::uint32_t senseTotal = 0;
        std::uint32_t exceptionTotal = 0;
        std::uint32_t linkTotal = 0;
        for (const std::string& s : strings) {
            if (const auto found = senses_.find(s); found != senses_.end()) {
                senseTotal += static_cast<std::uint32_t>(found->second.size());
            }
            if (const auto found = exceptions_.find(s); found != exceptions_.end()) {
                exceptionTotal += static_cast<std::uint32_t>(found->second.size());
            }
        }
        for (const Synset& synset : synsets_) {
            linkTotal += static_cast<std::uint32_t>(synset.links.size());
        }

        put<std::uint32_t>(body, tableMagic);
        put<std::uint32_t>(body, tableVersion);
        put<std::uint64_t>(body, hash_);
        put<std::uint32_t>(body, static_cast<std::uint32_t>(strings.size()));
        put<std::uint32_t>(body, stringBytes);
        put<std::uint32_t>(body, senseTotal);
        put<std::uint32_t>(body, exceptionTotal);
        put<std::uint32_t>(body, static_cast<std::uint32_t>(synsets_.size()));
        put<std::uint32_t>(body, linkTotal);

        std::uint32_t offset = 0;
        for (const std::string& s : strings) {
            put<std::uint32_t>(body, offset);
            offset += static_cast<std::uint32_t>(s.size());
        }
        put<std::uint32_t>(body, offset);
        for (const std::string& s : strings) {
            body += s;
        }
        pad(body);

        std::uint32_t start = 0;
        for (const std::string& s : strings) {
            put<std::uint32_t>(body, start);
            if (const auto found = senses_.find(s); found != senses_.end()) {
                start += static_cast<std::uint32_t>(found->second.size());
            }
        }
        put<std::uint32_t>(body, start);
        for (const std::string& s : strings) {
            if (const auto found = senses_.find(s); found != senses_.end()) {
                for (const Sense& sense : found->second) {
                    put<std::uint32_t>(body, sense.synset);
                    put<std::uint16_t>(body, sense.count);
                    put<std::uint8_t>(body, sense.pos);
                    put<std::uint8_t>(body, sense.rank);
                }
            }
        }

        start = 0;
        for (const std::string& s : strings) {
            put<std::uint32_t>(body, start);
            if (const auto found = exceptions_.find(s); found != exceptions_.end()) {
                start += static_cast<std::uint32_t>(found->second.size());
            }
        }
        put<std::uint32_t>(body, start);
        for (const std::string& s : strings) {
            if (const auto found = exceptions_.find(s); found != exceptions_.end()) {
                for (const auto& [base, pos] : found->second) {
                    put<std::uint32_t>(body, stringIndex.at(base) << 2 | static_cast<std::uint32_t>(pos));
                }
            }
        }

        for (const Synset& synset : synsets_) {
            put<float>(body, synset.weight);
        }
        for (const Synset& synset : synsets_) {
            put<std::uint8_t>(body, synset.audible ? 1 : 0);
        }
        pad(body);
        start = 0;
        for (const Synset& synset : synsets_) {
            put<std::uint32_t>(body, start);
            start += static_cast<std::uint32_t>(synset.links.size());
        }
        put<std::uint32_t>(body, start);
        for (const Synset& synset : synsets_) {
            for (const std::uint32_t link : synset.links) {
                put<std::uint32_t>(body, link);
            }
        }

        if (output.has_parent_path()) {
            std::filesystem::create_directories(output.parent_path());
        }
        const std::filesystem::path temporary = output.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
            if (!out) {
                throw std::runtime_error("cannot write " + temporary.string());
            }
        }
        std::filesystem::rename(temporary, output);
        std::cout << "wordnet-embedding: " << strings.size() << " words, " << senseTotal << " senses, "
                  << synsets_.size() << " synsets, " << linkTotal << " links, " << body.size() << " bytes\n";
    }

    struct RawLink {
        Kind kind;
        int pos;
        std::uint32_t offset;
    };

    std::filesystem::path folder_;
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
    std::vector<Synset> synsets_;
    std::vector<std::vector<RawLink>> rawLinks_;
    std::map<Key, std::uint32_t> synsetIndex_;
    std::unordered_map<std::string, int> counts_;
    std::map<std::string, std::vector<Sense>> senses_;
    std::map<std::string, std::vector<std::pair<std::string, int>>> exceptions_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: wordnet-embedding <wordnet folder> <output file>\n";
        return 2;
    }
    try {
        Builder(argv[1]).run(argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "wordnet-embedding: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
