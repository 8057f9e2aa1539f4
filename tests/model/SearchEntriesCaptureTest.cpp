// The search entries task: one entry per sound in library order, built once per search metadata
// revision, captured in slices on the main queue, and superseded or stopped with a cancellation.

#include "SearchModelSupport.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchTable.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class SearchEntriesCaptureTest : public SearchModelFixture {
protected:
    void SetUp() override { openSearchModel(); }

    // Runs the main queue one item at a time until `job` ended; how many items ran.
    template <class T>
    int stepsUntilDone(const Job<T>& job) {
        int steps = 0;
        while (!job.isDone()) {
            if (!queue.runNext()) {
                queue.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(0.01));
                continue;
            }
            ++steps;
        }
        return steps;
    }

    template <class T>
    static bool endedCancelled(const Job<T>& job) {
        try {
            job.result();
        } catch (const CancellationError&) {
            return true;
        }
        return false;
    }
};

TEST_F(SearchEntriesCaptureTest, anEmptyLibraryGivesNoEntries) {
    EXPECT_TRUE(entries()->empty());
}

TEST_F(SearchEntriesCaptureTest, eachSoundGetsOneEntryInLibraryOrderFromWhatTheModelKnows) {
    const auto items =
        setLibrary({"Impacts/Metal/Pipe Hit.wav", "Whooshes/Fast Swoosh.wav", "Misc/Thing.wav"});
    const auto& pipe = items[0];
    const auto& swoosh = items[1];
    const auto& thing = items[2];
    model->setStateValue("zavlib:name:" + pipe.id, "Heavy Pipe");
    model->addTag("clang", {pipe.id});
    PeakSnapshot peaks;
    peaks.d = 2.5;
    model->content().storePeaks(swoosh.id, peaks);
    NativeSearchMeasurement measured;
    measured.centroid = 4000;
    measured.isProfiled = true;
    model->content().measurements[pipe.id] = measured;
    model->content().soundClasses[thing.id] =
        *SoundClasses::fromConfidences({{"dog_bark", 0.9}, {"rain", 0.3}});

    const auto list = entries();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].item, pipe);
    EXPECT_EQ((*list)[1].item, swoosh);
    EXPECT_EQ((*list)[2].item, thing);
    EXPECT_EQ((*list)[0].title, "Heavy Pipe");
    EXPECT_EQ((*list)[0].savedTags, std::vector<std::string>{"clang"});
    ASSERT_TRUE((*list)[0].measurement.has_value());
    EXPECT_EQ((*list)[0].measurement->centroid, 4000);
    EXPECT_EQ((*list)[1].duration, 2.5);
    EXPECT_EQ((*list)[0].duration, 0); // no stored waveform
    EXPECT_FALSE((*list)[1].measurement.has_value());
    EXPECT_EQ((*list)[1].pool, model->poolID(swoosh));
    EXPECT_EQ((*list)[1].pool, "whooshes");
    EXPECT_TRUE((*list)[0].heard.empty()); // no classes
    EXPECT_EQ((*list)[2].heard, SoundClasses::fromConfidences({{"dog_bark", 0.9}})->labelText(0.7));
    EXPECT_FALSE((*list)[2].heard.empty());
}

TEST_F(SearchEntriesCaptureTest, theSavedPoolFollowsHandPlacementAndDeletedPools) {
    const auto items = setLibrary({"Impacts/Hit.wav", "Whooshes/Swoosh.wav", "Misc/Thing.wav"});
    const auto& hit = items[0];
    const auto& swoosh = items[1];
    const auto& thing = items[2];
    EXPECT_EQ(model->savedPool(hit), std::nullopt);
    EXPECT_EQ(model->savedPool(thing), std::nullopt);

    model->setStateValue("zavlib:pool:" + hit.id, "ui");
    EXPECT_EQ(model->savedPool(hit), "ui");
    model->setStateValue("native:deleted-pools", nlohmann::json::array({"ui"}));
    EXPECT_EQ(model->savedPool(hit), "misc");
    EXPECT_EQ(model->savedPool(thing), "misc"); // in the catch-all pool once a pool was deleted
    EXPECT_EQ(model->savedPool(swoosh), std::nullopt);
    model->setStateValue("zavlib:pool:" + swoosh.id, 12); // not a text: not placed by hand
    EXPECT_EQ(model->savedPool(swoosh), std::nullopt);
}

