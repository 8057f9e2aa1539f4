/*
 * Makes repeatable test data for search: library items, search inputs, built entries, a pool list,
 * queries and a fake library model. makeInputs draws themed words, folders and measurements from
 * one seeded generator, and makeEntries turns those inputs into entries with a catalogue and a
 * vocabulary that both come from poolList. Since each choice takes the next number of one
 * sequence, adding, removing or reordering a draw or a list element changes the data that a seed
 * gives. The word lists also feed generatedQueries, so searches share words with the sounds.
 * FakeSearchModel answers from public fields that a test fills in.
 */
#pragma once

// A synthetic library for search tests and benchmarks: sound-effect names, pack and category folders,
// kind folders ("Impacts/metal", "Impacts/wood", ...), saved tags and pools, measurements and heard
// labels, made reproducibly from a count and a seed. Also a pool catalogue in the shape the library
// model keeps, and a small fake of the library model for prepared searches.

#include "platform/Sha256.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchCatalog.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchModel.h"
#include "search/SoundClassVocabulary.h"
#include "storage/library/LibrarySnapshot.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zav::search_fixture {

// The item of a relative path as a scan makes it: id = SHA-256 of the path in hex, name = file name
// without its extension, pack = first folder (or "(root)"), category = pack.
inline LibrarySnapshot::Item makeItem(std::string_view rel) {
    LibrarySnapshot::Item item;
    item.rel = std::string(rel);
    Sha256 digest;
    digest.update(rel);
    static constexpr char kHex[] = "0123456789abcdef";
    // Each byte gives two lowercase hex digits, high half first, so the 32-byte digest becomes an
    // id of 64 characters. Equal paths give equal ids, so distinct sounds need distinct paths.
    for (const std::uint8_t byte : digest.finish()) {
        item.id += kHex[byte >> 4];
        item.id += kHex[byte & 15];
    }
    const std::size_t slash = rel.rfind('/');
    item.file = std::string(slash == std::string_view::npos ? rel : rel.substr(slash + 1));
    // Only the last dot of the file name counts, so "a.b.wav" is named "a.b". Searching the file
    // rather than the whole path keeps a dot in a folder name from cutting anything.
    const std::size_t dot = item.file.rfind('.');
    item.name = dot == std::string::npos ? item.file : item.file.substr(0, dot);
    // The pack is what precedes the first slash, the file what follows the last: "Pack/Doors/Slam
    // 01.wav" gives "Pack" and "Slam 01.wav".
    const std::size_t first = rel.find('/');
    item.pack = first == std::string_view::npos ? "(root)" : std::string(rel.substr(0, first));
    item.category = item.pack;
    // A made-up size that depends on the path length alone, 70 for 10 characters, so paths of
    // equal length tie when sorted by size.
    item.sizeKb = static_cast<std::int64_t>(rel.size()) * 7;
    return item;
}

// An input whose title is the item's name and that carries nothing else.
inline NativeSearchInput makeInput(std::string_view rel, double duration = 1.0) {
    NativeSearchInput input;
    input.item = makeItem(rel);
    input.title = input.item.name;
    input.duration = duration;
    return input;
}

// The pool list ([id, name, keywords] per pool), catch-all "misc" last, as the model keeps it.
inline nlohmann::json poolList() {
    // Parsed anew on each call, so a caller can change its copy without affecting others.
    return nlohmann::json::parse(R"([
        ["impacts", "Impacts", ["impact", "hit", "punch", "thud", "slam", "smash", "crash", "knock"]],
        ["whooshes", "Whooshes", ["whoosh", "swoosh", "swish", "swipe", "passby", "swing"]],
        ["ui", "Interface", ["ui", "click", "button", "menu", "beep", "blip", "select", "toggle"]],
        ["voices", "Voices", ["voice", "vocal", "scream", "shout", "laugh", "breath", "grunt"]],
        ["creatures", "Creatures", ["creature", "monster", "dog", "cat", "bird", "growl", "roar"]],
        ["weapons", "Weapons", ["gun", "gunshot", "rifle", "pistol", "sword", "reload", "laser"]],
        ["explosions", "Explosions", ["explosion", "blast", "boom", "bomb", "grenade", "debris"]],
        ["vehicles", "Vehicles", ["car", "truck", "engine", "train", "helicopter", "brake", "skid"]],
        ["doors", "Doors", ["door", "gate", "hatch", "latch", "lock", "creak", "hinge"]],
        ["foley", "Foley", ["foley", "footstep", "cloth", "rustle", "paper", "glass"]],
        ["ambience", "Ambience", ["ambience", "room", "wind", "rain", "forest", "city", "crowd"]],
        ["misc", "Misc", []]
    ])");
}

