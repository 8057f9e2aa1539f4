/*
 * Checks the sound catalogue in two ways. Small JSON catalogues, built by minimalCatalog and then
 * broken in one place, show what the reader accepts and how it names the place of a mistake. The
 * shipped blocks and presets are held to known values: some sounds field by field, the rest
 * through rules for the whole list and a summary per section. Single sounds are looked up through
 * entryOf, which throws when an id is absent. A change to the shipped tables has to be matched in
 * the counts, id lists and ranges here.
 */
#include "StudioModelTestSupport.h"
#include "composition/model/StudioCatalog.h"

#include "composition/model/StudioCoding.h"
#include "platform/BundleInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zav {
namespace {

using Section = StudioKind::Section;
using Character = StudioSound::Character;
using Ease = StudioKey::Ease;
using nlohmann::json;

using studio_model_test::entryOf;

// The result refers into the catalogue list and is not a copy, so it is valid only as long as that
// list is. An unknown id throws std::runtime_error, so a misspelt one fails the test instead of
// comparing some default.
const StudioSound& presetSound(std::string_view id) {
    return entryOf(StudioKind::catalogue(), id).sound;
}

const StudioSound& blockSound(std::string_view id) {
    return entryOf(StudioKind::blocks(), id).sound;
}

// A braced list cannot be passed to EXPECT_EQ directly, since a template cannot deduce its type;
// going through a function gives it one.
std::vector<StudioKey> keys(std::initializer_list<StudioKey> list) {
    return list;
}

// --- The shipped resource

TEST(StudioCatalogTest, TheShippedResourceReadsAndKeepsTheSearchKeys) {
    const std::filesystem::path path = resourcesFolder() / "catalog.json";
    const StudioCatalog catalog = StudioCatalog::read(path);
    // These counts describe the shipped file and change whenever an entry is added or removed. The
    // 51 blocks come back below as the sum of the group sizes, and the 124 presets as the sum of
    // the section table.
    EXPECT_EQ(catalog.blocks.size(), 51u);
    EXPECT_EQ(catalog.presets.size(), 124u);
    EXPECT_EQ(catalog.blockGroups.size(), 6u);
    EXPECT_EQ(catalog.keywords.size(), 80u);
    EXPECT_EQ(catalog.motionPresets.size(), 6u);
    EXPECT_EQ(catalog.musicBeds.size(), 6u);
    EXPECT_EQ(&StudioCatalog::shared(), &StudioCatalog::shared());
    EXPECT_EQ(StudioCatalog::shared().presets.size(), 124u);

    std::ifstream file(path);
    const json whole = json::parse(file);
    // The minimal catalogue below reads without these four keys, so the reader would not report
    // them missing. That is why the raw JSON is looked at here.
    for (const char* key : {"traits", "synonyms", "translations", "pools"}) {
        EXPECT_TRUE(whole.contains(key)) << key;
    }
}

// --- Reading

json minimalCatalog() {
    // The smallest input with all six required tables. The preset gives only some fields, so the
    // rest have to come from the default sound, and the second music row has no pattern, which is
    // allowed. Each call parses a new value, so a test can change its copy freely.
    return json::parse(R"({
        "studioBlocks": [],
        "studioBlockGroups": [],
        "studioPresets": [{"id": "a", "name": "A", "section": "Interface", "character": "bright",
                           "length": 0.5, "pitch": [0.2, 0.4, 0.6], "middle": 0.3,
                           "envelope": [0.4, 0.4, 0.9], "reverse": true, "tone": 0.7, "detune": 0.2}],
        "studioKeywords": {"a": ["one", "two", "three"]},
        "studioMotionPresets": [{"id": "m", "name": "M", "rows": [{"id": "a", "level": 0.5}]}],
        "studioMusicBeds": [{"id": "b", "name": "B", "rows": [{"id": "a", "pattern": "x.", "level": 0.5},
                                                               {"id": "a", "level": 1}]}]
    })");
}

