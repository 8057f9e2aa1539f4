/*
 * Runs quick searches, pool counts and assistant searches over a library of five sounds and checks
 * which rows come back and when a search ends without any. A search is a job that moves on as the
 * test drives its queues, through settle() or single steps, so a test can change the model between
 * two steps. Setting the model's own peaks again moves the metadata revision on, which makes
 * entries requested for the earlier revision stale. A quick search overtaken in this way has no
 * result and raises quickSearchRestarts(); a cancelled one has no result and leaves the flag down.
 */
#include "SmartSearchFixture.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class QuickSearchTest : public SmartSearchFixture {
protected:
    void SetUp() override {
        openSmartModel();
        // Background work goes to the test's own queue, so the tests decide when it runs.
        model->smartSearch().setBackgroundExecutor(&queue);
        // The returned items follow the order of these paths, and the tests rely on that: items[0]
        // is "rain b", items[3] is "door rain".
        items = setLibrary({"Weather/rain b.wav", "Weather/Rain 10.wav", "Weather/Rain 2.wav",
                            "Doors/door rain.wav", "Doors/Door slam.wav"});
        doors = *model->createCustomPool("Doors");
        model->moveSoundsToPool({items[3].id, items[4].id}, doors);
        settle();
    }

    // The first text feeds the meaning list, the second, as typed, the name list. An empty
    // optional as the result means that the search was given up, which differs from a result with
    // no rows.
    std::optional<NativeSearchResultSets> quick(const std::string& expanded, const std::string& query,
                                                std::optional<std::string> pool = std::nullopt,
                                                std::optional<std::set<std::string>> sounds = std::nullopt,
                                                int limit = 40) {
        auto job = start(model->quickSearchRows(expanded, query, std::move(pool), std::move(sounds), limit));
        settle();
        EXPECT_TRUE(job.isDone());
        return job.result();
    }
    // Keeps the order of the rows, so comparing the ids checks the sorting as well.
    static std::vector<std::string> ids(const NativeSearchRows& rows) {
        std::vector<std::string> result;
        for (const auto& row : rows.rows) {
            result.push_back(row.id);
        }
        return result;
    }

    std::vector<LibrarySnapshot::Item> items;
    std::string doors;
};

TEST_F(QuickSearchTest, anEmptyQueryListsTheScopeInTitleOrderInBothSets) {
    const auto all = quick("", "", std::nullopt, std::nullopt, 3);
    ASSERT_TRUE(all);
    // File-browser order: "door rain", "Door slam", "Rain 2", "Rain 10", "rain b"; cut to 3.
    EXPECT_EQ(ids(all->meaning), (std::vector<std::string>{items[3].id, items[4].id, items[2].id}));
    EXPECT_EQ(all->meaning, all->name);

    const auto pooled = quick("", "", doors);
    ASSERT_TRUE(pooled);
    EXPECT_EQ(ids(pooled->meaning), (std::vector<std::string>{items[3].id, items[4].id}));
    // Pool and sound set both narrow the scope: the pool holds items 3 and 4, the set items 3 and
    // 0, which leaves item 3.
    const auto both = quick("", "", doors, std::set<std::string>{items[3].id, items[0].id});
    ASSERT_TRUE(both);
    EXPECT_EQ(ids(both->name), (std::vector<std::string>{items[3].id}));
    EXPECT_FALSE(model->quickSearchRestarts());
}

TEST_F(QuickSearchTest, theSmartModesSearchByMeaningAndSoundAndTheNameModesDoNot) {
    saveSoundIndex({items[0]}, {items[1], items[4]});
    model->content().audioValidIDs = {items[0].id, items[1].id, items[4].id};
    struct Case {
        std::string mode;
        std::string columns;
        bool meaning;
        bool sound;
    };
    // Search by sound needs both the "balanced" mode and all columns; limiting the columns to the
    // name drops it but keeps the search by meaning.
    const std::vector<Case> cases = {
        {"balanced", "all", true, true},
        {"balanced", "name", true, false},
        {"keyword", "all", false, false},
        {"name", "all", false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mode + " " + test.columns);
        model->setStateValue("native:search-mode", test.mode);
        model->setStateValue("native:search-columns", test.columns);
        // The counters run on across the cases, so each case compares with the value read just
        // before its search.
        const int lookups = sentence->lookups.load();
        const int predictions = soundModels.textPredictions.load();
        const auto result = quick("rain", "rain");
        ASSERT_TRUE(result);
        EXPECT_EQ(sentence->lookups.load() > lookups, test.meaning);
        EXPECT_EQ(soundModels.textPredictions.load() > predictions, test.sound);
        EXPECT_FALSE(result->name.rows.empty());
        EXPECT_LE(result->meaning.rows.size(), 40u);
    }
    // A short query searches neither way, in any mode.
    model->setStateValue("native:search-mode", "balanced");
    // The last case left the mode at "name", which makes no lookups anyway. Back in "balanced", an
    // unchanged counter shows that the length of the query is what stops them.
    const int lookups = sentence->lookups.load();
    ASSERT_TRUE(quick("ra", "ra"));
    EXPECT_EQ(sentence->lookups.load(), lookups);
}

TEST_F(QuickSearchTest, theNameListTakesTheQueryAsTypedAndTheMeaningListItsTranslation) {
    const auto result = quick("pluie rain", "pluie");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->name.rows.empty()) << "no sound is named after the query as typed";
    EXPECT_FALSE(result->meaning.rows.empty());
    // Four titles contain "rain", so the limit of 2 really cuts, and it applies to each list
    // separately.
    const auto limited = quick("rain", "rain", std::nullopt, std::nullopt, 2);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->meaning.rows.size(), 2u);
    EXPECT_EQ(limited->name.rows.size(), 2u);
    // The positions cover the rows that are left after the cut, not every match.
    EXPECT_EQ(limited->name.positionsByID.size(), 2u);
}

