#include "AnalysisTasksFixture.h"
#include "storage/library/FileNameText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace zav {
namespace {

namespace fs = std::filesystem;
using Outcome = NativeActivityCenter::LogEntry::Outcome;
using testing::AnalysisTasksFixture;

class AudioAnalysisRunTest : public AnalysisTasksFixture {
protected:
    // A model holding `rels` whose analysis pass, warm-up and restore have ended.
    void openLibrary(const std::vector<std::string>& rels, bool soundModel = true) {
        openModel(soundModel);
        takeLibrary(rels);
        settlePass();
        ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    }
    bool idle() {
        pool.waitUntilIdle();
        return queue.runPending() == 0;
    }
    // Runs audio analysis to its end, with its activity old enough to be logged: the index holds its
    // work for a virtual second first.
    void analyse() {
        ASSERT_TRUE(model->startAudioAnalysis());
        model->audioSearch()->holdIndexing(1);
        queue.advance(2);
        settleAudio();
    }
    LibrarySmartSearch& smart() { return model->smartSearch(); }
    const LibrarySnapshot::Item& item(const std::string& rel) { return *model->byID().find(idOf(rel)); }
};

// A sound whose name is not UTF-8 is listed under its name's text (which keeps the bytes); it is
// measured, tagged and heard through the file those bytes name, like any other, and never counted
// among the unreadable.
TEST_F(AudioAnalysisRunTest, aSoundWhoseNameIsNotUTF8IsAnalysedLikeTheOthers) {
    openModel();
    const std::string bytes = "Pack/caf\xE9 \xFF.wav";
    const std::string text = fileNameText(bytes);
    writeSound("Pack/plain.wav");
    writeSound(bytes);
    ASSERT_FALSE(fs::exists(library / text)) << "only the bytes name a file";
    LibraryScanResult result;
    result.library.root = library.string();
    result.library.items = {testing::itemAt("Pack/plain.wav"), testing::itemAt(text)};
    model->applyLibrarySnapshot(std::move(result));
    settlePass();
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    EXPECT_TRUE(model->content().measurements.contains(idOf(text)));
    EXPECT_TRUE(model->content().soundClasses.contains(idOf(text)));
    analyse();
    EXPECT_EQ(smart().audioIndexStatus(), "All sounds analyzed");
    EXPECT_EQ(smart().audioIndexSkipped(), 0);
    EXPECT_TRUE(model->content().audioValidIDs.contains(idOf(text)));
}

TEST_F(AudioAnalysisRunTest, aLibraryWithUnreadableFilesEndsSayingHowManyCouldNotBeReadAndNamesThem) {
    std::vector<std::string> rels = names(1197);
    for (const std::string bad : {"Pack/bad_1.wav", "Pack/bad_2.wav", "Pack/bad_3.wav"}) {
        rels.push_back(bad);
    }
    openLibrary(rels);
    std::vector<std::string> progress;
    changeHook = [&] {
        const std::string& status = smart().audioIndexStatus();
        if (status.starts_with("Analyzed ") && (progress.empty() || progress.back() != status)) {
            progress.push_back(status);
        }
    };
    analyse();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "Analyzed 1,200 of 1,200 sounds · 3 unreadable");
    // Reports reach the model only at multiples of 8 and at the end.
    for (const std::string& status : progress) {
        int done = 0;
        ASSERT_EQ(std::sscanf(status.c_str(), "Analyzed %d", &done), 1) << status;
        if (status.find(',') == std::string::npos) {
            EXPECT_EQ(done % 8, 0) << status;
        }
    }
    EXPECT_EQ(smart().audioIndexStatus(), "All sounds analyzed · 3 could not be read");
    EXPECT_EQ(smart().audioIndexSkipped(), 3);
    const auto* entry = logEntry("All sounds analyzed · 3 could not be read");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->outcome, Outcome::done);
    EXPECT_EQ(entry->details,
              (std::vector<std::string>{"Analyzed 1,200 sounds", "3 sounds could not be read", "Pack/bad_1.wav",
                                        "Pack/bad_2.wav", "Pack/bad_3.wav",
                                        "Search by description and similar sounds are ready"}));
    EXPECT_FALSE(model->content().audioIndexing);
    EXPECT_FALSE(model->content().audioIndexTask.isValid());
    EXPECT_EQ(model->content().audioValidIDs.size(), 1197u);
    EXPECT_FALSE(model->content().audioValidIDs.contains(idOf("Pack/bad_2.wav")));
    // Done with all of them, as the line says: the Activity page's share is whole.
    EXPECT_EQ(smart().analysisDoneCount(), 1200u);
    // Told, as the scan tells its unreadable files; a second run over the same ones is not told again.
    ASSERT_TRUE(model->activity().notice());
    EXPECT_EQ(model->activity().notice()->message, "All sounds analyzed · 3 could not be read");
    EXPECT_EQ(smart().unreadableTold(),
              (std::vector<std::string>{"Pack/bad_1.wav", "Pack/bad_2.wav", "Pack/bad_3.wav"}));
}

