#pragma once

#include "model/SoundIDSet.h"
#include "platform/FolderBookmark.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeSearchRanking.h"
#include "search/NativeSearchTraits.h"
#include "search/NativeSemanticIndex.h"
#include "storage/analysis/SoundClasses.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zav {

class LibraryModelContext;
class LibraryModelTasks;

// The model's smart search and what feeds it: the runs that score the library by meaning and by sound
// for the current query (their scores are kept in `LibrarySearch`, where the interactive search reads
// them), the restore of the saved audio index and the warm-up of both indexes, the scheduling of the
// analysis pass and of audio indexing, similar-sounds lists, and the short ranked answers of Quick
// Search and the assistant.
//
// Main thread only. Every task holds the model weakly and this component by pointer (it lives as long as
// the model); after each wait it checks that the model exists, that the task was not cancelled and that
// the model is not shutting down, and then the request signature, stamp or generation its result belongs
// to. Work off the main thread reads only values captured for it. The interface's code is split by
// concern over LibrarySmartSearch.cpp, LibraryAnalysisScheduling.cpp, LibrarySimilarSounds.cpp and
// LibraryQuickSearch.cpp.
class LibrarySmartSearch {
public:
    using Documents = std::vector<NativeSemanticIndex::Document>;
    using SharedDocuments = std::shared_ptr<const Documents>;
    using Ranks = std::map<std::string, int, std::less<>>;

    // What "back" restores after a similar-sounds list.
    struct SimilarityReturn {
        std::string query;
        std::string filter;
        std::set<std::string> selection;
        std::vector<std::string> order;
        bool operator==(const SimilarityReturn&) const = default;
    };
    // The ranking by sound for one sound.
    struct AudioSimilarResult {
        std::string id;
        Ranks ranks;
    };
    // The last ranking by listening and the library revision it was made for.
    struct SimilarCache {
        std::string id;
        std::int64_t revision = 0;
        Ranks ranks;
    };
    // What listening found out about the library, for `similarByListening`.
    struct Listening {
        const std::unordered_map<std::string, SoundClasses>& soundClasses;
        const std::unordered_map<std::string, NativeSearchMeasurement>& measurements;
    };

    // Status texts of the smart search.
    static constexpr const char* kStatusLocal = "Smart search · local";
    static constexpr const char* kStatusPreparing = "Preparing local AI search…";
    static constexpr const char* kStatusMeaningAndSound = "Smart search · names, meaning and sound";
    static constexpr const char* kStatusMeaning = "Smart search · names and meaning";
    static constexpr const char* kStatusKeywords = "Smart search · keywords & audio traits";
    static constexpr const char* kSearchActivity = "search";
    static constexpr const char* kWarmUpTitle = "Preparing smart search…";
    static constexpr const char* kWarmUpFinished = "Smart search ready";
    static constexpr int kWarmupRetryLimit = 5;
    static constexpr double kWarmupRetryDelay = 2; // seconds
    // Audio indexing.
    static constexpr const char* kAudioActivity = "audio-search";
    static constexpr const char* kAudioActivityTitle = "Analyzing your sounds…";
    static constexpr const char* kAllAlreadyAnalyzed = "All sounds are already analyzed.";
    static constexpr const char* kNotAnalyzed = "Not analyzed yet";
    static constexpr const char* kGettingReady = "Getting ready to analyze…";
    static constexpr const char* kAnalysisPaused = "Analysis paused";
    // Similar sounds.
    static constexpr const char* kSimilarPrefix = "similar:";
    static constexpr int kListeningLimit = 60;
    // Quick search: repeats of a pass whose entries were superseded, for the assistant.
    static constexpr int kAssistantPasses = 4;

    LibrarySmartSearch(LibraryModelContext& model, LibraryModelTasks& tasks);
    ~LibrarySmartSearch();
    LibrarySmartSearch(const LibrarySmartSearch&) = delete;
    LibrarySmartSearch& operator=(const LibrarySmartSearch&) = delete;

    // Stops every task of the component for good (shut-down).
    void shutDown();

