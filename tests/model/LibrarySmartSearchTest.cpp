/*
 * Drives a library model's smart search from the query to the stored scores, and checks which runs
 * start, get cancelled, go stale or are repeated. Work moves only as the tests step it: through
 * queue, backgroundSteps and indexSteps, while restores of the sound index wait in
 * tasks().audioRestores until a test replies. A test that needs a change in the middle of a run
 * therefore makes it between the start and settle(). What a run finds is read back from search(),
 * smart() and content(), and revision, version and generation counters show whether anything was
 * stored or announced.
 */
#include "ScopedVariable.h"
#include "SmartSearchFixture.h"
#include "search/AudioSearchModelFolder.h"
#include "search/CutShortClapPair.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using Smart = LibrarySmartSearch;

// Adds a library of two rain and two door sounds to the base fixture. Most tests lean on its
// order: library[0] and library[1] should match the query "rain" by sound, library[2] and
// library[3] should not.
class LibrarySmartSearchTest : public SmartSearchFixture {
protected:
    // Rain and door sounds; the rain ones lie along the sound query's axis in the saved sound index.
    void openRainLibrary(bool meaningModel = true, bool soundModel = true) {
        openSmartModel(meaningModel, soundModel);
        library = setLibrary({"Weather/Rain on roof.wav", "Weather/Heavy rain.wav", "Doors/Door slam.wav",
                              "Doors/Door creak.wav"});
        // The saved file has a side effect: a warm-up holds back until the saved index is
        // restored. Tests whose warm-up must start at once delete audio-search-v1.bin after this
        // call.
        saveSoundIndex({library[0], library[1]}, {library[2], library[3]});
        // Marks all four sounds as indexed by hand, so a search by sound can run without a
        // restore. Tests about restores or unindexed sounds clear or replace this set.
        model->content().audioValidIDs = {library[0].id, library[1].id, library[2].id, library[3].id};
    }
    // The rain library over a hub cache in the test's folder whose only CLAP pair, the fused one, has its
    // weights cut short (laid out as the hub lays out a snapshot); returns the pair's folder, which the
    // sound index uses. The cache variable is the test's until it ends.
    std::filesystem::path openRainLibraryOverACutShortHubPair() {
        const std::filesystem::path model = folder / "hub" / "models--laion--clap-htsat-fused";
        const std::filesystem::path pair = model / "snapshots" / "0123abcd";
        test::writeCutShortClapPair(pair);
        std::filesystem::create_directories(model / "refs");
        // The text in refs/main must equal the snapshot folder's name, because that is how the
        // hub's layout leads from a branch to its snapshot. The folder tree and the cache variable
        // are both in place before openRainLibrary opens the model.
        std::ofstream(model / "refs" / "main") << "0123abcd";
        hubCache.emplace("HF_HUB_CACHE", (folder / "hub").string());
        setClapModelFolder(std::nullopt);
        keepHubPair = true;
        openRainLibrary();
        return pair;
    }
    // Sets the query and runs the smart search for it to its end.
    std::optional<Job<void>> searchFor(const std::string& query) {
        model->setQuery(query);
        // False asks for an ordinary search, true for a warm-up. The result is empty when nothing
        // was started, for example for a query without a long enough word, so callers that need a
        // run assert it first.
        auto run = model->startSemanticSearch(false);
        settle();
        return run;
    }
    void setSetting(const std::string& key, nlohmann::json value) {
        model->setStateValue(key, std::move(value));
    }

    // Holds the items of the last list assigned here. A test that calls setLibrary without
    // assigning the result still has the earlier items, and can use their IDs as leftovers of the
    // old library.
    std::vector<LibrarySnapshot::Item> library;
    std::optional<ScopedVariable> hubCache;
};