TEST_F(SearchEntriesCaptureTest, theSameRevisionSharesOneTaskAndANewOneReplacesIt) {
    const auto items = numberedLibrary(10);
    const auto first = model->searchEntries();
    const auto stamp = model->librarySearch().searchEntriesStamp();
    EXPECT_EQ(stamp, model->searchMetadataRevision());
    model->searchEntries();
    EXPECT_FALSE(first.isCancelled());
    ASSERT_TRUE(finish(first));
    const auto entriesBefore = first.result();
    EXPECT_EQ(model->searchEntries().result(), entriesBefore); // the very same list

    model->setStateValue("zavlib:name:" + items[3].id, "Renamed");
    const auto second = model->searchEntries();
    EXPECT_EQ(model->librarySearch().searchEntriesStamp(), stamp + 1);
    ASSERT_TRUE(finish(second));
    EXPECT_NE(second.result(), entriesBefore);
}

TEST_F(SearchEntriesCaptureTest, aLargeLibraryIsCapturedInSeveralTurnsOfTheMainQueue) {
    numberedLibrary(20000);
    const auto job = model->searchEntries();
    const int steps = stepsUntilDone(job);
    EXPECT_GT(steps, 2);
    EXPECT_EQ(job.result()->size(), 20000u);
}

TEST_F(SearchEntriesCaptureTest, aRenameDuringTheCaptureEndsItWithACancellationAndNoMessage) {
    const auto items = numberedLibrary(20000);
    model->setQuery("chime");
    const auto job = model->searchEntries();
    const auto run = model->startInteractiveSearch(std::nullopt, true);
    ASSERT_TRUE(run.has_value());
    queue.runNext(); // the first slice
    ASSERT_FALSE(job.isDone());
    const auto statusBefore = model->searchStatus();
    model->setStateValue("zavlib:name:" + items[5].id, "Renamed");
    ASSERT_TRUE(finish(job));
    EXPECT_TRUE(endedCancelled(job));
    ASSERT_TRUE(finish(*run));
    queue.runPending();
    EXPECT_EQ(model->searchStatus(), statusBefore);
    EXPECT_EQ(model->interactiveResults(std::nullopt, true, false), nullptr);
}

TEST_F(SearchEntriesCaptureTest, aRescanDuringTheCaptureNeverReadsTheOldList) {
    numberedLibrary(20000);
    const auto job = model->searchEntries();
    queue.runNext();
    ASSERT_FALSE(job.isDone());
    // The old items are freed here; a capture that kept them would read freed memory (asan).
    numberedLibrary(30, "Other");
    ASSERT_TRUE(finish(job));
    EXPECT_TRUE(endedCancelled(job));
    EXPECT_EQ(entries()->size(), 30u);
}

TEST_F(SearchEntriesCaptureTest, aListReplacedWithoutItsBookkeepingStillStopsTheCapture) {
    numberedLibrary(20000);
    const auto job = model->searchEntries();
    queue.runNext();
    ASSERT_FALSE(job.isDone());
    model->content().setItems({search_fixture::makeItem("A/One.wav")});
    model->content().resetDerivedState();
    ASSERT_TRUE(finish(job));
    EXPECT_TRUE(endedCancelled(job));
}

TEST_F(SearchEntriesCaptureTest, shutDownAndTheModelsEndCancelTheCapture) {
    numberedLibrary(20000);
    const auto job = model->searchEntries();
    queue.runNext();
    model->shutDown();
    ASSERT_TRUE(finish(job));
    EXPECT_TRUE(endedCancelled(job));

    openSearchModel();
    numberedLibrary(20000);
    const auto orphan = model->searchEntries();
    queue.runNext();
    model.reset();
    ASSERT_TRUE(finish(orphan));
    EXPECT_TRUE(endedCancelled(orphan));
}

// ---- Changes the model pins to sounds: only their entries are rebuilt -----------------------------------