TEST(StudioCatalogTest, EntriesAreTheDefaultSoundWithTheirValues) {
    const StudioCatalog catalog = StudioCatalog::fromJson(minimalCatalog());
    ASSERT_EQ(catalog.presets.size(), 1u);
    const StudioKind& entry = catalog.presets.front();
    EXPECT_EQ(entry.id, "a");
    EXPECT_EQ(entry.name, "A");
    EXPECT_EQ(entry.section, Section::interface);

    // What the entry leaves out has to equal the default sound. The three pitch values become keys
    // at 0, at `middle` (0.3) and at 1. The envelope reads as attack, release and sustain level:
    // attack and release are both 0.4 here, and the release key is moved to 0.401 so that it still
    // comes after the peak.
    StudioSound expected = StudioSound::makeDefault();
    expected.character = Character::bright;
    expected.length = 0.5;
    expected.pitchKeys = keys({{0, 0.2, Ease::smooth}, {0.3, 0.4, Ease::smooth}, {1, 0.6, Ease::smooth}});
    expected.loudKeys = StudioSound::envelopeKeys(0.4, 0.4, 0.9);
    expected.reverse = true;
    expected.tone = 0.7;
    expected.detune = 0.2;
    EXPECT_EQ(entry.sound, expected);
    EXPECT_EQ(entry.sound.loudKeys[2].t, 0.401);

    EXPECT_EQ(catalog.motionPresets.front().rows.front().level, 0.5);
    ASSERT_EQ(catalog.musicBeds.front().rows.size(), 2u);
    EXPECT_EQ(catalog.musicBeds.front().rows[0].pattern, "x.");
    EXPECT_FALSE(catalog.musicBeds.front().rows[1].pattern.has_value());
}

TEST(StudioCatalogTest, BrokenTablesFailNamingWhere) {
    struct Case {
        const char* name;
        json::json_pointer pointer;
        json value;
        std::string where;
    };
    // Each pointer replaces a value in a fresh minimal catalogue, or adds it if the key is new, so
    // one mistake is present at a time. The expected path names the field at fault, except where
    // pitch and pitchKeys are given together: neither is wrong alone, so the entry is named.
    // Section names are case-sensitive: "Interface" reads and "interface" does not.
    const std::vector<Case> cases = {
        {"unknown key", json::json_pointer("/studioPresets/0/volume"), 1, "studioPresets[0].volume"},
        {"unknown section", json::json_pointer("/studioPresets/0/section"), "interface",
         "studioPresets[0].section"},
        {"unknown character", json::json_pointer("/studioPresets/0/character"), "soft",
         "studioPresets[0].character"},
        {"short pitch", json::json_pointer("/studioPresets/0/pitch"), json::array({0.1, 0.2}),
         "studioPresets[0].pitch"},
        {"amount out of range", json::json_pointer("/studioPresets/0/tone"), 1.5, "studioPresets[0].tone"},
        {"length as text", json::json_pointer("/studioPresets/0/length"), "1", "studioPresets[0].length"},
        {"zero length", json::json_pointer("/studioPresets/0/length"), 0, "studioPresets[0].length"},
        {"pitch keys too", json::json_pointer("/studioPresets/0/pitchKeys"),
         json::array({json::array({0, 0.5, "hold"}), json::array({1, 0.5, "hold"})}), "studioPresets[0]"},
        {"keyword not text", json::json_pointer("/studioKeywords/a/1"), 2, "studioKeywords.a[1]"},
        {"level missing", json::json_pointer("/studioMotionPresets/0/rows/0"), json::object({{"id", "a"}}),
         "studioMotionPresets[0].rows[0].level"},
        {"table not a list", json::json_pointer("/studioBlocks"), json::object(), "studioBlocks"},
    };
    for (const Case& c : cases) {
        json catalog = minimalCatalog();
        catalog[c.pointer] = c.value;
        try {
            StudioCatalog::fromJson(catalog);
            ADD_FAILURE() << c.name << " read";
        } catch (const StudioDecodeError& error) {
            EXPECT_EQ(error.path(), c.where) << c.name << ": " << error.what();
        }
    }

    // The pitch and middle fields are taken out first, because pitch next to pitchKeys is already
    // refused and would hide whether the unknown ease is noticed.
    json unknownEase = minimalCatalog();
    unknownEase["studioPresets"][0].erase("pitch");
    unknownEase["studioPresets"][0].erase("middle");
    unknownEase["studioPresets"][0]["pitchKeys"] = json::parse(R"([[0, 0.5, "hold"], [1, 0.5, "jump"]])");
    EXPECT_THROW(StudioCatalog::fromJson(unknownEase), StudioDecodeError);

    json repeated = minimalCatalog();
    repeated["studioPresets"].push_back(repeated["studioPresets"][0]);
    EXPECT_THROW(StudioCatalog::fromJson(repeated), StudioDecodeError);

    for (const char* table : {"studioBlocks", "studioBlockGroups", "studioPresets", "studioKeywords",
                              "studioMotionPresets", "studioMusicBeds"}) {
        json missing = minimalCatalog();
        missing.erase(table);
        EXPECT_THROW(StudioCatalog::fromJson(missing), StudioDecodeError) << table;
    }
    EXPECT_THROW(StudioCatalog::fromJson(json::array()), StudioDecodeError);
}

