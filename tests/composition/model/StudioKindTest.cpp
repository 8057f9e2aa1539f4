/*
 * These tests pin down the studio's catalogue of sounds: the order and size of its lists, lookup
 * by id, search, the making of takes, and the layered entries built from rows. The presets of
 * catalogue() come first in all(), followed by the music beds and the motion presets, while blocks
 * are reached through lookup() and stay out of all(). Motion presets and beds copy sounds from
 * those lists into layers, so a changed length or peak in a preset can move offsets expected
 * further down. The tests share no mutable state and may run in any order. Many expected values
 * are exact positions or counts, so adding, moving or removing an entry means updating them
 * together.
 */
#include "StudioModelTestSupport.h"
#include "composition/model/StudioKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zav {
namespace {

using Section = StudioKind::Section;

using studio_model_test::entryOf;

// Searches the catalogue alone, so ids of blocks, beds and motion presets do not belong here;
// those tests go through lookup() or their own list. The result is a reference into the list and
// not a copy, so length checks made through it see the stored entry itself.
const StudioKind& preset(std::string_view id) {
    return entryOf(StudioKind::catalogue(), id);
}

// Keeps the order of the entries, so that one comparison with a literal list checks order, count
// and spelling together.
std::vector<std::string> idsOf(const std::vector<StudioKind>& entries) {
    std::vector<std::string> ids;
    for (const StudioKind& entry : entries) {
        ids.push_back(entry.id);
    }
    return ids;
}

// --- Sections

TEST(StudioKindSectionTest, RawValuesAreTheTitlesInDisplayOrderAndReadBackOnlyExactly) {
    // The order of this list is part of the test: index 0 must be the first section shown and
    // index 13 the last. Raw value and title are compared with the same text, so changing a title
    // also changes what sectionFromRawValue() must accept.
    const std::vector<std::string> titles = {"Motion presets", "Interface", "Feedback", "Success", "Error",
                                             "Haptic",         "Motion",    "Sweep",    "Rise",    "Glitch",
                                             "Sparkle",        "Ambient",   "Music",    "Games"};
    const auto sections = allSections();
    // A fatal check, because the loop below uses one index for both lists and would read past the
    // end of titles if a section were added.
    ASSERT_EQ(sections.size(), titles.size());
    for (std::size_t index = 0; index < sections.size(); ++index) {
        EXPECT_EQ(rawValue(sections[index]), titles[index]);
        EXPECT_EQ(title(sections[index]), titles[index]);
        EXPECT_EQ(sectionFromRawValue(titles[index]), sections[index]);
    }
    EXPECT_EQ(sections.front(), Section::presets);
    EXPECT_EQ(sections.back(), Section::games);
    // Near misses that must not be read as a section: another case, the enumerator's spelling
    // "presets" where the raw value is "Motion presets", a blank at either end, and empty text.
    // Reading neither trims nor folds case.
    for (const char* text : {"interface", "presets", "Motion Presets", " Interface", "Interface ", ""}) {
        EXPECT_FALSE(sectionFromRawValue(text).has_value()) << text;
    }
}

// --- The lists

TEST(StudioKindListTest, AllHoldsThePresetsThenTheBedsThenTheMotionPresets) {
    const auto& all = StudioKind::all();
    // The sizes are fatal checks since fixed indexes follow. With 124 presets, 6 beds and 6 motion
    // presets the total is 136, so presets take 0 to 123, beds 124 to 129 and motion presets 130
    // to 135. Adding one preset shifts each later boundary by one.
    ASSERT_EQ(all.size(), 136u);
    ASSERT_EQ(StudioKind::catalogue().size(), 124u);
    EXPECT_EQ(all.front().id, "click");
    EXPECT_EQ(all[123].id, "ga-select");
    EXPECT_EQ(all[124].id, "pulse");
    EXPECT_EQ(all[129].id, "heartbeatbed");
    EXPECT_EQ(all[130].id, "preset-popin");
    EXPECT_EQ(all.back().id, "preset-uitap");
    EXPECT_EQ(
        idsOf(StudioKind::musicBeds()),
        (std::vector<std::string>{"pulse", "uplifting", "tension", "lofi", "ambientbed", "heartbeatbed"}));
    EXPECT_EQ(idsOf(StudioKind::motionPresets()),
              (std::vector<std::string>{"preset-popin", "preset-slide", "preset-logo", "preset-typeon",
                                        "preset-transition", "preset-uitap"}));
    for (std::size_t index = 0; index < 124; ++index) {
        EXPECT_EQ(all[index].id, StudioKind::catalogue()[index].id) << index;
    }
    // The hit is what tells the two layered groups apart here: a bed has none, while a motion
    // preset carries the moment at which its layers strike together.
    for (std::size_t index = 124; index < 130; ++index) {
        EXPECT_EQ(all[index].section, Section::music) << all[index].id;
        EXPECT_FALSE(all[index].hit.has_value()) << all[index].id;
    }
    for (std::size_t index = 130; index < 136; ++index) {
        EXPECT_EQ(all[index].section, Section::presets) << all[index].id;
        EXPECT_TRUE(all[index].hit.has_value()) << all[index].id;
    }

    // insert() reports false in second when the id is already there, so a repeated id is named in
    // the failure. Ids have to be unique because lookup() and the layers' kind refer to an entry
    // by id alone.
    std::set<std::string> ids;
    for (const StudioKind& entry : all) {
        EXPECT_TRUE(ids.insert(entry.id).second) << "repeated id " << entry.id;
    }
    // Uses the set filled just above, so it must run after that loop. A block that shared an id
    // with an entry of all() would be hidden behind it in a lookup.
    for (const StudioKind& block : StudioKind::blocks()) {
        EXPECT_FALSE(ids.contains(block.id)) << "block id in all: " << block.id;
    }
}

// Checks order by sample instead of listing 124 ids. Inserting a preset moves everything behind
// it, so each later position in the table has to grow by one as well.
TEST(StudioKindListTest, PresetPositionsFollowTheCatalogueOrder) {
    // Position (1-based) of a sample of presets, among them the first and last of every section.
    const std::vector<std::pair<std::size_t, std::string>> positions = {
        {1, "click"},
        {6, "tick"},
        {7, "ding"},
        {8, "success"},
        {9, "error"},
        {11, "whoosh"},
        {12, "rise"},
        {15, "glitch"},
        {17, "haptic-tap"},
        {24, "haptic-warning"},
        {25, "air"},
        {36, "aurora"},
        {37, "subdrop"},
        {42, "thumphit"},
        {43, "notify"},
        {47, "received"},
        {55, "celebrate"},
        {56, "denied"},
        {62, "lowalert"},
        {63, "filtersweep"},
        {70, "reversesweep"},
        {71, "noiseriser"},
        {76, "pitchriser"},
        {77, "stutter"},
        {83, "digitalerror"},
        {84, "twinkle"},
        {90, "shine"},
        {91, "coin"},
        {94, "powerup"},
        {95, "ui-toggle-on"},
        {98, "ui-type"},
        {99, "fb-like"},
        {101, "fb-soft-ping"},
        {102, "ok-sparkle"},
        {104, "err-thud"},
        {106, "mo-swoosh-tight"},
        {109, "mo-slide"},
        {110, "sw-zip"},
        {112, "ri-reverse-cymbal"},
        {114, "ri-shepard"},
        {115, "gl-datastream"},
        {117, "sp-pixie"},
        {119, "am-city"},
        {121, "mu-stab"},
        {122, "mu-sub-drop"},
        {123, "ga-hurt"},
        {124, "ga-select"},
    };
    const auto& catalogue = StudioKind::catalogue();
    ASSERT_EQ(catalogue.size(), 124u);
    for (const auto& [position, id] : positions) {
        EXPECT_EQ(catalogue[position - 1].id, id) << "position " << position;
    }

    // Section sizes, and no preset in the sections of the multi-layer entries.
    std::map<Section, int> counts;
    // The counter for a section starts at 0 on first use, so a section without presets never gets
    // a key. Presets are single sounds, hence neither a recipe nor a hit.
    for (const StudioKind& entry : catalogue) {
        ++counts[entry.section];
        EXPECT_FALSE(entry.recipe.has_value()) << entry.id;
        EXPECT_FALSE(entry.hit.has_value()) << entry.id;
    }
    // The sizes add up to 124. Map equality compares keys too, so a preset filed under
    // Section::music or Section::presets would add a thirteenth key and fail, even though neither
    // section is listed here.
    const std::map<Section, int> expected = {
        {Section::interface, 10}, {Section::feedback, 11}, {Section::success, 11}, {Section::error, 10},
        {Section::haptic, 8},     {Section::motion, 13},   {Section::sweep, 10},   {Section::rise, 11},
        {Section::glitch, 10},    {Section::sparkle, 10},  {Section::ambient, 14}, {Section::games, 6},
    };
    EXPECT_EQ(counts, expected);
}

// Names may repeat, ids may not. Ids are gathered in catalogue order and compared in that order:
// "haptic-warning" stands before "warning" because it comes earlier in the catalogue. A new preset
// that reuses a name fails here until the pair is added on purpose.
TEST(StudioKindListTest, DuplicateNamesAreToldApartByTheirIds) {
    std::map<std::string, std::vector<std::string>> idsByName;
    for (const StudioKind& entry : StudioKind::catalogue()) {
        idsByName[entry.name].push_back(entry.id);
    }
    std::map<std::string, std::vector<std::string>> repeated;
    for (const auto& [name, ids] : idsByName) {
        if (ids.size() > 1) {
            repeated[name] = ids;
        }
    }
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Click", {"click", "haptic-click"}},
        {"Success", {"success", "haptic-success"}},
        {"Tap", {"tap", "haptic-tap"}},
        {"Warning", {"haptic-warning", "warning"}},
    };
    EXPECT_EQ(repeated, expected);
}