TEST_F(QuickSearchTest, supersededEntriesAskForARestartButTheCallersOwnCancellationDoesNot) {
    model->setPeaks(model->peaks()); // no entries captured for this revision yet
    const std::int64_t revision = model->searchMetadataRevision();
    auto job = start(model->quickSearchRows("rain", "rain", std::nullopt, std::nullopt, 40));
    // The search starts and asks for the entries. Work that the pool's threads posted after the set-up
    // settled may come first: it runs, and the search's start after it.
    while (search().searchEntriesStamp() != revision && queue.runNext()) {
    }
    // The loop also ends when the queue runs dry; this makes sure that it ended because the
    // entries were requested.
    ASSERT_EQ(search().searchEntriesStamp(), revision);
    // Moves the revision on while the search still waits for its entries.
    model->setPeaks(model->peaks());
    settle();
    ASSERT_TRUE(job.isDone());
    EXPECT_FALSE(job.result());
    EXPECT_TRUE(model->quickSearchRestarts());

    // Clears leftover steps, so that they do not use up the single runNext() meant for the new
    // job.
    settle();
    job = start(model->quickSearchRows("rain", "rain", std::nullopt, std::nullopt, 40));
    queue.runNext();
    job.cancel();
    settle();
    EXPECT_FALSE(job.result());
    // The flag was up after the overtaken search, so finding it down here shows that it does not
    // stick.
    EXPECT_FALSE(model->quickSearchRestarts());

    ASSERT_TRUE(quick("rain", "rain"));
    EXPECT_FALSE(model->quickSearchRestarts());
}

TEST_F(QuickSearchTest, poolCountsCountTheEntriesOfEachPool) {
    auto counts = start(model->searchPoolCounts());
    settle();
    const auto byPool = counts.result();
    ASSERT_TRUE(byPool);
    EXPECT_EQ(byPool->at(doors), 2);
    int total = 0;
    for (const auto& [pool, count] : *byPool) {
        total += count;
    }
    // The pool made in the set-up has 2 sounds and the other 3 are counted elsewhere in the map: 2
    // + 3 = 5.
    EXPECT_EQ(total, 5);

    // An empty library gives an empty map, while a model that is shut down gives no map at all, so
    // a caller can tell the two apart.
    setLibrary({});
    counts = start(model->searchPoolCounts());
    settle();
    ASSERT_TRUE(counts.result());
    EXPECT_TRUE(counts.result()->empty());
    model->shutDown();
    counts = start(model->searchPoolCounts());
    settle();
    EXPECT_FALSE(counts.result());
}

TEST_F(QuickSearchTest, theAssistantRepeatsASupersededPassAtMostThreeTimes) {
    model->setStateValue("native:search-mode", "keyword");
    model->content().audioValidIDs = {items[0].id}; // no restore to wait for
    // With 3 passes overtaken the fourth one delivers. With 4 the last allowed pass is lost too,
    // and the search ends without a result. Both cases make 4 passes.
    for (const int superseded : {3, 4}) {
        SCOPED_TRACE(superseded);
        model->setPeaks(model->peaks());
        settle();
        auto job = start(model->assistantSearchRows("rain", std::nullopt, std::nullopt, 40));
        int passes = 0;
        std::int64_t lastStamp = model->librarySearch().searchEntriesStamp();
        while (!job.isDone()) {
            // Runs one step of the queue at a time and turns to the other two only when it is
            // empty, so a new stamp is seen before the queue goes further. If nothing could run,
            // the test fails instead of looping forever.
            const bool ran = queue.runNext() || indexSteps.runAll() > 0 || backgroundSteps.runAll() > 0;
            ASSERT_TRUE(ran) << "the search stalled";
            const std::int64_t stamp = model->librarySearch().searchEntriesStamp();
            // A pass counts once: when the stamp has changed and equals the current revision. The
            // setPeaks() below then makes the two differ until the next pass asks again.
            if (stamp != lastStamp && stamp == model->searchMetadataRevision()) {
                ++passes;
                lastStamp = stamp;
                if (passes <= superseded) {
                    model->setPeaks(model->peaks()); // this pass's entries will never arrive
                }
            }
        }
        EXPECT_EQ(passes, 4);
        EXPECT_EQ(job.result().has_value(), superseded == 3);
    }
    model->shutDown();
    auto job = start(model->assistantSearchRows("rain", std::nullopt, std::nullopt, 40));
    settle();
    EXPECT_FALSE(job.result());
}

// Unlike the test above, this one leaves audioValidIDs alone, so the search asks for a restore and
// stays open until the reply arrives.
TEST_F(QuickSearchTest, theAssistantWaitsForTheRestoreWhenNothingIsIndexedYet) {
    model->setStateValue("native:search-mode", "keyword");
    auto job = start(model->assistantSearchRows("rain", std::nullopt, std::nullopt, 40));
    settle();
    EXPECT_FALSE(job.isDone());
    ASSERT_EQ(tasks().audioRestores.size(), 1u);
    // Answers the one pending request with a single sound, which is enough to let the search
    // finish.
    tasks().audioRestores[0].reply->give({items[0].id});
    settle();
    ASSERT_TRUE(job.isDone());
    ASSERT_TRUE(job.result());
    EXPECT_FALSE(job.result()->meaning.rows.empty());
}

} // namespace
} // namespace zav::testing