// The sounds a run could not read count as done with only while they are in this library, and only
// once: not again when a later run reads them, not after a sound left, not in another folder.
TEST_F(AudioAnalysisRunTest, theSoundsARunCouldNotReadCountAsDoneWithUntilTheyLeave) {
    std::vector<std::string> rels = names(6);
    rels.push_back("Pack/bad_1.wav");
    rels.push_back("Pack/bad_2.wav");
    openLibrary(rels);
    EXPECT_EQ(smart().analysisDoneCount(), 0u) << "nothing analysed yet";
    analyse();
    ASSERT_EQ(smart().audioIndexStatus(), "All sounds analyzed · 2 could not be read");
    EXPECT_EQ(model->content().audioValidIDs.size(), 6u);
    EXPECT_EQ(smart().analysisDoneCount(), 8u);

    // One of them mended and analysed: counted once.
    model->content().audioValidIDs.insert(idOf("Pack/bad_1.wav"));
    EXPECT_EQ(smart().analysisDoneCount(), 8u);
    model->content().audioValidIDs.erase(idOf("Pack/bad_1.wav"));

    // One of them gone from the library: no longer counted.
    std::vector<LibrarySnapshot::Item> kept = model->items();
    std::erase_if(kept,
                  [&](const LibrarySnapshot::Item& sound) { return sound.id == idOf("Pack/bad_2.wav"); });
    ASSERT_EQ(kept.size(), 7u);
    model->content().setItems(kept);
    EXPECT_EQ(smart().analysisDoneCount(), 7u);

    // Another folder starts from nothing.
    model->content().resetDerivedState();
    EXPECT_TRUE(model->content().audioUnreadableIDs.empty());
    EXPECT_EQ(smart().analysisDoneCount(), 0u);
}

TEST_F(AudioAnalysisRunTest, aLibraryOfOneSoundIsAnalyzedInTheSingular) {
    openLibrary({"Pack/one.wav"});
    const auto generation = model->content().audioIndexGeneration();
    const auto searchRevision = model->librarySearch().searchRevision();
    analyse();
    const auto* entry = logEntry("All sounds analyzed");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->details.front(), "Analyzed 1 sound");
    EXPECT_EQ(entry->details.size(), 2u);
    EXPECT_EQ(model->content().audioValidIDs, std::set<std::string>{idOf("Pack/one.wav")});
    // The set was replaced: a new generation (the run's and the replacement's), a new search revision.
    EXPECT_EQ(model->content().audioIndexGeneration(), generation + 2);
    EXPECT_GT(model->librarySearch().searchRevision(), searchRevision);
    EXPECT_TRUE(smart().semanticRequest().empty());
}