// Eight threads ask for the list at once and must all be given the same address; a second build
// would show up as a different pointer.
TEST(StudioKindListTest, BuildsOnceWhenFirstUsesRace) {
    std::array<const std::vector<StudioKind>*, 8> seen{};
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < seen.size(); ++index) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. Each thread writes its own slot of seen, so the slots need no lock.
        threads.emplace_back([&seen, index] { seen[index] = &StudioKind::all(); });
    }
    // Joining comes before the reads below: it makes the threads' writes visible here, and
    // destroying a thread that is still joinable would end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto* list : seen) {
        EXPECT_EQ(list, &StudioKind::all());
    }
}

// --- Lookup

TEST(StudioKindLookupTest, FindsPresetsBeforeBlocksAndBlocksAfterTheRest) {
    struct Case {
        const char* id;
        const char* name;
        Section section;
    };
    // The pairs show the search order. "click" and "blockclick" carry the same name and section,
    // so only the returned id tells which one was found, and "kick" shows that blocks are still
    // reached once the other lists have no match.
    const std::vector<Case> cases = {
        {"click", "Click", Section::interface},      // the preset, not the block "Click" (blockclick)
        {"blockclick", "Click", Section::interface}, // the block, by its own id
        {"kick", "Kick", Section::music},            // only a block has this id
        {"drone", "Drone", Section::ambient},        // the preset; the block is blockdrone
        {"pulse", "Pulse beat", Section::music},     // a music bed
        {"preset-logo", "Logo reveal", Section::presets},
    };
    for (const Case& c : cases) {
        const auto entry = StudioKind::lookup(c.id);
        ASSERT_TRUE(entry.has_value()) << c.id;
        EXPECT_EQ(entry->id, c.id);
        EXPECT_EQ(entry->name, c.name) << c.id;
        EXPECT_EQ(entry->section, c.section) << c.id;
    }
    // The length of 10 belongs to the preset's own sound. The "tension" bed uses the same drone at
    // 4 seconds, so this value also shows that lookup() does not hand out the bed's version.
    EXPECT_EQ(StudioKind::lookup("drone")->sound.length, 10);
    // Lookup takes the exact id. "Click" is a name, and its capital letter keeps it from matching
    // the id "click"; empty and unknown text give an empty optional and no fallback entry.
    EXPECT_FALSE(StudioKind::lookup("").has_value());
    EXPECT_FALSE(StudioKind::lookup("Click").has_value());
    EXPECT_FALSE(StudioKind::lookup("nothing").has_value());
}