TEST_F(LibrarySmartSearchTest, aChangedQueryClearsTheScoresAndShowsTheLocalStatusWithoutACallback) {
    openRainLibrary();
    const auto run = searchFor("rain");
    ASSERT_TRUE(run);
    ASSERT_TRUE(search().semanticScores);
    const auto revision = model->searchRevision();
    // Compared again at the end: dropping the scores raises the search revision but must not raise
    // the change callback, so this count has to stay the same through both setQuery calls.
    const int changesBefore = changes;

    model->setQuery("rain"); // the same text changes nothing
    EXPECT_EQ(model->searchRevision(), revision);
    EXPECT_FALSE(smart().semanticRequest().empty());
    EXPECT_EQ(model->searchStatus(), Smart::kStatusMeaningAndSound);

    auto interactive = model->startInteractiveSearch(std::nullopt, true);
    ASSERT_TRUE(interactive);
    // Read after the interactive search has started, so that the later +1 measures the new query
    // alone. Cancelling that search, clearing the scores and resetting the status together count
    // as one step.
    const auto searchRevision = model->searchRevision();
    model->setQuery("door");
    EXPECT_TRUE(interactive->isCancelled());
    EXPECT_FALSE(search().interactiveRequest());
    EXPECT_TRUE(smart().semanticRequest().empty());
    EXPECT_FALSE(search().semanticScores);
    EXPECT_FALSE(search().audioAssessment);
    EXPECT_TRUE(smart().audioScores().empty());
    EXPECT_EQ(model->searchStatus(), Smart::kStatusLocal);
    EXPECT_EQ(model->searchRevision(), searchRevision + 1);
    EXPECT_EQ(changes, changesBefore);
}

TEST_F(LibrarySmartSearchTest, aRunStoresMeaningAndSoundScoresAndSaysWhatItUsed) {
    openRainLibrary();
    const auto version = model->semanticVersion();
    model->setQuery("rain");
    const auto run = model->startSemanticSearch(false);
    ASSERT_TRUE(run);
    EXPECT_EQ(model->searchStatus(), Smart::kStatusPreparing);
    // Taken after the start, so the +1 below covers just the finish of the run: meaning and sound
    // scores arrive with one callback, not one each.
    const int changesBefore = changes;
    settle();
    ASSERT_TRUE(run->isDone());
    EXPECT_EQ(model->searchStatus(), Smart::kStatusMeaningAndSound);
    EXPECT_EQ(model->semanticVersion(), version + 1);
    EXPECT_EQ(changes, changesBefore + 1);
    ASSERT_TRUE(search().semanticScores);
    EXPECT_TRUE(search().semanticScores->contains(library[0].id));
    EXPECT_FALSE(search().semanticScores->contains(library[2].id));
    EXPECT_EQ(search().semanticQuery, "rain");
    EXPECT_EQ(search().semanticColumns, "all");
    EXPECT_EQ(search().semanticMetadata, model->searchMetadataRevision());
    ASSERT_TRUE(search().audioAssessment);
    EXPECT_TRUE(smart().audioScores().contains(library[0].id));
    EXPECT_FALSE(smart().audioScores().contains(library[2].id));
    EXPECT_TRUE(model->semanticScore(library[1].id));
    // The request is the key that tells one run from another: metadata revision, columns, mode, a
    // flag, query and audio generation, joined by colons. With metadata revision 3 and audio
    // generation 1 it would read "3:all:balanced:true:rain:1". A start whose key equals the
    // current one does no new work.
    EXPECT_EQ(smart().semanticRequest(),
              std::to_string(model->searchMetadataRevision()) +
                  ":all:balanced:true:rain:" + std::to_string(model->content().audioIndexGeneration()));

    // Nothing changed: the same run. Other columns or a new audio generation: a new run.
    const auto lookups = sentence->lookups.load();
    // The finished run is handed back rather than an empty result. Unchanged lookups and an
    // unchanged version show that nothing was embedded or stored a second time.
    EXPECT_EQ(model->startSemanticSearch(false)->isDone(), true);
    settle();
    EXPECT_EQ(sentence->lookups.load(), lookups);
    EXPECT_EQ(model->semanticVersion(), version + 1);
    // Changes just the last part of the request key. That is enough for the same query to run
    // again, which takes the version from +1 to +2.
    model->content().raiseAudioIndexGeneration();
    model->startSemanticSearch(false);
    settle();
    EXPECT_EQ(model->semanticVersion(), version + 2);
}