    // Where off-main-thread work runs; none: the shared pool's user-initiated executor.
    void setBackgroundExecutor(Executor* executor) { background_ = executor; }

    // ---- Smart search runs -------------------------------------------------------------------------

    // After every assignment to the query (`old` is the text before): a changed query cancels the smart
    // and interactive searches, clears their scores and shows the local status. Calls no callback.
    void queryDidSet(const std::string& old);
    // Starts a run for the current query and settings, or reuses the run of an equal request; `warmUp`
    // also runs for an empty query (loading the models and embedding the library). The running task, or
    // none when nothing runs.
    std::optional<Job<void>> startSemanticSearch(bool warmUp);
    // After a library was taken: no warm-up retries yet; warms the smart search up now, or when the
    // running analysis pass ends.
    void warmUpAfterLibraryTaken();

    const std::string& semanticRequest() const { return semanticRequest_; }
    const std::optional<Job<void>>& semanticTask() const { return semanticTask_; }
    const NativeSearchScores& audioScores() const { return audioScores_; }
    const std::string& documentStamp() const { return documentStamp_; }
    const SharedDocuments& semanticDocuments() const { return semanticDocuments_; }
    int warmupRetries() const { return warmupRetries_; }

    // ---- Audio-search restore and warm-up -----------------------------------------------------------

    // The restore of the saved audio index for the current folder and number of sounds, started now or
    // earlier; none when nothing can be restored (shut-down, no sounds, no folder).
    std::optional<Job<void>> restoreAudioSearch();
    // The library's meaning documents for the current metadata revision and columns: the kept ones, or
    // built from the search entries (and kept while the revision is unchanged). Throws the entries'
    // error or CancellationError. Runs on the main queue.
    static Task<SharedDocuments> prepareSemanticDocuments(std::weak_ptr<LibraryModelContext> model,
                                                          LibrarySmartSearch* self);
    // Loads the audio text model and embeds the library's documents ahead of the first keystroke.
    void warmUpSmartSearch();

    const std::optional<Job<void>>& audioRestoreTask() const { return audioRestoreTask_; }
    const std::string& audioIndexStatus() const { return audioIndexStatus_; }
    void setAudioIndexStatus(std::string status) { audioIndexStatus_ = std::move(status); }
    int audioIndexSkipped() const { return audioIndexSkipped_; }
    void setAudioIndexSkipped(int count) { audioIndexSkipped_ = count; }
    // The relative paths the last completed analysis could not read and told the person about.
    const std::vector<std::string>& unreadableTold() const { return unreadableTold_; }
    void setUnreadableTold(std::vector<std::string> rels) { unreadableTold_ = std::move(rels); }

    // ---- Analysis scheduling --------------------------------------------------------------------------

    // Asks for an analysis pass: starts one, or one more after the running one.
    void startAnalysisPass();
    // Cancels the running pass (its handle stays) and asks for another once possible.
    void cancelAnalysisPass();
    // Starts audio indexing of the library; the indexing task, or none when nothing starts.
    std::optional<Job<void>> startAudioAnalysis();
    // The title of the analysis button.
    std::string analysisActionTitle() const;
    // Every title `analysisActionTitle` gives, so that its button can keep the width of the longest.
    static std::vector<std::string> analysisActionTitles() {
        return {"Analyze sounds", "Pause analysis", "Resume analysis", "Analyze again"};
    }
    // At most 3 display names of the sound's strongest classes (confidence 0.35 or more).
    std::vector<std::string> topSoundClasses(const LibrarySnapshot::Item& item) const;
    // The library's sounds most alike `item` by what the classifier heard and by measurements, best
    // first (equal scores by id), at most `limit`.
    std::vector<std::pair<LibrarySnapshot::Item, double>>
    similarByListening(const LibrarySnapshot::Item& item, int limit) const;
    // The same over any list of items: indexes into `items` with their scores.
    static std::vector<std::pair<std::size_t, double>>
    similarByListening(const LibrarySnapshot::Item& item, std::span<const LibrarySnapshot::Item> items,
                       const Listening& listening, int limit);