// --- Making sounds

TEST(StudioKindMakeSoundTest, TakesAreSeededNamedAndOfTheEntrysKind) {
    // The first argument is the number of the take and the second the seed. Equal seeds must give
    // equal sounds, and takes 0 and 1 both keep the plain name without a number.
    const StudioKind& click = preset("click");
    const StudioSound first = click.makeSound(1, 42);
    EXPECT_EQ(first, click.makeSound(1, 42));
    EXPECT_EQ(first.name, "Click");
    EXPECT_EQ(first.kind, "click");
    EXPECT_EQ(click.makeSound(0, 42).name, "Click");

    // Rebuilds the take by hand: name and kind are put on a copy first, and the variation is made
    // from that copy. This ties makeSound() to StudioSound::variation(), so neither may start
    // changing the sound in a way the other does not.
    StudioSound named = click.sound;
    named.name = "Click";
    named.kind = "click";
    EXPECT_EQ(first, StudioSound::variation(named, 42));

    // The take number reaches the name and nothing else. Once "Click 3" is renamed to "Click",
    // take 3 with seed 42 equals take 1 with seed 42.
    StudioSound third = click.makeSound(3, 42);
    EXPECT_EQ(third.name, "Click 3");
    third.name = "Click";
    EXPECT_EQ(third, first);

    // The catalogue's own sound keeps the default name and kind.
    EXPECT_EQ(click.sound.name, "Sound");
    EXPECT_EQ(click.sound.kind, "custom");

    // Without a seed the takes differ (a repeated 64-bit seed is vanishingly unlikely).
    EXPECT_NE(click.makeSound().seed, click.makeSound().seed);
    const StudioSound block = StudioKind::lookup("kick")->makeSound(2);
    EXPECT_EQ(block.kind, "kick");
    EXPECT_EQ(block.name, "Kick 2");
}

