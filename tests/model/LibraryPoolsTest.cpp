/*
 * Checks how the model turns a catalogue and the saved state into a pool list, names, colours and
 * a pool for each sound, and how it keeps these up to date. A placement by hand decides first,
 * then the words of the path, then audio scores or sound classes where the words leave a sound
 * open. Inferred pools are cached, so some tests clear or plant cache entries to see who reads
 * them. Scoring and the work on large libraries run as tasks, and their results are read only
 * after the queue has run. Revisions and the change count show that an update is announced once
 * and that late results announce nothing.
 */
#include "PoolsFixture.h"
#include "model/PoolStateValues.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;

class LibraryPoolsTest : public testing::PoolsFixture {
protected:
    // Keeps the list's order and its repeated ids, so a test can see where custom pools are
    // inserted and that equal ids are not merged.
    std::vector<std::string> listIDs() {
        std::vector<std::string> ids;
        for (const auto& entry : model->poolList()) {
            ids.push_back(entry[0].get<std::string>());
        }
        return ids;
    }
    // These are the pools that words can choose, which is not the list that is shown. Their order
    // matters, because the first pool wins a tie.
    std::vector<std::string> inferenceIDs() {
        std::vector<std::string> ids;
        for (const auto& [id, keywords] : model->inferencePools()) {
            ids.push_back(id);
        }
        return ids;
    }
    // Runs the main queue, moving its clock 1 ms at a time, until `done` or `limit` seconds passed.
    template <class Done>
    bool runFor(Done done, double limit = 60) {
        // `spent` counts the queue's clock and not real time: the default limit allows about
        // 60,000 steps of 1 ms. Work that is due runs before `done` is asked.
        for (double spent = 0; spent < limit; spent += 0.001) {
            queue.runPending();
            if (done()) {
                return true;
            }
            queue.advance(0.001);
        }
        // The last advance can make the condition true after the loop's last check, so it is asked
        // once more.
        return done();
    }
};

// ---- The pool list --------------------------------------------------------------------------------------

TEST_F(LibraryPoolsTest, customPoolsGoBeforeMiscAndDeletedCataloguePoolsLeaveTheList) {
    // "custom-cccccccc" has an id but no name. Such an entry is skipped without hurting its
    // neighbours, whereas an entry that is not a list hides all custom pools.
    openPools(smallCatalog(),
              {{"native:custom-pools", json::parse(R"([["custom-aaaaaaaa", "Rain", ["drizzle"]],
                                                                       ["custom-bbbbbbbb", "Clicks"], ["custom-cccccccc"]])")},
               {"native:deleted-pools", {"doors"}}});
    EXPECT_EQ(listIDs(), (std::vector<std::string>{"impacts", "whooshes", "ambience", "custom-aaaaaaaa",
                                                   "custom-bbbbbbbb", "misc"}));
    EXPECT_EQ(model->poolList()[3], json::parse(R"(["custom-aaaaaaaa", "Rain", ["drizzle"]])"));
    // "Clicks" is stored without keywords but listed with an empty keyword list, so a list entry
    // has its third element either way.
    EXPECT_EQ(model->poolList()[4], json::parse(R"(["custom-bbbbbbbb", "Clicks", []])"));
    // Inference keeps the deleted pool and takes only custom pools with keywords.
    EXPECT_EQ(inferenceIDs(),
              (std::vector<std::string>{"impacts", "whooshes", "doors", "ambience", "custom-aaaaaaaa"}));
    EXPECT_EQ(model->deletedPools(), (std::set<std::string>{"doors"}));
}

TEST_F(LibraryPoolsTest, aCatalogueWithoutMiscTakesCustomPoolsAtItsEndAndItsLastPoolTakesNoPartInInference) {
    // The catalogue holds a numeric id, an entry that is an id alone, the id "a" twice, and no
    // "misc".
    const json catalog =
        json::parse(R"({"pools": [["a", "A", ["apple"]], [5, "Five", []], ["b"], ["a", "Again", ["again"]],
                                                    ["c", "C", ["cherry"]]]})");
    openPools(catalog,
              {{"native:custom-pools", json::parse(R"([["custom-aaaaaaaa", "Rain", ["drizzle"]]])")}});
    // The entry with the numeric id is dropped, "b" stays although it has no name, and both
    // entries of "a" stay. With no "misc" to go before, the custom pool goes to the end.
    EXPECT_EQ(listIDs(), (std::vector<std::string>{"a", "b", "a", "c", "custom-aaaaaaaa"}));
    // The last catalogue entry ("c") is left out; a search catalogue made from the list would drop the
    // custom pool instead.
    EXPECT_EQ(inferenceIDs(), (std::vector<std::string>{"a", "a", "custom-aaaaaaaa"}));
    // For the repeated id the first entry gives the keywords and the name. "b" has no name and
    // shows its id.
    EXPECT_EQ(model->poolKeywords().at("a"), (SearchWordSet{"apple"}));
    EXPECT_EQ(model->poolName("a"), "A");
    EXPECT_EQ(model->poolName("b"), "b");
}