// The hub's cache holds a CLAP pair whose weights are cut short: the warm-up finds it out (loading its
// text tower), and the next search is answered by the program's own model, which indexed the library.
TEST_F(LibrarySmartSearchTest, aPairThatDoesNotLoadGivesWayToTheProgramsOwnModelFromTheNextSearch) {
    const std::filesystem::path pair = openRainLibraryOverACutShortHubPair();
    ASSERT_EQ(model->audioSearch()->directory(), pair);

    model->warmUpSmartSearch();
    settle();
    EXPECT_TRUE(clapPairFailed(pair));
    // This search makes the switch: the warm-up only recorded that the pair failed. It cannot
    // bring the sound scores checked below, since the index that takes over has not yet said which
    // sounds it holds.
    searchFor("rain");
    EXPECT_NE(model->audioSearch()->directory(), pair);
    // The sounds the new index holds are known once it is restored.
    ASSERT_FALSE(tasks().audioRestores.empty());
    tasks().audioRestores.back().reply->give({library[0].id, library[1].id, library[2].id, library[3].id});
    settle();
    // The same query runs anew because the restore's reply raised the audio generation, which is
    // part of the request key.
    searchFor("rain");
    EXPECT_TRUE(smart().audioScores().contains(library[0].id));
    EXPECT_FALSE(smart().audioScores().contains(library[2].id));
}

// The pair's index had the whole library analysed. Once the pair is found not to load, the analysed
// sounds are those of the index that answers now: none (the sounds read as not analysed) until that index
// is restored, then the ones it holds; the search by sound scores those alone.
TEST_F(LibrarySmartSearchTest, whenAPairGivesWayTheAnalysedSoundsAreThoseOfTheIndexThatAnswers) {
    const std::filesystem::path pair = openRainLibraryOverACutShortHubPair();
    // Emptied so that the full set asserted below can come from nothing but the restore's reply.
    model->content().audioValidIDs.clear();
    ASSERT_EQ(model->audioSearch()->directory(), pair);
    // The pair's index is restored: it holds every sound.
    model->restoreAudioSearch();
    settle();
    ASSERT_EQ(tasks().audioRestores.size(), 1u);
    const SoundIDSet all{library[0].id, library[1].id, library[2].id, library[3].id};
    tasks().audioRestores[0].reply->give({library[0].id, library[1].id, library[2].id, library[3].id});
    settle();
    ASSERT_EQ(model->content().audioValidIDs, all);

    model->warmUpSmartSearch();
    settle();
    ASSERT_TRUE(clapPairFailed(pair));
    // Both counters are read after the warm-up, so the increases checked below belong to the
    // search that changes the index, not to the discovery that the pair fails.
    const auto generation = model->content().audioIndexGeneration();
    const auto revision = model->searchRevision();
    searchFor("rain");
    EXPECT_NE(model->audioSearch()->directory(), pair);
    EXPECT_TRUE(model->content().audioValidIDs.empty()) << "the pair's list stayed";
    EXPECT_EQ(smart().audioIndexStatus(), Smart::kNotAnalyzed);
    EXPECT_GT(model->content().audioIndexGeneration(), generation);
    EXPECT_GT(model->searchRevision(), revision);
    // The index that answers now is restored, and names the sounds it holds.
    ASSERT_EQ(tasks().audioRestores.size(), 2u) << "the new index was not restored";
    // One rain and one door sound are held. library[0] is held and matches, so it scores;
    // library[1] would match but is not held, so it must have neither a score nor a z value left
    // from the pair's index.
    tasks().audioRestores[1].reply->give({library[0].id, library[2].id});
    settle();
    EXPECT_EQ(model->content().audioValidIDs, (SoundIDSet{library[0].id, library[2].id}));
    searchFor("rain");
    ASSERT_TRUE(search().audioAssessment);
    // The rain on the roof sounds like the query; the heavy rain would too, but the index holds it not.
    EXPECT_TRUE(smart().audioScores().contains(library[0].id));
    EXPECT_FALSE(smart().audioScores().contains(library[1].id));
    EXPECT_FALSE(search().audioAssessment->z.contains(library[1].id));
}

