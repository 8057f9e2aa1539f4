// The search entries task: one entry per sound in library order, built once per search metadata
// revision, captured in slices on the main queue, and superseded or stopped with a cancellation.

#include "SearchModelSupport.h"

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
    numberedLibrary(10);
    const auto first = model->searchEntries();
    const auto stamp = model->librarySearch().searchEntriesStamp();
    EXPECT_EQ(stamp, model->searchMetadataRevision());
    model->searchEntries();
    EXPECT_FALSE(first.isCancelled());
    ASSERT_TRUE(finish(first));
    const auto entriesBefore = first.result();
    EXPECT_EQ(model->searchEntries().result(), entriesBefore); // the very same list

    model->setStateValue("zavlib:name:someone", "Renamed");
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

} // namespace
} // namespace zav::testing
