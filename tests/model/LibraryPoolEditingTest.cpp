/*
 * Edits the pools of a model opened on a small catalogue and checks what each edit writes into the
 * state and what an undo takes back. Moving sounds and accepting suggestions register one undo
 * step per call, while creating and deleting a pool register none. Revisions and the change count
 * are read before an edit and compared after it, so an edit that announces itself twice fails.
 * Suggestion runs are jobs on the fixture's queue: they advance only while a test runs that queue,
 * and the scorer records the prompts they send.
 */
#include "PoolsFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;
using Proposals = std::optional<std::vector<PoolProposal>>;

class LibraryPoolEditingTest : public testing::PoolsFixture {
protected:
    // Asks the model on every call, so it follows whichever model openPools made last; a reference
    // kept across openPools would not.
    UndoStack& undo() { return model->editUndoManager(); }

    // Element 0 of a list entry is the pool's id. Order and repeated ids are kept, and "misc" is
    // included when the list has it.
    std::vector<std::string> listIDs() {
        std::vector<std::string> ids;
        for (const auto& entry : model->poolList()) {
            ids.push_back(entry[0].get<std::string>());
        }
        return ids;
    }

    // Runs a suggestion run on the main queue to its end.
    Proposals propose() {
        // The result has two kinds of nothing: nullopt when the run had nothing to go on, and an
        // empty list when it looked and found no pool worth proposing.
        Job<Proposals> job = spawn(queue, model->proposeNewPools());
        EXPECT_TRUE(queue.runUntil([&] { return job.isDone(); }));
        return job.result();
    }

    // The pool texts of the small catalogue, as the first prompts of a suggestion run.
    static std::vector<std::string> poolPrompts() {
        // Each text is the pool's name and its keywords; "misc" is not scored. Four texts come
        // first, so the category at index i is prompt 4 + i.
        return {"Impacts: impact, hit, slam, thud", "Whooshes: whoosh, swish", "Doors: door, creak, hinge",
                "Ambience: rain, wind, room"};
    }
};

// ---- Moving ---------------------------------------------------------------------------------------------

TEST_F(LibraryPoolEditingTest, movingPinsSoundsAndOneUndoRestoresEvenAbsentPlacements) {
    openPools();
    setItems(sounds("Door Creak", 2));
    const auto items = model->items();
    // A move of no sounds registers no step, so an undo is never spent on a move that did nothing.
    model->moveSoundsToPool({}, "whooshes");
    EXPECT_FALSE(undo().canUndo());

    // Leaves the second sound pinned to "impacts" and the first without a placement, then empties
    // the undo stack, so that the count checked below belongs to the next move alone.
    model->moveSoundsToPool({items[1].id}, "impacts");
    undo().removeAllActions();
    const auto list = model->listRevision();
    const int before = changes;
    model->moveSoundsToPool({items[0].id, items[1].id}, "whooshes");
    EXPECT_EQ(model->poolID(items[0]), "whooshes");
    EXPECT_EQ(model->poolID(items[1]), "whooshes");
    EXPECT_TRUE(model->state()["native:changedAt"].is_number());
    EXPECT_EQ(model->listRevision(), list + 1); // from "native:changedAt" alone
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(undo().undoActionName(), "Move Sounds to Pool");
    EXPECT_EQ(undo().undoCount(), 1u);

    undo().undo();
    // The first sound had no placement before the move, so the undo has to remove the key and not
    // write "doors" into it. The pool then comes from the words "Door Creak" again.
    EXPECT_EQ(model->stateValue(placementKey(items[0])), nullptr);
    EXPECT_EQ(model->poolID(items[0]), "doors");
    EXPECT_EQ(model->poolID(items[1]), "impacts");
    undo().redo();
    EXPECT_EQ(model->poolID(items[0]), "whooshes");

    // Any id is taken as it is; "misc" pins a sound there.
    model->moveSoundsToPool({items[0].id}, "custom-unknown");
    model->moveSoundsToPool({items[1].id}, "misc");
    EXPECT_EQ(model->poolID(items[0]), "custom-unknown");
    // No pool has this id, so its name falls back to the id itself.
    EXPECT_EQ(model->poolName("custom-unknown"), "custom-unknown");
    EXPECT_EQ(model->poolID(items[1]), "misc");
    waitForWrites(1);
    // A pin to "misc" is a stored text, not a missing key: without it the words of the name would
    // put the sound back into "doors".
    EXPECT_EQ(savedState()[placementKey(items[1])], "misc");
}