// Runs one query under four combinations of meaning model and searched columns, each on a model of
// its own.
TEST_F(LibrarySmartSearchTest, theStatusFollowsWhatTheRunCouldUse) {
    struct Case {
        bool meaningModel;
        std::string columns;
        std::string query;
        std::string status;
        bool assessed;
    };
    // Sound matches decide first: with columns "all" the status is kStatusMeaningAndSound with or
    // without a meaning model. Without a sound search the meaning model decides between
    // kStatusMeaning and kStatusKeywords, as the "name" and "tags" rows show.
    const std::vector<Case> cases = {
        {true, "all", "rain", Smart::kStatusMeaningAndSound, true},
        {true, "name", "rain", Smart::kStatusMeaning, false}, // no sound search for other columns
        {false, "all", "rain", Smart::kStatusMeaningAndSound, true},
        {false, "tags", "rain", Smart::kStatusKeywords, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.columns + (test.meaningModel ? " with" : " without") + " a meaning model");
        openRainLibrary(test.meaningModel);
        setSetting("native:search-columns", test.columns);
        searchFor(test.query);
        EXPECT_EQ(model->searchStatus(), test.status);
        EXPECT_EQ(search().audioAssessment != nullptr, test.assessed);
        EXPECT_EQ(smart().audioScores().empty(), !test.assessed);
        // The next pass opens another model in the same fixture. Settling between shutDown and
        // reset lets work that is still queued finish while the model it refers to exists.
        model->shutDown();
        settle();
        model.reset();
    }
}

// Separates two outcomes that share the status kStatusMeaning: no sound search at all leaves no
// audioAssessment, while a sound search without matches leaves an assessment but empty
// audioScores.
TEST_F(LibrarySmartSearchTest, soundScoresNeedSoundMatchesAndAnIndexedLibrary) {
    openRainLibrary();
    model->content().audioValidIDs.clear(); // nothing indexed: no sound search at all
    searchFor("rain");
    EXPECT_EQ(model->searchStatus(), Smart::kStatusMeaning);
    EXPECT_FALSE(search().audioAssessment);
    // The query must not even reach the sound model's text side when no sound is indexed.
    EXPECT_EQ(soundModels.textPredictions.load(), 0);

    model->content().audioValidIDs = {library[2].id, library[3].id}; // indexed, but nothing sounds like it
    // Needed because writing audioValidIDs directly does not touch the request key. With the query
    // still "rain" and the old generation, the next search would count as the run already done.
    model->content().raiseAudioIndexGeneration();
    searchFor("rain");
    EXPECT_EQ(model->searchStatus(), Smart::kStatusMeaning);
    ASSERT_TRUE(search().audioAssessment);
    EXPECT_TRUE(smart().audioScores().empty());
}

