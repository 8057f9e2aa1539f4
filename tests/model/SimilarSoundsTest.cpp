/*
 * Follows the list of similar sounds from the request to its ranking. showSimilarSounds saves the
 * way back, switches the filter to "similar:" and the sound's id, and starts a search by sound
 * that the fake tasks hold until the test replies. The reply then ranks the list, leaves it empty,
 * or hands over to a ranking by listening measurements. settle() has to run after a request before
 * its search can be looked at, and after a reply before its effect can.
 */
#include "SmartSearchFixture.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using Smart = LibrarySmartSearch;

class SimilarSoundsTest : public SmartSearchFixture {
protected:
    void SetUp() override {
        openSmartModel();
        items = setLibrary({"Weather/Rain.wav", "Weather/Storm.wav", "Weather/Wind.wav", "Doors/Door.wav"});
        // The display name differs from the file name Rain, so the status texts show which of the
        // two they use.
        model->setStateValue("zavlib:name:" + items[0].id, "Soft rain");
    }
    // Measurements that differ in the centroid alone, so the order by listening follows the
    // distance between centroids.
    static NativeSearchMeasurement profiled(double centroid) {
        NativeSearchMeasurement measurement;
        measurement.centroid = centroid;
        measurement.seconds = 1;
        measurement.attack = 10;
        measurement.flatness = 0.3;
        measurement.isProfiled = true;
        return measurement;
    }
    // The newest search the fake recorded. Ask again after each request, as a repeated request
    // adds another entry.
    fakes::FakeLibraryModelTasks::SimilarSearch& lastSearch() { return tasks().similarSearches.back(); }

    std::vector<LibrarySnapshot::Item> items;
};

TEST_F(SimilarSoundsTest, showingSimilarSoundsSavesTheWayBackOnceAndStartsTheSearchBySound) {
    model->setQuery("weather");
    model->setFilter("favorites");
    model->setSelection({items[1].id, items[2].id}, {items[1].id, items[2].id});
    // The sounds taken as indexed; the search must be handed exactly this set.
    model->content().audioValidIDs = {items[1].id, items[2].id};
    // The counters are read after the query, filter and selection were set, so that they measure
    // showSimilarSounds alone.
    const auto revision = model->searchRevision();
    const auto version = model->semanticVersion();
    const int changesBefore = changes;

    model->showSimilarSounds(items[0], true);
    const Smart::SimilarityReturn back{
        "weather", "favorites", {items[1].id, items[2].id}, {items[1].id, items[2].id}};
    ASSERT_TRUE(smart().similarityReturn());
    EXPECT_EQ(*smart().similarityReturn(), back);
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->filter(), "similar:" + items[0].id);
    EXPECT_TRUE(model->selectedIDs().empty());
    EXPECT_TRUE(model->selectedOrder().empty());
    ASSERT_TRUE(smart().audioSimilarResult());
    EXPECT_EQ(smart().audioSimilarResult()->id, items[0].id);
    EXPECT_TRUE(model->similarRanks(model->filter()).empty()) << "empty until the search by sound answers";
    EXPECT_TRUE(model->content().similarLoading);
    EXPECT_EQ(smart().similarStatus(), "Finding sounds similar to Soft rain\u2026");
    EXPECT_EQ(model->searchRevision(), revision + 2); // the cleared query, then the list
    EXPECT_EQ(model->semanticVersion(), version + 1);
    EXPECT_EQ(navigations, 1);
    EXPECT_EQ(changes, changesBefore + 1);
    // The request has updated the list already, but the search itself reaches the fake when the
    // queue runs.
    settle();
    ASSERT_EQ(tasks().similarSearches.size(), 1u);
    EXPECT_EQ(lastSearch().id, items[0].id);
    EXPECT_EQ(lastSearch().indexed, model->content().audioValidIDs);
    EXPECT_EQ(lastSearch().folder, libraryFolder);

    // A second request from the similar list keeps the way back and replaces the search.
    const auto first = model->content().similarTask;
    model->showSimilarSounds(items[1], false);
    EXPECT_TRUE(first.isCancelled());
    EXPECT_EQ(*smart().similarityReturn(), back);
    EXPECT_EQ(navigations, 1);
    settle();
    // The task was cancelled at once; the cancellation reaches the waiting search when the queue
    // runs.
    EXPECT_TRUE(tasks().similarSearches[0].reply->cancelled());
}