TEST(StudioCatalogTest, FilesThatDoNotReadFail) {
    // A missing file, a folder in place of a file and JSON cut off in the middle all have to
    // arrive as StudioDecodeError, not as a file system or parser exception. The temporary stream
    // is destroyed at the end of its statement, which writes the text out before read opens the
    // file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "studio-catalog-test";
    std::filesystem::create_directories(folder);
    EXPECT_THROW(StudioCatalog::read(folder / "missing.json"), StudioDecodeError);
    EXPECT_THROW(StudioCatalog::read(folder), StudioDecodeError);
    const std::filesystem::path broken = folder / "broken.json";
    std::ofstream(broken) << "{\"studioBlocks\": [";
    EXPECT_THROW(StudioCatalog::read(broken), StudioDecodeError);
    std::filesystem::remove_all(folder);
}

// --- Building blocks

TEST(StudioCatalogBlockTest, BlocksAreTheirTableRows) {
    const auto& blocks = StudioKind::blocks();
    ASSERT_EQ(blocks.size(), 51u);
    EXPECT_EQ(blocks.front().id, "tone");
    EXPECT_EQ(blocks[2].id, "blockclick");
    EXPECT_EQ(blocks.back().id, "vinyl");

    const StudioSound& kick = blockSound("kick");
    EXPECT_EQ(kick.pitchKeys,
              keys({{0, 0.32, Ease::smooth}, {0.2, 0.12, Ease::smooth}, {1, 0.06, Ease::smooth}}));
    EXPECT_EQ(kick.loudKeys, keys({{0, 0, Ease::linear},
                                   {0.005, 1, Ease::smooth},
                                   {0.15, 0.4, Ease::smooth},
                                   {1, 0, Ease::smooth}}));
    EXPECT_EQ(kick.length, 0.35);
    EXPECT_EQ(kick.punch, 0.6);
    EXPECT_EQ(kick.weight, 0.9);

    // The peak key and the sustain key are equally loud, so attack() has a tie to settle. The
    // preset test further down has the same tie, and there the earlier key counts.
    const StudioSound& sweepUp = blockSound("sweepup");
    EXPECT_EQ(sweepUp.loudKeys[1].v, sweepUp.loudKeys[2].v);
    EXPECT_EQ(sweepUp.attack(), 0.85);

    const StudioSound& bleep = blockSound("blockbleep");
    EXPECT_EQ(bleep.pitchKeys, keys({{0, 0.7, Ease::hold},
                                     {1.0 / 3.0, 0.4, Ease::hold},
                                     {2.0 / 3.0, 0.8, Ease::hold},
                                     {1, 0.5, Ease::hold}}));
    // pitchShape() brings the four keys down to three numbers: the first value, the last, and 0.8
    // from between, passing over 0.4.
    EXPECT_EQ(bleep.pitchShape(), (StudioSound::PitchShape{0.7, 0.8, 0.5}));

    EXPECT_TRUE(blockSound("blockswell").reverse);
    // Compared with the preset table below, success, error and sweep are absent here, and music is
    // present though no preset uses it. The check runs one way: a block must be in one of these
    // sections, but a section may be without blocks.
    const std::set<Section> blockSections = {
        Section::interface, Section::feedback, Section::haptic,  Section::motion, Section::rise,
        Section::glitch,    Section::sparkle,  Section::ambient, Section::music,  Section::games};
    for (const StudioKind& block : blocks) {
        EXPECT_TRUE(blockSections.contains(block.section)) << block.id;
        EXPECT_FALSE(block.recipe.has_value()) << block.id;
        EXPECT_FALSE(block.hit.has_value()) << block.id;
        EXPECT_EQ(block.sound.name, "Sound") << block.id;
        EXPECT_EQ(block.sound.kind, "custom") << block.id;
        EXPECT_EQ(block.sound.seed, 1u) << block.id;
        EXPECT_LT(block.sound.loudKeys[1].t, block.sound.loudKeys[2].t) << block.id;
        // Rebuilding the envelope from its own three numbers has to give the same keys. That holds
        // only for four keys that start silent, peak at 1 and end silent, so a loudness curve of
        // another form in the table would show up here.
        EXPECT_EQ(block.sound.loudKeys,
                  StudioSound::envelopeKeys(block.sound.loudKeys[1].t, block.sound.loudKeys[2].t,
                                            block.sound.loudKeys[2].v))
            << block.id;
    }
    // Twelve block names are also preset names.
    std::set<std::string> presetNames;
    for (const StudioKind& preset : StudioKind::catalogue()) {
        presetNames.insert(preset.name);
    }
    std::set<std::string> shared;
    for (const StudioKind& block : blocks) {
        if (presetNames.contains(block.name)) {
            shared.insert(block.name);
        }
    }
    // Only names overlap; the last test shows that no preset id is found among the blocks. A
    // lookup has to go by id, since a name such as Click can mean either.
    EXPECT_EQ(shared, (std::set<std::string>{"Air", "Click", "Drone", "Drop", "Glint", "Hum", "Rumble",
                                             "Shimmer", "Stutter", "Tick", "Twinkle", "Whoosh"}));
}