    const Job<void>& analysisTask() const { return analysisTask_; }
    bool analysisIsRunning() const { return analysisTask_.isValid(); }
    // Replaces the running pass's handle (tests).
    void setAnalysisTask(Job<void> task) { analysisTask_ = std::move(task); }
    bool pendingAnalysis() const { return pendingAnalysis_; }
    bool warmupAfterAnalysis() const { return warmupAfterAnalysis_; }
    bool listeningPausedByUser() const { return listeningPausedByUser_; }
    void setListeningPausedByUser(bool paused) { listeningPausedByUser_ = paused; }

    // ---- Audio analysis runs (LibraryAnalysisRuns.cpp) -------------------------------------------------

    // How many of the library's sounds the analysis is done with: those analysed for search by sound and
    // those the last completed run could not read (no run will analyse them). The Activity page's
    // "Analyzed" share counts these, so that it agrees with "All sounds analyzed".
    std::size_t analysisDoneCount() const;

    // Starts audio indexing only when listening is automatic, no run is active, the user has not paused,
    // the model is not shutting down, and fewer than `documents` sounds (at least one) are analysed.
    std::optional<Job<void>> startAnalysisIfNeeded(std::size_t documents);
    // A running analysis is paused (marked as the user's pause, its task cancelled and answered);
    // otherwise the pause is cleared and a run started (its task, or none).
    std::optional<Job<void>> toggleAnalysis();
    // After an analysis run: `ids` become the analysed set, the audio index generation moves on, pool
    // affinity is scored again, the similar result and the semantic request are forgotten, the search
    // revision raised, an open similar list of a sound still present searched again, and `onChange`
    // called; also when the set did not change.
    void replaceAnalysedSet(std::set<std::string> ids);
    // The index that searches by sound was replaced by one of another model (a CLAP pair that did not
    // load gave way): the analysed set was the old index's, so it is emptied (the sounds read as not
    // analysed) and the new index is restored, which names the sounds it holds. While a run goes on, its
    // end takes the set from the index that answers then.
    void audioIndexReplaced();

    // ---- Similar sounds -------------------------------------------------------------------------------

    // Turns the list into the sounds similar to `item` and starts the search by sound; `navigate` asks
    // the window to switch to that list.
    void showSimilarSounds(const LibrarySnapshot::Item& item, bool navigate);
    // The ranks of a "similar:" filter (0 the most similar); empty for other filters and unknown sounds.
    Ranks similarRanks(const std::string& filter);
    // A library change: the ranking by sound and the ranking by listening are forgotten.
    void clearSimilarResult() { audioSimilarResult_.reset(); }
    void clearSimilarCache() { similarCache_.reset(); }

    const std::optional<SimilarityReturn>& similarityReturn() const { return similarityReturn_; }
    // Leaving a similar list: cancels its search, ends loading, empties the status, forgets the ranking
    // by sound, and hands over (and forgets) what was kept for the way back.
    std::optional<SimilarityReturn> leaveSimilarSounds();
    const std::string& similarStatus() const { return similarStatus_; }
    const std::optional<AudioSimilarResult>& audioSimilarResult() const { return audioSimilarResult_; }
    const std::optional<SimilarCache>& similarCache() const { return similarCache_; }

    // ---- Quick search and the assistant ----------------------------------------------------------------

    // Both ranked lists for one query (its own meaning and sound searches), scoped to a pool and/or a
    // set of sounds and cut to `limit`; none on failure, cancellation or shut-down. Runs on the main queue.
    static Task<std::optional<NativeSearchResultSets>>
    quickSearchRows(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                    std::string expandedQuery, std::string query, std::optional<std::string> pool,
                    std::optional<std::set<std::string>> sounds, int limit);
    // The number of search entries per pool; none during shut-down or when the entries fail.
    static Task<std::optional<std::map<std::string, int>>>
    searchPoolCounts(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self);
    // Quick search rows for the assistant: restore, translation, then at most 4 passes while a pass's
    // entries were superseded.
    static Task<std::optional<NativeSearchResultSets>>
    assistantSearchRows(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self, std::string query,
                        std::optional<std::string> pool, std::optional<std::set<std::string>> sounds,
                        int limit);