TEST_F(LibrarySmartSearchTest, shortWordsAndTheNameModesStartNothing) {
    openRainLibrary();
    // The limit applies to a single word and counts characters. "ab cd" has five characters but no
    // word longer than two, and "雨" is one character although it takes three bytes in UTF-8, so a
    // count of bytes would let it through.
    for (const std::string query : {"a", "ab cd", "é ü", "雨"}) {
        SCOPED_TRACE(query);
        // Gives every pass a finished run to start from, so the checks below show that the short
        // query drops its status and that the refused start leaves request and version alone.
        searchFor("rain");
        const auto version = model->semanticVersion();
        model->setQuery(query);
        const std::string request = smart().semanticRequest();
        EXPECT_FALSE(model->startSemanticSearch(false));
        EXPECT_EQ(smart().semanticRequest(), request) << "the request stays as it was";
        settle();
        EXPECT_EQ(model->semanticVersion(), version);
        EXPECT_EQ(model->searchStatus(), Smart::kStatusLocal);
    }
    // Three characters are a word, whatever their script; a 10,000-character query runs.
    for (const std::string& query : std::vector<std::string>{"ärz", "雨の音", std::string(10'000, 'x')}) {
        model->setQuery(query);
        EXPECT_TRUE(model->startSemanticSearch(false));
        settle();
        EXPECT_NE(model->searchStatus(), Smart::kStatusPreparing);
    }

    for (const std::string mode : {"keyword", "name"}) {
        SCOPED_TRACE(mode);
        // Puts the mode back first, because the pass before left one in which no search starts.
        // The run below is then live when the mode changes under it, and the refused start must
        // leave it cancelled and its request empty.
        setSetting("native:search-mode", "balanced");
        model->setQuery("rain");
        const auto run = model->startSemanticSearch(false);
        ASSERT_TRUE(run);
        setSetting("native:search-mode", mode);
        EXPECT_FALSE(model->startSemanticSearch(false));
        EXPECT_TRUE(run->isCancelled());
        EXPECT_TRUE(smart().semanticRequest().empty());
        settle();
    }
}

TEST_F(LibrarySmartSearchTest, aRunWhoseQueryOrSettingsChangedMeanwhileStoresNothing) {
    openRainLibrary();
    model->setQuery("rain");
    auto run = model->startSemanticSearch(false);
    // Stops with the background step still waiting, so the query changes after the run has begun
    // and before its documents exist.
    ASSERT_TRUE(runUntilBackgroundWaits()); // the documents are being built
    model->setQuery("door");
    settle();
    EXPECT_FALSE(search().semanticScores);
    EXPECT_EQ(model->searchStatus(), Smart::kStatusLocal);

    // A run that stores after the settings moved on stores nothing either.
    run = model->startSemanticSearch(false);
    ASSERT_TRUE(run);
    // Steps both queues until the meaning index has work pending. The sum counts the steps just
    // run, so the loop also ends when neither queue had any, instead of spinning. Adding the two,
    // rather than joining them with ||, makes both run in each round.
    while (indexSteps.pending() == 0 && (queue.runPending() + backgroundSteps.runAll()) > 0) {
    }
    setSetting("native:search-translate", false);
    settle();
    EXPECT_FALSE(search().semanticScores);
    // The outdated run writes no status either, so the text set at its start remains.
    EXPECT_EQ(model->searchStatus(), Smart::kStatusPreparing);
}

TEST_F(LibrarySmartSearchTest, aWarmUpOwnsTheSearchActivityAndACancelledOneReportsNoSuccess) {
    openRainLibrary();
    std::filesystem::remove(folder / "audio-search-v1.bin"); // no deferral for a saved sound index
    model->setQuery("");
    EXPECT_FALSE(model->startSemanticSearch(false)) << "no query and no warm-up: nothing runs";

    auto warmUp = model->startSemanticSearch(true);
    ASSERT_TRUE(warmUp);
    EXPECT_TRUE(hasActivity(Smart::kSearchActivity));
    EXPECT_EQ(model->searchStatus(), Smart::kStatusPreparing);
    while (indexSteps.pending() == 0 && queue.runPending() + backgroundSteps.runAll() > 0) {
    }
    queue.advance(1.0);
    // The work already handed to the meaning index is still pending here, so the warm-up has to
    // notice the cancellation when that work comes back. It must end and release its activity
    // without announcing success.
    model->setQuery("rain"); // cancels the warm-up while the meaning index works
    settle();
    EXPECT_TRUE(warmUp->isDone());
    EXPECT_FALSE(hasActivity(Smart::kSearchActivity));
    // There may be no finished activity at all, or one from other work. Only the warm-up's success
    // message is ruled out, and the first operand keeps an empty value from being dereferenced.
    EXPECT_FALSE(model->activity().finished() &&
                 model->activity().finished()->message == Smart::kWarmUpFinished);

    model->setQuery("");
    model->content().raiseAudioIndexGeneration(); // a new request
    warmUp = model->startSemanticSearch(true);
    ASSERT_TRUE(warmUp);
    while (indexSteps.pending() == 0 && queue.runPending() + backgroundSteps.runAll() > 0) {
    }
    queue.advance(1.0);
    settle();
    EXPECT_FALSE(hasActivity(Smart::kSearchActivity));
    ASSERT_TRUE(model->activity().finished());
    EXPECT_EQ(model->activity().finished()->message, Smart::kWarmUpFinished);
    EXPECT_GT(sentence->lookups.load(), 0) << "the library was embedded";
}

TEST_F(LibrarySmartSearchTest, aWarmUpWhoseDocumentsWentStaleIsRetriedTwoSecondsLaterAtMostFiveTimes) {
    openRainLibrary();
    std::filesystem::remove(folder / "audio-search-v1.bin");
    model->setQuery("");
    ASSERT_TRUE(model->startSemanticSearch(true));
    // Six rounds for five retries: warmupRetries() reads 1, 2, 3, 4, 5 and then 5 again. Each
    // round spoils the documents while they are being built, and the retry that falls due at its
    // end is what the next round picks up.
    for (int attempt = 1; attempt <= 6; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(runUntilBackgroundWaits());
        // Setting the same peaks again is enough to raise the metadata revision, so the documents
        // being built no longer fit and no stamp is kept for them.
        model->setPeaks(model->peaks()); // a new metadata revision while the documents are built
        settle();
        EXPECT_EQ(model->warmupRetries(), std::min(attempt, 5));
        EXPECT_TRUE(smart().documentStamp().empty());
        // The queue's time is moved by hand: at 1.9 s nothing may be waiting, and the further 0.1
        // s reaches the 2 s at which the retry is due.
        queue.advance(1.9);
        settle();
        EXPECT_EQ(backgroundSteps.pending(), 0u) << "not before 2 s";
        queue.advance(0.1);
        if (attempt == 6) {
            EXPECT_FALSE(runUntilBackgroundWaits()) << "no sixth retry";
        }
    }
    // After a library is taken, the retries start over.
    model->smartSearch().warmUpAfterLibraryTaken();
    EXPECT_EQ(model->warmupRetries(), 0);
    settle();
    // Nothing disturbs the documents this time, so the stamp of the current revision appears.
    EXPECT_EQ(smart().documentStamp(), std::to_string(model->searchMetadataRevision()) + ":all");
}

TEST_F(LibrarySmartSearchTest, aWarmUpWithASavedSoundIndexWaitsForTheRestoreAndThePoolPlacement) {
    openRainLibrary();
    model->setQuery("");
    // The refusal is a postponement: this call asks for the restore, and the reply below sets the
    // warm-up going without a second call from the test.
    EXPECT_FALSE(model->startSemanticSearch(true));
    settle();
    ASSERT_EQ(tasks().audioRestores.size(), 1u);
    EXPECT_TRUE(smart().semanticRequest().empty()) << "waits for the restore";
    EXPECT_FALSE(model->pools().poolPlacementSettled);
    tasks().audioRestores.back().reply->give({library[0].id, library[1].id});
    settle();
    EXPECT_TRUE(model->pools().poolPlacementSettled);
    EXPECT_FALSE(smart().semanticRequest().empty());
    EXPECT_FALSE(hasActivity(Smart::kSearchActivity));
    EXPECT_EQ(smart().documentStamp(), std::to_string(model->searchMetadataRevision()) + ":all");
}

// Follows audioRestoreStamp, the folder and the number of sounds joined by a colon, which keeps a
// restore from being asked for twice. For this library it ends in ":4"; a new list clears it.
TEST_F(LibrarySmartSearchTest, theRestoreRunsOncePerFolderAndSizeAndNeverWhileIndexing) {
    openRainLibrary();
    auto first = model->restoreAudioSearch();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isCancelled());
    settle();
    EXPECT_EQ(*model->content().audioRestoreStamp, libraryFolder.string() + ":4");
    // The first restore has not been answered yet. The second call still returns a job, but the
    // stamp matches, so tasks() holds one request and not two.
    auto second = model->restoreAudioSearch();
    ASSERT_TRUE(second);
    settle();
    EXPECT_EQ(tasks().audioRestores.size(), 1u);
    EXPECT_EQ(tasks().audioRestores[0].folder, libraryFolder);

    // Read just before the reply, so the increases below are its effect alone: generation,
    // revision and callback each move by one, however many sounds the reply names.
    const auto generation = model->content().audioIndexGeneration();
    const auto revision = model->searchRevision();
    const int changesBefore = changes;
    tasks().audioRestores[0].reply->give({library[0].id, library[2].id});
    settle();
    EXPECT_TRUE(first->isDone());
    EXPECT_EQ(smart().audioIndexStatus(), "Analyzed 2 of 4 sounds");
    EXPECT_EQ(model->content().audioValidIDs, (std::set<std::string>{library[0].id, library[2].id}));
    EXPECT_EQ(model->content().audioIndexGeneration(), generation + 1);
    EXPECT_EQ(model->searchRevision(), revision + 1);
    EXPECT_EQ(changes, changesBefore + 1);

    // A new list of sounds restores again; while indexing, nothing starts and the last task answers.
    setLibrary({"A.wav", "B.wav"});
    model->content().audioIndexing = true;
    const auto whileIndexing = model->restoreAudioSearch();
    ASSERT_TRUE(whileIndexing);
    EXPECT_TRUE(whileIndexing->isDone());
    // The stamp stays unset while indexing. If it were set here, the call after indexing would
    // take the restore as done and never ask for it.
    EXPECT_FALSE(model->content().audioRestoreStamp);
    model->content().audioIndexing = false;
    ASSERT_TRUE(model->restoreAudioSearch());
    settle();
    ASSERT_EQ(tasks().audioRestores.size(), 2u);
    // An empty reply is a valid answer: the index holds nothing, and the status reads kNotAnalyzed
    // rather than a count of zero.
    tasks().audioRestores[1].reply->give({});
    settle();
    EXPECT_EQ(smart().audioIndexStatus(), Smart::kNotAnalyzed);
    EXPECT_TRUE(model->content().audioValidIDs.empty());

    // No sounds or no folder: no restore.
    model->library().rootURLOverride = folder / "gone";
    model->content().audioRestoreStamp.reset();
    EXPECT_TRUE(model->restoreAudioSearch()) << "a folder that is gone is still the folder";
    setLibrary({});
    EXPECT_FALSE(model->restoreAudioSearch());
}

TEST_F(LibrarySmartSearchTest, aRestoreOverTakenByALibraryChangeChangesNothing) {
    openRainLibrary();
    model->restoreAudioSearch();
    settle();
    const auto covered = model->content().audioValidIDs;
    setLibrary({"A.wav", "B.wav"}); // clears the stamp
    // The answer comes late and names a sound of the old list, since library was not reassigned.
    // Taking it would mark an ID as analysed that the two new sounds do not have.
    tasks().audioRestores[0].reply->give({library[0].id});
    settle();
    EXPECT_EQ(smart().audioIndexStatus(), Smart::kNotAnalyzed);
    EXPECT_TRUE(model->content().audioValidIDs.empty());
}

TEST_F(LibrarySmartSearchTest, theMeaningDocumentsAreBuiltOncePerRevisionAndColumns) {
    openRainLibrary();
    auto job = start(model->prepareSemanticDocuments());
    settle();
    ASSERT_TRUE(job.isDone());
    const auto documents = job.result();
    ASSERT_EQ(documents->size(), 4u);
    EXPECT_EQ(smart().documentStamp(), std::to_string(model->searchMetadataRevision()) + ":all");

    auto again = start(model->prepareSemanticDocuments());
    // Runs the main queue alone, with no background step. That the job is done after this shows
    // the documents were reused, and the next check confirms it is the same result object.
    queue.runPending();
    ASSERT_TRUE(again.isDone()) << "nothing awaited";
    EXPECT_EQ(again.result(), documents);

    setSetting("native:search-columns", "name");
    auto byName = start(model->prepareSemanticDocuments());
    settle();
    EXPECT_NE(byName.result(), documents);
    EXPECT_EQ(smart().documentStamp(), std::to_string(model->searchMetadataRevision()) + ":name");

    // Built for a revision that moved on: returned, not kept.
    setSetting("native:search-columns", "all");
    auto stale = start(model->prepareSemanticDocuments());
    // Holds the build halfway so that the revision can move under it. The caller still gets its
    // four documents, but they must not replace the kept ones.
    ASSERT_TRUE(runUntilBackgroundWaits());
    model->setPeaks(model->peaks());
    settle();
    EXPECT_EQ(stale.result()->size(), 4u);
    // Compares the stamp from its colon on, leaving the revision aside: the columns of the kept
    // documents must not have become "all". The stamp has to contain a colon here, since substr
    // throws when find returns npos on a text this short.
    EXPECT_NE(smart().documentStamp().substr(smart().documentStamp().find(':')), ":all");
}

TEST_F(LibrarySmartSearchTest, theWarmUpLoadsTheTextModelAndEmbedsTheLibraryButNotForAnEmptyOne) {
    openRainLibrary();
    setLibrary({});
    model->warmUpSmartSearch();
    settle();
    EXPECT_EQ(soundModels.textLoads.load(), 0);
    EXPECT_EQ(sentence->lookups.load(), 0);

    library = setLibrary({"Weather/Rain.wav", "Doors/Door.wav"});
    model->warmUpSmartSearch();
    settle();
    EXPECT_EQ(soundModels.textLoads.load(), 1);
    // At least one lookup for each of the two sounds; the exact number is left open.
    EXPECT_GE(sentence->lookups.load(), 2);
    EXPECT_FALSE(smart().documentStamp().empty());
}

TEST_F(LibrarySmartSearchTest, aCatalogueWithoutTraitsAndAnIndexWithoutModelsStillEndTheRun) {
    nlohmann::json catalog = {{"pools", nlohmann::json::array()}};
    const auto catalogFile = folder / "catalog.json";
    writeFileAtomically(catalogFile, catalog.dump());
    // The model is put together here instead of through openSmartModel, because this test needs
    // services without the usual search models and with its own catalogue, which has an empty list
    // of pools and nothing else.
    auto services = ModelFixture::services();
    services.catalogFile = catalogFile;
    services.translation = fakeTranslation(languages, queue);
    services.semanticIndexEnvironment.executor = &indexSteps;
    model = NativeLibraryModel::make(queue, std::move(services), folder);
    // Both searches get the main queue as their background executor, so their background work runs
    // there and not in backgroundSteps. The semantic index keeps its own executor, indexSteps.
    model->librarySearch().setBackgroundExecutor(&queue);
    model->smartSearch().setBackgroundExecutor(&queue);
    setLibrary({"Weather/Rain.wav"});
    model->content().audioValidIDs = {model->items()[0].id}; // indexed, but the sound model is missing
    model->setQuery("rain");
    // The run starts although it has no model to use, and must still reach an end: the status
    // moves on to kStatusKeywords instead of staying at the preparing text.
    ASSERT_TRUE(model->startSemanticSearch(false));
    settle();
    EXPECT_EQ(model->searchStatus(), Smart::kStatusKeywords);
    EXPECT_TRUE(smart().audioScores().empty());
}

} // namespace
} // namespace zav::testing
