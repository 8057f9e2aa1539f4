#pragma once

#include "platform/LanguageServices.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeQueryTranslation.h"
#include "search/NativeSearchCatalog.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchPrepared.h"
#include "search/NativeSearchRanking.h"
#include "search/NativeSearchScopes.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zav {

class LibraryItems;
class LibraryModelContext;
class NativeSearchModel;

// The model's searches of its own library: the search entries of each search metadata revision (made
// anew only when the model cannot name the sounds a change concerns; else only those sounds' entries are
// rebuilt, and the unchanged ones are kept, not copied), the search settings and the caches the search engine reads through the model (folded
// fields, automatic tags, meaning scores, the prepared search), query translation, the interactive
// search the pages start on every refresh, and the ordered result list of the Explorer.
//
// Main thread only. Work off the main thread reads only values captured for it. Every task holds the
// model weakly and never keeps a pointer or reference into the model's items, waveforms or state
// across a wait: each slice of work looks them up again after the model was found to still exist. A
// result that arrives after its key, stamp or revision moved on, after cancellation or after shut-down
// changes nothing. The interface's own code is split by concern over LibrarySearch*.cpp.
class LibrarySearch {
public:
    using Entries = std::vector<NativeSearchEntry>;
    // One list of entries per search metadata revision, shared read-only by every search. A list never
    // changes while anyone but the model holds it: the model updates its own list in place only when no
    // search holds it, and otherwise makes the next revision's list from a copy.
    using SharedEntries = std::shared_ptr<const Entries>;
    // The column table of one list of entries, made after them.
    using SharedTable = std::shared_ptr<const NativeSearchTable>;
    using TranslationRules = std::vector<NativeSearchTranslationRule>;

    // A request of the interactive search. Two keys are the same request when all fields are equal.
    struct InteractiveSearchKey {
        std::int64_t metadata = 0; // search metadata revision
        std::int64_t list = 0;     // list revision, without waveform changes unless sorted by duration
        std::int64_t recent = 0;   // recent revision for the filter "recent", else 0
        std::int64_t semantic = 0; // meaning scores version
        std::int64_t projects = 0; // projects presentation revision for a "project:" filter, else 0
        std::string query;
        std::string filter;
        std::vector<std::string> options; // the seven search settings as texts
        std::set<std::string> selection;  // the selected sounds for the filter "selected", else empty
        std::optional<NativeSearchSort> tableSort;
        // A page shows the list by name (the result kind the user chose): only then is it ranked, so
        // a keystroke ranks once while the pages show the list by meaning.
        bool byName = false;

        bool operator==(const InteractiveSearchKey&) const = default;
    };

    // What the translator and the language guess run on; empty members are the process's own.
    struct Translation {
        std::shared_ptr<NativeQueryTranslation> translator;
        std::function<std::optional<LanguageHypothesis>(std::string_view)> recognizeLanguage;
    };

    static constexpr double kCaptureSlice = 0.002; // seconds of main-thread capture between yields
    // Beyond a quarter of the library (and 256 sounds), named changes make the entries anew: as fast, and
    // without a copy.
    static constexpr std::size_t kRebuildShare = 4;
    static constexpr std::size_t kRebuildMinimum = 256;
    static constexpr std::size_t kInteractiveMinimumLibrary = 256;
    static constexpr const char* kFailurePrefix = "Could not search: ";
    static constexpr const char* kDefaultSearchStatus = "Smart search · local";

    // `searchModel` is the model as prepared searches see it; both outlive the component.
    LibrarySearch(LibraryModelContext& model, const NativeSearchModel& searchModel, Translation translation);
    ~LibrarySearch();
    LibrarySearch(const LibrarySearch&) = delete;
    LibrarySearch& operator=(const LibrarySearch&) = delete;

    // Cancels the entries task and the interactive run and forgets their results, for good.
    void shutDown();

    // ---- What the smart search stores (read here for its validity) ---------------------------------
    std::string semanticQuery;
    std::int64_t semanticMetadata = -1;
    std::string semanticColumns;
    bool semanticTranslation = true;
    std::shared_ptr<const NativeSearchScores> semanticScores; // none: no scores
    std::shared_ptr<const NativeAudioSearch::Assessment> audioAssessment;
    std::int64_t semanticVersion = 0;

    const std::string& searchStatus() const { return searchStatus_; }
    void setSearchStatus(std::string text) { searchStatus_ = std::move(text); }
    std::int64_t searchRevision() const { return searchRevision_; }
    void raiseSearchRevision() { ++searchRevision_; }

    // ---- Settings, caches and translation ----------------------------------------------------------