inline NativeSearchCatalog catalog() {
    return NativeSearchCatalog::fromPoolList(poolList());
}

namespace detail {

// One family of sounds. A name takes a subject and then an action, as in "Metal Pipe Slam", and
// labels belong to the same theme so that what is heard fits the folder. Only kinds may be empty;
// the other lists are drawn from without a check.
struct Theme {
    const char* folder;                // category folder inside a pack
    std::vector<const char*> kinds;    // kind folders under it (may be empty)
    std::vector<const char*> subjects; // what makes the sound
    std::vector<const char*> actions;  // what it does
    std::vector<const char*> labels;   // classes an audio classifier might hear
};

// Built on first use and shared from then on, so references to it stay valid between calls. Themes
// are picked by index, so their order and number decide what a seed produces. UI and Music have no
// kinds, which covers sounds lying directly in the category folder, and poolList has no pool named
// after Music.
inline const std::vector<Theme>& themes() {
    static const std::vector<Theme> all{
        {"Impacts",
         {"metal", "wood", "glass", "stone", "plastic"},
         {"Metal Pipe", "Wooden Crate", "Glass Bottle", "Body", "Rock", "Trash Can"},
         {"Hit", "Slam", "Punch", "Thud", "Smash", "Crash", "Knock"},
         {"bang", "thump", "glass"}},
        {"Whooshes",
         {"fast", "slow", "heavy"},
         {"Sword", "Cloth", "Air", "Stick", "Rope"},
         {"Whoosh", "Swish", "Swipe", "Pass By", "Swing"},
         {"whoosh", "wind"}},
        {"UI",
         {},
         {"Button", "Menu", "Toggle", "Notification", "Alert"},
         {"Click", "Beep", "Blip", "Select", "Confirm", "Error"},
         {"beep", "click"}},
        {"Voices",
         {"male", "female", "child"},
         {"Man", "Woman", "Child", "Crowd", "Soldier"},
         {"Scream", "Shout", "Laugh", "Breath", "Grunt", "Cough"},
         {"speech", "laughter", "shout"}},
        {"Creatures",
         {"dogs", "cats", "birds", "monsters"},
         {"Dog", "Cat", "Bird", "Monster", "Wolf", "Dragon"},
         {"Bark", "Growl", "Roar", "Howl", "Chirp", "Hiss"},
         {"dog", "bark", "animal", "bird"}},
        {"Weapons",
         {"guns", "swords", "lasers"},
         {"Pistol", "Rifle", "Shotgun", "Sword", "Laser Gun", "Bow"},
         {"Shot", "Reload", "Draw", "Cock", "Fire", "Impact"},
         {"gunshot", "explosion"}},
        {"Explosions",
         {"small", "large", "debris"},
         {"Grenade", "Bomb", "Barrel", "Building", "Car"},
         {"Explosion", "Blast", "Boom", "Debris Fall"},
         {"explosion", "boom"}},
        {"Vehicles",
         {"cars", "trucks", "trains", "helicopters"},
         {"Car", "Truck", "Train", "Motorbike", "Helicopter"},
         {"Engine Start", "Pass By", "Brake", "Skid", "Horn", "Idle Loop"},
         {"engine", "vehicle", "car"}},
        {"Doors",
         {"wooden", "metal", "squeaky"},
         {"Door", "Gate", "Hatch", "Cabinet", "Car Door"},
         {"Slam", "Open", "Close", "Creak", "Lock", "Knock"},
         {"door", "knock"}},
        {"Foley",
         {"footsteps", "cloth", "paper"},
         {"Footsteps Gravel", "Footsteps Wood", "Jacket", "Paper", "Keys"},
         {"Walk", "Run", "Rustle", "Tear", "Jingle", "Shuffle"},
         {"footsteps", "rustle"}},
        {"Ambience",
         {"city", "forest", "rain", "wind"},
         {"City Street", "Forest", "Rain", "Wind", "Cafe Crowd", "Office Room"},
         {"Ambience", "Loop", "Day", "Night", "Distant"},
         {"rain", "wind", "crowd", "traffic"}},
        {"Music",
         {},
         {"Riser", "Stinger", "Drone", "Pad"},
         {"Rising", "Dark", "Tension", "Hit", "Swell"},
         {"music", "synthesizer"}},
    };
    return all;
}

inline const std::vector<const char*>& packs() {
    static const std::vector<const char*> all{
        "Cinematic Impacts Vol 2", "Urban Foley",       "Game UI Essentials", "Creature Pack",
        "Sci-Fi Weapons",          "Ultimate Whooshes", "Street Ambiences",   "Vehicle Library",
        "Doors And Hatches",       "Voice Reactions",   "Boom Library",       "Retro Arcade",
        "Horror Textures",         "Nature Sounds",     "Foley Essentials",   "Kitchen Pack"};
    return all;
}

// The empty string stands three times among 21 entries, so about one name in seven gets no
// adjective.
inline const std::vector<const char*>& adjectives() {
    static const std::vector<const char*> all{"",       "",        "",        "Heavy", "Light", "Big",
                                              "Small",  "Distant", "Close",   "Fast",  "Slow",  "Dark",
                                              "Bright", "Short",   "Long",    "Soft",  "Hard",  "Metallic",
                                              "Deep",   "Sharp",   "Reversed"};
    return all;
}

inline const std::vector<const char*>& userTags() {
    static const std::vector<const char*> all{
        "favorite", "cinematic", "trailer", "game",   "ui",    "retro",     "horror", "scifi",
        "door",     "metal",     "outdoor", "indoor", "layer", "sweetener", "hit",    "whoosh"};
    return all;
}

// Wraps one 64-bit Mersenne Twister, whose output for a seed is fixed by the C++ standard. The
// helpers use plain arithmetic instead of the standard distributions, whose results may differ
// between library implementations.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : engine_(seed) {}
    // Gives 0 to n - 1. n must not be 0, since a remainder by zero is undefined.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
    // below(100) gives 0 to 99, so 30 percent is met by the values 0 to 29; 0 never succeeds and
    // 100 always does. One number is drawn whatever the answer.
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    double between(double low, double high) {
        // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly, and scaling by
        // 2^-53 gives a fraction from 0 up to but not including 1. A fraction of 0.5 between 0.4
        // and 30 gives 0.4 + 29.6 * 0.5 = 15.2.
        return low + (high - low) * static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
    }
    // Returns a reference into the list, which must therefore outlive its use and must not be
    // empty. Repeating an element in a list makes it likelier.
    template <class T>
    const T& pick(const std::vector<T>& values) {
        return values[below(values.size())];
    }

private:
    std::mt19937_64 engine_;
};

} // namespace detail

