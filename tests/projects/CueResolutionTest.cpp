/*
 * Checks how a project's cue, a loosely typed JSON record, is matched to a library item: by id,
 * then by path, then by a name whose size fits. One fitting name is a guess and several are
 * ambiguous. The fixture opens a model for each test, which sets the library items and then asks
 * the store to resolve cues. Further tests cover renamed sounds, a replaced library and the list
 * of a whole project's resolved cues.
 */
#include "ProjectStoreFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;
using Match = CueResolution::Match;
using testing::ProjectStoreFixture;

class CueResolutionTest : public ProjectStoreFixture {
protected:
    void SetUp() override { openModel(); }

    LibrarySnapshot::Item sized(const std::string& rel, std::int64_t sizeKb) {
        auto item = sound(rel);
        item.sizeKb = sizeKb;
        return item;
    }
};

TEST_F(CueResolutionTest, idThenPathThenOneNameWithAFittingSize) {
    // The sizes 10 and 13 overlap under a tolerance of 2: a cue of 11 fits both, 8 fits only the
    // first, and 16 is 3 away from the nearer one. Wind's size of 0 counts as unknown and so fits
    // any cue.
    const auto door = sized("A/Door.wav", 10);
    const auto moved = sized("B/Door.wav", 13);
    const auto wind = sized("A/Wind.wav", 0);
    setItems({door, moved, wind});
    struct Case {
        const char* what;
        json cue;
        Match match;
        std::optional<std::string> rel;
    };
    // A value of the wrong type counts as absent, not as an error: the size "10" acts like 0, and
    // the id 5 falls through to the name. A negative size is still a known size that fits nothing.
    // The value 2^63 lies just beyond the signed 64-bit range, so it checks the unsigned case
    // separately from 2^62.
    const std::vector<Case> cases{
        {"by id", {{"id", door.id}, {"rel", "elsewhere"}}, Match::id, door.rel},
        {"by path when the id is gone", {{"id", "gone"}, {"rel", moved.rel}}, Match::rel, moved.rel},
        {"an empty path is no path", {{"id", "gone"}, {"rel", ""}, {"name", "Wind"}}, Match::guess, wind.rel},
        {"size within 2 kB", {{"name", "Door"}, {"sizeKb", 8}}, Match::guess, door.rel},
        {"both within 2 kB", {{"name", "Door"}, {"sizeKb", 11}}, Match::ambiguous, std::nullopt},
        {"3 kB off both", {{"name", "Door"}, {"sizeKb", 16}}, Match::missing, std::nullopt},
        {"unknown cue size fits all", {{"name", "Door"}, {"sizeKb", 0}}, Match::ambiguous, std::nullopt},
        {"size as text is unknown", {{"name", "Door"}, {"sizeKb", "10"}}, Match::ambiguous, std::nullopt},
        {"negative size", {{"name", "Door"}, {"sizeKb", -10}}, Match::missing, std::nullopt},
        {"size 2^62", {{"name", "Door"}, {"sizeKb", std::int64_t(1) << 62}}, Match::missing, std::nullopt},
        {"huge unsigned size",
         {{"name", "Door"}, {"sizeKb", std::uint64_t(1) << 63}},
         Match::missing,
         std::nullopt},
        {"unknown item size fits any", {{"name", "Wind"}, {"sizeKb", 900}}, Match::guess, wind.rel},
        {"no name, no candidate", {{"id", "gone"}, {"sizeKb", 10}}, Match::missing, std::nullopt},
        {"a numeric id is no id", {{"id", 5}, {"name", "Wind"}}, Match::guess, wind.rel},
        {"a cue that is a string", json("Door"), Match::missing, std::nullopt},
        {"null id and path",
         {{"id", nullptr}, {"rel", nullptr}, {"name", "Nope"}},
         Match::missing,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const CueResolution resolution = store().resolve(c.cue);
        EXPECT_EQ(resolution.match, c.match) << c.what;
        EXPECT_EQ(resolution.item ? std::optional(resolution.item->rel) : std::nullopt, c.rel) << c.what;
        // The second entry point is asked about the same cue, so the two cannot drift apart on
        // whether an item is found.
        EXPECT_EQ(store().resolveCue(c.cue).item.has_value(), c.rel.has_value()) << c.what;
    }
    EXPECT_STREQ(CueResolution::matchText(Match::ambiguous), "ambiguous");
}

TEST_F(CueResolutionTest, theGuessComparesOwnNamesNotDisplayNames) {
    const auto door = sized("A/Door.wav", 10);
    setItems({door});
    // A sound's display name is kept in the state under this prefix and the item's id. The item's
    // own name stays "Door", and that is the one a cue is compared with.
    model->setStateValue("zavlib:name:" + door.id, "Front door");
    EXPECT_EQ(store().resolve(json{{"name", "Front door"}}).match, Match::missing);
    EXPECT_EQ(store().resolve(json{{"name", "Door"}}).match, Match::guess);
}

TEST_F(CueResolutionTest, theNameIndexFollowsTheLibrary) {
    setItems({sized("A/Door.wav", 10)});
    // Resolving before each replacement gives the store a chance to build its index. An index kept
    // from the old items would still answer guess after Door has gone.
    EXPECT_EQ(store().resolve(json{{"name", "Door"}}).match, Match::guess);
    setItems({sized("A/Wind.wav", 10)});
    EXPECT_EQ(store().resolve(json{{"name", "Door"}}).match, Match::missing);
    setItems({sized("A/Door.wav", 10), sized("B/Door.wav", 10)});
    EXPECT_EQ(store().resolve(json{{"name", "Door"}}).match, Match::ambiguous);
}

TEST_F(CueResolutionTest, resolvedCuesListAvailableSoundsNewestFirstOnce) {
    const auto door = sized("A/Door.wav", 10);
    const auto wind = sized("A/Wind.wav", 5);
    const auto rain = sized("A/Rain.wav", 5);
    setItems({door, wind, rain});
    writeProjects(json{{"projects",
                        {projectRecord("P", "P",
                                       {{{"id", door.id}},
                                        {{"id", "gone"}, {"rel", wind.rel}},
                                        {{"name", "Missing"}},
                                        {{"name", "Rain"}, {"sizeKb", 6}},
                                        {{"id", door.id}, {"name", "again"}}})}}});
    // The written projects are read when a model opens, hence the restart. The items are then set
    // again for the new model.
    model->shutDown();
    openModel();
    setItems({door, wind, rain});
    std::vector<std::string> rels;
    for (const auto& item : store().resolvedCues("P")) {
        rels.push_back(item.rel);
    }
    // The cues are stored oldest first. Read from the end, they give Door, Rain (size 6 against
    // 5), nothing for "Missing", Wind by its path, and Door again. The repeat is dropped, so Door
    // keeps its newest place.
    EXPECT_EQ(rels, (std::vector<std::string>{door.rel, rain.rel, wind.rel}));
    EXPECT_TRUE(store().resolvedCues("nothing").empty());
}

} // namespace
} // namespace zav