// ---- Creating -------------------------------------------------------------------------------------------

TEST_F(LibraryPoolEditingTest, creatingTrimsTheNameMakesACustomIDAndRegistersNoUndo) {
    openPools();
    const auto list = model->listRevision();
    // The name is trimmed before it is tested, so white space alone counts as empty: no id, no
    // state key and no new list revision.
    EXPECT_EQ(model->createCustomPool(" \n\t "), std::nullopt);
    EXPECT_EQ(model->createCustomPool(""), std::nullopt);
    EXPECT_EQ(model->stateValue("native:custom-pools"), nullptr);
    EXPECT_EQ(model->listRevision(), list);

    const auto id = model->createCustomPool("  Rain  ");
    ASSERT_TRUE(id);
    // The id is "custom-" and eight lower-case hexadecimal digits, for example custom-0a1b2c3d.
    // The digits differ from pool to pool, so only the pattern can be checked.
    EXPECT_TRUE(std::regex_match(*id, std::regex("custom-[0-9a-f]{8}"))) << *id;
    EXPECT_EQ(model->state()["native:custom-pools"], json::array({json::array({*id, "Rain"})}));
    // Index 4 is the place after the four catalogue pools and before "misc". The stored entry has
    // two elements; the listed one gains an empty keyword list as its third.
    EXPECT_EQ(model->poolList()[4], json::array({*id, "Rain", json::array()}));
    EXPECT_EQ(model->listRevision(), list + 1);
    EXPECT_FALSE(undo().canUndo());

    // Names need not be unique, because placements and edits refer to a pool by its id. The long
    // name shows that a name of 10,000 characters is kept whole.
    const auto twin = model->createCustomPool("Rain");
    const std::string longName(10'000, 'n');
    const auto longOne = model->createCustomPool(longName);
    ASSERT_TRUE(twin && longOne);
    EXPECT_NE(*twin, *id);
    EXPECT_EQ(model->poolName(*twin), "Rain");
    EXPECT_EQ(model->poolName(*longOne), longName);
    // Five catalogue entries, "misc" among them, and the three pools created here.
    EXPECT_EQ(listIDs().size(), 8u);
    // Pools changed: the scoring of pools runs for the new list.
    queue.runPending();
    ASSERT_FALSE(scorer().batches.empty());
    // A pool with neither description nor keywords is scored by its name alone. The pool created
    // last is the last prompt, so the newest batch ends with the long name.
    EXPECT_EQ(scorer().batches.back().back(), longName);
}

// Reading and writing treat a damaged value differently: the list shows no custom pool while a
// stray number is in it, but creating a pool keeps each entry that can be read.
TEST_F(LibraryPoolEditingTest, creatingKeepsTheWellFormedPoolsOfAMalformedValue) {
    openPools(smallCatalog(),
              {{"native:custom-pools",
                json::parse(R"([["custom-aaaaaaaa", "Kept", ["drizzle"]], 5, ["custom-bbbbbbbb"]])")}});
    EXPECT_EQ(listIDs().size(), 5u); // one stray entry hides every custom pool
    const auto id = model->createCustomPool("New");
    ASSERT_TRUE(id);
    // The number 5 and the entry that has an id but no name are dropped, while "Kept" stays with
    // its keywords. The value is well formed again, so both custom pools are listed before "misc".
    json expected = json::parse(R"([["custom-aaaaaaaa", "Kept", ["drizzle"]]])");
    expected.push_back(json::array({*id, "New"}));
    EXPECT_EQ(model->state()["native:custom-pools"], expected);
    EXPECT_EQ(listIDs(), (std::vector<std::string>{"impacts", "whooshes", "doors", "ambience",
                                                   "custom-aaaaaaaa", *id, "misc"}));
}

// ---- Deleting -------------------------------------------------------------------------------------------

TEST_F(LibraryPoolEditingTest, deletingACataloguePoolPinsItsSoundsToMiscAndResetsItsFilter) {
    openPools(
        smallCatalog(),
        {{"zavlib:pooledits", json::parse(R"({"doors": {"name": "Gates"}, "impacts": {"name": "Hits"}})")}});
    // The words place two sounds in "doors" and one in "whooshes"; none is placed by hand.
    setItems({sound("Pack/Door Creak 1.wav"), sound("Pack/Door Creak 2.wav"), sound("Pack/Whoosh 1.wav")});
    const auto items = model->items();
    model->setFilter("pool:doors");
    EXPECT_EQ(model->poolSoundCount("doors"), 2u);
    const auto list = model->listRevision();
    const int before = changes;

    model->deletePool("doors");
    EXPECT_EQ(listIDs(), (std::vector<std::string>{"impacts", "whooshes", "ambience", "misc"}));
    // The id is recorded as deleted and the catalogue itself is left as it is, so the list has to
    // filter the pool out each time it is made.
    EXPECT_EQ(model->state()["native:deleted-pools"], json::array({"doors"}));
    // Both sounds were in "doors" by their words alone, yet each gets "misc" written as a
    // placement. The whoosh sound keeps having none.
    EXPECT_EQ(model->state()[placementKey(items[0])], "misc");
    EXPECT_EQ(model->state()[placementKey(items[1])], "misc");
    EXPECT_EQ(model->stateValue(placementKey(items[2])), nullptr);
    EXPECT_EQ(model->state()["zavlib:pooledits"], json::parse(R"({"impacts": {"name": "Hits"}})"));
    // The filter pointed at the deleted pool and would otherwise go on naming a pool that the list
    // no longer has.
    EXPECT_EQ(model->filter(), "all");
    // Placements, the deleted list, the edits and the filter all change, but the pages are told
    // once and the list revision rises by one.
    EXPECT_EQ(model->listRevision(), list + 1);
    EXPECT_EQ(changes, before + 1);
    EXPECT_FALSE(undo().canUndo());

    // Deleting it again, "misc" or an unknown id changes nothing; the deleted list stays sorted.
    model->deletePool("doors");
    model->deletePool("misc");
    model->deletePool("nope");
    EXPECT_EQ(changes, before + 1);
    model->deletePool("ambience");
    EXPECT_EQ(model->state()["native:deleted-pools"], json::array({"ambience", "doors"}));
    waitForWrites(1);
    EXPECT_EQ(savedState()["native:deleted-pools"], json::array({"ambience", "doors"}));
}

TEST_F(LibraryPoolEditingTest, deletingACustomPoolRemovesItsEntriesAndKeepsOtherWellFormedValues) {
    openPools(smallCatalog(), {{"native:deleted-pools", json::parse(R"(["weapons", 3])")}});
    setItems({sound("Pack/Thing 1.wav")});
    const auto id = model->createCustomPool("Rain");
    ASSERT_TRUE(id);
    model->moveSoundsToPool({model->items()[0].id}, *id);
    // Gives the pool an entry among the edits, so that the deletion has one to remove.
    model->setPoolColor(*id, "#010203");
    model->deletePool(*id);
    EXPECT_EQ(model->state()["native:custom-pools"], json::array());
    // An id that no pool has is returned as it is, so a placement left on the removed pool would
    // show here as that id.
    EXPECT_EQ(model->poolID(model->items()[0]), "misc");
    EXPECT_EQ(model->state()["zavlib:pooledits"], json::object());
    // The malformed deleted list is left alone by a custom pool and cleaned by a catalogue pool.
    EXPECT_EQ(model->state()["native:deleted-pools"], json::parse(R"(["weapons", 3])"));
    model->deletePool("whooshes");
    // "weapons" is no pool of this catalogue but is a text, so it stays; only the number 3 is
    // dropped.
    EXPECT_EQ(model->state()["native:deleted-pools"], json::array({"weapons", "whooshes"}));
}

// ---- Accepting suggestions ------------------------------------------------------------------------------

TEST_F(LibraryPoolEditingTest, acceptedProposalsBecomeCustomPoolsWithKeywordsAndDescriptionsInOneUndoStep) {
    // An edit made beforehand shows that the undo restores the old edits and does not simply empty
    // them.
    openPools(smallCatalog(), {{"zavlib:pooledits", json::parse(R"({"impacts": {"name": "Hits"}})")}});
    setItems(sounds("Cow Moo", 3));
    model->createPoolsFromProposals({});
    EXPECT_FALSE(undo().canUndo());

    // Indices 2 and 9 rely on the order of the category table; the names "Animals" and "Horror"
    // checked below would catch a change of it.
    const auto& animals = soundCategories()[2];
    const auto& horror = soundCategories()[9];
    model->createPoolsFromProposals({{animals.name, animals.description, animals.keywords, {"x"}},
                                     {horror.name, horror.description, horror.keywords, {}}});
    EXPECT_EQ(undo().undoActionName(), "Auto-organize");
    const auto custom = model->customPools();
    ASSERT_EQ(custom.size(), 2u);
    EXPECT_EQ(custom[0].second, "Animals");
    EXPECT_EQ(custom[1].second, "Horror");
    // The keywords are stored with the custom pool and the description among the edits, so the
    // single undo has to bring back two state values.
    EXPECT_EQ(model->customPoolKeywords().at(custom[0].first), animals.keywords);
    EXPECT_EQ(model->poolAffinityText(custom[0].first), animals.description);
    EXPECT_EQ(model->poolName("impacts"), "Hits");
    // Their sounds come through their keywords: nothing is placed by hand.
    EXPECT_EQ(model->poolID(model->items()[0]), custom[0].first);
    EXPECT_EQ(model->stateValue(placementKey(model->items()[0])), nullptr);

    undo().undo();
    EXPECT_TRUE(model->customPools().empty());
    EXPECT_EQ(model->state()["zavlib:pooledits"], json::parse(R"({"impacts": {"name": "Hits"}})"));
    EXPECT_EQ(model->poolID(model->items()[0]), "misc"); // the undo told the pools
    EXPECT_EQ(listIDs().size(), 5u);
}

// ---- Suggestions ----------------------------------------------------------------------------------------

TEST_F(LibraryPoolEditingTest, categoriesWithEightKeywordSoundsAreProposedAndHandPlacedSoundsAreSkipped) {
    openPools();
    // Eight cows reach the number a category needs and seven bells stay one short, so "Animals" is
    // the only proposal.
    auto items = sounds("Cow Moo", 8);
    const auto bells = sounds("Bell Ding", 7);
    items.insert(items.end(), bells.begin(), bells.end());
    setItems(items);
    const Proposals proposals = propose();
    ASSERT_TRUE(proposals);
    ASSERT_EQ(proposals->size(), 1u);
    EXPECT_EQ((*proposals)[0].name, "Animals");
    std::vector<std::string> cows;
    // The bells were appended after the cows, so the first eight items are the cows, and the
    // proposal must list them in library order.
    for (std::size_t i = 0; i < 8; ++i) {
        cows.push_back(model->items()[i].id);
    }
    EXPECT_EQ((*proposals)[0].soundIDs, cows);
    ASSERT_EQ(scorer().batches.size(), 1u);
    // Pools and categories go to the scorer in one batch, pool texts first. The order matters,
    // since a score is matched to its prompt by position.
    std::vector<std::string> prompts = poolPrompts();
    for (const auto& category : soundCategories()) {
        prompts.push_back(category.description);
    }
    EXPECT_EQ(scorer().batches[0], prompts);

    // A placement by hand takes a sound out of the count, even one to "misc": seven cows are left,
    // one too few.
    model->moveSoundsToPool({cows[0]}, "misc");
    const Proposals fewer = propose();
    ASSERT_TRUE(fewer);
    EXPECT_TRUE(fewer->empty());
}

TEST_F(LibraryPoolEditingTest, withoutKeywordMatchesOrAudioScoresThereIsNothingToGoOn) {
    openPools();
    // "Thing" matches no keyword, so only audio scores could give the run something to go on.
    setItems(sounds("Thing", 10));
    EXPECT_EQ(propose(), std::nullopt); // no scores at all
    // A failed scoring ends like one without scores; its error does not reach the caller.
    scorer().failure = "The audio model is missing.";
    EXPECT_EQ(propose(), std::nullopt);
    scorer().failure.reset();
    // The scores belong to an id outside the library. They count as something to go on but claim
    // none of these sounds, hence an empty list and not nullopt.
    scorer().scores = {{"elsewhere", std::vector<float>(18, 0.0f)}};
    const Proposals empty = propose(); // scores exist, none matched
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(LibraryPoolEditingTest, soundsNoPoolClaimsAreProposedBySoundButAKeywordPoolKeepsItsSounds) {
    openPools();
    // Eight sounds that no word places and eight that the keyword "door" places; all sixteen get
    // the same scores below.
    auto things = sounds("Thing", 8);
    auto doors = sounds("Door Thing", 8);
    auto items = things;
    items.insert(items.end(), doors.begin(), doors.end());
    setItems(items);
    // Prompts: 4 pool texts, then the 14 categories; "Horror" is prompt 4 + 9.
    std::vector<float> horror(18, 0.0f);
    horror[13] = 2.5f;
    for (const auto& item : model->items()) {
        scorer().scores[item.id] = horror;
    }
    const Proposals proposals = propose();
    ASSERT_TRUE(proposals);
    ASSERT_EQ(proposals->size(), 1u);
    EXPECT_EQ((*proposals)[0].name, "Horror");
    // Eight and not sixteen: the door sounds score just as high for "Horror" but stay in the pool
    // their words gave them.
    EXPECT_EQ((*proposals)[0].soundIDs.size(), 8u);
    EXPECT_EQ((*proposals)[0].soundIDs.front(), model->items()[0].id);
}

TEST_F(LibraryPoolEditingTest, withEveryCategoryTakenOnlyThePoolTextsAreScored) {
    // The "taken" pool has one keyword for each of the fourteen categories, so none of them is
    // left to suggest or to score.
    const json catalog = json::parse(R"({"pools": [
        ["taken", "Taken", ["synths", "drums", "animal", "vehicles", "crowds", "household", "risers", "bells",
                            "electricity", "horror", "body", "cartoon", "weather", "nature"]],
        ["misc", "Misc", []]]})");
    openPools(catalog);
    setItems(sounds("Cow Moo", 10));
    const Proposals proposals = propose();
    EXPECT_TRUE(!proposals || proposals->empty());
    ASSERT_EQ(scorer().batches.size(), 1u);
    // The text stops after six of the fourteen keywords.
    EXPECT_EQ(scorer().batches[0],
              std::vector<std::string>{"Taken: synths, drums, animal, vehicles, crowds, household"});
}

