/*
 * Runs the library model's analysis pass, which measures sounds and then tags them, and checks
 * what each stage publishes, logs and leaves behind. The pass tests close a gate to hold a stage,
 * run the queue until that stage's activity shows, change something, then open the gate and let
 * the pass settle. The fixture's counters of measured and classified files tell fresh work from
 * reused cache entries. The last test needs no model and checks only the wording of the status
 * texts.
 */
#include "AnalysisTasksFixture.h"
#include "model/LibraryPools.h"
#include "platform/Diagnostics.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

namespace fs = std::filesystem;
using Outcome = NativeActivityCenter::LogEntry::Outcome;
using testing::AnalysisTasksFixture;

class SoundAnalysisPassTest : public AnalysisTasksFixture {};

TEST_F(SoundAnalysisPassTest, measuringAndTaggingPublishWhatTheyFoundWithTheirActivities) {
    openModel();
    // Hold tagging so that the activities are seen and have run long enough to be logged.
    classifyGate.close();
    // Of these three files bad.wav yields neither a measurement nor classes, so the counts below
    // are 2, and so is the number in the logged detail.
    takeLibrary({"Pack/a.wav", "Pack/b.wav", "Pack/bad.wav"});
    ASSERT_TRUE(queue.runUntil([this] { return hasActivity(AnalysisTasks::kListenActivity); }));
    EXPECT_FALSE(hasActivity(AnalysisTasks::kMeasureActivity)); // finished
    EXPECT_EQ(model->content().measurements.size(), 2u);
    EXPECT_TRUE(model->content().measurements.at(idOf("Pack/a.wav")).isProfiled);
    // Measurements are published before tagging has given anything, so a reader of the content can
    // see the one without the other.
    EXPECT_TRUE(model->content().soundClasses.empty());
    // The clock has to move while the gate is still closed, because only then does the step fall
    // within the tagging activity's running time.
    queue.advance(1);
    classifyGate.open();
    settlePass();

    const LibraryContent& content = model->content();
    ASSERT_EQ(content.soundClasses.size(), 2u);
    EXPECT_EQ(content.soundClasses.at(idOf("Pack/b.wav")),
              *SoundClasses::fromConfidences({{"dog_bark", 0.8}, {"speech", 0.1}}));
    // The pools carry their own copy of the classes, which has to match the content after tagging.
    EXPECT_EQ(model->pools().soundClasses, content.soundClasses);
    const auto* tagged = logEntry(AnalysisTasks::kTagged);
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->outcome, Outcome::done);
    EXPECT_EQ(tagged->details, std::vector<std::string>{"Tagged 2 sounds by how they sound"});
    EXPECT_FALSE(hasActivity(AnalysisTasks::kListenActivity));
}

TEST_F(SoundAnalysisPassTest, aLibraryWhoseFilesAreAllCachedIsRepublishedWithoutWorkOrActivities) {
    openModel();
    takeLibrary({"Pack/a.wav", "Pack/b.wav"});
    settlePass();
    ASSERT_EQ(measured, 2);
    ASSERT_TRUE(fs::exists(*model->library().measurementsCacheURL()));
    ASSERT_TRUE(fs::exists(*model->library().classesCacheURL()));
    const auto logged = model->activity().log().size();
    const auto measurements = model->content().measurements;
    const auto classes = model->content().soundClasses;
    // With the content emptied, the equality checks at the end can pass only if the second pass
    // publishes again from the caches. The expected values were copied above, before this.
    model->content().measurements.clear();
    model->content().soundClasses.clear();

    std::vector<std::string> seen;
    // Activities are recorded at every change, since one that started and finished within the pass
    // would no longer show after settlePass.
    changeHook = [&] {
        for (const auto& activity : model->activity().activities()) {
            seen.push_back(activity.id);
        }
    };
    const int changesBefore = changes;
    const auto diagnostics = diagnosticLines().size();
    model->startAnalysisPass();
    settlePass();
    // Still 2, the count from the first pass: neither file was measured a second time.
    EXPECT_EQ(measured, 2);
    EXPECT_EQ(classified, 2);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const std::string& id) {
        return id == AnalysisTasks::kMeasureActivity || id == AnalysisTasks::kListenActivity;
    }));
    EXPECT_EQ(model->activity().log().size(), logged);
    EXPECT_EQ(diagnosticLines().size(), diagnostics);
    EXPECT_EQ(model->content().measurements, measurements);
    EXPECT_EQ(model->content().soundClasses, classes);
    EXPECT_GT(changes, changesBefore); // after tagging
}