TEST_F(AudioAnalysisRunTest, pausingEndsTheRunAndResumingAnalysesOnlyWhatIsLeft) {
    openLibrary(names(40));
    bool paused = false;
    changeHook = [&] {
        if (!paused && smart().audioIndexStatus() == "Analyzed 16 of 40 sounds") {
            paused = true;
            const auto task = model->toggleAnalysis();
            EXPECT_TRUE(task && task->isCancelled());
        }
    };
    analyse();
    ASSERT_TRUE(paused);
    EXPECT_EQ(smart().audioIndexStatus(), LibrarySmartSearch::kAnalysisPaused);
    EXPECT_TRUE(smart().listeningPausedByUser());
    EXPECT_FALSE(model->content().audioIndexing);
    EXPECT_FALSE(hasActivity(LibrarySmartSearch::kAudioActivity));
    EXPECT_EQ(logEntry("All sounds analyzed"), nullptr);
    // What was analysed before the pause counts.
    const std::size_t done = model->content().audioValidIDs.size();
    EXPECT_GE(done, 16u);
    EXPECT_LT(done, 40u);

    changeHook = nullptr;
    const int predictions = soundModels.audioPredictions;
    ASSERT_TRUE(model->toggleAnalysis());
    EXPECT_FALSE(smart().listeningPausedByUser());
    settleAudio();
    EXPECT_EQ(model->content().audioValidIDs.size(), 40u);
    EXPECT_EQ(soundModels.audioPredictions - predictions, static_cast<int>(40 - done));
    EXPECT_EQ(smart().audioIndexStatus(), "All sounds analyzed");
}

// "Analyze again" over a library with every sound analysed starts no run that would end unseen: it says
// so, and nothing is listened to again.
TEST_F(AudioAnalysisRunTest, analyzeAgainWithEverySoundAnalysedSaysSoAndStartsNothing) {
    openLibrary(names(4));
    analyse();
    ASSERT_EQ(model->content().audioValidIDs.size(), 4u);
    ASSERT_EQ(model->analysisActionTitle(), "Analyze again");
    const int predictions = soundModels.audioPredictions;
    EXPECT_FALSE(model->toggleAnalysis());
    EXPECT_FALSE(model->content().audioIndexing);
    EXPECT_FALSE(hasActivity(LibrarySmartSearch::kAudioActivity));
    ASSERT_TRUE(model->activity().notice());
    EXPECT_EQ(model->activity().notice()->message, LibrarySmartSearch::kAllAlreadyAnalyzed);
    settleAudio();
    EXPECT_EQ(soundModels.audioPredictions, predictions);
}

TEST_F(AudioAnalysisRunTest, restoringStartsARunByItselfOnlyWhenSoundsAreMissing) {
    openModel();
    model->setListensAutomatically(true);
    takeLibrary(names(10));
    settlePass();
    // The warm-up restored nothing and listening started by itself.
    settleAudio();
    EXPECT_EQ(model->content().audioValidIDs.size(), 10u);
    EXPECT_EQ(smart().audioIndexStatus(), "All sounds analyzed");

    EXPECT_FALSE(model->startAnalysisIfNeeded(10)); // all analysed
    EXPECT_FALSE(model->startAnalysisIfNeeded(0));  // no documents
    smart().setListeningPausedByUser(true);
    EXPECT_FALSE(model->startAnalysisIfNeeded(11));
    smart().setListeningPausedByUser(false);
    model->setListensAutomatically(false);
    EXPECT_FALSE(model->startAnalysisIfNeeded(11));
    model->setListensAutomatically(true);
    const auto started = model->startAnalysisIfNeeded(11);
    ASSERT_TRUE(started);
    EXPECT_FALSE(model->startAnalysisIfNeeded(11)); // one runs
    settleAudio();
    model->shutDown();
    EXPECT_FALSE(model->startAnalysisIfNeeded(11));
}

TEST_F(AudioAnalysisRunTest, aRestoreWhoseLibraryChangedMeanwhileChangesNothing) {
    openLibrary(names(3));
    analyse();
    ASSERT_EQ(model->content().audioValidIDs.size(), 3u);
    model->content().audioRestoreStamp.reset();
    ASSERT_TRUE(model->restoreAudioSearch());
    model->content().audioRestoreStamp = "elsewhere";
    smart().setAudioIndexStatus("kept");
    model->content().audioValidIDs = {"kept"};
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    EXPECT_EQ(smart().audioIndexStatus(), "kept");
    EXPECT_EQ(model->content().audioValidIDs, std::set<std::string>{"kept"});
}