TEST_F(LibraryPoolEditingTest, aSuggestionRunWhoseModelShutsDownMeanwhileEndsWithNothing) {
    openPools();
    setItems(sounds("Cow Moo", 8));
    // With the queue and a delay the scorer answers only once the queue's clock has moved by 1, so
    // the shut-down falls in the middle of the run.
    scorer().queue = &queue;
    scorer().delay = 1;
    Job<Proposals> job = spawn(queue, model->proposeNewPools());
    queue.runPending();
    model->shutDown();
    // Brings the scores after the shut-down. The run still has to end, or whoever waits for it
    // would wait for ever.
    queue.advance(1);
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), std::nullopt);

    // Cancelling the run cancels it.
    openPools();
    setItems(sounds("Cow Moo", 8));
    Job<Proposals> cancelled = spawn(queue, model->proposeNewPools());
    queue.runPending();
    // Unlike a shut-down, which gives nullopt, a cancelled run throws from result().
    cancelled.cancel();
    queue.runPending();
    ASSERT_TRUE(cancelled.isDone());
    EXPECT_THROW(cancelled.result(), CancellationError);
}

// ---- Copying paths --------------------------------------------------------------------------------------

TEST_F(LibraryPoolEditingTest, copyingPathsNeedsALibraryFolderAndFollowsTheSelectionOrder) {
    openPools();
    setItems({sound("Pack/a.wav"), sound("Pack/Sub/b.wav"), sound("c.wav")});
    const auto items = model->items();
    // The first argument sets the order of the copied paths: items[1], then items[0]. The id
    // "gone" belongs to no sound and adds no line.
    model->setSelection({items[1].id, items[0].id}, {items[0].id, items[1].id, "gone"});
    fakes.desktop->pasteboard = "untouched";
    model->copySelectedPaths();
    // Without a library folder there is no root to build full paths on, so the pasteboard keeps
    // what it held.
    EXPECT_EQ(fakes.desktop->pasteboard, "untouched");

    model->library().rootURLOverride = folder / "Library";
    model->copySelectedPaths();
    EXPECT_EQ(fakes.desktop->pasteboard,
              (folder / "Library/Pack/Sub/b.wav").string() + "\n" + (folder / "Library/Pack/a.wav").string());
    // Once a folder is set, an empty selection does write: the pasteboard gets an empty text
    // instead of keeping the earlier paths.
    model->setSelection({}, {});
    model->copySelectedPaths();
    EXPECT_EQ(fakes.desktop->pasteboard, "");
}

} // namespace
} // namespace zav