// --- Search

TEST(StudioKindMatchTest, EveryWordMustOccurInTheNameSectionOrSearchWords) {
    struct Case {
        const char* id;
        const char* query;
        bool matches;
    };
    // The query is folded to one case, split at blanks, and each piece is looked for as a
    // substring. "inter" is therefore found in "Interface" and "by" in "pass by". A tab stays
    // inside its piece, so "ui\tbutton" is one word that occurs nowhere. A query without words
    // matches, since no word is missing.
    const std::vector<Case> cases = {
        {"click", "", true},
        {"click", "   ", true},
        {"click", "CLICK", true},
        {"click", "mouse", true},        // a search word
        {"click", "ui button", true},    // two words, both present
        {"click", " ui  button ", true}, // repeated blanks make no empty words
        {"click", "inter", true},        // the section title
        {"click", "ui whoosh", false},   // one missing word is enough
        {"click", "whoosh ui", false},
        {"click", "ui\tbutton", false}, // a tab does not separate words
        {"whoosh", "pass", true},       // inside "pass by"
        {"whoosh", "by", true},         // substrings, not whole words
        {"whoosh", "pass by", true},
        {"impact", "logo", true},
        {"magic", "magic", true}, // no search words: name and section only
        {"magic", "ambient", true},
        {"magic", "sparkle", false},
        {"fb-like", "like feedback", true},
    };
    for (const Case& c : cases) {
        // The result of lookup() is used without a check, so each id in the table must exist.
        EXPECT_EQ(StudioKind::lookup(c.id)->matches(c.query), c.matches) << c.id << " / \"" << c.query << '"';
    }
}