TEST_F(AudioAnalysisRunTest, aRestoreCountsWhatIsCurrent) {
    openLibrary(names(4));
    analyse();
    // One file changes: its record is no longer current.
    writeSound("Pack/sound_2.wav", 0.25f, 882);
    model->content().audioRestoreStamp.reset();
    model->content().audioValidIDs.clear();
    ASSERT_TRUE(model->restoreAudioSearch());
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    EXPECT_EQ(smart().audioIndexStatus(), "Analyzed 3 of 4 sounds");
    EXPECT_EQ(model->content().audioValidIDs.size(), 3u);
    EXPECT_FALSE(model->content().audioValidIDs.contains(idOf("Pack/sound_2.wav")));
}

TEST_F(AudioAnalysisRunTest, anIndexWithoutItsModelsFailsTheRunWithItsSentence) {
    openLibrary(names(2), false);
    analyse();
    const std::string status = smart().audioIndexStatus();
    ASSERT_FALSE(status.empty());
    const auto* entry = logEntry(status);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->outcome, Outcome::failed);
    EXPECT_FALSE(model->content().audioIndexing);
    EXPECT_TRUE(model->content().audioValidIDs.empty());
}

// Outcomes that arrive after shut-down began change nothing, the completed one included.
TEST_F(AudioAnalysisRunTest, aRunThatCompletesAfterShutDownChangesNothing) {
    openLibrary(names(3));
    smart().setAudioIndexStatus("before");
    ASSERT_TRUE(model->startAudioAnalysis()); // outdated by the next one, and never cancelled
    ASSERT_TRUE(model->startAudioAnalysis());
    const std::string status = smart().audioIndexStatus();
    model->shutDown();
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }, std::chrono::seconds(60)));
    EXPECT_EQ(soundModels.audioPredictions, 3); // the first run did complete
    EXPECT_EQ(smart().audioIndexStatus(), status);
    for (const auto& entry : model->activity().log()) {
        EXPECT_FALSE(entry.message.starts_with("All sounds analyzed")) << entry.message;
    }
}

// ---- Similar sounds ----------------------------------------------------------------------------------

TEST_F(AudioAnalysisRunTest, withNothingAnalysedSimilarSoundsFallBackWithoutAnalysingTheSound) {
    openLibrary(names(3));
    model->showSimilarSounds(item("Pack/sound_1.wav"), false);
    ASSERT_TRUE(queue.runUntil([this] { return idle() && !model->content().similarLoading; }));
    EXPECT_EQ(smart().similarStatus(),
              "Similar by what the system heard · analyzing your sounds makes this closer");
    EXPECT_FALSE(smart().audioSimilarResult());
    EXPECT_EQ(soundModels.audioPredictions, 0);
    EXPECT_TRUE(model->content().audioValidIDs.empty());
}

TEST_F(AudioAnalysisRunTest, aSoundNotYetAnalysedIsAnalysedOnTheSpotAndGetsResultsBySound) {
    openLibrary(names(3));
    analyse();
    // A new sound joins; the set is restored for the new library and lacks it.
    std::vector<std::string> rels = names(3);
    rels.push_back("Pack/new.wav");
    takeLibrary(rels);
    settlePass();
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    ASSERT_EQ(model->content().audioValidIDs.size(), 3u);
    model->showSimilarSounds(item("Pack/new.wav"), false);
    ASSERT_TRUE(queue.runUntil([this] { return idle() && !model->content().similarLoading; }));
    EXPECT_TRUE(model->content().audioValidIDs.contains(idOf("Pack/new.wav")));
    EXPECT_EQ(smart().similarStatus(), "Similar to: new");
    ASSERT_TRUE(smart().audioSimilarResult());
    EXPECT_EQ(smart().audioSimilarResult()->ranks.size(), 3u);
    EXPECT_EQ(model->similarRanks("similar:" + idOf("Pack/new.wav")).size(), 3u);
}

