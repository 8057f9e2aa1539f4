// The smart search runs: a changed query, starting or reusing a run, the run's steps with their staleness
// checks and the status they leave; the restore of the saved audio index, the library's meaning
// documents and the warm-up of both indexes.

#include "model/LibrarySmartSearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/LibraryModelTasks.h"
#include "model/LibraryPools.h"
#include "model/LibrarySearch.h"
#include "model/NativeStateValues.h"
#include "platform/NumberFormat.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchPrepared.h"
#include "search/SearchTokenizer.h"
#include "storage/app/NativeActivityCenter.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace zav {

// Everything a run works from, captured on the main thread when it starts.
struct LibrarySmartSearch::SemanticRun {
    // Identity of the run, built from every setting and revision that can change its outcome. It
    // is compared with semanticRequest_ to reuse a run and to detect that a newer one has replaced
    // it.
    std::string signature;
    std::int64_t revision = 0;
    std::string columns;
    std::string mode;
    bool translate = true;
    std::string query;
    // Revision and columns only, such as "7:all": a new query, mode or translation setting leaves
    // the documents reusable.
    std::string documentStamp;
    SharedDocuments documents;                                // none: built from `entries`
    std::optional<Job<LibrarySearch::SharedEntries>> entries; // when there are no kept documents
    std::vector<std::string> traitNames;
    NativeSearchConfiguration configuration;
    SharedSoundIDs audioValidIDs; // shared, never null
    std::shared_ptr<NativeSemanticIndex> semanticIndex;
    std::shared_ptr<NativeAudioSearch> audioSearch; // none when no sound search can run
    bool warmUp = false;
    // True only for a warm-up started with an empty query. Only such a run began kSearchActivity,
    // so only it may finish or cancel it.
    bool ownsActivity = false;
    Executor* background = nullptr;
};

LibrarySmartSearch::LibrarySmartSearch(LibraryModelContext& model, LibraryModelTasks& tasks)
    : model_(model)
    , tasks_(tasks) {}

LibrarySmartSearch::~LibrarySmartSearch() {
    if (semanticTask_) {
        semanticTask_->cancel();
    }
    if (audioRestoreTask_) {
        audioRestoreTask_->cancel();
    }
    analysisTask_.cancel();
}

void LibrarySmartSearch::shutDown() {
    // Audio indexing first (its generation before its task), then the similar-sounds search.
    LibraryContent& content = model_.content();
    content.raiseAudioIndexGeneration();
    content.audioIndexTask.cancel();
    content.similarTask.cancel();
    if (semanticTask_) {
        semanticTask_->cancel();
    }
    if (audioRestoreTask_) {
        audioRestoreTask_->cancel();
    }
    pendingAnalysis_ = false;
    analysisTask_.cancel();
}

Executor& LibrarySmartSearch::background() const {
    return background_ != nullptr ? *background_ : ThreadPool::shared().executor(TaskPriority::userInitiated);
}