TEST_F(LibraryPoolsTest, valuesOfAnotherShapeReadAsTheirDefaults) {
    struct Case {
        const char* name;
        json catalog;
        json state;
        std::vector<std::string> ids;
    };
    // A catalogue with one stray entry gives no pools at all. A malformed custom or deleted value
    // is read as if it were absent, so the five catalogue entries are listed unchanged.
    const std::vector<Case> cases{
        {"catalogue pools not all lists",
         json::parse(R"({"pools": [["a", "A", []], "misc"]})"),
         json::object(),
         {}},
        {"catalogue without pools", json::object(), json::object(), {}},
        {"custom pools with a stray entry",
         smallCatalog(),
         {{"native:custom-pools", json::parse(R"([["custom-aaaaaaaa", "Rain"], 5])")}},
         {"impacts", "whooshes", "doors", "ambience", "misc"}},
        {"deleted pools holding a number",
         smallCatalog(),
         {{"native:deleted-pools", json::parse(R"(["doors", 1])")}},
         {"impacts", "whooshes", "doors", "ambience", "misc"}},
        {"deleted pools that are a text",
         smallCatalog(),
         {{"native:deleted-pools", "doors"}},
         {"impacts", "whooshes", "doors", "ambience", "misc"}},
    };
    for (const Case& c : cases) {
        openPools(c.catalog, c.state);
        EXPECT_EQ(listIDs(), c.ids) << c.name;
        // Ends this case's model before the next openPools puts another in its place.
        model->shutDown();
    }
}

TEST_F(LibraryPoolsTest, theListIsMadeAgainOnlyWhenCustomOrDeletedPoolsChange) {
    openPools();
    // The address tells a kept list from one made again: equal contents at a new address would
    // fail the next check.
    const json* first = &model->pools().poolList();
    EXPECT_EQ(&model->pools().poolList(), first);
    EXPECT_EQ(model->pools().poolList().size(), 5u);
    model->setStateValue("native:custom-pools", json::parse(R"([["custom-aaaaaaaa", "Rain"]])"));
    EXPECT_EQ(model->pools().poolList().size(), 6u);
    // Five catalogue entries and one custom pool make six; hiding "impacts" brings the count back
    // to five.
    model->setStateValue("native:deleted-pools", json::parse(R"(["impacts"])"));
    EXPECT_EQ(model->pools().poolList().size(), 5u);
    // Only the name changes, so a check on ids or on the number of pools would miss it. The custom
    // pool is at index 3 because "impacts" is still hidden.
    model->setStateValue("native:custom-pools", json::parse(R"([["custom-aaaaaaaa", "Drizzle"]])"));
    EXPECT_EQ(model->pools().poolList()[3][1], "Drizzle");
}

// ---- Names and colours -----------------------------------------------------------------------------------