class IncrementalEntriesTest : public SearchEntriesCaptureTest {
protected:
    void SetUp() override {
        SearchEntriesCaptureTest::SetUp();
        // Three sibling folders make kinds; the rest of the sounds sit beside them.
        items = setLibrary({"Impacts/Metal/Pipe Hit.wav", "Impacts/Wood/Plank Knock.wav",
                            "Impacts/Glass/Bottle Clink.wav", "Whooshes/Fast Swoosh.wav",
                            "Ambience/Rain Loop.wav", "Misc/Thing.wav"});
        model->addTag("clang", {items[0].id});
        model->setStateValue("zavlib:name:" + items[4].id, "Soft Rain");
        base = entries();
        ASSERT_TRUE(model->librarySearch().entriesChange().all);
        ASSERT_TRUE((*base)[0].kind.has_value()); // the fixture's kinds are kept by every rebuild
    }

    // A change the model does not pin to sounds, of nothing at all.
    void raiseForEverySound() { model->content().setPeaks(model->peaks()); }

    // The entries a full capture makes now, from every sound's input read afresh.
    LibrarySearch::Entries fullCapture() {
        raiseForEverySound();
        const auto list = entries();
        EXPECT_TRUE(model->librarySearch().entriesChange().all);
        return *list;
    }

    // The positions of the sounds with these indexes.
    static std::vector<std::size_t> positions(std::initializer_list<std::size_t> indexes) {
        return std::vector<std::size_t>(indexes);
    }

    static void expectSameEntries(const LibrarySearch::Entries& actual, const LibrarySearch::Entries& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t index = 0; index < actual.size(); ++index) {
            EXPECT_EQ(actual[index], expected[index]) << "entry " << index;
            // Equality leaves the collation key out: a rebuilt title must carry its own.
            EXPECT_EQ(actual[index].titleKey.bytes, expected[index].titleKey.bytes) << "entry " << index;
            EXPECT_TRUE(actual[index].titleKey.computed);
        }
    }

    std::vector<LibrarySnapshot::Item> items;
    LibrarySearch::SharedEntries base;
};

TEST_F(IncrementalEntriesTest, eachPinnedChangeRebuildsOnlyItsSoundsAndEqualsAFullCapture) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::vector<std::size_t> rebuilt;
    };
    const std::vector<Case> cases = {
        {"a tag added", [&] { model->addTag("metal", {items[0].id, items[2].id}); }, positions({0, 2})},
        {"a tag removed", [&] { model->removeTag("clang", {items[0].id}); }, positions({0})},
        {"a tag renamed", [&] { model->renameTag("metal", "steel"); }, positions({0, 2})},
        {"a rename", [&] { model->setStateValue("zavlib:name:" + items[3].id, "Quick Swish"); }, positions({3})},
        {"a display name removed", [&] { model->setStateValue("zavlib:name:" + items[4].id, nullptr); },
         positions({4})},
        {"a hand placement", [&] { model->moveSoundsToPool({items[5].id, items[1].id}, "whooshes"); },
         positions({1, 5})},
        {"a placement key", [&] { model->setStateValue("zavlib:pool:" + items[3].id, "ui"); }, positions({3})},
        {"a waveform", [&] {
             PeakSnapshot peaks;
             peaks.d = 0.2; // short: an automatic tag
             model->content().storePeaks(items[2].id, peaks);
         },
         positions({2})},
        {"a sound outside the library", [&] { model->setStateValue("zavlib:name:gone", "Nobody"); }, {}},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.change);
        const auto before = entries();
        const std::int64_t previous = model->searchMetadataRevision();
        change.apply();
        const auto after = entries();
        const LibrarySearch::EntriesChange& recorded = model->librarySearch().entriesChange();
        EXPECT_FALSE(recorded.all);
        EXPECT_EQ(recorded.positions, change.rebuilt);
        EXPECT_EQ(recorded.previousRevision, previous);
        EXPECT_EQ(recorded.revision, model->searchMetadataRevision());
        if (change.rebuilt.empty()) {
            EXPECT_EQ(after, before); // nothing shown changed: the very same list
        }
        const LibrarySearch::Entries incremental = *after;
        expectSameEntries(incremental, fullCapture());
    }
    EXPECT_EQ((*entries())[0].savedTags, std::vector<std::string>{"steel"});
    EXPECT_EQ((*entries())[3].title, "Quick Swish");
}