// `count` inputs with distinct paths, reproducible for a seed: names such as "Heavy Metal Pipe Hit 03",
// paths "<pack>/<category>/<kind>/<name>.wav" (sometimes without a kind folder, sometimes with a
// version folder), 30 % with saved tags, 10 % with a saved pool, 80 % measured, 40 % with heard labels.
inline std::vector<NativeSearchInput> makeInputs(std::size_t count, std::uint64_t seed) {
    using namespace detail;
    Random random(seed);
    static const std::vector<const char*> extensions{"wav", "wav", "wav", "aif", "flac", "mp3", "ogg"};
    // These ids repeat those in poolList and must stay in step with it, or inputs would name pools
    // the catalogue does not list.
    static const std::vector<const char*> pools{"impacts",   "whooshes", "ui",         "voices",
                                                "creatures", "weapons",  "explosions", "vehicles",
                                                "doors",     "foley",    "ambience",   "misc"};
    std::vector<NativeSearchInput> inputs;
    inputs.reserve(count);
    // Paths already given out. Item ids are hashes of the path, so a repeated path would mean two
    // sounds with one id.
    std::unordered_set<std::string> used;
    used.reserve(count);
    while (inputs.size() < count) {
        const Theme& theme = random.pick(themes());
        std::string rel = random.pick(packs());
        rel += '/';
        rel += theme.folder;
        // The empty check comes first because pick cannot take an empty list. With kinds, 70 % get
        // a kind folder and 10 % of the rest, 3 % overall, get "/Misc" or "/New"; without kinds it
        // is 10 %.
        if (!theme.kinds.empty() && random.chance(70)) {
            rel += '/';
            rel += random.pick(theme.kinds);
        } else if (random.chance(10)) {
            rel += random.chance(50) ? "/Misc" : "/New";
        }
        std::string name;
        const std::string adjective = random.pick(adjectives());
        if (!adjective.empty()) {
            name += adjective + " ";
        }
        name += random.pick(theme.subjects);
        name += ' ';
        name += random.pick(theme.actions);
        // Added even after an action that is itself "Loop", so a name such as "Rain Loop Loop 07"
        // can occur.
        if (random.chance(8)) {
            name += " Loop";
        }
        char number[16];
        std::snprintf(number, sizeof number, " %02zu", random.below(60) + 1);
        name += number;
        std::string file = name;
        if (random.chance(30)) { // file names with underscores, as many packs write them
            for (char& c : file) {
                c = c == ' ' ? '_' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
        }
        std::string candidate = rel + "/" + file + "." + random.pick(extensions);
        // Tries " v2", " v3" and so on until the path is free, drawing a new extension each time.
        for (int version = 2; used.contains(candidate); ++version) {
            candidate = rel + "/" + file + " v" + std::to_string(version) + "." + random.pick(extensions);
        }
        used.insert(candidate);

        NativeSearchInput input;
        input.item = makeItem(candidate);
        // The edited title comes from name, so it has neither underscores nor a version suffix.
        // Otherwise the title is the name makeItem cut from the file, and sounds in different
        // folders can share it.
        input.title = random.chance(5) ? name + " (edited)" : input.item.name;
        input.duration = random.chance(20) ? random.between(0.05, 0.4) : random.between(0.4, 30.0);
        if (random.chance(30)) {
            // One to three tags, picked independently, so the same tag can appear twice on a
            // sound.
            const std::size_t tagCount = 1 + random.below(3);
            for (std::size_t t = 0; t < tagCount; ++t) {
                input.savedTags.emplace_back(random.pick(userTags()));
            }
        }
        // The saved, decided and audio pools are drawn separately and without regard to the theme,
        // so a sound can have several that disagree with one another and with its folder.
        if (random.chance(10)) {
            input.savedPool = random.pick(pools);
        }
        if (random.chance(3)) {
            input.decidedPool = random.pick(pools);
        }
        if (random.chance(5)) {
            input.audioPool = random.pick(pools);
        }
        // The other 20 % keep an empty measurement, so searches meet unmeasured sounds too.
        // seconds repeats the input's duration and rising follows from shape, so those fields
        // agree; the rest are independent draws.
        if (random.chance(80)) {
            NativeSearchMeasurement m;
            m.centroid = random.between(200, 6000);
            m.level = random.between(0.02, 0.7);
            m.shape = random.between(0.05, 3.0);
            m.seconds = input.duration;
            m.attack = random.between(0.5, 400);
            m.flatness = random.between(0.01, 0.9);
            m.rising = m.shape > 1.6;
            m.isProfiled = true;
            input.measurement = m;
        }
        if (random.chance(40)) {
            // The label comes from the sound's own theme. A second one, for 30 % of the labelled
            // sounds, may repeat the first.
            input.detectedTags.emplace_back(random.pick(theme.labels));
            if (random.chance(30)) {
                input.detectedTags.emplace_back(random.pick(theme.labels));
            }
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}

// Word groups for kinds of sound made from the fixture's pools (no classifier labels), so tests do not
// depend on the shipped catalogue.
inline const SoundClassVocabulary& vocabulary() {
    // Static, so the address that makeEntries puts into its build stays valid after the call.
    static const SoundClassVocabulary value =
        SoundClassVocabulary::build(std::nullopt, nlohmann::json{{"pools", poolList()}});
    return value;
}

// The entries of makeInputs(count, seed), built with the fixture's catalogue and vocabulary (in
// parallel chunks on `pool` when given).
inline std::vector<NativeSearchEntry> makeEntries(std::size_t count, std::uint64_t seed,
                                                  ThreadPool* pool = nullptr) {
    // build only borrows the pool and the vocabulary. The inputs are generated in one sequence
    // before makeSearchEntries starts, so the pool has no influence on which sounds are drawn.
    NativeSearchEntryBuild build;
    build.pool = pool;
    build.vocabulary = &vocabulary();
    return makeSearchEntries(makeInputs(count, seed), catalog(), build);
}

// The library model as a prepared search sees it, with every answer a plain field.
class FakeSearchModel : public NativeSearchModel {
public:
    nlohmann::json stateValue = nlohmann::json::object();
    nlohmann::json catalogValue = nlohmann::json::object();
    std::vector<NativeSearchTranslationRule> rules;
    std::map<std::string, std::vector<std::string>> tags;
    // The namespace is spelled out because the member function poolList would otherwise be found
    // first.
    nlohmann::json pools = search_fixture::poolList();
    std::map<std::string, std::string> poolNames; // id -> name; unknown ids name themselves
    std::map<std::string, std::string> poolIDs;   // sound id -> pool id; "misc" when absent
    std::string queryText;
    std::map<std::string, std::string> displayNames;               // sound id -> user's name
    std::map<std::string, std::vector<std::string>> automaticTags; // sound id -> automatic tags
    std::map<std::string, NativeSearchMeasurement> measurements;   // sound id -> measurement
    std::map<std::string, double> semanticScores;                  // sound id -> meaning score

    // State, catalogue and rules are returned as references to the fields, so a later change to a
    // field shows through them. Tags, pools and the query are returned as copies.
    const nlohmann::json& state() const override { return stateValue; }
    const nlohmann::json& catalog() const override { return catalogValue; }
    const std::vector<NativeSearchTranslationRule>& searchTranslationRules() const override { return rules; }
    std::map<std::string, std::vector<std::string>> tagsBySound() const override { return tags; }
    nlohmann::json poolList() const override { return pools; }
    std::string poolName(std::string_view poolID) const override {
        // The map's default comparison cannot look up a string_view, hence the copy into a string.
        const auto found = poolNames.find(std::string(poolID));
        return found == poolNames.end() ? std::string(poolID) : found->second;
    }
    std::string poolID(const LibrarySnapshot::Item& item) const override {
        const auto found = poolIDs.find(item.id);
        return found == poolIDs.end() ? std::string("misc") : found->second;
    }
    std::string query() const override { return queryText; }
    std::string displayName(const LibrarySnapshot::Item& item) const override {
        const auto found = displayNames.find(item.id);
        return found == displayNames.end() ? item.name : found->second;
    }
    std::vector<std::string> automaticTagsForItem(const LibrarySnapshot::Item& item) const override {
        const auto found = automaticTags.find(item.id);
        return found == automaticTags.end() ? std::vector<std::string>{} : found->second;
    }
    NativeSearchFields normalizedSearchFields(const std::string&,
                                              const NativeSearchFields& raw) const override {
        // The sound id is ignored and nothing is remembered: the fields are made afresh from raw
        // on each call.
        return makeSearchFields(raw.name, raw.tags, raw.category, raw.heard);
    }
    std::optional<NativeSearchMeasurement> measurement(const std::string& soundID) const override {
        // A sound missing from the map answers nullopt, which is how a test sets up an unmeasured
        // sound.
        const auto found = measurements.find(soundID);
        return found == measurements.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<double> semanticScore(const std::string& soundID) const override {
        const auto found = semanticScores.find(soundID);
        return found == semanticScores.end() ? std::nullopt : std::optional(found->second);
    }
};

namespace detail {

inline std::string lower(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, which a plain char can hold for
        // bytes above 127, hence the cast to unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace detail

// 200 queries made from the fixture's words the way people type them: whole words, plurals, the first
// letters of a word, a letter dropped, doubled or swapped, two or three words, an excluded word, a phrase,
// and words no sound has; then a few with digits, of another script, and the assembled sound's words.
inline std::vector<std::string> generatedQueries() {
    std::vector<std::string> words;
    for (const auto& theme : search_fixture::detail::themes()) {
        // Words are kept as often as they occur, so "metal", a kind under both Impacts and Doors,
        // is drawn more often than a word listed once. Entries such as "metal pipe" stay together
        // as one pick.
        for (const auto* list : {&theme.kinds, &theme.subjects, &theme.actions, &theme.labels}) {
            for (const char* word : *list) {
                words.push_back(detail::lower(word));
            }
        }
    }
    std::mt19937_64 random(2026);
    auto pick = [&] { return words[random() % words.size()]; };
    auto misspelled = [&](std::string word) {
        if (word.size() < 4) {
            return word + "s";
        }
        // at runs from 1 to size - 2, so the first letter is kept and at + 1 is still inside the
        // word. For "door" with at = 2, dropping gives "dor", doubling "dooor" and swapping
        // "doro".
        const std::size_t at = 1 + random() % (word.size() - 2);
        switch (random() % 4) {
        case 0:
            word.erase(at, 1);
            break;
        case 1:
            word.insert(at, 1, word[at]);
            break;
        case 2:
            std::swap(word[at], word[at + 1]);
            break;
        default:
            // The drawn letter can equal the old one, and swapping two equal letters changes
            // nothing, so the word can come back unchanged.
            word[at] = static_cast<char>('a' + random() % 26);
        }
        return word;
    };
    std::vector<std::string> queries;
    while (queries.size() < 200) {
        std::string query;
        // The shape follows from how many queries exist already, so the ten shapes take turns and
        // each gets 20 of the 200.
        switch (queries.size() % 10) {
        case 0:
            query = pick();
            break;
        case 1:
            query = pick() + "s";
            break;
        case 2:
            // Three or four letters. substr stops at the end of the word, so "dog" stays whole.
            query = pick().substr(0, 3 + random() % 2);
            break;
        case 3:
            query = misspelled(pick());
            break;
        case 4:
            query = pick() + " " + pick();
            break;
        case 5:
            query = pick() + " " + misspelled(pick());
            break;
        case 6:
            query = misspelled(pick()) + " " + pick() + " " + pick();
            break;
        case 7:
            query = pick() + " -" + pick();
            break;
        case 8:
            query = "\"" + pick() + " " + pick() + "\"";
            break;
        default:
            // Pairs a word found in no theme with a real one, or else uses a fixed pair of
            // misspellings.
            query = random() % 2 == 0 ? "zzqx " + pick() : "metl hiit";
        }
        queries.push_back(query);
    }
    // Words with digits, of other scripts, and the words of the assembled sound.
    for (const char* query : {"808", "metal808", "hit2go", "hits2", "door", "\xd0\xbc\xd0\xb5\xd1\x82\xd0\xb0\xd0\xbb\xd0\xbb",
                              "metal hit", "wood creak"}) {
        // These eight come after the 200, so the list has 208 queries and the generated ones keep
        // their positions when this list changes.
        queries.emplace_back(query);
    }
    return queries;
}

} // namespace zav::search_fixture