TEST_F(SoundAnalysisPassTest, publishingMeasurementsCallsOnChangeOnlyWithAQuery) {
    for (const std::string query : {"", "dog"}) {
        SCOPED_TRACE(query);
        openModel();
        model->setQuery(query);
        classifyGate.close();
        const auto listRevision = model->listRevision();
        int changesWithMeasurementsOnly = 0;
        // Counts only changes reported between the two publications. The closed tagging gate keeps
        // soundClasses empty, so a change caused by tags cannot be counted here.
        changeHook = [&] {
            if (!model->content().measurements.empty() && model->content().soundClasses.empty()) {
                ++changesWithMeasurementsOnly;
            }
        };
        takeLibrary({"Pack/" + std::string(query.empty() ? "x" : "y") + ".wav"});
        ASSERT_TRUE(queue.runUntil([this] { return hasActivity(AnalysisTasks::kListenActivity); }));
        // The list revision moves with or without a query; only the change callback depends on it.
        EXPECT_GT(model->listRevision(), listRevision);
        if (query.empty()) {
            EXPECT_EQ(changesWithMeasurementsOnly, 0);
        } else {
            EXPECT_GE(changesWithMeasurementsOnly, 1);
        }
        // The hook refers to a counter local to this round, so it is dropped before later changes
        // can call it.
        changeHook = nullptr;
        classifyGate.open();
        settlePass();
        // The model is shut down and its background work drained before it is destroyed; only then
        // does the next round get a fresh library folder.
        model->shutDown();
        queue.runUntil([this] { return backgroundWorkEnded(); });
        model.reset();
        library = fs::canonical(testing::makeTemporaryFolder("library"));
    }
}

TEST_F(SoundAnalysisPassTest, cancellingWhileMeasuringCancelsBothActivitiesAndForgetsTheSignature) {
    openModel();
    measureGate.close();
    const auto diagnostics = diagnosticsStartingWith(AnalysisTasks::kDiagnosticPrefix);
    takeLibrary({"Pack/a.wav", "Pack/b.wav"});
    ASSERT_TRUE(queue.runUntil([this] { return hasActivity(AnalysisTasks::kMeasureActivity); }));
    ASSERT_TRUE(model->loading().analyzedSignature());
    // Cancelling comes while measuring is held at its gate. The gate is opened afterwards so that
    // the held work can return and the pass can settle.
    model->analysisTask().cancel();
    measureGate.open();
    settlePass();
    EXPECT_FALSE(hasActivity(AnalysisTasks::kMeasureActivity));
    EXPECT_FALSE(hasActivity(AnalysisTasks::kListenActivity));
    EXPECT_FALSE(model->loading().analyzedSignature());
    // A cancelled pass writes no diagnostic line, unlike a failed one.
    EXPECT_EQ(diagnosticsStartingWith(AnalysisTasks::kDiagnosticPrefix), diagnostics);
    EXPECT_TRUE(model->content().measurements.empty());
    EXPECT_EQ(classified, 0);
    // The hand-over ran: the pass is over and the waiting warm-up was let go.
    EXPECT_FALSE(model->warmupAfterAnalysis());
    // The next pass runs in full.
    model->startAnalysisPass();
    // Both sounds get measurements and classes without the library being taken again.
    settlePass();
    EXPECT_EQ(model->content().measurements.size(), 2u);
    EXPECT_EQ(model->content().soundClasses.size(), 2u);
}

TEST_F(SoundAnalysisPassTest, aFailureWritesOneDiagnosticLineAndKeepsWhatWasPublished) {
    openModel();
    takeLibrary({"Pack/a.wav"});
    settlePass();
    const auto classes = model->content().soundClasses;
    ASSERT_EQ(classes.size(), 1u);
    // The library folder goes away while a new sound is measured: tagging cannot list it.
    writeSound("Pack/c.wav");
    measureGate.close();
    const auto diagnostics = diagnosticsStartingWith(AnalysisTasks::kDiagnosticPrefix);
    model->startAnalysisPass();
    ASSERT_TRUE(queue.runUntil([this] { return hasActivity(AnalysisTasks::kMeasureActivity); }));
    // The folder is removed only once measuring has begun, so the failure falls in the tagging
    // stage and not at the start of the pass.
    fs::remove_all(library);
    measureGate.open();
    settlePass();
    EXPECT_EQ(diagnosticsStartingWith(AnalysisTasks::kDiagnosticPrefix), diagnostics + 1);
    EXPECT_EQ(diagnosticLines().back(), std::string(AnalysisTasks::kDiagnosticPrefix) +
                                            "The library folder could not be read. Check its source folder.");
    EXPECT_FALSE(model->loading().analyzedSignature());
    EXPECT_EQ(model->content().soundClasses, classes);
    // Two measurements but one set of classes: c.wav was measured before the failure and its
    // measurement stays, while a.wav keeps the classes of the first pass.
    EXPECT_EQ(model->content().measurements.size(), 2u);
    EXPECT_FALSE(hasActivity(AnalysisTasks::kMeasureActivity));
    EXPECT_FALSE(hasActivity(AnalysisTasks::kListenActivity));
}