TEST_F(IncrementalEntriesTest, changesOfSeveralRevisionsAddUpWhenAnEarlierTaskWasSuperseded) {
    model->addTag("wet", {items[4].id});
    const auto superseded = model->searchEntries(); // never finishes: the next change replaces it
    model->setStateValue("zavlib:name:" + items[1].id, "Board Knock");
    model->moveSoundsToPool({items[0].id}, "ambience");
    const auto list = entries();
    EXPECT_TRUE(endedCancelled(superseded));
    EXPECT_EQ(model->librarySearch().entriesChange().positions, positions({0, 1, 4}));
    const LibrarySearch::Entries incremental = *list;
    expectSameEntries(incremental, fullCapture());
}

TEST_F(IncrementalEntriesTest, aListNobodyHoldsIsUpdatedInPlaceAndAHeldOneNeverChanges) {
    // Nothing but the model holds the list: the new revision's list reuses its entries.
    const NativeSearchEntry* storage = base->data();
    base.reset();
    model->addTag("ring", {items[2].id});
    auto updated = entries();
    EXPECT_EQ(updated->data(), storage);
    EXPECT_EQ((*updated)[2].savedTags, std::vector<std::string>{"ring"});

    // A search that still reads the list (a keystroke being answered) keeps reading that revision, whole,
    // while the next revision's list is made beside it.
    const LibrarySearch::SharedEntries held = updated;
    const LibrarySearch::Entries heldContent = *held;
    updated.reset();
    model->addTag("chime", {items[2].id});
    model->setStateValue("zavlib:name:" + items[0].id, "Heavy Pipe");
    const auto next = entries();
    EXPECT_NE(next->data(), held->data());
    expectSameEntries(*held, heldContent);
    EXPECT_EQ((*held)[2].savedTags, std::vector<std::string>{"ring"});
    EXPECT_EQ((*next)[2].savedTags, (std::vector<std::string>{"ring", "chime"}));
    EXPECT_EQ((*next)[0].title, "Heavy Pipe");
    expectSameEntries(*next, fullCapture());

    // A ranking over the held list answers from its revision; over the new one it finds the new tag.
    const NativeSearchConfiguration configuration = readSearchConfiguration(model->state(), model->catalog());
    const auto plan = interpretSearchQuery("chime", configuration, model->searchTranslationRules()).plan;
    const auto oldRows = computeSearchRows(*held, plan, {}, {}, nullptr, {}, true);
    const auto newRows = computeSearchRows(*entries(), plan, {}, {}, nullptr, {}, true);
    EXPECT_TRUE(oldRows.rows.empty());
    ASSERT_EQ(newRows.rows.size(), 1u);
    EXPECT_EQ(newRows.rows.front().id, items[2].id);
}

TEST_F(SearchEntriesCaptureTest, theTableFollowsATagChangeInTheSliceOfItsSoundAlone) {
    // More sounds than one slice of the table holds: a tag on one sound makes only its slice again, and
    // the table equals one made afresh from the new entries.
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < NativeSearchTable::kSliceSize + 300; ++i) {
        paths.push_back("Pack/Folder " + std::to_string(i / 100) + "/Sound " + std::to_string(i) + ".wav");
    }
    const std::vector<LibrarySnapshot::Item> items = setLibrary(paths);
    auto tableNow = [&] {
        const auto job = model->searchTable();
        EXPECT_TRUE(finish(job));
        return job.result();
    };
    const auto before = tableNow();
    ASSERT_EQ(before->sliceCount(), 2u);
    model->addTag("zebra", {items[NativeSearchTable::kSliceSize + 10].id});
    const auto after = tableNow();
    ASSERT_FALSE(model->librarySearch().entriesChange().all);
    EXPECT_EQ(&after->slice(0), &before->slice(0)) << "the first slice is shared";
    EXPECT_NE(&after->slice(1), &before->slice(1));
    const auto fresh = NativeSearchTable::make(*entries());
    for (std::size_t slice = 0; slice < fresh->sliceCount(); ++slice) {
        EXPECT_EQ(after->slice(slice).words, fresh->slice(slice).words);
        EXPECT_EQ(after->slice(slice).wordIDs, fresh->slice(slice).wordIDs);
        EXPECT_EQ(after->slice(slice).narrowWordIDs, fresh->slice(slice).narrowWordIDs);
    }
    // The next keystroke finds the sound by its new tag.
    model->setQuery("zebra");
    runInteractive();
    const NativeSearchRows* rows = model->interactiveResults(std::nullopt, true, false);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(rows->rows.front().id, items[NativeSearchTable::kSliceSize + 10].id);
}

