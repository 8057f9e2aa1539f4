/*
 * Checks how stored settings are read back as typed choices, including what happens to absent,
 * mistyped and out-of-range values. StudioChoices reads from and writes to a MemoryLibraryPort,
 * whose values map the tests edit directly to play the part of earlier sessions. Most getters are
 * shown to see such an edit on the next call; blocksOpen keeps its first answer.
 */
#include "StudioSessionTestSupport.h"

#include "studio/session/StudioChoices.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using namespace studio_session_test;

TEST(StudioChoices, storedChoicesReadTheirDefaultsWhenAbsentOrOfAnotherKind) {
    MemoryLibraryPort library;
    StudioChoices choices(library);
    EXPECT_EQ(choices.startSection(), StudioChoices::StartSection::home);
    EXPECT_EQ(choices.unitsRate(), 24.0) << "with neither key, frames at 24";
    EXPECT_EQ(choices.display(), StudioChoices::Display::waveform);
    EXPECT_EQ(choices.inspectorFolded(), std::vector<std::string>{"Transitions"});
    EXPECT_EQ(choices.videoPlace(), StudioChoices::VideoPlace::right);
    EXPECT_FALSE(choices.aiStyle());

    // The map is replaced while the same StudioChoices stays in use, so these getters must look
    // the keys up again. "sideways" is no known place, so the boolean key decides and gives below.
    library.values = {{"native:studio-start-section", "sounds"},
                      {"native:studio-display", 2},
                      {"native:studio-video-place", "sideways"},
                      {"native:studio-video-below", true},
                      {"native:studio-ai-style", "floating"},
                      {"native:studio-inspector-folded", nlohmann::json::array()}};
    EXPECT_EQ(choices.startSection(), StudioChoices::StartSection::sounds);
    EXPECT_EQ(choices.display(), StudioChoices::Display::both);
    EXPECT_EQ(choices.videoPlace(), StudioChoices::VideoPlace::below);
    EXPECT_EQ(choices.aiStyle(), StudioChoices::AIStyle::floating);
    // An empty list is a stored choice of its own and does not bring back the default
    // "Transitions".
    EXPECT_TRUE(choices.inspectorFolded().empty());
    library.values["native:studio-start-section"] = "elsewhere";
    EXPECT_EQ(choices.startSection(), StudioChoices::StartSection::home);
}

// The display index is held within 0…2; anything but an integer is the waveform. Folded sections are
// read only from a list of texts.
TEST(StudioChoices, theDisplayIsClampedAndFoldedSectionsNeedAListOfTexts) {
    // A fraction such as 5.5 is not rounded or clamped but refused, and so is the text "2". The
    // last value, 2 to the power 63, does not fit a signed 64-bit integer; it has to count as too
    // large and not wrap round to a negative number, which would give the waveform.
    const std::pair<nlohmann::json, StudioChoices::Display> displays[] = {
        {7, StudioChoices::Display::both},       {5, StudioChoices::Display::both},
        {-1, StudioChoices::Display::waveform},  {5.5, StudioChoices::Display::waveform},
        {1, StudioChoices::Display::frequencies}, {"2", StudioChoices::Display::waveform},
        {std::uint64_t(1) << 63, StudioChoices::Display::both},
    };
    for (const auto& [stored, display] : displays) {
        MemoryLibraryPort library;
        library.values["native:studio-display"] = stored;
        EXPECT_EQ(StudioChoices(library).display(), display) << stored;
    }
    // One entry that is not a text discards the whole list, so "Audio" next to 2 falls back to the
    // default and is not kept on its own.
    const std::pair<nlohmann::json, std::vector<std::string>> folded[] = {
        {3, {"Transitions"}},
        {nlohmann::json::array({"Audio", 2}), {"Transitions"}},
        {nlohmann::json::array({"Audio", "Effects"}), {"Audio", "Effects"}},
        {"Audio", {"Transitions"}},
    };
    for (const auto& [stored, titles] : folded) {
        MemoryLibraryPort library;
        library.values["native:studio-inspector-folded"] = stored;
        EXPECT_EQ(StudioChoices(library).inspectorFolded(), titles) << stored;
    }
}

TEST(StudioChoices, timeUnitsPreferTheRateAndFallBackToTheOlderInteger) {
    struct Case {
        nlohmann::json rate;  // null: absent
        nlohmann::json older; // null: absent
        std::optional<double> units;
    };
    // A numeric rate wins even when it is 0 or negative, and both of those mean no frame rate, so
    // the older 3 in the first case is ignored. A rate that is no number passes the choice to the
    // older key: 2 gives 25 and 0 gives none. An older value out of range, or stored as text, ends
    // at the default of 24.
    const Case cases[] = {
        {0, 3, std::nullopt}, {29.97, nullptr, 29.97},    {-5, nullptr, std::nullopt}, {"fast", 2, 25.0},
        {nullptr, 2, 25.0},   {nullptr, 0, std::nullopt}, {nullptr, 7, 24.0},          {nullptr, "3", 24.0},
    };
    for (const Case& c : cases) {
        MemoryLibraryPort library;
        // A null in the table must leave the key out altogether, since a stored null would be a
        // different case from an absent one.
        if (!c.rate.is_null()) {
            library.values["native:studio-units-rate"] = c.rate;
        }
        if (!c.older.is_null()) {
            library.values["native:studio-units"] = c.older;
        }
        EXPECT_EQ(StudioChoices(library).unitsRate(), c.units) << c.rate << " " << c.older;
    }
    MemoryLibraryPort library;
    StudioChoices choices(library);
    choices.storeUnitsRate(std::nullopt);
    EXPECT_EQ(library.values["native:studio-units-rate"], nlohmann::json(0));
    // The type needs its own check because nlohmann's comparison treats 0 and 0.0 as equal.
    EXPECT_TRUE(library.values["native:studio-units-rate"].is_number_integer());
    choices.storeUnitsRate(25.0);
    EXPECT_EQ(choices.unitsRate(), 25.0);
}

TEST(StudioChoices, theSourcesColumnIsReadOnceAndFoldedBlocksAreStoredSorted) {
    // Absent, a text, and true all leave the column open; only a stored false closes it, as the
    // next part shows.
    for (const nlohmann::json& stored : {nlohmann::json(), nlohmann::json("no"), nlohmann::json(true)}) {
        MemoryLibraryPort library;
        if (!stored.is_null()) {
            library.values["native:studio-sources-open"] = stored;
        }
        EXPECT_TRUE(StudioChoices(library).blocksOpen()) << stored;
    }
    MemoryLibraryPort library;
    library.values["native:studio-sources-open"] = false;
    StudioChoices choices(library);
    // This first call fixes the answer for the life of the object, so the change to the stored
    // value below goes unnoticed.
    EXPECT_FALSE(choices.blocksOpen());
    library.values["native:studio-sources-open"] = true;
    EXPECT_FALSE(choices.blocksOpen()) << "read once";

    choices.storeFoldedBlocks({"Textures", "Drums", "More"});
    // Stored as a list in alphabetical order, whatever order the titles were given in, so equal
    // sets give equal stored values.
    EXPECT_EQ(library.values["native:studio-folded-blocks"], (nlohmann::json{"Drums", "More", "Textures"}));
    EXPECT_EQ(choices.foldedBlocks(), (std::set<std::string>{"Drums", "More", "Textures"}));
}

} // namespace
} // namespace zav