TEST_F(SoundAnalysisPassTest, tagsFoundForAnotherFolderAreNotPublished) {
    openModel();
    classifyGate.close();
    takeLibrary({"Pack/a.wav"});
    ASSERT_TRUE(queue.runUntil([this] { return hasActivity(AnalysisTasks::kListenActivity); }));
    // Another source folder is chosen while tagging runs.
    const fs::path other = fs::canonical(testing::makeTemporaryFolder("other"));
    // The source changes while tagging is held, so the tags arrive for a folder that is no longer
    // the chosen one and are dropped.
    model->library().storeSourceBookmark(*model->library().sourceBookmarkData(other), other);
    classifyGate.open();
    settlePass();
    EXPECT_TRUE(model->content().soundClasses.empty());
}

TEST_F(SoundAnalysisPassTest, aRequestWhileAPassRunsIsServedRightAfterIt) {
    openModel();
    measureGate.close();
    takeLibrary({"Pack/a.wav"});
    ASSERT_TRUE(queue.runUntil([this] { return hasActivity(AnalysisTasks::kMeasureActivity); }));
    // A request during a running pass is only noted as pending; it does not start a second pass
    // beside the first.
    model->startAnalysisPass();
    EXPECT_TRUE(model->pendingAnalysis());
    writeSound("Pack/new.wav");
    measureGate.open();
    // The second pass finds the new file.
    ASSERT_TRUE(queue.runUntil([this] { return measured == 2 && passEnded(); }, std::chrono::seconds(60)));
    // The count of 2 awaited above is a.wav in the first pass and new.wav in the second; a.wav is
    // not measured twice. Waiting for the end of a pass alone could stop after the first.
    EXPECT_FALSE(model->pendingAnalysis());
    EXPECT_EQ(model->content().measurements.size(), 2u);
}

TEST(AnalysisTexts, countsAreGroupedAndSingularForOne) {
    // The commas expected below depend on the formatting locale, so it is set before any text is
    // made.
    setFormattingLocale("en_US");
    struct Case {
        std::int64_t count;
        const char* tagged;
    };
    // Only a count of exactly 1 takes the singular; 0 takes the plural.
    for (const Case& c :
         {Case{1, "Tagged 1 sound by how they sound"}, Case{0, "Tagged 0 sounds by how they sound"},
          Case{1234, "Tagged 1,234 sounds by how they sound"}}) {
        EXPECT_EQ(AnalysisTasks::taggedDetail(c.count), c.tagged);
    }
    EXPECT_EQ(AnalysisTasks::progressStatus(1200, 1200, 3), "Analyzed 1,200 of 1,200 sounds · 3 unreadable");
    EXPECT_EQ(AnalysisTasks::progressStatus(8, 1200, 0), "Analyzed 8 of 1,200 sounds");
    // The unreadable count is written without grouping, 1234 and not 1,234, although the sound
    // counts are grouped. With 0 unreadable that part is left out entirely.
    EXPECT_EQ(AnalysisTasks::progressStatus(0, 5, 1234), "Analyzed 0 of 5 sounds · 1234 unreadable");
    EXPECT_EQ(AnalysisTasks::completedStatus(0), "All sounds analyzed");
    EXPECT_EQ(AnalysisTasks::completedStatus(1234), "All sounds analyzed · 1234 could not be read");
    EXPECT_EQ(
        AnalysisTasks::completedDetails(1, 0),
        (std::vector<std::string>{"Analyzed 1 sound", "Search by description and similar sounds are ready"}));
    // The line about unreadable sounds appears between the other two only when its count is above
    // zero, so the list has three entries here and two above.
    EXPECT_EQ(AnalysisTasks::completedDetails(1200, 1),
              (std::vector<std::string>{"Analyzed 1,200 sounds", "1 sound could not be read",
                                        "Search by description and similar sounds are ready"}));
    setFormattingLocale("");
}

} // namespace
} // namespace zav