TEST_F(LibraryPoolsTest, namesComeFromEditsThenTheCatalogueThenCustomPoolsThenTheID) {
    openPools(smallCatalog(),
              {{"native:custom-pools",
                json::parse(R"([["custom-aaaaaaaa", "Rain"], ["custom-bbbbbbbb", "Clicks"]])")},
               {"zavlib:pooledits", json::parse(R"({"impacts": {"name": "Hits"}, "whooshes": {"name": ""},
                                                   "custom-aaaaaaaa": {"name": "Storm"}, "doors": {"color": "#000000"}})")}});
    // An empty name in the edits still counts, so "whooshes" shows nothing, while the edit of
    // "doors" has only a colour and leaves the name alone. Folder ids are named by their path with
    // " / " for each slash, which keeps empty parts visible: "A//B" becomes "A /  / B". No library
    // folder is set here, so the root reads "Library".
    const std::map<std::string, std::string> expected{
        {"impacts", "Hits"},
        {"whooshes", ""},
        {"doors", "Doors"},
        {"custom-aaaaaaaa", "Storm"},
        {"custom-bbbbbbbb", "Clicks"},
        {"nope", "nope"},
        {"folder:", "Library"},
        {"folder:Ambience/Rain", "Ambience / Rain"},
        {"folder:A//B", "A /  / B"},
        {"folder:A/", "A / "},
    };
    for (const auto& [id, name] : expected) {
        EXPECT_EQ(model->poolName(id), name) << id;
    }
    // The search catalogue carries names resolved by the same rules, so a renamed pool is found
    // under its new name.
    const NativeSearchCatalog catalog = model->poolCatalog();
    EXPECT_EQ(catalog.names.at("impacts"), "Hits");
    EXPECT_EQ(catalog.names.at("custom-aaaaaaaa"), "Storm");
    EXPECT_EQ(catalog.names.at("custom-bbbbbbbb"), "Clicks");
    EXPECT_EQ(catalog.names.at("misc"), "Misc");
    // The four catalogue pools other than "misc"; the two custom pools have no keywords and so
    // take no part.
    EXPECT_EQ(catalog.inferencePools.size(), 4u);

    // A number anywhere in the edits hides every edit until the value is written again.
    model->setStateValue("zavlib:pooledits",
                         json::parse(R"({"impacts": {"name": "Hits"}, "doors": {"color": 5}})"));
    EXPECT_EQ(model->poolName("impacts"), "Impacts");
    // The search catalogue has to fall back together with poolName and not keep "Hits" from its
    // earlier state.
    EXPECT_EQ(model->poolCatalog().names.at("impacts"), "Impacts");
    const std::string longName(10'000, 'x');
    model->setStateValue("zavlib:pooledits", json{{"impacts", {{"name", longName}}}});
    EXPECT_EQ(model->poolName("impacts"), longName);
}

TEST_F(LibraryPoolsTest, theLibraryFolderNamesTheFolderRootAndTheIndexIsKeptUntilTheItemsChange) {
    openPools();
    model->library().rootURLOverride = folder / "My Sounds";
    setItems(sounds("Door Creak", 3));
    // The root takes the last part of the library folder's path as its name.
    EXPECT_EQ(model->poolName("folder:"), "My Sounds");
    EXPECT_EQ(model->folderPoolIndex().rootName, "My Sounds");
    ASSERT_EQ(fakes.tasks.size(), 1u);
    // Each build records how many sounds it was given. Two questions have been asked so far, and
    // one build over three sounds answered both.
    EXPECT_EQ(fakes.tasks[0]->folderIndexBuilds, (std::vector<std::size_t>{3}));
    setItems(sounds("Door Creak", 5));
    EXPECT_EQ(model->folderPoolIndex().rootName, "My Sounds");
    // The new items made the kept index stale, so exactly one more build ran, over five sounds.
    EXPECT_EQ(fakes.tasks[0]->folderIndexBuilds, (std::vector<std::size_t>{3, 5}));
}

TEST_F(LibraryPoolsTest, aLargeLibrarysFolderTreeIsBuiltOnThePoolAndATreeOfAReplacedListIsDropped) {
    openPools();
    model->library().rootURLOverride = folder / "My Sounds";
    // The first build waits until the test lets it go; every build counts the sounds it was given.
    auto gate = std::make_shared<std::promise<void>>();
    // A shared future can be copied into the callback, where a plain one could only be moved.
    std::shared_future<void> opened = gate->get_future().share();
    // Raised on the thread that builds and read on the test's thread, so it has to be atomic.
    std::atomic<int> builds = 0;
    fakes.tasks[0]->folderIndex = [opened, &builds](std::string rootName,
                                                    std::span<const LibrarySnapshot::Item> items) {
        // Only the first build waits at the gate; the build for the replacing list passes straight
        // through.
        if (builds++ == 0) {
            opened.wait();
        }
        NativeFolderPoolIndex index;
        index.rootName = std::move(rootName);
        // The count marks which list a tree was made from: `large` for the old one, `large + 1`
        // for the new one.
        index.counts["Pack"] = static_cast<std::int64_t>(items.size());
        return index;
    };
    // More sounds than the limit for doing the work at once, so the tree is built in the
    // background.
    const std::size_t large = LibraryPools::kImmediateGroupingLimit + 100;
    setItems(sounds("Door Creak", large));

    // Asked for, the tree is not there yet: it is being built off the main thread.
    EXPECT_EQ(model->builtFolderPoolIndex(), nullptr);
    // Keeps a handle on the first build, so that its end can be awaited after the model has moved
    // on to another.
    const Job<void> first = model->folderPoolIndexTask();
    ASSERT_TRUE(first.isValid());
    EXPECT_FALSE(first.isDone());
    EXPECT_EQ(model->builtFolderPoolIndex(), nullptr); // asking again starts no second build

    // The list is replaced while the first build runs: its tree is of the old list and never shown.
    setItems(sounds("Door Creak", large + 1));
    // Opened only after the list was replaced, so the first build is certain to finish too late.
    gate->set_value();
    ASSERT_TRUE(queue.runUntil([&] { return first.isDone(); }));
    queue.runPending();
    EXPECT_EQ(model->builtFolderPoolIndex(), nullptr);
    // This is the build for the new list, which the model follows now that the first tree has been
    // dropped.
    const Job<void> second = model->folderPoolIndexTask();
    ASSERT_TRUE(second.isValid());
    // Starts the count anew, so that it covers only the arrival of the second tree.
    changes = 0;
    ASSERT_TRUE(queue.runUntil([&] { return second.isDone(); }));
    queue.runPending();
    EXPECT_GT(changes, 0); // the pages were told
    const NativeFolderPoolIndex* built = model->builtFolderPoolIndex();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->rootName, "My Sounds");
    EXPECT_EQ(built->counts.at("Pack"), static_cast<std::int64_t>(large + 1));
    // The kept tree answers the synchronous question too, without building again.
    EXPECT_EQ(&model->folderPoolIndex(), built);
    // Two lists, two builds: the repeated questions in between added none.
    EXPECT_EQ(builds.load(), 2);
}

TEST_F(LibraryPoolsTest, aSmallLibrarysFolderTreeIsBuiltAtOnce) {
    openPools();
    setItems(sounds("Door Creak", 3));
    // Three sounds are below the limit, so the question itself builds the tree and returns it, and
    // there is no task to wait for.
    const NativeFolderPoolIndex* built = model->builtFolderPoolIndex();
    ASSERT_NE(built, nullptr);
    EXPECT_FALSE(model->folderPoolIndexTask().isValid());
    EXPECT_EQ(fakes.tasks[0]->folderIndexBuilds, (std::vector<std::size_t>{3}));
}

TEST_F(LibraryPoolsTest, coloursAreStoredAsGivenElseTheCatalogueElseByPositionOrHash) {
    openPools(
        smallCatalog(),
        {{"zavlib:pooledits", json::parse(R"({"whooshes": {"color": "banana"}, "doors": {"color": ""}})")}});
    // A position in the list picks the automatic colour directly. For an id outside the list its
    // hash modulo 10 does: "a" hashes to 97 and takes entry 7, and the empty id hashes to 0 and
    // takes entry 0.
    const std::map<std::string, std::string> expected{
        {"impacts", "#112233"},  // the catalogue's colour
        {"whooshes", "banana"},  // stored and returned as it is
        {"doors", "#FFCC00"},    // an empty edit colour: automatic by position (2), not the catalogue's
        {"ambience", "#34C759"}, // position 3
        {"misc", "#00C7BE"},     // position 4
        {"a", "#5856D6"},        // not in the list: hash 97
        {"", "#FF3B30"},         // hash 0
    };
    for (const auto& [id, colour] : expected) {
        EXPECT_EQ(model->poolColorHex(id), colour) << id;
    }
    // The stored colour is the value before any automatic choice: empty for "doors", although
    // poolColorHex shows a colour for it.
    EXPECT_EQ(model->storedPoolColor("doors"), "");
    EXPECT_EQ(model->storedPoolColor("impacts"), "#112233");
    EXPECT_EQ(model->poolColorHex("folder:A/B"),
              pool_values::automaticPoolColors()[NativeLibraryModel::nameColorHash(0, "folder:A/B") % 10]);

    const int before = changes;
    model->setPoolColor("ambience", "#abcdef");
    EXPECT_EQ(model->poolColorHex("ambience"), "#abcdef");
    EXPECT_EQ(changes, before + 1);
    // Clearing a colour removes it instead of storing an empty text, and a pool without other
    // edits loses its entry. "doors" then shows the catalogue's colour, which the empty edit had
    // hidden.
    model->setPoolColor("doors", std::nullopt);
    model->setPoolColor("ambience", std::nullopt);
    EXPECT_EQ(model->state()["zavlib:pooledits"], json::parse(R"({"whooshes": {"color": "banana"}})"));
    EXPECT_EQ(model->poolColorHex("doors"), "#445566");
}

TEST_F(LibraryPoolsTest, recolouringKeepsTheOtherWellFormedEditsOfAMalformedValue) {
    openPools(smallCatalog(), {{"zavlib:pooledits",
                                json::parse(R"({"impacts": {"name": "Hits", "color": 7}, "doors": 3})")}});
    // The colour 7 is not a text and makes the whole value unreadable, so the well-formed name
    // beside it is ignored too.
    EXPECT_EQ(model->poolName("impacts"), "Impacts");
    // Writing one colour rebuilds the value from the parts that can be read: the name "Hits"
    // stays, while the colour 7 and the entry of "doors" go. The name shows again from then on.
    model->setPoolColor("ambience", "#000000");
    EXPECT_EQ(model->state()["zavlib:pooledits"],
              json::parse(R"({"impacts": {"name": "Hits"}, "ambience": {"color": "#000000"}})"));
    EXPECT_EQ(model->poolName("impacts"), "Hits");
}

TEST_F(LibraryPoolsTest, browsingModeIsFoldersOnlyForThatText) {
    using Mode = NativeLibraryModel::PoolBrowsingMode;
    for (const auto& [stored, mode] : std::vector<std::pair<json, Mode>>{{nullptr, Mode::automatic},
                                                                         {"folders", Mode::folders},
                                                                         {"Folders", Mode::automatic},
                                                                         {1, Mode::automatic},
                                                                         {"automatic", Mode::automatic}}) {
        // A null in the table stands for a missing key, so that case opens with an empty state and
        // not with a stored null.
        openPools(smallCatalog(), stored.is_null() ? json::object() : json{{"native:pool-browsing", stored}});
        EXPECT_EQ(model->poolBrowsingMode(), mode) << stored.dump();
        model->shutDown();
    }
    openPools(smallCatalog(), json::object());
    const int before = changes;
    // Automatic already applies, so setting it writes no key and tells nobody.
    model->setPoolBrowsingMode(Mode::automatic);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(model->stateValue("native:pool-browsing"), nullptr);
    model->setPoolBrowsingMode(Mode::folders);
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(model->state()["native:pool-browsing"], "folders");
    EXPECT_EQ(LibraryPools::browsingModeFromString("folders"), Mode::folders);
    // The text has to match exactly, case included. The parser reports an unknown text as nullopt;
    // reading the state is what turns it into automatic.
    EXPECT_EQ(LibraryPools::browsingModeFromString("Folders"), std::nullopt);
}

TEST_F(LibraryPoolsTest, poolsDidChangeDropsPlacementsRaisesBothRevisionsStartsScoringThenTellsThePages) {
    openPools();
    setItems(sounds("Door Creak", 2));
    // Fills the cache, so that finding it empty in the callback proves that poolsDidChange cleared
    // it.
    EXPECT_EQ(model->poolID(model->items()[0]), "doors");
    const auto list = model->listRevision();
    const auto metadata = model->searchMetadataRevision();
    bool checked = false;
    // The checks sit inside the callback because the order is what counts: pages that read the
    // model when told must find the cache dropped, both revisions raised and the scoring started.
    model->onChange = [&] {
        EXPECT_TRUE(model->content().inferredPools.empty());
        EXPECT_EQ(model->listRevision(), list + 1);
        EXPECT_EQ(model->searchMetadataRevision(), metadata + 1);
        EXPECT_TRUE(model->poolPlacementRunning());
        checked = true;
    };
    model->poolsDidChange();
    // Shows that the callback ran at all, and before the queue did: the pages are told within the
    // call and do not wait for the scores.
    EXPECT_TRUE(checked);
    queue.runPending();
    ASSERT_EQ(scorer().batches.size(), 1u);
    EXPECT_EQ(scorer().batches[0],
              (std::vector<std::string>{"Impacts: impact, hit, slam, thud", "Whooshes: whoosh, swish",
                                        "Doors: door, creak, hinge", "Ambience: rain, wind, room"}));
    EXPECT_FALSE(model->poolPlacementRunning());
    // The callback refers to locals of this test, so it is removed before they go out of scope.
    model->onChange = nullptr;
}

TEST_F(LibraryPoolsTest, affinityTextPrefersADescriptionThenNameAndSixKeywords) {
    const json catalog =
        json::parse(R"({"pools": [["many", "Many", ["a1", "a2", "a3", "a4", "a5", "a6", "a7"]],
                                                    ["bare", "Bare", []], ["misc", "Misc", []]]})");
    openPools(catalog,
              {{"native:custom-pools", json::parse(R"([["custom-aaaaaaaa", "Rain"]])")},
               {"zavlib:pooledits",
                json::parse(R"({"bare": {"description": "a quiet room"}, "many": {"description": ""}})")}});
    // An empty description counts as none, unlike an empty name. "many" therefore falls back to
    // its name and the first six of its seven keywords.
    EXPECT_EQ(model->poolAffinityText("many"), "Many: a1, a2, a3, a4, a5, a6");
    EXPECT_EQ(model->poolAffinityText("bare"), "a quiet room");
    // A pool without keywords gives its name alone, with no colon after it.
    EXPECT_EQ(model->poolAffinityText("custom-aaaaaaaa"), "Rain");
}

// ---- Placement ------------------------------------------------------------------------------------------

TEST_F(LibraryPoolsTest, aManualPlacementComesFirstIsNeverCachedAndReadsAsMiscOnceItsPoolIsDeleted) {
    openPools();
    setItems({sound("Pack/Door Creak 1.wav")});
    const auto& door = model->items()[0];
    model->setStateValue(placementKey(door), "impacts");
    EXPECT_EQ(model->poolID(door), "impacts");
    // Only inferred pools enter the cache. A placement is read from the state each time, so the
    // changes below take effect without clearing anything.
    EXPECT_FALSE(model->content().inferredPools.contains(door.id));
    model->setStateValue("native:deleted-pools", json::array({"impacts"}));
    EXPECT_EQ(model->poolID(door), "misc");
    model->setStateValue(placementKey(door), "custom-zzzzzzzz");
    // Only ids recorded as deleted read as "misc"; an id that no pool has is passed on as it is.
    EXPECT_EQ(model->poolID(door), "custom-zzzzzzzz");
    model->setStateValue(placementKey(door), 5); // not a text: no placement
    EXPECT_EQ(model->poolID(door), "doors");
}

TEST_F(LibraryPoolsTest, inferredPoolsAreCachedAndADeletedChoiceIsCachedAsMisc) {
    openPools();
    setItems({sound("Pack/Door Creak 1.wav"), sound("Pack/Thing 1.wav"), sound("Door Slam/Whoosh 1.wav")});
    const auto items = model->items();
    EXPECT_EQ(model->poolID(items[0]), "doors");
    EXPECT_EQ(model->poolID(items[1]), "misc");
    EXPECT_EQ(model->poolID(items[2]), "impacts"); // three pools tie at 2: the first wins
    EXPECT_EQ(model->content().inferredPools.at(items[0].id), "doors");
    // Plants a pool the words would not choose. Getting it back shows that the second question
    // reads the cache and does not infer again.
    model->content().inferredPools[items[0].id] = "whooshes";
    EXPECT_EQ(model->poolID(items[0]), "whooshes");

    model->setStateValue("native:deleted-pools", json::array({"doors"}));
    // Cleared by hand so that the next question infers again, now with "doors" deleted.
    model->content().inferredPools.clear();
    EXPECT_EQ(model->poolID(items[0]), "misc");
    EXPECT_EQ(model->content().inferredPools.at(items[0].id), "misc");
    // The door sound, whose pool is deleted, and "Thing", which no word places; the third sound is
    // in "impacts".
    EXPECT_EQ(model->poolSoundCount("misc"), 2u);
}

TEST_F(LibraryPoolsTest, theClassifierPlacesASoundTheWordsLeaveInMisc) {
    openPools();
    setItems({sound("Pack/Thing 1.wav"), sound("Pack/Door Creak 1.wav")});
    const auto items = model->items();
    for (const auto& item : items) {
        // Both sounds get the same class, so a difference between their pools can come only from
        // their words.
        model->pools().soundClasses[item.id] = *SoundClasses::fromConfidences({{"rain", 0.5}});
    }
    EXPECT_EQ(model->soundClassPool(items[0]), "ambience");
    EXPECT_EQ(model->poolID(items[0]), "ambience");
    EXPECT_EQ(model->poolID(items[1]), "doors"); // words first
    model->setStateValue("native:deleted-pools", json::array({"ambience"}));
    model->content().inferredPools.clear();
    // The class still points to "ambience", but a deleted pool is no valid choice, so the sound
    // stays in "misc".
    EXPECT_EQ(model->poolID(items[0]), "misc");
}

TEST_F(LibraryPoolsTest, newAudioScoresPlaceSoundsAgainAndTheSameRequestIsNotScoredTwice) {
    openPools();
    setItems({sound("Pack/Thing 1.wav"), sound("Pack/Door Creak 1.wav")});
    const auto items = model->items();
    EXPECT_EQ(model->poolID(items[0]), "misc");
    // One score per pool prompt, in the order impacts, whooshes, doors, ambience: 2.5 speaks for
    // "ambience" and 9 for "doors".
    scorer().scores = {{items[0].id, {0, 0, 0, 2.5f}}, {items[1].id, {0, 0, 9, 0}}};
    model->content().audioValidIDs = {items[0].id, items[1].id};
    const auto list = model->listRevision();
    const int before = changes;
    model->startPoolAffinity();
    EXPECT_TRUE(model->poolPlacementRunning());
    queue.runPending();
    EXPECT_FALSE(model->poolPlacementRunning());
    EXPECT_EQ(model->pools().poolAffinityOrder(),
              (std::vector<std::string>{"impacts", "whooshes", "doors", "ambience"}));
    EXPECT_EQ(model->listRevision(), list + 1);
    EXPECT_EQ(changes, before + 1);
    // New scores drop the cached pools; otherwise the "misc" cached above would stay and the
    // scores would have no effect.
    EXPECT_TRUE(model->content().inferredPools.empty());
    EXPECT_EQ(model->poolID(items[0]), "ambience"); // misc moves to a clear audio choice
    EXPECT_EQ(model->poolID(items[1]), "doors");

    // Nothing the request depends on has changed, so no second batch is sent. Taking one id out of
    // the valid audio makes it a different request, and that one is scored.
    model->startPoolAffinity();
    queue.runPending();
    EXPECT_EQ(scorer().batches.size(), 1u);
    model->content().audioValidIDs.erase(items[1].id);
    model->startPoolAffinity();
    queue.runPending();
    EXPECT_EQ(scorer().batches.size(), 2u);
}

TEST_F(LibraryPoolsTest, aFailedOrEmptyScoringKeepsThePreviousScores) {
    openPools();
    setItems({sound("Pack/Thing 1.wav")});
    const std::string id = model->items()[0].id;
    scorer().scores = {{id, {0, 0, 0, 2.5f}}};
    // Stores one good result first, which the two rounds below must leave as it is.
    model->startPoolAffinity();
    queue.runPending();
    ASSERT_EQ(model->pools().poolAffinity().size(), 1u);
    // The scorer fails in the first round and returns no scores in the second.
    for (const bool fail : {true, false}) {
        scorer().failure = fail ? std::optional<std::string>("The scoring failed.") : std::nullopt;
        scorer().scores.clear();
        // Without a new id the request would equal the last one and be skipped, and the checks
        // below would pass without any scoring.
        model->content().audioValidIDs.insert(fail ? "x" : "y"); // a new request
        const auto list = model->listRevision();
        const int before = changes;
        model->startPoolAffinity();
        queue.runPending();
        EXPECT_FALSE(model->poolPlacementRunning());
        EXPECT_EQ(model->pools().poolAffinity().size(), 1u);
        EXPECT_EQ(model->listRevision(), list);
        EXPECT_EQ(changes, before);
        // The pool still follows from the first scores: "Thing" has no matching word and would be
        // in "misc" without them.
        EXPECT_EQ(model->poolID(model->items()[0]), "ambience");
    }
}

TEST_F(LibraryPoolsTest, twoLoadsOfTheSameLibraryAndAnalysisGiveTheSamePools) {
    // A sound the words leave in misc and the audio places, and one three pools tie on that the audio
    // breaks. In the first load the scoring cannot run the first time it is asked (the index was not
    // ready); the same request comes again once it is. The second load scores at once.
    const std::vector<LibrarySnapshot::Item> library{sound("Pack/Thing 1.wav"), sound("Door Slam/Whoosh 1.wav"),
                                                     sound("Pack/Door Creak 1.wav")};
    const auto load = [&](bool readyAtFirst) {
        openPools();
        setItems(library);
        const auto items = model->items();
        // By words alone the tie in "Door Slam/Whoosh 1.wav" would go to "impacts", the first of
        // the three; the 1.2 for "whooshes" decides it otherwise.
        scorer().scores = {{items[0].id, {0, 0, 0, 2.5f}}, {items[1].id, {0, 1.2f, 0, 0}}};
        scorer().failure = readyAtFirst ? std::nullopt : std::optional<std::string>("The index is not ready.");
        model->content().audioValidIDs = {items[0].id, items[1].id, items[2].id};
        model->startPoolAffinity();
        queue.runPending();
        scorer().failure.reset();
        // The same request as before. A failed scoring must not count as done, or the load that
        // was not ready at first would never get its scores.
        model->startPoolAffinity();
        queue.runPending();
        std::map<std::string, std::string> pools;
        for (const auto& item : items) {
            // Keyed by relative path, so that the results of separate loads can be compared.
            pools[item.rel] = model->poolID(item);
        }
        model->shutDown();
        model.reset();
        return pools;
    };
    const auto first = load(false);
    EXPECT_EQ(first, (std::map<std::string, std::string>{{"Pack/Thing 1.wav", "ambience"},
                                                         {"Door Slam/Whoosh 1.wav", "whooshes"},
                                                         {"Pack/Door Creak 1.wav", "doors"}}));
    EXPECT_EQ(load(true), first);
    EXPECT_EQ(load(false), first);
}

TEST_F(LibraryPoolsTest, aNewerScoringReplacesOneStillRunningAndLateResultsChangeNothing) {
    openPools();
    setItems({sound("Pack/Thing 1.wav")});
    const std::string id = model->items()[0].id;
    scorer().scores = {{id, {0, 0, 0, 2.5f}}};
    // The scorer now answers only after the queue's clock has moved by 1, which leaves time to
    // start a newer scoring in between.
    scorer().queue = &queue;
    scorer().delay = 1;
    model->startPoolAffinity();
    queue.runPending();
    // A handle on the first scoring, taken before the model replaces it, to see that it gets
    // cancelled.
    const Job<void> first = model->pools().poolAffinityTask();
    // Changes the request, since an equal one would not be scored again.
    model->content().audioValidIDs.insert("x");
    model->startPoolAffinity();
    EXPECT_TRUE(first.isCancelled());
    const auto list = model->listRevision();
    queue.runPending();
    EXPECT_TRUE(model->poolPlacementRunning()); // the cancelled task leaves the flag to the newer one
    queue.advance(1);
    EXPECT_FALSE(model->poolPlacementRunning());
    // One step and not two: only the newer scoring landed.
    EXPECT_EQ(model->listRevision(), list + 1);

    // Shutting down while a scoring runs: its result changes nothing.
    model->content().audioValidIDs.insert("y");
    model->startPoolAffinity();
    queue.runPending();
    scorer().scores = {{id, {3, 0, 0, 0}}};
    model->shutDown();
    const int before = changes;
    // Lets the delay pass, so the scorer's answer falls due after the shut-down. Neither the
    // change count nor the kept scores may move.
    queue.advance(1);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(model->pools().poolAffinity().at(id), (std::vector<float>{0, 0, 0, 2.5f}));
    model->startPoolAffinity(); // nothing starts after shut-down
    // The first scoring, its replacement and the one cut off by the shut-down; the call after it
    // adds none.
    EXPECT_EQ(scorer().batches.size(), 3u);
}

TEST_F(LibraryPoolsTest, aModelGoneWhileItsPoolsAreScoredIsLeftAlone) {
    openPools();
    setItems({sound("Pack/Thing 1.wav")});
    scorer().queue = &queue;
    scorer().delay = 1;
    model->startPoolAffinity();
    queue.runPending();
    model->shutDown();
    // Destroys the model while the scorer still owes its answer, so the task that receives it can
    // no longer count on a model.
    model.reset();
    // Goes past the delay of 1, so that the answer comes due with the model gone.
    queue.advance(2);
    EXPECT_EQ(scorer().batches.size(), 1u);
}

// ---- Grouping -------------------------------------------------------------------------------------------

TEST_F(LibraryPoolsTest, upTo512SoundsAreGroupedAtOnceInLibraryOrder) {
    openPools();
    // 300 and 212 make 512, the largest library that is grouped at once. The whooshes go in at
    // index 100, so the doors lie at 0 to 99 and 312 to 511.
    auto items = sounds("Door Creak", 300);
    const auto whooshes = sounds("Whoosh", 212);
    items.insert(items.begin() + 100, whooshes.begin(), whooshes.end());
    setItems(items);
    const auto* grouping = model->soundIDsByPool();
    ASSERT_NE(grouping, nullptr);
    ASSERT_EQ(grouping->size(), 2u);
    EXPECT_EQ(grouping->at("whooshes"), whooshes);
    EXPECT_EQ(grouping->at("doors").size(), 300u);
    // The door at index 100 is the first one after the whooshes: 100 + 212 = 312.
    EXPECT_EQ(grouping->at("doors")[100], items[312]);
    // The same pointer comes back, so the grouping is kept and not made again.
    EXPECT_EQ(model->soundIDsByPool(), grouping);
    // The revision rises when a background grouping lands; none was needed here.
    EXPECT_EQ(model->poolGroupingRevision(), 0);
}

TEST_F(LibraryPoolsTest, largerLibrariesAreGroupedInTheBackground) {
    openPools();
    // Two pools interleaved: each keeps its sounds in library order.
    auto items = sounds("Door Creak", 2000);
    const auto whooshes = sounds("Whoosh", 700);
    // Doors fill 0 to 899, whooshes 900 to 1599 and doors again 1600 to 2699.
    items.insert(items.begin() + 900, whooshes.begin(), whooshes.end());
    setItems(items);
    // A null pointer means the grouping is not ready yet; asking for it is also what starts it.
    EXPECT_EQ(model->soundIDsByPool(), nullptr);
    EXPECT_EQ(model->soundIDsByPool(), nullptr); // the same stamp: still running
    const int before = changes;
    ASSERT_TRUE(runFor([&] { return model->poolGroupingRevision() == 1; }));
    EXPECT_EQ(changes, before + 1);
    const auto* grouping = model->soundIDsByPool();
    ASSERT_NE(grouping, nullptr);
    ASSERT_EQ(grouping->size(), 2u);
    EXPECT_EQ(grouping->at("whooshes"), whooshes);
    // Puts the two runs of doors together around the 700 whooshes, which is the order the pool has
    // to keep.
    std::vector<LibrarySnapshot::Item> doors(items.begin(), items.begin() + 900);
    doors.insert(doors.end(), items.begin() + 1600, items.end());
    EXPECT_EQ(grouping->at("doors"), doors);
}

TEST_F(LibraryPoolsTest, waveformArrivalsDoNotRegroupButATagDoes) {
    openPools();
    setItems(sounds("Door Creak", 20));
    const auto first = model->items()[0];
    // Makes the first grouping, which the checks below expect to be kept or dropped.
    ASSERT_EQ(model->soundIDsByPool()->at("doors").size(), 20u);
    // A placement changed behind the model's back shows only once something makes the board regroup.
    model->content().inferredPools[first.id] = "impacts";
    model->content().storePeaks(first.id, PeakSnapshot{1.0, 48000, 1, {1, 2, 3}, std::nullopt});
    // The count stays at 20 because arriving peaks leave the grouping as it is, so the planted
    // pool is not seen yet.
    EXPECT_EQ(model->soundIDsByPool()->at("doors").size(), 20u);
    model->addTag("Loud", {first.id});
    // The tag makes the kept grouping stale. The next one reads the planted cache entry, and the
    // sound moves from "doors" to "impacts".
    EXPECT_EQ(model->soundIDsByPool()->at("doors").size(), 19u);
    EXPECT_EQ(model->soundIDsByPool()->at("impacts"), std::vector<LibrarySnapshot::Item>{first});
}

TEST_F(LibraryPoolsTest, aBackgroundGroupingOvertakenByAChangeNeverLands) {
    openPools();
    setItems(sounds("Door Creak", 20'000));
    EXPECT_EQ(model->soundIDsByPool(), nullptr);
    queue.runPending(); // the first slice
    ASSERT_EQ(model->poolGroupingRevision(), 0) << "20,000 sounds should take more than one slice";
    // Changes what the grouping was started for while it is part of the way through.
    model->addTag("Loud", {model->items()[0].id});
    const int before = changes;
    // Gives the overtaken grouping time to go on. It has to stop without raising the revision or
    // telling the pages.
    queue.advance(5);
    EXPECT_EQ(model->poolGroupingRevision(), 0);
    EXPECT_EQ(changes, before);
    // Nothing is ready, and this question starts a grouping for the present state. That one lands
    // as revision 1, since the overtaken one never counted.
    EXPECT_EQ(model->soundIDsByPool(), nullptr);
    ASSERT_TRUE(runFor([&] { return model->poolGroupingRevision() == 1; }));
    EXPECT_EQ(model->soundIDsByPool()->at("doors").size(), 20'000u);
}

TEST_F(LibraryPoolsTest, shuttingDownStopsTheGrouping) {
    openPools();
    setItems(sounds("Door Creak", 20'000));
    EXPECT_EQ(model->soundIDsByPool(), nullptr);
    queue.runPending();
    ASSERT_EQ(model->poolGroupingRevision(), 0);
    model->shutDown();
    // Slices still waiting would come due here; the revision stays at 0 because the shut-down
    // ended them.
    queue.advance(5);
    EXPECT_EQ(model->poolGroupingRevision(), 0);
}

// ---- Ranking pools for a typed query ---------------------------------------------------------------------

TEST_F(LibraryPoolsTest, poolMatchRankOrdersNameIdAndKeywordMatches) {
    openPools(smallCatalog(), {{"native:custom-pools",
                                json::parse(R"([["custom-aaaaaaaa", "Rain and Storm", ["drizzle", "thunder"]],
                                                                       ["custom-bbbbbbbb", "Äther Sounds"]])")}});
    struct Case {
        const char* pool;
        std::string query;
        std::optional<int> rank;
    };
    // Rank 0 is a match at the start of the name or the id, 1 a match later in the name, 2 a
    // keyword match and 3 a blank query; nullopt is no match. Queries are trimmed and compared
    // without regard to case, beyond ASCII too. A keyword matches in both directions: "drizz"
    // begins "drizzle", and "thunders" contains "thunder". Pattern characters stand for
    // themselves, and bytes that are not UTF-8 match nothing. An unknown pool is ranked by its id.
    const std::vector<Case> cases{
        {"custom-aaaaaaaa", "   ", 3},
        {"custom-aaaaaaaa", "", 3},
        {"custom-aaaaaaaa", "Rain", 0},
        {"custom-aaaaaaaa", "  rain\n", 0},
        {"custom-aaaaaaaa", "storm", 1},
        {"custom-aaaaaaaa", "drizz", 2},
        {"custom-aaaaaaaa", "thunders", 2},
        {"custom-aaaaaaaa", "CUSTOM-A", 0},
        {"custom-aaaaaaaa", "snow", std::nullopt},
        {"custom-aaaaaaaa", ".*", std::nullopt},
        {"custom-aaaaaaaa", "[rain]", std::nullopt},
        {"custom-aaaaaaaa", "\xFF\xFE", std::nullopt},
        {"custom-bbbbbbbb", "ÄTH", 0},
        {"custom-bbbbbbbb", "sound", 1},
        {"impacts", "thu", 2},
        {"nope", "no", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model->poolMatchRank(c.pool, c.query), c.rank) << c.pool << " / " << c.query;
    }
}

} // namespace
} // namespace zav