TEST(StudioCatalogBlockTest, GroupsHoldEveryBlockOnce) {
    const auto& groups = StudioKind::blockGroups();
    std::vector<std::string> titles;
    std::vector<std::size_t> sizes;
    // A multiset keeps repeats, so a block placed in two groups makes the comparison fail, which a
    // plain set would hide. A block missing from the groups fails it too. The sizes add up to 10 +
    // 12 + 8 + 9 + 8 + 4 = 51.
    std::multiset<std::string> grouped;
    for (const auto& group : groups) {
        titles.push_back(group.title);
        sizes.push_back(group.ids.size());
        grouped.insert(group.ids.begin(), group.ids.end());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Tones", "Drums", "Noise and air", "Movement",
                                                "Sparkle and glitch", "Textures"}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 12, 8, 9, 8, 4}));
    std::multiset<std::string> blockIds;
    for (const StudioKind& block : StudioKind::blocks()) {
        blockIds.insert(block.id);
    }
    EXPECT_EQ(grouped, blockIds);
    EXPECT_EQ(groups[1].ids.front(), "kick");
    EXPECT_EQ(groups[1].ids[2], "bass808"); // group order, not list order
}

// --- Presets

TEST(StudioCatalogPresetTest, TellingRecipesHoldTheirValues) {
    const StudioSound& click = presetSound("click");
    // The whole sound is compared, so a recipe that sets a field beyond these five fails as well.
    StudioSound expected = StudioSound::makeDefault();
    expected.character = Character::bright;
    expected.length = 0.03;
    expected.tone = 0.55;
    expected.pitchKeys = keys({{0, 0.74, Ease::smooth}, {0.5, 0.7, Ease::smooth}, {1, 0.66, Ease::smooth}});
    expected.loudKeys = keys(
        {{0, 0, Ease::linear}, {0.01, 1, Ease::smooth}, {0.06, 0.3, Ease::smooth}, {1, 0, Ease::smooth}});
    EXPECT_EQ(click, expected);

    EXPECT_EQ(presetSound("mo-slide").loudKeys[2].t, 0.401);
    EXPECT_EQ(presetSound("sw-tape-in").loudKeys[2].t, 0.301);

    const StudioSound& scramble = presetSound("scramble");
    const std::vector<double> values = {0.6, 0.2, 0.85, 0.35, 0.7, 0.15, 0.9, 0.4};
    // The size is asserted first because the loop indexes eight keys. They are spread evenly, key
    // i at i / 7, from 0 to 1. The times are compared exactly, so a rounded time such as 0.143 in
    // the table would not pass.
    ASSERT_EQ(scramble.pitchKeys.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(scramble.pitchKeys[i], (StudioKey{static_cast<double>(i) / 7, values[i], Ease::hold})) << i;
    }
    EXPECT_EQ(presetSound("received").pitchKeys,
              keys({{0, 0.72, Ease::hold}, {0.4, 0.62, Ease::hold}, {1, 0.62, Ease::smooth}}));
    EXPECT_EQ(presetSound("denied").pitchKeys,
              keys({{0, 0.42, Ease::hold}, {0.45, 0.34, Ease::hold}, {1, 0.34, Ease::smooth}}));
    EXPECT_EQ(
        presetSound("digitalerror").pitchKeys,
        keys(
            {{0, 0.7, Ease::hold}, {0.3, 0.3, Ease::hold}, {0.6, 0.55, Ease::hold}, {1, 0.2, Ease::smooth}}));
    EXPECT_EQ(presetSound("impact").pitchKeys[1].t, 0.15);
    EXPECT_EQ(presetSound("ri-reverse-cymbal").pass, 0.3);

    std::vector<std::string> sustained;
    std::vector<std::string> reversed;
    for (const StudioKind& preset : StudioKind::catalogue()) {
        const StudioSound& sound = preset.sound;
        // The sustain level is as loud as the peak here, so two keys tie for the loudest. attack()
        // and peakPosition() both have to choose the earlier one; taking the later would report
        // the end of the held part as the attack.
        if (sound.loudKeys[2].v == 1) {
            sustained.push_back(preset.id);
            EXPECT_EQ(sound.attack(), sound.loudKeys[1].t) << preset.id;
            EXPECT_EQ(sound.peakPosition(), sound.loudKeys[1].t) << preset.id;
        }
        if (sound.reverse) {
            reversed.push_back(preset.id);
        }
        EXPECT_EQ(sound.name, "Sound") << preset.id;
        EXPECT_EQ(sound.kind, "custom") << preset.id;
        EXPECT_EQ(sound.look, StudioSound::Look::none) << preset.id;
        EXPECT_EQ(sound.trimStart, 0) << preset.id;
        EXPECT_EQ(sound.seed, 1u) << preset.id;
        EXPECT_FALSE(sound.instrument.has_value()) << preset.id;
        EXPECT_FALSE(sound.instrumentSequence.has_value()) << preset.id;
        // boundedForRender() has to give the sound back unchanged, so no preset relies on having
        // its values limited before it is rendered.
        EXPECT_EQ(sound, sound.boundedForRender()) << preset.id;
        EXPECT_GE(sound.length, 0.025) << preset.id;
        EXPECT_LE(sound.length, 10) << preset.id;
        if (sound.pitchKeys.size() == 3) {
            EXPECT_GE(sound.pitchKeys[1].t, 0.1) << preset.id;
            EXPECT_LE(sound.pitchKeys[1].t, 0.7) << preset.id;
        }
    }
    // The sustained ids are sorted on both sides, so catalogue order does not matter to them. The
    // reversed ids are not sorted, so those three must also appear in this order.
    std::sort(sustained.begin(), sustained.end());
    std::vector<std::string> expectedSustained = {
        "rise",        "lowriser", "noiseriser", "tensionriser", "synthriser",   "pitchriser", "ri-shepard",
        "haptic-ramp", "air",      "room",       "drone",        "hum",          "space",      "dream",
        "deep",        "void",     "aurora",     "am-city",      "am-underwater"};
    std::sort(expectedSustained.begin(), expectedSustained.end());
    EXPECT_EQ(sustained, expectedSustained);
    EXPECT_EQ(reversed, (std::vector<std::string>{"reversesweep", "swell", "ri-reverse-cymbal"}));
}