std::size_t LibrarySmartSearch::characterCount(std::string_view word) {
    return static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char byte) {
        // Skips UTF-8 continuation bytes, whose top two bits are 10. "é" is 0xC3 0xA9: 0xA9 & 0xC0
        // is 0x80 and is not counted, so the word counts as one character.
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

// Measures each token by itself, not the whole text: with a limit of 2, "rain" passes while "ab
// cd" does not.
bool LibrarySmartSearch::hasWordLongerThan(std::string_view text, std::size_t characters) {
    const std::vector<std::string> words = tokenizeForSearch(text);
    return std::any_of(words.begin(), words.end(),
                       [characters](const std::string& word) { return characterCount(word) > characters; });
}

std::vector<std::string> LibrarySmartSearch::traitNames(const nlohmann::json& catalog) {
    std::vector<std::string> names;
    const auto traits = catalog.find("traits");
    if (traits != catalog.end() && traits->is_object()) {
        for (const auto& [name, value] : traits->items()) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string LibrarySmartSearch::modeSetting() const {
    return storedString(model_.stateStore().value("native:search-mode")).value_or("balanced");
}

std::string LibrarySmartSearch::columnsSetting() const {
    return storedString(model_.stateStore().value("native:search-columns")).value_or("all");
}

bool LibrarySmartSearch::translateSetting() const {
    return storedBoolean(model_.stateStore().value("native:search-translate")).value_or(true);
}

// ---- A changed query ----------------------------------------------------------------------------------

void LibrarySmartSearch::queryDidSet(const std::string& old) {
    // The model already holds the new query here; `old` is what it held before. Setting the same
    // text again keeps the running search and its scores.
    if (model_.query() == old) {
        return;
    }
    if (semanticTask_) {
        semanticTask_->cancel();
    }
    // With the request cleared, runIsCurrent fails for a run still in flight, so it cannot store
    // scores for the old query, and the same query typed again later starts a new run instead of
    // being taken for a repeat.
    semanticRequest_.clear();
    LibrarySearch& search = model_.librarySearch();
    search.resetInteractiveSearch();
    search.semanticScores.reset();
    audioScores_.clear();
    search.audioAssessment.reset();
    search.setSearchStatus(kStatusLocal);
    search.raiseSearchRevision();
}

void LibrarySmartSearch::warmUpAfterLibraryTaken() {
    // Each newly taken library gets the full number of retries. While analysis runs, the warm-up
    // is only noted in a flag instead of being started.
    warmupRetries_ = 0;
    if (analysisIsRunning()) {
        warmupAfterAnalysis_ = true;
    } else {
        startSemanticSearch(true);
    }
}

// ---- Starting a run -----------------------------------------------------------------------------------

bool LibrarySmartSearch::audioCacheExists() const {
    const std::filesystem::path folder = model_.stateStore().stateURL().parent_path();
    std::error_code error;
    // Either file is enough. The error_code overload makes a file system error read as "no cache"
    // instead of throwing.
    return std::filesystem::exists(folder / "audio-search-v1.bin", error) ||
           std::filesystem::exists(folder / "audio-search-v1.plist", error);
}

// Returns the job that stands for the search, or none when nothing was started for the caller to
// wait on. The checks run in order: restore the audio index, wait for pool placement, defer an
// early warm-up, reject short queries and non-semantic modes, then reuse or replace the current
// run.
std::optional<Job<void>> LibrarySmartSearch::startSemanticSearch(bool warmUp) {
    const std::optional<Job<void>> restore = restoreAudioSearch();
    LibraryPools& pools = model_.libraryPools();
    // A placement in progress postpones the whole decision: afterPoolPlacement calls this method
    // again once it ended, so query and settings are read afresh at that point.
    if (pools.poolPlacementRunning() && pools.poolAffinityTask().isValid() && !model_.isShuttingDown()) {
        return spawn(model_.mainQueue(),
                     afterPoolPlacement(model_.weakContext(), this, pools.poolAffinityTask(), warmUp));
    }
    const std::string query = model_.query();
    // A warm-up before the first placement has settled waits for the saved audio index and the
    // placement. No job is returned, and deferredWarmUp sets poolPlacementSettled before it calls
    // back, so this branch is not taken a second time.
    if (warmUp && query.empty() && !pools.poolPlacementSettled && audioCacheExists() &&
        !model_.isShuttingDown()) {
        spawn(model_.mainQueue(), deferredWarmUp(model_.weakContext(), this, restore));
        return std::nullopt;
    }
    const std::string mode = modeSetting();
    // A query whose words all have at most two characters starts no run. An empty query passes
    // this check because a warm-up uses one.
    if (!query.empty() && !hasWordLongerThan(query, 2)) {
        return std::nullopt;
    }
    // These modes use no meaning scores, so a run left from another mode is stopped and its
    // request forgotten; switching back then starts anew.
    if (mode == "keyword" || mode == "name") {
        if (semanticTask_) {
            semanticTask_->cancel();
        }
        semanticRequest_.clear();
        return std::nullopt;
    }
    if (model_.isShuttingDown()) {
        return std::nullopt;
    }
    LibraryContent& content = model_.content();
    if ((query.empty() && !warmUp) || content.items().empty()) {
        return semanticTask_;
    }

    auto run = std::make_shared<SemanticRun>();
    run->columns = columnsSetting();
    run->translate = translateSetting();
    run->revision = model_.searchMetadataRevision();
    // For example, revision 7, all columns, balanced mode, translation on, query "rain" and index
    // generation 3 give "7:all:balanced:true:rain:3". Including the generation makes the same
    // query run again after the analysed set changed.
    run->signature = std::to_string(run->revision) + ":" + run->columns + ":" + mode + ":" +
                     (run->translate ? "true" : "false") + ":" + query + ":" +
                     std::to_string(content.audioIndexGeneration());
    // The same request gets the same job back, whether it is still running or has ended. Repeating
    // a finished search therefore needs a changed signature or a cleared semanticRequest_.
    if (run->signature == semanticRequest_) {
        return semanticTask_;
    }
    if (semanticTask_) {
        semanticTask_->cancel();
    }
    semanticRequest_ = run->signature;

    LibrarySearch& search = model_.librarySearch();
    run->documentStamp = std::to_string(run->revision) + ":" + run->columns;
    // Kept documents are reused when revision and columns agree; otherwise the run carries the job
    // that produces the entries and builds the documents itself in its first step.
    if (run->documentStamp == documentStamp_) {
        run->documents = semanticDocuments_;
    } else {
        run->entries = search.searchEntries();
    }
    run->traitNames = traitNames(model_.catalog());
    run->configuration = readSearchConfiguration(model_.stateStore().state(), model_.catalog());
    search.setSearchStatus(kStatusPreparing);
    search.raiseSearchRevision();
    if (warmUp && query.empty()) {
        model_.activityCenter().begin(kSearchActivity, kWarmUpTitle, 0);
        run->ownsActivity = true;
    }
    run->mode = mode;
    run->query = query;
    run->audioValidIDs = content.audioValidIDs.shared();
    run->semanticIndex = model_.semanticIndex();
    // Sound is searched only across all columns, with at least one analysed sound and a word
    // longer than two characters. A warm-up with an empty query therefore leaves audioSearch null
    // and skips the sound step.
    if (run->columns == "all" && !run->audioValidIDs->empty() && hasWordLongerThan(query, 2)) {
        run->audioSearch = model_.audioSearch();
    }
    run->warmUp = warmUp;
    run->background = &background();
    semanticTask_ = spawn(model_.mainQueue(), runSemanticSearch(model_.weakContext(), this, std::move(run)));
    return semanticTask_;
}

Task<void> LibrarySmartSearch::afterPoolPlacement(std::weak_ptr<LibraryModelContext> weakModel,
                                                  LibrarySmartSearch* self, Job<void> placement,
                                                  bool warmUp) {
    try {
        co_await awaitShared(std::move(placement));
    } catch (const std::exception&) {
        // The placement's own outcome does not matter here, only that it ended.
    }
    std::optional<Job<void>> next;
    {
        const auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        // The strong reference ends with this block, before the next job is awaited, so waiting
        // for the search does not hold the model.
        next = self->startSemanticSearch(warmUp);
    }
    if (next) {
        co_await awaitShared(std::move(*next));
    }
}

Task<void> LibrarySmartSearch::deferredWarmUp(std::weak_ptr<LibraryModelContext> weakModel,
                                              LibrarySmartSearch* self, std::optional<Job<void>> restore) {
    if (restore) {
        try {
            co_await awaitShared(std::move(*restore));
        } catch (const std::exception&) {
        }
    }
    Job<void> placement;
    {
        const auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        // Read only after the restore has ended, because runAudioRestore starts a placement itself
        // when the analysed set changed, and that is the one to wait for.
        placement = model->libraryPools().poolAffinityTask();
    }
    if (placement.isValid()) {
        try {
            co_await awaitShared(std::move(placement));
        } catch (const std::exception&) {
        }
    }
    const auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return;
    }
    // Must be set before the call below; otherwise startSemanticSearch would defer the warm-up
    // again and the two would keep handing it back and forth.
    model->libraryPools().poolPlacementSettled = true;
    self->startSemanticSearch(true);
}

// ---- The run ------------------------------------------------------------------------------------------

bool LibrarySmartSearch::runIsCurrent(const SemanticRun& run) const {
    // The signature alone is not enough: the query or the metadata revision can change before
    // another run has replaced semanticRequest_, so both are compared with the model's present
    // values too.
    return semanticRequest_ == run.signature && model_.query() == run.query &&
           model_.searchMetadataRevision() == run.revision;
}

void LibrarySmartSearch::retryWarmUp() {
    // Counts retries since the last warmUpAfterLibraryTaken, which resets the count. The limit
    // stops a library whose metadata keeps changing from rescheduling warm-ups without end.
    if (warmupRetries_ >= kWarmupRetryLimit) {
        return;
    }
    ++warmupRetries_;
    // The queue may fire after the model is gone, so the weak reference is locked before anything
    // is reached through `this`.
    model_.mainQueue().after(MainQueue::Seconds(kWarmupRetryDelay), [weakModel = model_.weakContext(), this] {
        const auto model = weakModel.lock();
        if (model && !model->isShuttingDown()) {
            startSemanticSearch(true);
        }
    });
}

// Wraps the steps so that every outcome, including an exception, reaches the code that closes the
// activity. Errors end here and are not passed on to whoever awaits the job.
Task<void> LibrarySmartSearch::runSemanticSearch(std::weak_ptr<LibraryModelContext> weakModel,
                                                 LibrarySmartSearch* self,
                                                 std::shared_ptr<const SemanticRun> run) {
    const std::stop_token stop = co_await currentStopToken();
    RunEnd end = RunEnd::done;
    try {
        co_await semanticSteps(weakModel, self, run);
    } catch (const CancellationError&) {
        end = RunEnd::cancelled;
    } catch (const std::exception&) {
        end = RunEnd::failed;
    }
    if (end == RunEnd::done && stop.stop_requested()) {
        end = RunEnd::cancelled; // a step that did not look at the token still ended a cancelled run
    }
    if (!run->ownsActivity) {
        co_return;
    }
    const auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    NativeActivityCenter& center = model->activityCenter();
    const auto& running = center.activities();
    // The activity may have been removed while the run worked; finishing or cancelling is done
    // only for one still listed.
    if (std::none_of(running.begin(), running.end(), [](const NativeActivityCenter::Activity& activity) {
            return activity.id == kSearchActivity;
        })) {
        co_return;
    }
    // Only a run that came to its end is "ready"; a failed or cancelled one leaves no message.
    if (end == RunEnd::done) {
        center.finish(kSearchActivity, kWarmUpFinished, true);
    } else {
        center.cancel(kSearchActivity);
    }
}

// Works on the captured run and checks again for staleness after suspending. Apart from the
// documents, which are kept in step 1 for later runs, nothing reaches the search state before step
// 5, so an abandoned run leaves earlier scores as they were.
Task<void> LibrarySmartSearch::semanticSteps(std::weak_ptr<LibraryModelContext> weakModel,
                                             LibrarySmartSearch* self,
                                             std::shared_ptr<const SemanticRun> run) {
    const std::stop_token stop = co_await currentStopToken();
    Executor& background = *run->background;

    // 1. The documents: kept, or built from the entries and kept while the request is current.
    SharedDocuments documents = run->documents;
    if (!documents) {
        // The entries come from a job shared with other users of LibrarySearch, so it is awaited
        // as shared and the result is only read.
        const LibrarySearch::SharedEntries entries = co_await awaitShared(*run->entries);
        co_await checkCancellation();
        auto buildDocuments = [entries, run, stop] {
            return makeSemanticDocuments(*entries, run->columns, run->traitNames, stop);
        };
        Documents built = co_await runOn(background, std::move(buildDocuments));
        documents = std::make_shared<const Documents>(std::move(built));
        // Documents are kept only if the request and revision they were built for still stand,
        // since a stale list under the stamp would be reused by later runs. This strong reference
        // ends with the block, before the long steps that follow.
        const auto model = weakModel.lock();
        if (model && !stop.stop_requested() && !model->isShuttingDown() &&
            self->semanticRequest_ == run->signature && model->searchMetadataRevision() == run->revision) {
            self->documentStamp_ = run->documentStamp;
            self->semanticDocuments_ = documents;
        } else {
            // A stale ordinary search just ends. A warm-up has no user action to start it again,
            // so it schedules its own retry.
            if (run->warmUp && model && !model->isShuttingDown()) {
                self->retryWarmUp();
            }
            co_return;
        }
    }

    // 2. The query text, translated and interpreted.
    std::string text = run->query;
    if (!weakModel.expired()) {
        // Translation comes first because expandedQuery is read right after it. If the model went
        // away in between, the text stays the query as typed.
        co_await LibrarySearch::translateQueryIfNeeded(weakModel, run->query);
        if (const auto model = weakModel.lock()) {
            text = model->librarySearch().expandedQuery(run->query);
        }
    }
    // interpretSearchQuery takes no stop token, so the token is checked before and after it; a
    // cancelled run then throws instead of going on to the searches.
    auto interpret = [text, run, stop] {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        NativeQueryInterpretation result = interpretSearchQuery(text, run->configuration);
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        return result;
    };
    const NativeQueryInterpretation interpretation = co_await runOn(background, std::move(interpret));

    // 3. Meaning.
    NativeSemanticIndex::Result meaning =
        co_await searchDocuments(run->semanticIndex, interpretation.semanticText, documents, &background);
    // When the interpretation also carries a differing source text, a sound must match both.
    // Scores for a, b, c against source matches b, c, d leave b and c, with the scores of the
    // first search.
    if (meaning.available && interpretation.semanticSource &&
        *interpretation.semanticSource != interpretation.semanticText) {
        const NativeSemanticIndex::Result source = co_await searchDocuments(
            run->semanticIndex, *interpretation.semanticSource, documents, &background);
        std::erase_if(meaning.scores,
                      [&source](const auto& score) { return !source.scores.contains(score.first); });
    }

    // 4. Sound.
    std::optional<NativeAudioSearch::Assessment> assessment;
    if (run->audioSearch) {
        try {
            assessment = co_await run->audioSearch->search(
                interpretation.semanticText, NativeAudioSearch::SharedScope(run->audioValidIDs));
        } catch (const CancellationError&) {
            // Cancellation has to end the whole run, whereas any other error of the sound search
            // only costs the sound result and the meaning scores are still stored.
            throw;
        } catch (const std::exception&) {
            assessment.reset(); // no sound result
        }
    }

    // 5. Store, only while the request and the settings are still the run's.
    const auto model = weakModel.lock();
    // Columns, mode and translation are read again because a setting can change without a new run
    // having started, which would leave the signature current while the scores answer the old
    // settings.
    if (!model || stop.stop_requested() || model->isShuttingDown() || !self->runIsCurrent(*run) ||
        self->columnsSetting() != run->columns || self->modeSetting() != run->mode ||
        self->translateSetting() != run->translate) {
        co_return;
    }
    LibrarySearch& search = model->librarySearch();
    ++search.semanticVersion;
    // Published as a new immutable object, so a reader still holding the previous scores keeps a
    // consistent map.
    search.semanticScores = std::make_shared<const NativeSearchScores>(std::move(meaning.scores));
    search.semanticQuery = run->query;
    if (assessment) {
        // Copied out first, because the assessment is moved into its shared object on the next
        // step.
        self->audioScores_ = assessment->standing;
        search.audioAssessment =
            std::make_shared<const NativeAudioSearch::Assessment>(std::move(*assessment));
    } else {
        self->audioScores_.clear();
        search.audioAssessment.reset();
    }
    // Together with semanticQuery, these fields record which query, revision and settings the
    // scores belong to, so they have to change along with the scores.
    search.semanticMetadata = run->revision;
    search.semanticColumns = run->columns;
    search.semanticTranslation = run->translate;
    // Sound scores decide first, then an available meaning index. Keywords are named when neither
    // contributed.
    search.setSearchStatus(!self->audioScores_.empty() ? kStatusMeaningAndSound
                           : meaning.available         ? kStatusMeaning
                                                       : kStatusKeywords);
    search.raiseSearchRevision();
    model->notifyChange();
}

Task<NativeSemanticIndex::Result>
LibrarySmartSearch::searchDocuments(std::shared_ptr<NativeSemanticIndex> index, std::string text,
                                    SharedDocuments documents, [[maybe_unused]] Executor* background) {
    // The kept list itself, not a copy: the index remembers where the vectors of a list it saw are.
    co_return co_await index->searchShared(std::move(text), std::move(documents));
}

// ---- Restore of the audio index -----------------------------------------------------------------------

std::optional<Job<void>> LibrarySmartSearch::restoreAudioSearch() {
    LibraryContent& content = model_.content();
    if (model_.isShuttingDown() || content.items().empty()) {
        return std::nullopt;
    }
    // Asked for first, so that an index whose pair was found not to load gives way now and the analysed
    // set follows the one that answers (audioIndexReplaced).
    (void)model_.audioSearch();
    const auto folder = model_.libraryFolder();
    if (!folder) {
        return std::nullopt;
    }
    // Folder and item count identify a restore, such as "/Sounds:1200". Another folder or a
    // different number of items gives a new stamp and a new restore.
    std::string stamp = folder->string() + ":" + std::to_string(content.items().size());
    // A repeated request returns the earlier job. During indexing the stamp is left unchanged, so
    // a call after indexing can still start the restore.
    if (content.audioRestoreStamp == stamp || content.audioIndexing) {
        return audioRestoreTask_;
    }
    content.audioRestoreStamp = stamp;
    if (audioRestoreTask_) {
        audioRestoreTask_->cancel();
    }
    // The previous restore was only asked to stop; the new stamp is what makes it give up if it
    // still completes.
    audioRestoreTask_ =
        spawn(model_.mainQueue(), runAudioRestore(model_.weakContext(), this, *folder, std::move(stamp)));
    return audioRestoreTask_;
}

Task<void> LibrarySmartSearch::runAudioRestore(std::weak_ptr<LibraryModelContext> weakModel,
                                               LibrarySmartSearch* self, std::filesystem::path folder,
                                               std::string stamp) {
    std::optional<Task<std::set<std::string>>> body;
    {
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return;
        }
        body.emplace(self->tasks_.runAudioRestore(std::move(folder)));
    }
    std::set<std::string> covered;
    try {
        covered = co_await std::move(*body);
    } catch (const std::exception&) {
        co_return; // cancelled, or nothing could be read: the index stays as it was
    }
    const std::stop_token stop = co_await currentStopToken();
    const auto model = weakModel.lock();
    if (!model || stop.stop_requested() || model->isShuttingDown()) {
        co_return;
    }
    LibraryContent& content = model->content();
    // Another folder or item count was requested during the read, so this result describes a
    // library state that is no longer the wanted one.
    if (content.audioRestoreStamp != stamp) {
        co_return;
    }
    self->audioIndexStatus_ =
        covered.empty() ? std::string(kNotAnalyzed)
                        : "Analyzed " + formatDecimal(static_cast<std::int64_t>(covered.size())) + " of " +
                              formatDecimal(static_cast<std::int64_t>(content.items().size())) + " sounds";
    // An unchanged set skips all of this, keeping the cached results and pools. A changed one is
    // stored before the placement starts, and the raised generation and cleared request make
    // earlier searches by sound outdated.
    if (covered != content.audioValidIDs) {
        content.audioValidIDs = std::move(covered);
        model->libraryPools().startPoolAffinity();
        content.raiseAudioIndexGeneration();
        self->audioSimilarResult_.reset();
        self->semanticRequest_.clear();
        model->librarySearch().raiseSearchRevision();
        const std::string& filter = model->filter();
        if (filter.starts_with(kSimilarPrefix)) {
            // An open similar-sounds list is searched again against the new set. The generation
            // was raised above, so the new search captures the current one, and passing false
            // refreshes the list without a navigation notice.
            if (const auto* item = content.byID().find(std::string_view(filter).substr(8))) {
                self->showSimilarSounds(LibrarySnapshot::Item(*item), false);
            }
        }
    }
    model->notifyChange();
    // Sounds still missing are analysed by themselves (one document per library item).
    self->startAnalysisIfNeeded(content.items().size());
}

// ---- Meaning documents and the warm-up ----------------------------------------------------------------

Task<LibrarySmartSearch::SharedDocuments>
LibrarySmartSearch::prepareSemanticDocuments(std::weak_ptr<LibraryModelContext> weakModel,
                                             LibrarySmartSearch* self) {
    std::string columns;
    std::string stamp;
    std::int64_t revision = 0;
    std::vector<std::string> traits;
    Job<LibrarySearch::SharedEntries> entriesJob;
    Executor* background = nullptr;
    {
        const auto model = weakModel.lock();
        if (!model) {
            // No documents can be made without the model; the exception ends the caller, and
            // warmUpIndexes catches it as a quiet end.
            throw CancellationError();
        }
        columns = self->columnsSetting();
        revision = model->searchMetadataRevision();
        stamp = std::to_string(revision) + ":" + columns;
        if (self->documentStamp_ == stamp) {
            co_return self->semanticDocuments_;
        }
        entriesJob = model->librarySearch().searchEntries();
        traits = traitNames(model->catalog());
        background = &self->background();
    }
    const LibrarySearch::SharedEntries entries = co_await awaitShared(std::move(entriesJob));
    const std::stop_token stop = co_await currentStopToken();
    auto buildDocuments = [entries, columns, traits, stop] {
        return makeSemanticDocuments(*entries, columns, traits, stop);
    };
    Documents built = co_await runOn(*background, std::move(buildDocuments));
    auto documents = std::make_shared<const Documents>(std::move(built));
    const auto model = weakModel.lock();
    // The caller gets the documents even if the library has changed since, but they are kept for
    // others only while the revision they were built from is current.
    if (model && !model->isShuttingDown() && model->searchMetadataRevision() == revision) {
        self->documentStamp_ = stamp;
        self->semanticDocuments_ = documents;
    }
    co_return documents;
}

void LibrarySmartSearch::warmUpSmartSearch() {
    if (model_.isShuttingDown() || model_.content().items().empty()) {
        return;
    }
    // Neither task is kept: both only fill the indexes' memory.
    spawn(background(), model_.audioSearch()->prepareTextModel());
    spawn(model_.mainQueue(), warmUpIndexes(model_.weakContext(), this, model_.semanticIndex()));
}

// Runs one search over the prepared documents and ignores its result. Passing the same shared list
// that later searches use is what lets the index recognise it and find its vectors again.
Task<void> LibrarySmartSearch::warmUpIndexes(std::weak_ptr<LibraryModelContext> weakModel,
                                             LibrarySmartSearch* self,
                                             std::shared_ptr<NativeSemanticIndex> index) {
    SharedDocuments documents;
    Executor* background = nullptr;
    try {
        {
            const auto model = weakModel.lock();
            if (!model) {
                co_return;
            }
            background = &self->background();
        }
        documents = co_await prepareSemanticDocuments(weakModel, self);
    } catch (const std::exception&) {
        co_return;
    }
    try {
        co_await searchDocuments(index, "", documents, background);
    } catch (const std::exception&) {
        // Only the loading and embedding matter.
    }
}

} // namespace zav