TEST_F(IncrementalEntriesTest, changesTheModelCannotPinMakeTheEntriesAnew) {
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const std::vector<Case> cases = {
        {"an undone tag", [&] {
             model->addTag("undone", {items[1].id});
             model->editUndoManager().undo();
         }},
        {"a new pool", [&] { model->createCustomPool("Foley"); }},
        {"measurements", [&] {
             NativeSearchMeasurement measured;
             measured.centroid = 3000;
             measured.isProfiled = true;
             model->content().measurements[items[1].id] = measured;
             raiseForEverySound();
         }},
        {"a rescan with a new sound", [&] {
             auto more = items;
             more.push_back(search_fixture::makeItem("Impacts/Stone/Rock Hit.wav"));
             setItems(more);
         }},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.change);
        entries();
        change.apply();
        const LibrarySearch::Entries made = *entries();
        EXPECT_TRUE(model->librarySearch().entriesChange().all);
        expectSameEntries(made, fullCapture());
    }
    EXPECT_EQ(entries()->size(), items.size() + 1);
}

TEST_F(IncrementalEntriesTest, aTagEditOfAnUnreadableTagMapBringsBackEverySoundsTags) {
    // A stored tag map with one entry of the wrong kind reads as empty; editing it drops that entry and
    // every other sound's tags come back, so the edited sound is not the only one that changed.
    nlohmann::json tags = nlohmann::json::object();
    tags[items[0].id] = nlohmann::json::array({"clang"});
    tags[items[3].id] = nlohmann::json::array({"swish"});
    tags["broken"] = 12;
    model->setStateValue("zavlib:tags", tags);
    EXPECT_TRUE(entries()->at(3).savedTags.empty());
    model->addTag("fresh", {items[5].id});
    const LibrarySearch::Entries made = *entries();
    EXPECT_TRUE(model->librarySearch().entriesChange().all);
    EXPECT_EQ(made[3].savedTags, std::vector<std::string>{"swish"});
    expectSameEntries(made, fullCapture());
}

TEST_F(IncrementalEntriesTest, aListReplacedWithoutItsBookkeepingIsNeverPatched) {
    // The same sounds in another order, without the new revisions a rescan raises: positions found in the
    // new list must not be applied to the entries of the old one.
    auto reordered = items;
    std::reverse(reordered.begin(), reordered.end());
    model->content().setItems(reordered);
    model->addTag("late", {items[1].id});
    const LibrarySearch::Entries made = *entries();
    EXPECT_TRUE(model->librarySearch().entriesChange().all);
    EXPECT_EQ(made[4].item, items[1]);
    EXPECT_EQ(made[4].savedTags, std::vector<std::string>{"late"});
    expectSameEntries(made, fullCapture());
}

TEST_F(IncrementalEntriesTest, tooManyNamedSoundsMakeTheEntriesAnew) {
    const auto many = numberedLibrary(2000);
    entries();
    std::set<std::string> ids;
    for (std::size_t index = 0; index < 600; ++index) {
        ids.insert(many[index * 3].id);
    }
    model->addTag("bulk", ids);
    const LibrarySearch::Entries made = *entries();
    EXPECT_TRUE(model->librarySearch().entriesChange().all);
    EXPECT_EQ(made[3].savedTags, std::vector<std::string>{"bulk"});

    model->addTag("few", {many[7].id, many[9].id});
    entries();
    EXPECT_EQ(model->librarySearch().entriesChange().positions, positions({7, 9}));
}

TEST_F(IncrementalEntriesTest, aLibraryWithARepeatedSoundIDIsAlwaysMadeAnew) {
    auto repeated = items;
    repeated.push_back(items[0]);
    setItems(repeated);
    entries();
    model->addTag("twice", {items[0].id});
    const LibrarySearch::Entries made = *entries();
    EXPECT_TRUE(model->librarySearch().entriesChange().all);
    EXPECT_EQ(made.back().savedTags, (std::vector<std::string>{"clang", "twice"}));
    EXPECT_EQ(made.front().savedTags, made.back().savedTags);
}

} // namespace
} // namespace zav::testing