TEST_F(AudioAnalysisRunTest, soundsWithNoCloseNeighbourGetAnEmptyListAndSaySo) {
    // Every loudness its own direction: no two sounds score above 0.
    soundModels.audioOverride = [](const ModelFeatures& inputs) {
        const auto& features = std::get<std::vector<float>>(inputs.at("features").values);
        const auto axis = static_cast<std::size_t>(std::lround(features[1] * 100));
        return audio_search_test::FakeModels::output(audio_search_test::axis(axis));
    };
    openModel();
    LibraryScanResult result;
    result.library.root = library.string();
    const float amplitudes[] = {0.1f, 0.3f, 0.6f};
    for (int i = 0; i < 3; ++i) {
        const std::string rel = "Pack/tone_" + std::to_string(i) + ".wav";
        writeSound(rel, amplitudes[i]);
        result.library.items.push_back(testing::itemAt(rel));
    }
    model->applyLibrarySnapshot(std::move(result));
    settlePass();
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    analyse();
    ASSERT_EQ(model->content().audioValidIDs.size(), 3u);
    model->showSimilarSounds(item("Pack/tone_0.wav"), false);
    ASSERT_TRUE(queue.runUntil([this] { return idle() && !model->content().similarLoading; }));
    EXPECT_EQ(smart().similarStatus(), "No close audio matches found");
    ASSERT_TRUE(smart().audioSimilarResult());
    EXPECT_TRUE(smart().audioSimilarResult()->ranks.empty());
}

TEST_F(AudioAnalysisRunTest, aCompletedRunReopensTheSimilarListOfASoundStillInTheLibrary) {
    openLibrary(names(3));
    model->showSimilarSounds(item("Pack/sound_0.wav"), false);
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    ASSERT_EQ(smart().similarStatus(),
              "Similar by what the system heard · analyzing your sounds makes this closer");
    analyse();
    EXPECT_EQ(model->filter(), "similar:" + idOf("Pack/sound_0.wav"));
    EXPECT_EQ(smart().similarStatus(), "Similar to: sound_0");
    ASSERT_TRUE(smart().audioSimilarResult());
    EXPECT_EQ(smart().audioSimilarResult()->ranks.size(), 2u);

    // The sound of the list leaves the library: the next run leaves the list as it is.
    model->showSimilarSounds(item("Pack/sound_2.wav"), false);
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    takeLibrary(names(2));
    settlePass();
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    const std::string status = smart().similarStatus();
    analyse();
    EXPECT_EQ(model->filter(), "similar:" + idOf("Pack/sound_2.wav"));
    EXPECT_EQ(smart().similarStatus(), status);
}

TEST_F(AudioAnalysisRunTest, leavingSimilarSoundsRestoresQueryFilterAndSelectionOrShowsAll) {
    openLibrary(names(3));
    model->setQuery("rain");
    model->setFilter("favorites");
    model->setSelection({idOf("Pack/sound_2.wav"), idOf("Pack/sound_1.wav")},
                        {idOf("Pack/sound_1.wav"), idOf("Pack/sound_2.wav")});
    int navigations = 0;
    model->onSimilarNavigation = [&] { ++navigations; };
    model->showSimilarSounds(item("Pack/sound_0.wav"), true);
    // Leaving at once: the search still running is cancelled and its outcome never applied.
    model->returnFromSimilar();
    ASSERT_TRUE(queue.runUntil([this] { return idle(); }));
    EXPECT_EQ(model->query(), "rain");
    EXPECT_EQ(model->filter(), "favorites");
    EXPECT_EQ(model->selectedOrder(),
              (std::vector<std::string>{idOf("Pack/sound_2.wav"), idOf("Pack/sound_1.wav")}));
    EXPECT_EQ(model->selectedIDs(),
              (std::set<std::string>{idOf("Pack/sound_1.wav"), idOf("Pack/sound_2.wav")}));
    EXPECT_EQ(navigations, 2);
    EXPECT_TRUE(smart().similarStatus().empty());
    EXPECT_FALSE(smart().audioSimilarResult());
    EXPECT_FALSE(smart().similarityReturn());
    EXPECT_FALSE(model->content().similarLoading);

    // Nothing kept: back to all sounds.
    model->returnFromSimilar();
    EXPECT_EQ(model->filter(), "all");
}

} // namespace
} // namespace zav
