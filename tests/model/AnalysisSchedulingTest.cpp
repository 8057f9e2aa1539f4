/*
 * Checks when the model starts its sound analysis and audio indexing, and how it uses the results
 * to name and compare sounds. The scheduling tests start a pass, let the queue settle, and then
 * answer the recorded request through its reply, so each pass stays open exactly as long as the
 * test wants. The scoring tests need no pass: they write measurements and sound classes straight
 * into the model's content and read the ranked lists back. Both kinds take their sounds from
 * setLibrary, whose items supply the ids used as keys.
 */
#include "SmartSearchFixture.h"
#include "storage/analysis/SoundClassWords.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zav::testing {
namespace {

using Smart = LibrarySmartSearch;

// Sets isProfiled as well, because a measurement without that flag takes no part in the
// comparison, whatever its numbers are.
NativeSearchMeasurement profiled(double centroid, double seconds, double attack, double flatness) {
    NativeSearchMeasurement measurement;
    measurement.centroid = centroid;
    measurement.seconds = seconds;
    measurement.attack = attack;
    measurement.flatness = flatness;
    measurement.isProfiled = true;
    return measurement;
}

// The result is dereferenced at once, so pass only confidences that fromConfidences accepts.
SoundClasses classes(const std::map<std::string, double>& confidences) {
    return *SoundClasses::fromConfidences(confidences);
}

class AnalysisSchedulingTest : public SmartSearchFixture {
protected:
    void SetUp() override { openSmartModel(); }
    std::vector<std::string> idsOf(const std::vector<std::pair<LibrarySnapshot::Item, double>>& list) {
        std::vector<std::string> ids;
        for (const auto& [item, score] : list) {
            ids.push_back(item.id);
        }
        return ids;
    }
};

// Requests made during a pass are folded into one flag, not counted: two calls here lead to a
// single second pass. That pass begins only when the first is answered, and since it finds the
// flag cleared, its own end starts nothing further.
TEST_F(AnalysisSchedulingTest, askingForAPassWhileOneRunsGivesExactlyOneMorePass) {
    setLibrary({"A.wav", "B.wav"});
    model->startAnalysisPass();
    settle();
    ASSERT_EQ(tasks().analysisPasses.size(), 1u);
    EXPECT_EQ(tasks().analysisPasses[0].folder, libraryFolder);
    EXPECT_TRUE(model->analysisTask().isValid());
    model->startAnalysisPass();
    model->startAnalysisPass();
    EXPECT_TRUE(model->pendingAnalysis());
    settle();
    EXPECT_EQ(tasks().analysisPasses.size(), 1u);

    tasks().analysisPasses[0].reply->give(true);
    settle();
    ASSERT_EQ(tasks().analysisPasses.size(), 2u);
    EXPECT_FALSE(model->pendingAnalysis());
    tasks().analysisPasses[1].reply->give(true);
    settle();
    EXPECT_EQ(tasks().analysisPasses.size(), 2u);
    EXPECT_FALSE(model->analysisTask().isValid());
}

TEST_F(AnalysisSchedulingTest, theEndOfAPassWarmsTheSmartSearchUpWhenLoadingAskedForIt) {
    setLibrary({"Weather/Rain.wav", "Doors/Door.wav"});
    model->startAnalysisPass();
    settle();
    model->smartSearch().warmUpAfterLibraryTaken(); // a library was taken while the pass runs
    EXPECT_TRUE(model->warmupAfterAnalysis());
    // With a pass running, the call only leaves a mark. The semantic request appears once the pass
    // has been answered.
    EXPECT_TRUE(smart().semanticRequest().empty());
    tasks().analysisPasses[0].reply->give(true);
    settle();
    EXPECT_FALSE(model->warmupAfterAnalysis());
    EXPECT_FALSE(smart().semanticRequest().empty());
    EXPECT_FALSE(smart().documentStamp().empty());

    // Without a folder no pass starts, and a pending warm-up happens at once.
    model->library().rootURLOverride.reset();
    model->setQuery("door");
    // A job that does nothing takes the place of a running pass, so that the next call defers the
    // warm-up; it is cleared again before startAnalysisPass. The lambda captures nothing, which
    // matters because the closure is gone before the coroutine has to be finished.
    model->smartSearch().setAnalysisTask(spawn(queue, []() -> Task<void> { co_return; }()));
    model->smartSearch().warmUpAfterLibraryTaken();
    model->smartSearch().setAnalysisTask(Job<void>());
    model->startAnalysisPass();
    EXPECT_FALSE(model->analysisTask().isValid());
    EXPECT_FALSE(model->warmupAfterAnalysis());
    // Checked before settle, which shows that the warm-up is requested within startAnalysisPass
    // itself.
    EXPECT_NE(smart().semanticRequest().find(":door:"), std::string::npos);
    settle();
    EXPECT_EQ(tasks().analysisPasses.size(), 1u);
}

TEST_F(AnalysisSchedulingTest, audioIndexingStartsOnlyWithSoundsAndAFolderAndTheButtonFollowsIt) {
    EXPECT_EQ(model->analysisActionTitle(), "Analyze sounds");
    EXPECT_FALSE(model->startAudioAnalysis()) << "an empty library";
    EXPECT_EQ(smart().audioIndexStatus(), Smart::kNotAnalyzed);
    EXPECT_FALSE(hasActivity(Smart::kAudioActivity));

    const auto items = setLibrary({"A.wav", "B.wav", "C.wav"});
    auto restore = model->restoreAudioSearch();
    ASSERT_TRUE(restore);
    // Taken after the restore has begun, so the +1 below belongs to startAudioAnalysis alone. The
    // same call cancels the restore, and the request carries the new generation.
    const auto generation = model->content().audioIndexGeneration();
    const int changesBefore = changes;
    const auto indexing = model->startAudioAnalysis();
    ASSERT_TRUE(indexing);
    EXPECT_TRUE(restore->isCancelled());
    EXPECT_EQ(model->content().audioIndexGeneration(), generation + 1);
    EXPECT_TRUE(model->content().audioIndexing);
    EXPECT_EQ(smart().audioIndexStatus(), Smart::kGettingReady);
    EXPECT_TRUE(hasActivity(Smart::kAudioActivity));
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_EQ(model->analysisActionTitle(), "Pause analysis");
    settle();
    ASSERT_EQ(tasks().audioAnalyses.size(), 1u);
    EXPECT_EQ(tasks().audioAnalyses[0].generation, generation + 1);
    EXPECT_EQ(tasks().audioAnalyses[0].items, 3u);
    EXPECT_EQ(tasks().audioAnalyses[0].folder, libraryFolder);

    struct Case {
        std::set<std::string> indexed;
        const char* title;
    };
    const std::vector<Case> cases = {
        {{}, "Analyze sounds"},
        {{items[0].id}, "Resume analysis"},
        {{items[0].id, items[1].id, items[2].id}, "Analyze again"},
    };
    for (const auto& test : cases) {
        // The indexing run is still unanswered, and while this flag is set the title stays "Pause
        // analysis". Cleared, the title depends on how many of the three sounds are indexed: none,
        // one or all.
        model->content().audioIndexing = false;
        model->content().audioValidIDs = test.indexed;
        EXPECT_EQ(model->analysisActionTitle(), test.title);
    }
    tasks().audioAnalyses[0].reply->give({items[0].id});
    settle();

    model->library().rootURLOverride.reset();
    EXPECT_FALSE(model->startAudioAnalysis()) << "no folder";
    model->shutDown();
    // The folder is put back so that the shutdown is the only reason left for the refusal.
    model->library().rootURLOverride = libraryFolder;
    EXPECT_FALSE(model->startAudioAnalysis()) << "shutting down";
}

TEST_F(AnalysisSchedulingTest, theStrongestClassesAreShownByTheirDisplayNames) {
    const auto items = setLibrary({"A.wav", "B.wav"});
    auto& soundClasses = model->content().soundClasses;
    // "alarm_clock" and "smoke_detector" share the display name "alarm"; "unknown_label" has none.
    soundClasses[items[0].id] = classes({{"alarm_clock", 0.9},
                                         {"unknown_label", 0.8},
                                         {"smoke_detector", 0.7},
                                         {"thunderstorm", 0.6},
                                         {"raindrop", 0.5},
                                         {"ocean", 0.4},
                                         {"clapping", 0.2}});
    // Read from the strongest down: alarm at 0.9, the label without a name skipped, the second
    // alarm dropped as a repeat, thunder at 0.6 and drip at 0.5. That makes three names, so ocean
    // at 0.4 is left out.
    EXPECT_EQ(model->topSoundClasses(items[0]), (std::vector<std::string>{"alarm", "thunder", "drip"}));
    EXPECT_TRUE(model->topSoundClasses(items[1]).empty());
    // A confidence of 0.34 is too weak to be shown, even as the only class.
    soundClasses[items[1].id] = classes({{"thunderstorm", 0.34}});
    EXPECT_TRUE(model->topSoundClasses(items[1]).empty());
}

// With both parts present the score is 0.75 of the class similarity plus 0.25 of the profile
// similarity. With only one part, that part is the whole score, so B and C both reach 1 and do not
// lose the other share.
TEST_F(AnalysisSchedulingTest, similarByListeningScoresClassesAndMeasurementsByTheFormula) {
    const auto items = setLibrary({"A.wav", "B.wav", "C.wav", "D.wav", "E.wav", "F.wav"});
    auto& content = model->content();
    content.measurements[items[0].id] = profiled(1000, 1.0, 10, 0.3);
    content.soundClasses[items[0].id] = classes({{"rain", 0.8}, {"wind", 0.6}});
    content.measurements[items[1].id] = profiled(1000, 1.0, 10, 0.3); // same profile, no classes: f = 1
    content.soundClasses[items[2].id] = classes({{"rain", 0.8}, {"wind", 0.6}}); // same classes: c = 1
    content.measurements[items[3].id] = profiled(4000, 4.0, 10, 0.6);            // both parts
    content.soundClasses[items[3].id] = classes({{"rain", 1.0}});
    content.measurements[items[4].id] = profiled(500, 1.0, 10, 0.3);
    content.measurements[items[4].id].isProfiled = false; // not profiled and no classes: never listed
    // items[5] has nothing at all

    const auto list = model->similarByListening(items[0], 10);
    const double c3 =
        SoundClasses::similarity(content.soundClasses[items[0].id], content.soundClasses[items[3].id]);
    // Centroid and length are each four times larger and count 1 apiece, the equal attack counts 0
    // and the flatness 1. The sum of 3 gives exp(-1.5), about 0.223, which adds about 0.056 to the
    // score.
    const double f3 = std::exp(-(1.0 + 1.0 + 0.0 + 1.0) / 2); // ln 4 / ln 4 twice, 0.3 / 0.3
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::string> ones = {items[1].id, items[2].id};
    // The ids need not sort in the order of the file names, so the expected order of the tie is
    // worked out here.
    std::sort(ones.begin(), ones.end());
    EXPECT_EQ(list[0].first.id, ones[0]) << "equal scores by id";
    EXPECT_EQ(list[1].first.id, ones[1]);
    EXPECT_DOUBLE_EQ(list[0].second, 1.0);
    EXPECT_DOUBLE_EQ(list[1].second, 1.0);
    EXPECT_EQ(list[2].first.id, items[3].id);
    EXPECT_NEAR(list[2].second, 0.75 * c3 + 0.25 * f3, 1e-12);
    EXPECT_EQ(model->similarByListening(items[0], 1).size(), 1u);
    EXPECT_TRUE(model->similarByListening(items[0], 0).empty());
    EXPECT_TRUE(model->similarByListening(items[5], 10).empty());
}

// A NaN score compares false with everything, which breaks the strict ordering a sort relies on.
// Such sounds therefore have to be dropped before sorting; of the five candidates only the one
// with plain zeros remains, with a finite score above 0.
TEST_F(AnalysisSchedulingTest, measurementsWithoutAFiniteDistanceAreSkippedSoTheOrderNeverSeesNaN) {
    const auto items = setLibrary({"A.wav", "B.wav", "C.wav", "D.wav", "E.wav", "F.wav"});
    auto& content = model->content();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    content.measurements[items[0].id] = profiled(1000, 1.0, 10, 0.3);
    content.measurements[items[1].id] = profiled(1000, 1.0, -1, 0.3); // attack of -1
    content.measurements[items[2].id] = profiled(1000, 1.0, -5, 0.3); // below -1
    content.measurements[items[3].id] = profiled(nan, 1.0, 10, 0.3);  // a damaged cache
    content.measurements[items[4].id] = profiled(0, -2.0, 0, nan);
    content.measurements[items[5].id] = profiled(0, 0, 0, 0.3); // zeros are clamped, not skipped
    const auto list = model->similarByListening(items[0], 10);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first.id, items[5].id);
    EXPECT_TRUE(std::isfinite(list[0].second));
    EXPECT_GT(list[0].second, 0.0);
    // The damaged sound itself compares with nothing.
    EXPECT_TRUE(model->similarByListening(items[3], 10).empty());
}

} // namespace
} // namespace zav::testing