// One row of the per-section summary of the preset recipes.
struct SectionSummary {
    int presets = 0;
    std::map<Character, int> characters;
    double lengthLow = 0, lengthHigh = 0;
    double pitchLow = 0, pitchHigh = 0;
    double attackLow = 0, attackHigh = 0;
    double releaseLow = 0, releaseHigh = 0;
    double sustainLow = 0, sustainHigh = 0;
    double toneLow = 0, toneHigh = 0;
    std::map<std::string, int> amounts; // presets with the amount above 0
};

// The first value sets both bounds. Without that, the 0 a summary starts with would stay as the
// low end: lengths of 1.2 and 0.03 would give 0 to 1.2 instead of 0.03 to 1.2.
void widen(double& low, double& high, double value, bool first) {
    low = first ? value : std::min(low, value);
    high = first ? value : std::max(high, value);
}

std::map<Section, SectionSummary> summarise(const std::vector<StudioKind>& presets) {
    const std::vector<std::pair<std::string, double StudioSound::*>> amounts = {
        {"wobble", &StudioSound::wobble}, {"retro", &StudioSound::retro},     {"swirl", &StudioSound::swirl},
        {"steps", &StudioSound::steps},   {"repeats", &StudioSound::repeats}, {"space", &StudioSound::space},
        {"punch", &StudioSound::punch},   {"weight", &StudioSound::weight},   {"pass", &StudioSound::pass},
        {"detune", &StudioSound::detune}};
    std::map<Section, SectionSummary> summaries;
    for (const StudioKind& preset : presets) {
        SectionSummary& row = summaries[preset.section];
        const StudioSound& sound = preset.sound;
        // This has to be read before the count goes up, or no preset would be taken as the first
        // and the low ends would stay at 0.
        const bool first = row.presets == 0;
        ++row.presets;
        ++row.characters[sound.character];
        widen(row.lengthLow, row.lengthHigh, sound.length, first);
        for (std::size_t index = 0; index < sound.pitchKeys.size(); ++index) {
            // A preset brings several pitch values, and only the very first of a section may reset
            // the range. With 0.74, 0.7 and 0.66, resetting on each would leave 0.66 to 0.66
            // instead of 0.66 to 0.74.
            widen(row.pitchLow, row.pitchHigh, sound.pitchKeys[index].v, first && index == 0);
        }
        // Key 1 is the peak and key 2 the release point, whose level is the sustain. at() throws
        // if a sound has fewer keys, where [] would read past the end.
        widen(row.attackLow, row.attackHigh, sound.loudKeys.at(1).t, first);
        widen(row.releaseLow, row.releaseHigh, sound.loudKeys.at(2).t, first);
        widen(row.sustainLow, row.sustainHigh, sound.loudKeys.at(2).v, first);
        widen(row.toneLow, row.toneHigh, sound.tone, first);
        for (const auto& [name, field] : amounts) {
            // An amount of 0 makes no entry, so a name missing from a row of the table means that
            // no preset in that section uses it.
            if (sound.*field > 0) {
                ++row.amounts[name];
            }
        }
    }
    return summaries;
}