TEST_F(SimilarSoundsTest, theSearchBySoundEndsTheListWithItsRankingOrWithTheListeningFallback) {
    model->showSimilarSounds(items[0], true);
    settle();
    const auto version = model->semanticVersion();
    // The ranks are the positions in the answer: items[2] comes first and gets 0, items[1] gets 1.
    lastSearch().reply->give(std::vector<std::string>{items[2].id, items[1].id});
    settle();
    EXPECT_FALSE(model->content().similarLoading);
    EXPECT_EQ(smart().similarStatus(), "Similar to: Soft rain");
    EXPECT_EQ(model->similarRanks(model->filter()), (Smart::Ranks{{items[2].id, 0}, {items[1].id, 1}}));
    EXPECT_EQ(model->semanticVersion(), version + 1);

    model->showSimilarSounds(items[0], false);
    settle();
    // An empty ranking is an answer, that nothing is close, and it leaves the list empty. The
    // std::nullopt further down means there is no ranking by sound, and that alone starts the
    // fallback.
    lastSearch().reply->give(std::vector<std::string>{});
    settle();
    EXPECT_EQ(smart().similarStatus(), "No close audio matches found");
    EXPECT_TRUE(model->similarRanks(model->filter()).empty());

    // No ranking by sound: the list is ordered by listening, at most 60 sounds, once per library revision.
    auto& measurements = model->content().measurements;
    // Seen from 1000, the centroid 1100 is 100 away and 3000 is 2000 away, so they rank 0 and 1.
    // The sound itself is left out, and so is items[3], which has no measurement yet.
    measurements[items[0].id] = profiled(1000);
    measurements[items[1].id] = profiled(1100);
    measurements[items[2].id] = profiled(3000);
    model->showSimilarSounds(items[0], false);
    settle();
    lastSearch().reply->give(std::nullopt);
    settle();
    EXPECT_EQ(smart().similarStatus(),
              "Similar by what the system heard · analyzing your sounds makes this closer");
    // The result by sound is gone, so the ranks below come from the listening measurements.
    EXPECT_FALSE(smart().audioSimilarResult());
    const Smart::Ranks listening{{items[1].id, 0}, {items[2].id, 1}};
    EXPECT_EQ(model->similarRanks(model->filter()), listening);
    ASSERT_TRUE(smart().similarCache());
    EXPECT_EQ(smart().similarCache()->revision, model->libraryRevision());
    // With the same centroid as items[0] this sound would belong in the list, so its absence
    // proves that the cached ranks were used.
    measurements[items[3].id] = profiled(1000); // not looked at again until the library changes
    EXPECT_EQ(model->similarRanks(model->filter()), listening);
    model->resetAutomaticPools(); // re-tagging drops the cache
    EXPECT_EQ(model->similarRanks(model->filter()).size(), 3u);
}

TEST_F(SimilarSoundsTest, theListeningFallbackKeepsTheSixtyClosestSounds) {
    std::vector<std::string> paths;
    for (int index = 0; index < 80; ++index) {
        paths.push_back("Pack/Sound " + std::to_string(index) + ".wav");
    }
    items = setLibrary(paths);
    // The centroids rise by 10 per sound, so the distance from items[0] grows with the index:
    // items[1] is 10 away at rank 0 and items[60] is 600 away at rank 59. items[61] is the first
    // one cut off.
    for (int index = 0; index < 80; ++index) {
        model->content().measurements[items[static_cast<std::size_t>(index)].id] =
            profiled(1000 + 10 * index);
    }
    // The filter is set directly and no search by sound is started, so the ranks come from the
    // fallback at once.
    model->setFilter("similar:" + items[0].id);
    const auto ranks = model->similarRanks(model->filter());
    ASSERT_EQ(ranks.size(), 60u);
    EXPECT_EQ(ranks.at(items[1].id), 0);
    EXPECT_EQ(ranks.at(items[60].id), 59);
    EXPECT_FALSE(ranks.contains(items[61].id));
}

TEST_F(SimilarSoundsTest, aResultForAnotherListOrAnOlderAudioGenerationChangesNothing) {
    model->showSimilarSounds(items[0], false);
    settle();
    model->setFilter("all"); // the user left the list
    const auto status = smart().similarStatus();
    lastSearch().reply->give(std::vector<std::string>{items[1].id});
    settle();
    EXPECT_EQ(smart().similarStatus(), status);
    // The late answer is dropped whole, so it does not end the loading state either.
    EXPECT_TRUE(model->content().similarLoading);

    model->showSimilarSounds(items[0], false);
    settle();
    // Raised while the search is still waiting, so its answer belongs to an older index and must
    // not fill the ranks, although the list is still showing.
    model->content().raiseAudioIndexGeneration();
    lastSearch().reply->give(std::vector<std::string>{items[1].id});
    settle();
    // The same sound was asked for twice, so the status saved from the first request is also the
    // text the second one set.
    EXPECT_EQ(smart().similarStatus(), status);
    EXPECT_TRUE(smart().audioSimilarResult()->ranks.empty());
}

TEST_F(SimilarSoundsTest, aFilterNamingNoSoundHasNoRanks) {
    EXPECT_TRUE(model->similarRanks("all").empty());
    EXPECT_TRUE(model->similarRanks("similar:").empty());
    EXPECT_TRUE(model->similarRanks("similar:nothing-like-this").empty());
    // Without the colon the text is not a similar filter, even though it ends in a real id.
    EXPECT_TRUE(model->similarRanks("similar" + items[0].id).empty());
}

TEST_F(SimilarSoundsTest, aRestoreThatChangesTheIndexRepeatsTheShowingSimilarList) {
    model->showSimilarSounds(items[0], true);
    settle();
    ASSERT_EQ(tasks().similarSearches.size(), 1u);
    ASSERT_TRUE(model->restoreAudioSearch());
    settle();
    // The restore brings in two indexed sounds while the first search is still unanswered. That
    // search ran on the old set, so it is cancelled and sent again with the new one.
    tasks().audioRestores.back().reply->give({items[0].id, items[1].id});
    settle();
    ASSERT_EQ(tasks().similarSearches.size(), 2u);
    EXPECT_EQ(lastSearch().indexed, (std::set<std::string>{items[0].id, items[1].id}));
    EXPECT_EQ(navigations, 1) << "the repeat does not navigate";
    EXPECT_TRUE(tasks().similarSearches[0].reply->cancelled());
}

} // namespace
} // namespace zav::testing