TEST(StudioKindMatchTest, SectionTitlesMatchWholeSections) {
    std::set<std::string> motion;
    for (const StudioKind& entry : StudioKind::all()) {
        if (entry.section == Section::motion || entry.section == Section::presets) {
            motion.insert(entry.id);
        }
    }
    // Ordered sets are needed here: std::includes() below works on sorted ranges, and a std::set
    // walks its ids in sorted order.
    std::set<std::string> found;
    std::set<std::string> presets;
    for (const StudioKind& entry : StudioKind::all()) {
        if (entry.matches("Motion")) {
            found.insert(entry.id);
        }
        if (entry.matches("presets")) {
            presets.insert(entry.id);
        }
    }
    // 13 presets of the motion section plus 6 motion presets. The title "Motion presets" contains
    // "Motion", which is why one query finds both sections.
    EXPECT_EQ(motion.size(), 19u);
    // Every entry of both sections, plus any other whose name or words hold "motion".
    EXPECT_TRUE(std::includes(found.begin(), found.end(), motion.begin(), motion.end()));
    // For "presets" the match is exact, unlike the one for "Motion": a name or search word holding
    // "presets" anywhere else in all() would add an id and fail.
    std::set<std::string> expectedPresets;
    for (const StudioKind& entry : StudioKind::motionPresets()) {
        expectedPresets.insert(entry.id);
    }
    EXPECT_EQ(presets, expectedPresets);
}