TEST(StudioCatalogPresetTest, SectionSummariesMatchTheCatalogueTable) {
    using C = Character;
    struct Expected {
        Section section;
        int presets;
        std::map<Character, int> characters;
        std::array<double, 12> ranges; // length, pitch, attack, release, sustain, tone: low, high
        std::map<std::string, int> amounts;
    };
    // In the first row, the ten interface presets run from 0.03 to 1.2 in length and from 0.4 to
    // 0.76 in pitch. The characters of a row add up to its preset count, as in motion with 7 + 4 +
    // 1 + 1 = 13, and the counts of all rows add up to the 124 presets.
    const std::vector<Expected> table = {
        {Section::interface,
         10,
         {{C::bright, 5}, {C::smooth, 3}, {C::noisy, 2}},
         {0.03, 1.2, 0.4, 0.76, 0.005, 0.5, 0.04, 0.6, 0.1, 0.8, 0.4, 0.6},
         {{"repeats", 2}, {"punch", 4}, {"pass", 2}}},
        {Section::feedback,
         11,
         {{C::smooth, 8}, {C::bright, 2}, {C::noisy, 1}},
         {0.3, 1, 0.5, 0.8, 0.003, 0.4, 0.02, 0.5, 0.35, 0.7, 0.5, 0.6},
         {{"steps", 4}, {"repeats", 2}, {"space", 10}, {"punch", 2}, {"pass", 1}, {"detune", 6}}},
        {Section::success,
         11,
         {{C::smooth, 6}, {C::bright, 4}, {C::buzzy, 1}},
         {0.2, 1.8, 0.45, 0.86, 0.004, 0.01, 0.06, 0.2, 0.35, 0.7, 0.5, 0.55},
         {{"steps", 9}, {"repeats", 4}, {"space", 11}, {"punch", 2}, {"pass", 1}, {"detune", 7}}},
        {Section::error,
         10,
         {{C::buzzy, 5}, {C::bright, 2}, {C::smooth, 2}, {C::noisy, 1}},
         {0.25, 1.2, 0.18, 0.58, 0.005, 0.02, 0.1, 0.85, 0.5, 0.9, 0.3, 0.42},
         {{"wobble", 2},
          {"retro", 2},
          {"steps", 1},
          {"repeats", 6},
          {"space", 3},
          {"punch", 1},
          {"weight", 3},
          {"detune", 1}}},
        {Section::haptic,
         8,
         {{C::smooth, 8}},
         {0.025, 1.2, 0.05, 0.34, 0.02, 0.95, 0.1, 0.97, 0.25, 1, 0.5, 0.5},
         {{"wobble", 1}, {"retro", 2}, {"steps", 1}, {"repeats", 4}, {"punch", 4}, {"weight", 7}}},
        {Section::motion,
         13,
         {{C::noisy, 7}, {C::smooth, 4}, {C::bright, 1}, {C::buzzy, 1}},
         {0.18, 2.5, 0.04, 0.72, 0.003, 0.55, 0.02, 0.6, 0.45, 0.95, 0.28, 0.5},
         {{"retro", 1}, {"swirl", 1}, {"space", 7}, {"punch", 5}, {"weight", 9}, {"pass", 4}, {"detune", 1}}},
        {Section::sweep,
         10,
         {{C::noisy, 4}, {C::buzzy, 3}, {C::smooth, 2}, {C::bright, 1}},
         {0.25, 4, 0.1, 0.9, 0.02, 0.5, 0.3, 0.9, 0.7, 0.95, 0.4, 0.7},
         {{"wobble", 1},
          {"retro", 2},
          {"swirl", 2},
          {"space", 6},
          {"weight", 1},
          {"pass", 1},
          {"detune", 3}}},
        {Section::rise,
         11,
         {{C::buzzy, 4}, {C::smooth, 4}, {C::noisy, 2}, {C::bright, 1}},
         {1.5, 4, 0.08, 0.9, 0.003, 0.95, 0.05, 0.98, 0.6, 1, 0.3, 0.6},
         {{"wobble", 3},
          {"swirl", 4},
          {"steps", 2},
          {"repeats", 3},
          {"space", 10},
          {"punch", 1},
          {"weight", 2},
          {"pass", 2},
          {"detune", 8}}},
        {Section::glitch,
         10,
         {{C::buzzy, 5}, {C::bright, 4}, {C::noisy, 1}},
         {0.25, 1.2, 0.02, 0.9, 0.005, 0.01, 0.05, 0.9, 0.5, 0.9, 0.4, 0.7},
         {{"retro", 10}, {"steps", 3}, {"repeats", 5}, {"punch", 1}, {"weight", 1}}},
        {Section::sparkle,
         10,
         {{C::smooth, 6}, {C::bright, 3}, {C::noisy, 1}},
         {0.3, 2, 0.6, 0.94, 0.005, 0.3, 0.02, 0.6, 0.15, 0.7, 0.5, 0.8},
         {{"wobble", 5},
          {"swirl", 1},
          {"steps", 4},
          {"repeats", 7},
          {"space", 10},
          {"punch", 1},
          {"pass", 5},
          {"detune", 8}}},
        {Section::ambient,
         14,
         {{C::buzzy, 5}, {C::noisy, 4}, {C::smooth, 4}, {C::bright, 1}},
         {4, 10, 0.11, 0.86, 0.02, 0.5, 0.1, 0.9, 0.3, 1, 0.2, 0.62},
         {{"wobble", 11},
          {"retro", 2},
          {"swirl", 5},
          {"steps", 2},
          {"repeats", 3},
          {"space", 14},
          {"weight", 2},
          {"pass", 1},
          {"detune", 8}}},
        {Section::games,
         6,
         {{C::bright, 5}, {C::buzzy, 1}},
         {0.15, 0.8, 0.3, 0.86, 0.005, 0.01, 0.1, 0.4, 0.5, 0.6, 0.5, 0.5},
         {{"retro", 2}, {"steps", 2}, {"repeats", 1}}},
    };

    const auto summaries = summarise(StudioKind::catalogue());
    // The loop walks only the expected rows, so comparing the sizes is what catches a section that
    // the catalogue has and the table lacks.
    EXPECT_EQ(summaries.size(), table.size());
    for (const Expected& expected : table) {
        const std::string name(rawValue(expected.section));
        ASSERT_TRUE(summaries.contains(expected.section)) << name;
        const SectionSummary& row = summaries.at(expected.section);
        EXPECT_EQ(row.presets, expected.presets) << name;
        EXPECT_EQ(row.characters, expected.characters) << name;
        // The order has to match the ranges in the table and the labels below. Exact comparison
        // works because each bound is a value picked from a preset as it stands, with no
        // arithmetic done on it here.
        const std::array<double, 12> actual = {
            row.lengthLow,  row.lengthHigh,  row.pitchLow,   row.pitchHigh,   row.attackLow, row.attackHigh,
            row.releaseLow, row.releaseHigh, row.sustainLow, row.sustainHigh, row.toneLow,   row.toneHigh};
        const char* labels[] = {"length low",  "length high",  "pitch low",   "pitch high",
                                "attack low",  "attack high",  "release low", "release high",
                                "sustain low", "sustain high", "tone low",    "tone high"};
        for (std::size_t index = 0; index < actual.size(); ++index) {
            EXPECT_EQ(actual[index], expected.ranges[index]) << name << ' ' << labels[index];
        }
        EXPECT_EQ(row.amounts, expected.amounts) << name;
    }
}

TEST(StudioCatalogPresetTest, LayerSourcesOfTheMultiLayerEntriesArePresets) {
    for (const char* id : {"pop", "glint", "tap", "swipe", "whoosh", "rise", "impact", "shine", "tick",
                           "click", "drop", "drone", "dream", "sparkle", "deep"}) {
        EXPECT_NO_THROW(entryOf(StudioKind::catalogue(), id)) << id;
    }
    // The opposite check: no preset id may turn up among the blocks, so an id alone tells which
    // list it belongs to.
    for (const StudioKind& preset : StudioKind::catalogue()) {
        EXPECT_THROW(entryOf(StudioKind::blocks(), preset.id), std::runtime_error) << preset.id;
    }
}

} // namespace
} // namespace zav