    // The catalogue's translation rules, built on first use and kept.
    const TranslationRules& searchTranslationRules() const;
    // The same rules, shared with work off the main thread.
    std::shared_ptr<const TranslationRules> sharedTranslationRules() const {
        searchTranslationRules();
        return translationRules_;
    }
    // The search configuration of the state's settings and the catalogue, made again only when a
    // setting changed (the catalogue stays as the model loaded it); shared with work off the main thread.
    std::shared_ptr<const NativeSearchConfiguration> searchConfiguration() const;
    // The folded form of a sound's fields, recomputed only when the given fields differ from the last.
    NativeSearchFields normalizedSearchFields(const std::string& soundID,
                                              const NativeSearchFields& raw) const;
    // The stored meaning score while it belongs to the current query, revision and settings.
    std::optional<double> semanticScore(const std::string& soundID) const;
    // The sound's automatic tags, kept while its pool and waveform duration stay the same.
    std::vector<std::string> soundAutomaticTags(const LibrarySnapshot::Item& item) const;
    std::optional<NativeSearchMeasurement> measurement(const std::string& soundID) const;
    // The prepared search of `query`, kept while the revision, the query and six settings stay the same.
    const NativeSearch& cachedSearchResults(const std::string& query);
    // The query followed by a blank and its stored English translation, when there is one.
    std::string expandedQuery(const std::string& query) const;
    // Asks the translator once for a query not yet translated and stores its answer. Runs on the main
    // queue; never fails (a failing translator leaves everything as it was).
    static Task<void> translateQueryIfNeeded(std::weak_ptr<LibraryModelContext> model, std::string query);
    const std::map<std::string, std::string>& translatedQueries() const { return translatedQueries_; }
    const std::optional<std::string>& missingTranslationLanguage() const {
        return missingTranslationLanguage_;
    }
    // The package that installs that language's pair; empty when unknown.
    const std::string& missingTranslationPackage() const { return missingTranslationPackage_; }
    // The seven search settings in their plain text forms ("" when absent).
    std::vector<std::string> searchOptionValues() const;

    // ---- Search entries ----------------------------------------------------------------------------

    // The entries task of the current search metadata revision: the kept one, or a new one that
    // replaces (and cancels) the kept one. Awaiting it with `awaitShared` leaves it running.
    Job<SharedEntries> searchEntries();
    // The pool a sound was placed in by hand ("misc" when that pool was deleted), or "misc" for a sound
    // of the catch-all pool once any pool was deleted; else none.
    std::optional<std::string> savedPool(const LibrarySnapshot::Item& item) const;
    std::int64_t searchEntriesStamp() const { return searchEntriesStamp_; }
    // The table of the current revision's entries: the kept task, or a new one that waits for the
    // entries and makes the table off the main thread.
    Job<SharedTable> searchTable();

    // How the last completed list of entries differs from the one completed before it.
    struct EntriesChange {
        std::int64_t revision = -1;         // search metadata revision of the list
        std::int64_t previousRevision = -1; // of the list it was made from; -1 when `all`
        bool all = true;                    // made anew: any position may differ, and the count too
        std::vector<std::size_t> positions; // else the rebuilt positions, ascending (none: the same list)

        bool operator==(const EntriesChange&) const = default;
    };
    const EntriesChange& entriesChange() const { return entriesChange_; }

    // What changed since the last completed entries, told by the model with each raise of its search
    // metadata revision: anything (the next entries are made anew), or what search reads of these
    // sounds alone (only their entries are rebuilt).
    void noteSearchInputsChanged();
    void noteSearchInputsChanged(const std::set<std::string>& soundIDs);

    // ---- Interactive search ------------------------------------------------------------------------

    InteractiveSearchKey interactiveSearchKey(const std::optional<std::string>& sortKey, bool ascending);
    // The run for the current key, started or reused; none when nothing runs.
    std::optional<Job<void>> startInteractiveSearch(const std::optional<std::string>& sortKey,
                                                    bool ascending);
    // The rows of the completed run when it belongs to the key built now; null otherwise (and for the
    // list by name while no page shows it). Valid until the next interactive search change.
    const NativeSearchRows* interactiveResults(const std::optional<std::string>& sortKey, bool ascending,
                                               bool byName);
    bool interactiveSearchPending() const;
    // The sounds of the project a "project:" filter names; empty for any other filter.
    std::set<std::string> projectMembers(const std::string& filter);
    // Cancels the interactive run and forgets its request and results.
    void resetInteractiveSearch();

    const std::optional<InteractiveSearchKey>& interactiveRequest() const { return interactiveRequest_; }
    const std::optional<InteractiveSearchKey>& interactiveCompleted() const { return interactiveCompleted_; }
    const std::optional<Job<void>>& interactiveTask() const { return interactiveTask_; }

    // ---- The ordered result list -------------------------------------------------------------------

    // The sounds of the filter, matched against the query (with `search`, else a search prepared for
    // the query) and put in display order.
    std::vector<LibrarySnapshot::Item> orderedResults(const NativeSearch* search);
    // Whether `a` goes before `b` among searched results under the sort key.
    bool precedesInSearchOrder(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                               std::string_view sortKey,
                               const std::unordered_map<std::string, int>& scores) const;
    // Whether `a` has the lower index; an id missing from the map counts as the largest index.
    static bool precedesByOrderIndex(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                                     const std::map<std::string, int, std::less<>>& index);