TEST(StudioKindMatchTest, KeywordRowsBelongToPresetsAndHoldThreeToSixLowerCaseWords) {
    // The number of rows is fixed because a search row is optional per preset. A new row changes
    // it, while a new preset without a row does not.
    const auto& keywords = StudioKind::keywords();
    EXPECT_EQ(keywords.size(), 80u);
    for (const auto& [id, words] : keywords) {
        const auto entry = StudioKind::lookup(id);
        ASSERT_TRUE(entry.has_value()) << id;
        EXPECT_FALSE(entry->recipe.has_value()) << id;
        // lookup() also finds beds and blocks, so being found is not enough; the id must be in the
        // catalogue itself. The init-capture gives the structured binding a name of its own, as
        // bindings could not be captured directly before C++20.
        EXPECT_NE(std::find_if(StudioKind::catalogue().begin(), StudioKind::catalogue().end(),
                               [&name = id](const StudioKind& p) { return p.id == name; }),
                  StudioKind::catalogue().end())
            << id;
        EXPECT_GE(words.size(), 3u) << id;
        EXPECT_LE(words.size(), 6u) << id;
        for (const std::string& word : words) {
            EXPECT_FALSE(word.empty()) << id;
            // Looks for the letters A to Z only. Blanks are allowed, so an entry such as "room
            // tone" counts as one of the three to six words.
            EXPECT_TRUE(std::none_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
                << id << ": " << word;
        }
    }
    EXPECT_EQ(keywords.at("impact"),
              (std::vector<std::string>{"hit", "boom", "slam", "logo", "drop", "punch"}));
    EXPECT_EQ(keywords.at("room"),
              (std::vector<std::string>{"room tone", "silence", "interior", "atmosphere"}));
    // These presets have no row and are found by name and section title alone, as the cases for
    // "magic" above show.
    for (const char* without : {"space", "magic", "dream", "shimmer", "deep", "void", "wonder", "aurora"}) {
        EXPECT_FALSE(keywords.contains(without)) << without;
    }
}

// --- Motion presets

StudioSound soundWith(double length, double peak, double repeats) {
    // Builds a sound whose loudest point lies at the given share of its length. The second
    // position follows 0.05 later and is held at 0.999: a peak of 0.9 gives 0.95, and one of 0.97
    // gives 0.999 instead of 1.02, which would lie past the end of the sound.
    StudioSound sound;
    sound.length = length;
    sound.loudKeys = StudioSound::envelopeKeys(peak, std::min(peak + 0.05, 0.999), 0.5);
    sound.repeats = repeats;
    return sound;
}

TEST(StudioKindMotionPresetTest, HitTimesDivideThePeakByTheCopies) {
    // The hit is length × peak ÷ copies, where copies is 1 plus repeats × 11 rounded to a whole
    // number. For 2.5 s and a peak of 0.9 that is 2.25 s. Repeats of 0.64 give 7 + 1 = 8 copies
    // and so 0.012 ÷ 8 = 0.0015 s; repeats of 0.04 round to 0 and leave one copy.
    EXPECT_NEAR(StudioKind::hitTime(soundWith(2.5, 0.9, 0)), 2.25, 1e-12);
    EXPECT_NEAR(StudioKind::hitTime(soundWith(1.2, 0.005, 0)), 0.006, 1e-12);
    EXPECT_NEAR(StudioKind::hitTime(soundWith(1.2, 0.01, 0.64)), 1.2 * 0.01 / 8, 1e-12); // 7.04 → 7
    EXPECT_NEAR(StudioKind::hitTime(soundWith(1.0, 0.5, 0.5)), 0.5 / 7, 1e-12);          // 5.5 → 6
    EXPECT_NEAR(StudioKind::hitTime(soundWith(1.0, 0.5, 0.04)), 0.5, 1e-12);             // 0.44 → 0
    // Without loudness keys there is no peak to measure, and the hit falls at the start.
    StudioSound silent;
    silent.loudKeys.clear();
    EXPECT_EQ(StudioKind::hitTime(silent), 0);
}

TEST(StudioKindMotionPresetTest, LogoRevealLinesTheHitsUpOnTheAnchor) {
    // rise (2.5 s, peak 0.9), impact (1.2 s, peak 0.005), shine (1 s, peak 0.3), no repeats.
    const StudioKind& logo = entryOf(StudioKind::motionPresets(), "preset-logo");
    EXPECT_EQ(logo.name, "Logo reveal");
    ASSERT_TRUE(logo.hit.has_value());
    // The latest hit sets the anchor. Rise strikes 2.25 s in, and with the lead of 0.25 s the
    // common hit is 2.5 s. Each layer then starts at the anchor minus its own hit time: 2.5 −
    // 0.006 = 2.494 for the impact and 2.5 − 0.3 = 2.2 for the shine.
    EXPECT_NEAR(*logo.hit, 2.5, 1e-12);
    ASSERT_TRUE(logo.recipe.has_value());
    ASSERT_EQ(logo.recipe->size(), 3u);
    const auto& layers = *logo.recipe;
    EXPECT_NEAR(layers[0].offset, 0.25, 1e-12);
    EXPECT_NEAR(layers[1].offset, 2.494, 1e-12);
    EXPECT_NEAR(layers[2].offset, 2.2, 1e-12);
    EXPECT_EQ(layers[0].sound.kind, "rise");
    EXPECT_EQ(layers[1].sound.name, "Impact");
    EXPECT_EQ(layers[2].level, 0.55);
    EXPECT_EQ(logo.sound.name, "Rise");
    EXPECT_EQ(logo.sound.kind, "rise");
    // The entry's own sound is the first layer's with its length stretched to the latest end. The
    // layers end at 2.75, 3.694 and 3.2 s, so the impact decides, at 2.494 + 1.2.
    EXPECT_NEAR(logo.sound.length, 3.694, 1e-12);
    for (const StudioLayer& layer : layers) {
        EXPECT_FALSE(layer.pattern.has_value());
        EXPECT_FALSE(layer.sourcePath.has_value());
        EXPECT_FALSE(layer.muted);
        EXPECT_TRUE(layer.effects.empty());
        EXPECT_EQ(layer.duckAmount, 0.6);
        EXPECT_EQ(layer.clipIn, 0);
        EXPECT_EQ(layer.clipOut, 1);
    }
    // Layers are told apart by id, so two layers of one recipe may not share one.
    EXPECT_NE(layers[0].id, layers[1].id);
}

TEST(StudioKindMotionPresetTest, EveryMotionPresetStartsItsEarliestLayerAfterTheLead) {
    const std::map<std::string, std::vector<std::string>> kinds = {
        {"preset-popin", {"pop", "glint", "tap"}},    {"preset-slide", {"swipe", "whoosh", "tap"}},
        {"preset-logo", {"rise", "impact", "shine"}}, {"preset-typeon", {"tick", "click"}},
        {"preset-transition", {"whoosh", "drop"}},    {"preset-uitap", {"tap", "click", "glint"}},
    };
    for (const StudioKind& entry : StudioKind::motionPresets()) {
        std::vector<std::string> layerKinds;
        // Starts above any offset a preset could have, so that the first layer always replaces it.
        double earliest = 1e9;
        for (const StudioLayer& layer : *entry.recipe) {
            layerKinds.push_back(layer.sound.kind);
            earliest = std::min(earliest, layer.offset);
            // This is the rule behind the offsets: start plus hit time is the same moment for each
            // layer. Changing a preset's length, peak or repeats moves the offsets but must keep
            // this sum.
            EXPECT_NEAR(layer.offset + StudioKind::hitTime(layer.sound), *entry.hit, 1e-12) << entry.id;
        }
        // Using at() makes a motion preset missing from the table throw and fail the test, where
        // operator[] would quietly add an empty row.
        EXPECT_EQ(layerKinds, kinds.at(entry.id));
        EXPECT_NEAR(earliest, 0.25, 1e-12) << entry.id;
    }
    // Type-on: tick repeats 0.64 gives 8 copies, so its hit comes 1.2 × 0.01 ÷ 8 s in.
    const StudioKind& typeOn = entryOf(StudioKind::motionPresets(), "preset-typeon");
    // Click: 0.03 × 0.01 = 0.0003 s.
    EXPECT_NEAR(*typeOn.hit, 0.2515, 1e-12);
    // The tick has the later hit, 0.0015 s, so it starts right at the lead and the common hit is
    // 0.2515 s. The click waits until 0.2515 − 0.0003 = 0.2512 s.
    EXPECT_NEAR((*typeOn.recipe)[0].offset, 0.25, 1e-12);
    EXPECT_NEAR((*typeOn.recipe)[1].offset, 0.2512, 1e-12);
}

TEST(StudioKindMotionPresetTest, RowsThatNameNoPresetAreSkipped) {
    // Rows are looked up among the presets alone: "kick" is a block and "pulse" a bed, so both
    // drop out although lookup() finds them.
    const std::vector<StudioKind::MotionRow> rows = {{"kick", 0.9}, {"pop", 0.8}, {"pulse", 0.5}};
    const StudioKind entry = StudioKind::motionPreset("x", "X", rows);
    ASSERT_EQ(entry.recipe->size(), 1u);
    EXPECT_EQ(entry.recipe->front().sound.kind, "pop");
    EXPECT_EQ(entry.section, Section::presets);

    // With no row left the recipe is present but empty, the hit is the bare lead of 0.25 s, and
    // the sound is the default one, as there is no first layer to take it from.
    const std::vector<StudioKind::MotionRow> none = {{"kick", 0.9}, {"nothing", 0.5}};
    const StudioKind empty = StudioKind::motionPreset("y", "Y", none);
    ASSERT_TRUE(empty.recipe.has_value());
    EXPECT_TRUE(empty.recipe->empty());
    EXPECT_EQ(empty.hit, 0.25);
    EXPECT_EQ(empty.sound, StudioSound::makeDefault());
}

// --- Music beds

TEST(StudioKindMusicBedTest, PatternsBecomeStepFlags) {
    const std::vector<bool> flags = StudioKind::patternFlags("x...x...x...x...");
    ASSERT_EQ(flags.size(), 16u);
    for (std::size_t step = 0; step < flags.size(); ++step) {
        EXPECT_EQ(flags[step], step % 4 == 0) << step;
    }
    // Only a lower-case x sets a step. Any other character, a capital X included, is a silent step
    // and still counts towards the length, so five characters give five flags.
    EXPECT_EQ(StudioKind::patternFlags("xX.-x"), (std::vector<bool>{true, false, false, false, true}));
    EXPECT_TRUE(StudioKind::patternFlags("").empty());
}

TEST(StudioKindMusicBedTest, BedsTakeBlocksFirstAndLengthenUnpatternedLayers) {
    const StudioKind& tension = entryOf(StudioKind::musicBeds(), "tension");
    ASSERT_EQ(tension.recipe->size(), 3u);
    const StudioLayer& drone = (*tension.recipe)[0];
    EXPECT_EQ(drone.sound.kind, "drone"); // the preset: no block has that id
    EXPECT_EQ(drone.sound.name, "Drone");
    // The bed's copy is set to 4 s, here down from 10, and the catalogue's drone must keep its
    // length. Changing the shared entry would alter the preset everywhere else.
    EXPECT_EQ(drone.sound.length, 4.0);
    EXPECT_EQ(preset("drone").sound.length, 10);
    EXPECT_FALSE(drone.pattern.has_value());
    EXPECT_EQ(drone.level, 0.7);
    EXPECT_EQ((*tension.recipe)[1].pattern, StudioKind::patternFlags("x.x.x.x.x.x.x.x."));
    // A bed takes its first layer's sound as it stands, whereas a motion preset adjusts the
    // length.
    EXPECT_EQ(tension.sound, drone.sound);
    EXPECT_FALSE(tension.hit.has_value());

    const StudioKind& uplifting = entryOf(StudioKind::musicBeds(), "uplifting");
    const StudioLayer& pluck = uplifting.recipe->back();
    EXPECT_EQ(pluck.sound.kind, "pluck");
    // The block lasts 2 s and is stretched to 4 in the bed because its row has no pattern to
    // repeat it.
    EXPECT_EQ(pluck.sound.length, 4.0);
    EXPECT_EQ(StudioKind::lookup("pluck")->sound.length, 2);
    const StudioLayer& kick = uplifting.recipe->front();
    EXPECT_EQ(kick.sound.length, 0.35); // a patterned layer keeps its length
    EXPECT_EQ(kick.offset, 0);
    EXPECT_EQ(kick.level, 0.85);

    // Read with at() below, so a bed that is not listed here fails the test.
    const std::map<std::string, std::size_t> layerCounts = {
        {"pulse", 3}, {"uplifting", 3}, {"tension", 3}, {"lofi", 4}, {"ambientbed", 2}, {"heartbeatbed", 2}};
    for (const StudioKind& bed : StudioKind::musicBeds()) {
        EXPECT_EQ(bed.recipe->size(), layerCounts.at(bed.id)) << bed.id;
        for (const StudioLayer& layer : *bed.recipe) {
            EXPECT_FALSE(layer.sound.instrument.has_value()) << bed.id;
            EXPECT_FALSE(layer.sourcePath.has_value()) << bed.id;
            if (layer.pattern) {
                // One flag per step, 16 to a pattern. A patterned layer's time comes from tempo
                // and bars, not from its sound: 2 bars × 4 beats × 0.5 s at 120 bpm is 4 s, the
                // length given to layers without a pattern.
                EXPECT_EQ(layer.pattern->size(), 16u) << bed.id;
                // 2 bars at 120 bpm last as long as an unpatterned layer.
                EXPECT_NEAR(layer.playedDuration(120, 2), 4.0, 1e-12) << bed.id;
            } else {
                EXPECT_EQ(layer.sound.length, 4.0) << bed.id;
            }
        }
    }
}

TEST(StudioKindMusicBedTest, RowsOfUnknownIdsGiveNoLayer) {
    EXPECT_FALSE(StudioKind::bedLayer({"nothing", std::nullopt, 0.5}).has_value());
    EXPECT_FALSE(StudioKind::bedLayer({"pulse", std::nullopt, 0.5}).has_value()); // a bed is no layer
    const std::vector<StudioKind::BedRow> rows = {{"nothing", "x...", 0.5}};
    // An unknown row is dropped without an error. The bed then has an empty recipe and the default
    // sound, but no hit, unlike a motion preset without rows.
    const StudioKind empty = StudioKind::musicBed("b", "B", rows);
    EXPECT_TRUE(empty.recipe->empty());
    EXPECT_EQ(empty.sound, StudioSound::makeDefault());
    EXPECT_EQ(empty.section, Section::music);
    EXPECT_FALSE(empty.hit.has_value());
}

} // namespace
} // namespace zav
