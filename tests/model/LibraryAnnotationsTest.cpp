#include "ModelFixture.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;
using testing::ModelFixture;
using Tags = std::map<std::string, std::vector<std::string>>;

class LibraryAnnotationsTest : public ModelFixture {
protected:
    UndoStack& undo() { return model->editUndoManager(); }
};

// ---- Favourites -----------------------------------------------------------------------------------

TEST_F(LibraryAnnotationsTest, aMixedSelectionFlipsEachSoundAndOneUndoRestoresAll) {
    writeState({{"zavlib:favs", {{"a", 1}}}});
    open();
    const int before = changes;
    model->toggleFavorites({"a", "b", "c"});
    EXPECT_EQ(model->favoriteIDs(), (std::set<std::string>{"b", "c"}));
    EXPECT_EQ(model->state()["zavlib:favs"], json({{"b", 1}, {"c", 1}}));
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(undo().undoActionName(), "Change Favorites");
    undo().undo();
    EXPECT_EQ(model->favoriteIDs(), (std::set<std::string>{"a"}));
    undo().redo();
    EXPECT_EQ(model->favoriteIDs(), (std::set<std::string>{"b", "c"}));
}

TEST_F(LibraryAnnotationsTest, aZeroValueIsNoFavouriteAndTogglingRemovesIt) {
    writeState({{"zavlib:favs", {{"a", 0}, {"b", 7}}}});
    open();
    EXPECT_EQ(model->favoriteIDs(), (std::set<std::string>{"b"}));
    model->toggleFavorites({"a"});
    EXPECT_EQ(model->state()["zavlib:favs"], json({{"b", 7}}));
    EXPECT_EQ(model->favoriteIDs(), (std::set<std::string>{"b"}));
}

TEST_F(LibraryAnnotationsTest, anEmptySelectionChangesNothingAndRecordsNoStep) {
    open();
    const auto writes = model->stateWriteRevision();
    model->toggleFavorites({});
    model->addTag("Boom", {});
    model->removeTag("Boom", {});
    model->addSoundsUsed(0, false);
    model->addSoundsUsed(-3, true);
    EXPECT_EQ(model->stateWriteRevision(), writes);
    EXPECT_FALSE(undo().canUndo());
    EXPECT_TRUE(fakes.settings->prompts.empty());
}

TEST_F(LibraryAnnotationsTest, aMalformedFavouriteReadsAsNoFavouritesButAnEditKeepsTheOthers) {
    writeState({{"zavlib:favs", {{"a", 1}, {"b", 1.5}, {"c", "yes"}, {"d", 1}}}});
    open();
    EXPECT_TRUE(model->favoriteIDs().empty());
    model->toggleFavorites({"e"});
    EXPECT_EQ(model->state()["zavlib:favs"], json({{"a", 1}, {"d", 1}, {"e", 1}}));
    EXPECT_EQ(model->favoriteIDs(), (std::set<std::string>{"a", "d", "e"}));
    undo().undo();
    EXPECT_EQ(model->state()["zavlib:favs"]["b"], 1.5); // undo brings back exactly what was stored
}

TEST_F(LibraryAnnotationsTest, favouritesOfAnotherKindReadAsEmpty) {
    for (const json& stored : {json::array({"a"}), json("a"), json(3)}) {
        SCOPED_TRACE(stored.dump());
        writeState({{"zavlib:favs", stored}});
        open();
        EXPECT_TRUE(model->favoriteIDs().empty());
        model->toggleFavorites({"a"});
        EXPECT_EQ(model->state()["zavlib:favs"], json({{"a", 1}}));
        model->shutDown();
        model.reset();
    }
}

// ---- Recent sounds --------------------------------------------------------------------------------