    // Where off-main-thread search work runs: the parallel chunks on `pool` (none: the shared pool), and
    // the work itself started through `executor` (none: the pool's user-initiated executor).
    void setThreadPool(ThreadPool* pool) { workers_.pool = pool; }
    void setBackgroundExecutor(Executor* executor) { workers_.executor = executor; }

private:
    struct CaptureStart;
    struct InteractiveRun;
    struct Workers {
        ThreadPool* pool = nullptr;
        Executor* executor = nullptr;
        ThreadPool& threadPool() const;
        Executor& background() const;
    };

    static Task<SharedEntries> captureEntries(std::weak_ptr<LibraryModelContext> model,
                                              std::shared_ptr<const CaptureStart> start, Workers workers);
    // The entries of the captured inputs: all of them made anew, or the completed list with the entries
    // at the captured positions rebuilt.
    static Task<SharedEntries> buildEntries(std::weak_ptr<LibraryModelContext> model,
                                            std::shared_ptr<const CaptureStart> start,
                                            std::vector<NativeSearchInput> inputs, Workers workers);
    // Stores a completed list, made from `items`, as the base of the next revision's.
    void completeEntries(std::shared_ptr<Entries> entries, const std::weak_ptr<const LibraryItems>& items,
                         EntriesChange change);
    // Captures the next sounds until the slice's time is up; true when every sound is captured.
    static bool captureSlice(LibraryModelContext& model, const CaptureStart& start,
                             std::vector<NativeSearchInput>& inputs, std::size_t& next,
                             const std::stop_token& stop);
    static Task<SharedTable> makeTable(std::weak_ptr<LibraryModelContext> model, std::int64_t revision,
                                       Job<SharedEntries> entries, Workers workers);
    static Task<void> runInteractive(std::weak_ptr<LibraryModelContext> model,
                                     std::shared_ptr<const InteractiveRun> run);
    static NativeSearchResultSets computeResultSets(const InteractiveRun& run, const SharedEntries& entries,
                                                    const SharedTable& table,
                                                    const std::stop_token& stop);
    void dropInteractiveRows();
    // Whether a run's result still belongs to the current request.
    bool runIsCurrent(const InteractiveSearchKey& key);
    std::optional<std::string> savedPool(const LibrarySnapshot::Item& item,
                                         const std::set<std::string>& deletedPools) const;
    std::string settingText(const char* key) const;
    std::string columnsSetting() const;
    bool translateSetting() const;
    std::shared_ptr<NativeQueryTranslation> translator();

    LibraryModelContext& model_;
    const NativeSearchModel& searchModel_;
    Translation translation_;
    Workers workers_;

    std::string searchStatus_ = kDefaultSearchStatus;
    std::int64_t searchRevision_ = 0;

    mutable std::shared_ptr<const TranslationRules> translationRules_;
    mutable std::shared_ptr<const NativeSearchConfiguration> configuration_;
    std::vector<std::string> cachedSearchKey_;
    std::optional<NativeSearch> cachedSearch_;
    std::map<std::string, std::string> translatedQueries_;
    std::optional<std::string> missingTranslationLanguage_;
    std::string missingTranslationPackage_;

    std::int64_t searchEntriesStamp_ = -1;
    std::optional<Job<SharedEntries>> searchEntriesTask_;
    std::int64_t searchTableStamp_ = -1;
    std::optional<Job<SharedTable>> searchTableTask_;
    // The last table made and the revision of its entries: a table after a change of a few sounds is
    // made from it, anew only in the slices holding them.
    SharedTable completedTable_;
    std::int64_t completedTableRevision_ = -1;
    // The last completed list (changed in place only while nothing else holds it), the item list it was
    // made for (entry i copies item i: the list cannot change without a new revision, which stops the
    // making), and what changed since.
    std::shared_ptr<Entries> completedEntries_;
    std::int64_t completedLibraryRevision_ = -1;
    std::weak_ptr<const LibraryItems> completedItems_;
    EntriesChange entriesChange_;
    bool inputsChangedAll_ = true;
    std::set<std::string> changedSounds_;

    std::optional<InteractiveSearchKey> interactiveRequest_;
    std::optional<InteractiveSearchKey> interactiveCompleted_;
    std::optional<Job<void>> interactiveTask_;
    std::optional<NativeSearchResultSets> interactiveRows_;
};

// `co_await awaitShared(job)`: the job's value, without handing the awaiting task's cancellation on to
// the job (for jobs that several tasks share). Resumes on the awaiting task's executor.
template <class T>
struct SharedJobAwaiter {
    Job<T> job;
    bool await_ready() const { return job.isDone(); }
    template <detail::TaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> awaiting) {
        job.onCompletion(*awaiting.promise().executor, [awaiting] { awaiting.resume(); });
    }
    T await_resume() { return job.result(); }
};

template <class T>
SharedJobAwaiter<T> awaitShared(Job<T> job) {
    return {std::move(job)};
}

// Lets go of `value` on the shared pool: large search results hold hundreds of thousands of small
// allocations, which the main thread should not spend its time freeing.
template <class T>
void releaseInBackground(T&& value) {
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    ThreadPool::shared().post(TaskPriority::utility, [held = std::move(held)]() mutable { held.reset(); });
}

} // namespace zav