    // The last quick search ended because the entries it waited for were superseded.
    bool quickSearchRestarts() const { return quickSearchRestarts_; }

private:
    struct SemanticRun;
    struct QuickSearch;
    enum class RunEnd { done, failed, cancelled };

    static Task<void> runSemanticSearch(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                                        std::shared_ptr<const SemanticRun> run);
    static Task<void> semanticSteps(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                                    std::shared_ptr<const SemanticRun> run);
    static Task<void> afterPoolPlacement(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                                         Job<void> placement, bool warmUp);
    static Task<void> deferredWarmUp(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                                     std::optional<Job<void>> restore);
    static Task<void> warmUpIndexes(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                                    std::shared_ptr<NativeSemanticIndex> index);
    static Task<void> runAudioRestore(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                                      std::filesystem::path folder, std::string stamp);
    static Task<void> runAnalysisPass(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                                      FolderAccessScope access);
    static Task<void> runSimilarSearch(std::weak_ptr<LibraryModelContext> model, LibrarySmartSearch* self,
                                       LibrarySnapshot::Item item, SharedSoundIDs indexed,
                                       std::int64_t generation, std::optional<std::filesystem::path> folder);
    // The index's scores of `documents` for `text` (the list is handed over as it is; `background` is
    // no longer needed for a copy).
    static Task<NativeSemanticIndex::Result> searchDocuments(std::shared_ptr<NativeSemanticIndex> index,
                                                             std::string text, SharedDocuments documents,
                                                             Executor* background);
    // `table` is the table of exactly `entries`, or none; `meaning` the meaning index's scores, none when
    // the meaning search did not run.
    static NativeSearchResultSets computeQuickRows(const QuickSearch& search,
                                                   const std::shared_ptr<const std::vector<NativeSearchEntry>>& entries,
                                                   const NativeSearchTable* table,
                                                   std::optional<NativeSearchScores> meaning,
                                                   const NativeAudioSearch::Assessment* assessment,
                                                   const std::stop_token& stop);
    // The number of characters (code points) of a UTF-8 word.
    static std::size_t characterCount(std::string_view word);
    // Whether some search word of `text` has more than `characters` characters.
    static bool hasWordLongerThan(std::string_view text, std::size_t characters);
    // The keys of the catalogue's "traits" object, sorted; empty when it is missing or of another kind.
    static std::vector<std::string> traitNames(const nlohmann::json& catalog);
    std::string modeSetting() const;
    std::string columnsSetting() const;
    bool translateSetting() const;
    // Whether `run` may still store: the model's request, query and revision are the run's.
    bool runIsCurrent(const SemanticRun& run) const;
    void retryWarmUp();
    Executor& background() const;
    bool audioCacheExists() const;

    LibraryModelContext& model_;
    LibraryModelTasks& tasks_;
    Executor* background_ = nullptr;

    // Smart search runs.
    std::optional<Job<void>> semanticTask_;
    std::string semanticRequest_;
    NativeSearchScores audioScores_;
    std::string documentStamp_;
    SharedDocuments semanticDocuments_ = std::make_shared<const Documents>();
    int warmupRetries_ = 0;

    // Restore and analysis.
    std::optional<Job<void>> audioRestoreTask_;
    std::string audioIndexStatus_ = kNotAnalyzed;
    int audioIndexSkipped_ = 0;
    std::vector<std::string> unreadableTold_;
    Job<void> analysisTask_;
    bool pendingAnalysis_ = false;
    bool warmupAfterAnalysis_ = false;
    bool listeningPausedByUser_ = false;

    // Similar sounds.
    std::optional<SimilarityReturn> similarityReturn_;
    std::string similarStatus_;
    std::optional<AudioSimilarResult> audioSimilarResult_;
    std::optional<SimilarCache> similarCache_;

    bool quickSearchRestarts_ = false;
};

} // namespace zav
