/*
 * Checks the instrument catalogue, the rows an instrument offers in a note grid, and the naming of
 * pitches. Instruments are looked up with find(), which also accepts the ids of legacy drum lanes
 * and gives null for an unknown id. Kits and pitched instruments share pitches() and rowName(),
 * but a kit has rows at chosen pitches only.
 */
#include "composition/model/StudioInstrumentInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

TEST(StudioInstrumentInfo, theCatalogue) {
    const auto& all = StudioInstrumentInfo::all();
    ASSERT_EQ(all.size(), 21u);
    EXPECT_EQ(all.front().id, "piano");
    EXPECT_EQ(all.back().id, "percussion");
    std::set<std::string> ids;
    int kits = 0;
    for (const auto& info : all) {
        // The set drops repeats, so equal sizes at the end prove that the ids are unique.
        ids.insert(info.id);
        EXPECT_LE(info.low, info.high) << info.id;
        kits += info.isKit() ? 1 : 0;
    }
    EXPECT_EQ(ids.size(), all.size());
    EXPECT_EQ(kits, 2);
    EXPECT_EQ(&StudioInstrumentInfo::all(), &all) << "built once";
}

// A legacy lane id leads to the whole "drums" kit, and legacyDrumLanePitch() then tells which of
// its rows was meant: "snare-drum" gives the kit and pitch 38. Ids match in full and by case.
TEST(StudioInstrumentInfo, findAndLegacyDrumLanes) {
    struct Case {
        const char* id;
        const char* found; // nullptr: none
    };
    const Case cases[] = {
        {"snare-drum", "drums"}, {"bass-drum", "drums"}, {"glass-pad", "glass-pad"},
        {"Drums", nullptr},      {"", nullptr},          {"snare", nullptr},
    };
    for (const Case& c : cases) {
        const auto* info = StudioInstrumentInfo::find(c.id);
        if (c.found == nullptr) {
            EXPECT_EQ(info, nullptr) << c.id;
        } else {
            ASSERT_NE(info, nullptr) << c.id;
            EXPECT_EQ(info->id, c.found);
        }
    }
    const std::pair<const char*, std::int64_t> lanes[] = {{"bass-drum", 36},  {"snare-drum", 38},
                                                          {"closed-hat", 42}, {"cymbal", 49},
                                                          {"shaker", 70},     {"tenor-drum", 48}};
    for (const auto& [id, pitch] : lanes) {
        EXPECT_EQ(legacyDrumLanePitch(id), pitch);
        EXPECT_TRUE(isLegacyDrumLane(id));
        // Each legacy lane is a lane of the kit at the same pitch.
        EXPECT_TRUE(StudioInstrumentInfo::find("drums")->rowName(pitch).has_value()) << id;
    }
    EXPECT_FALSE(isLegacyDrumLane("drums"));
    EXPECT_FALSE(legacyDrumLanePitch("Cymbal"));
}

TEST(StudioInstrumentInfo, rowsOfKitsAndPitchedInstruments) {
    const auto* glockenspiel = StudioInstrumentInfo::find("glockenspiel");
    // Both ends count: 108 down to 79 makes 30 rows.
    const auto pitches = glockenspiel->pitches();
    ASSERT_EQ(pitches.size(), 30u);
    EXPECT_EQ(pitches.front(), 108) << "the highest row first";
    EXPECT_EQ(pitches.back(), 79);
    EXPECT_EQ(StudioInstrumentInfo::find("piano")->pitches().size(), 88u);
    // Kits list their lanes in an order of their own, not by pitch.
    EXPECT_EQ(StudioInstrumentInfo::find("percussion")->pitches(),
              (std::vector<std::int64_t>{76, 56, 54, 39, 63, 41}));
    EXPECT_EQ(StudioInstrumentInfo::find("drums")->pitches(),
              (std::vector<std::int64_t>{49, 42, 70, 48, 38, 36}));

    const auto* drums = StudioInstrumentInfo::find("drums");
    // No lane of the kit is at pitch 40, so there is no name to give.
    EXPECT_FALSE(drums->rowName(40));
    EXPECT_EQ(drums->rowName(42), "Hi-hat");
    EXPECT_EQ(StudioInstrumentInfo::find("piano")->rowName(61), "C\u266F4");
}

// Pitch 61 is five whole octaves of 12 plus step 1; numbering starts at -1, which gives C sharp in
// octave 4. Negative pitches need their remainder wrapped: in C++ -11 % 12 is -11, while the step
// wanted is 1, a black key.
TEST(StudioInstrumentInfo, noteNamesAndBlackKeys) {
    struct Case {
        std::int64_t pitch;
        const char* name;
        bool black;
    };
    const Case cases[] = {
        {60, "C4", false},      {61, "C\u266F4", true}, {21, "A0", false},        {108, "C8", false},
        {0, "C-1", false},      {-1, "B-1", false},     {-11, "C\u266F-1", true}, {127, "G9", false},
        {70, "A\u266F4", true}, {66, "F\u266F4", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(noteName(c.pitch), c.name) << c.pitch;
        EXPECT_EQ(isBlackKey(c.pitch), c.black) << c.pitch;
    }
    EXPECT_EQ(std::string("\u266F").size(), 3u) << "the musical sharp sign, not the number sign";
}

} // namespace
} // namespace zav