TEST_F(LibraryAnnotationsTest, recentSoundsAreTheDistinctNonEmptyIdsInTheirFirstPlaces) {
    struct Case {
        json stored;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {json::array({"b", "", "a", 7, "b", nullptr, "c", "a"}), {"b", "a", "c"}},
        {json::array(), {}},
        {json({{"a", 1}}), {}},
        {json("a"), {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.stored.dump());
        writeState({{"zavlib:recent", test.stored}});
        open();
        EXPECT_EQ(model->recentSoundIDs(), test.expected);
        model->shutDown();
        model.reset();
    }
}

// ---- Tags -----------------------------------------------------------------------------------------

TEST_F(LibraryAnnotationsTest, addingATrimsItAndComparesExactly) {
    open();
    model->addTag("  Boom \n", {"a", "b"});
    model->addTag("Boom", {"a"});
    model->addTag("boom", {"a"});
    EXPECT_EQ(model->tagsBySound(), (Tags{{"a", {"Boom", "boom"}}, {"b", {"Boom"}}}));
    EXPECT_EQ(undo().undoActionName(), "Add Tag");
    EXPECT_EQ(undo().undoCount(), 3u); // even the edit that added nothing is a step
}

TEST_F(LibraryAnnotationsTest, blankAndUnusualTagsAreHandledSafely) {
    open();
    for (const std::string blank : {"", "   ", "\n\r\n", "\t\u2028\u00a0"}) {
        model->addTag(blank, {"a"});
    }
    EXPECT_FALSE(model->stateValue("zavlib:tags"));
    EXPECT_FALSE(undo().canUndo());

    const std::string longTag(10'000, 'x');
    model->addTag(longTag, {"a"});
    model->addTag("Bad\xff\xfeTag", {"a"});
    EXPECT_EQ(model->tagsBySound()["a"], (std::vector<std::string>{longTag, "Bad\uFFFD\uFFFDTag"}));
    // The state with these tags still saves and reads back the same.
    model->saveStateNow();
    EXPECT_EQ(savedState()["zavlib:tags"]["a"], json::array({longTag, "Bad\uFFFD\uFFFDTag"}));
}

TEST_F(LibraryAnnotationsTest, renamingMergesRepeatsAndMovesTheFilterWithUndoAndRedo) {
    writeState({{"zavlib:tags", {{"a", {"A", "B"}}, {"b", {"C", "A"}}, {"c", {"D", "D"}}}}});
    open();
    model->setFilter("tag:A");
    const int before = changes;
    model->renameTag("A", " B ");
    EXPECT_EQ(model->tagsBySound(), (Tags{{"a", {"B"}}, {"b", {"C", "B"}}, {"c", {"D"}}}));
    EXPECT_EQ(model->filter(), "tag:B");
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(undo().undoActionName(), "Rename Tag");
    undo().undo();
    EXPECT_EQ(model->tagsBySound()["a"], (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(model->filter(), "tag:A");
    undo().redo();
    EXPECT_EQ(model->tagsBySound()["a"], (std::vector<std::string>{"B"}));
    EXPECT_EQ(model->filter(), "tag:B");
}

TEST_F(LibraryAnnotationsTest, aRenameToTheSameOrABlankNameDoesNothing) {
    writeState({{"zavlib:tags", {{"a", {"A"}}}}});
    open();
    model->setFilter("tag:A");
    for (const std::string name : {"A ", "\nA", "  ", ""}) {
        model->renameTag("A", name);
    }
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(model->filter(), "tag:A");
    model->setFilter("tag:Other");
    model->renameTag("A", "B");
    EXPECT_EQ(model->filter(), "tag:Other"); // another filter stays
}

TEST_F(LibraryAnnotationsTest, removingLeavesAnEntryForEverySoundAndComparesWithoutTrimming) {
    writeState({{"zavlib:tags", {{"a", {"A", " A", "B"}}}}});
    open();
    model->removeTag("A", {"a", "b"});
    EXPECT_EQ(model->tagsBySound(), (Tags{{"a", {" A", "B"}}, {"b", {}}}));
    EXPECT_EQ(undo().undoActionName(), "Remove Tag");
    undo().undo();
    EXPECT_EQ(model->tagsBySound(), (Tags{{"a", {"A", " A", "B"}}}));
}

TEST_F(LibraryAnnotationsTest, aMalformedTagEntryReadsAsNoTagsButEditsKeepTheWellFormedOnes) {
    writeState({{"zavlib:tags", {{"a", {"A"}}, {"b", {"A", 3}}, {"c", "A"}, {"d", {"A"}}}}});
    open();
    EXPECT_TRUE(model->tagsBySound().empty());
    model->renameTag("A", "Z");
    EXPECT_EQ(model->tagsBySound(), (Tags{{"a", {"Z"}}, {"d", {"Z"}}}));
    undo().undo();
    EXPECT_EQ(model->state()["zavlib:tags"]["b"], json::array({"A", 3}));
}

TEST_F(LibraryAnnotationsTest, undoAfterSeveralTagEditsRestoresEveryStepAndRedoReplaysThem) {
    json stored = {{"a", {"door"}}, {"b", {"wood", "door"}}, {"e", json::array()}};
    for (int i = 0; i < 30; ++i) { // enough other sounds that a rename of one goes entry by entry
        stored["x" + std::to_string(i)] = json::array({"other"});
    }
    writeState({{"zavlib:tags", stored}});
    open();
    std::vector<json> values = {model->state()["zavlib:tags"]};
    model->addTag("metal", {"a", "c"});
    values.push_back(model->state()["zavlib:tags"]);
    model->toggleFavorites({"a"}); // another key's step in between
    model->removeTag("door", {"a", "d"});
    values.push_back(model->state()["zavlib:tags"]);
    model->renameTag("wood", "door"); // merges b's repeat
    values.push_back(model->state()["zavlib:tags"]);
    model->addTag("metal", {"a"}); // changes nothing but is a step
    values.push_back(model->state()["zavlib:tags"]);
    json expected = stored;
    expected["a"] = {"metal"};
    expected["b"] = {"door"};
    expected["c"] = {"metal"};
    expected["d"] = json::array();
    ASSERT_EQ(values.back(), expected);

    UndoStack& steps = undo();
    for (std::size_t step = values.size() - 1; step > 0; --step) {
        SCOPED_TRACE(step);
        steps.undo();
        if (step == 2) {
            EXPECT_EQ(model->favoriteIDs(), std::set<std::string>{"a"});
            steps.undo(); // the favourite
            EXPECT_TRUE(model->favoriteIDs().empty());
        }
        EXPECT_EQ(model->state()["zavlib:tags"], values[step - 1]);
    }
    EXPECT_FALSE(steps.canUndo());
    for (std::size_t step = 1; step < values.size(); ++step) {
        SCOPED_TRACE(step);
        steps.redo();
        if (step == 2) {
            steps.redo();
        }
        EXPECT_EQ(model->state()["zavlib:tags"], values[step]);
    }
    model->saveStateNow();
    EXPECT_EQ(savedState()["zavlib:tags"], values.back());
}

// An undo step keeps the entries its edit changed: undoing it leaves entries written by others since
// (the re-pointing of sounds to central copies copies their tags to the new ids) as they are.
TEST_F(LibraryAnnotationsTest, undoingATagEditKeepsEntriesWrittenSinceByOthers) {
    writeState({{"zavlib:tags", {{"a", {"door"}}}}});
    open();
    model->addTag("metal", {"a"});
    json tags = model->state()["zavlib:tags"];
    tags["a2"] = tags["a"];
    model->setStateValue("zavlib:tags", tags);
    undo().undo();
    EXPECT_EQ(model->state()["zavlib:tags"], json({{"a", {"door"}}, {"a2", {"door", "metal"}}}));
    undo().redo();
    EXPECT_EQ(model->state()["zavlib:tags"], json({{"a", {"door", "metal"}}, {"a2", {"door", "metal"}}}));
}

TEST_F(LibraryAnnotationsTest, tagEditsRoundTripThroughTheStateFile) {
    open();
    model->addTag("Impact", {"a"});
    model->toggleFavorites({"a"});
    model->saveStateNow();
    model->shutDown();
    model.reset();
    open();
    EXPECT_EQ(model->tagsBySound(), (Tags{{"a", {"Impact"}}}));
    EXPECT_EQ(model->favoriteIDs(), (std::set<std::string>{"a"}));
}

// ---- Display names and sounds used --------------------------------------------------------------

TEST_F(LibraryAnnotationsTest, aStoredDisplayNameReplacesTheFileNameOnlyWhenItIsText) {
    writeState({{"zavlib:name:a", "Big Door"}, {"zavlib:name:b", 5}, {"zavlib:name:gone", "Old"}});
    open();
    LibrarySnapshot::Item item;
    item.name = "door_01";
    item.id = "a";
    EXPECT_EQ(model->displayName(item), "Big Door");
    item.id = "b";
    EXPECT_EQ(model->displayName(item), "door_01");
    item.id = "c";
    EXPECT_EQ(model->displayName(item), "door_01");
}

TEST_F(LibraryAnnotationsTest, soundsUsedAddUpPerKindAndAskThePromptWithTheTotal) {
    writeState({{"native:sounds-used", {{"sent", 2}, {"other", 1}}}});
    open();
    EXPECT_EQ(model->soundsUsedCounts(), std::make_pair(std::int64_t{2}, std::int64_t{0}));
    const auto list = model->listRevision();
    const auto metadata = model->searchMetadataRevision();
    const auto writes = model->stateWriteRevision();
    model->addSoundsUsed(3, true);
    model->addSoundsUsed(1, false);
    EXPECT_EQ(model->soundsUsedCounts(), std::make_pair(std::int64_t{3}, std::int64_t{3}));
    EXPECT_EQ(fakes.settings->prompts, (std::vector<std::int64_t>{6, 7}));
    EXPECT_EQ(model->listRevision(), list);
    EXPECT_EQ(model->searchMetadataRevision(), metadata);
    EXPECT_EQ(model->stateWriteRevision(), writes + 2);
    EXPECT_FALSE(undo().canUndo());
    waitForWrites(1);
    EXPECT_EQ(savedState()["native:sounds-used"], json({{"sent", 3}, {"dragged", 3}, {"other", 1}}));
}

TEST_F(LibraryAnnotationsTest, soundsUsedOfAnotherKindStartOverAndHugeCountsSaturate) {
    writeState({{"native:sounds-used", {{"sent", "many"}, {"dragged", 4}}}});
    open();
    EXPECT_EQ(model->soundsUsedCounts(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
    model->addSoundsUsed(std::numeric_limits<std::int64_t>::max(), false);
    model->addSoundsUsed(5, false);
    EXPECT_EQ(model->soundsUsedCounts().first, std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace zav
