// The interactive search: two ranked lists (by meaning and by name) for the current query, filter,
// settings, selection and table sort, computed off the main thread and kept only while their key is
// still the one the current state gives.

#include "model/LibrarySearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/NativeStateValues.h"
#include "model/ProjectServices.h"
#include "model/SearchResultKind.h"
#include "platform/Failure.h"
#include "platform/ThreadPool.h"
#include "search/NearSynonymMeaning.h"

#include <memory>
#include <optional>
#include <utility>

namespace zav {

namespace {

constexpr std::string_view kProjectPrefix = "project:";

} // namespace

// Everything a run computes from, captured on the main thread when it starts.
struct LibrarySearch::InteractiveRun {
    InteractiveSearchKey key;
    std::optional<NativeSearchSort> tableSort;
    std::string expandedQuery;
    std::string query;
    std::shared_ptr<const NativeSearchConfiguration> configuration; // never null
    std::shared_ptr<const TranslationRules> rules;
    std::shared_ptr<const NativeSearchScores> semanticScores; // none: no meaning scores
    std::shared_ptr<const NativeAudioSearch::Assessment> assessment;
    SharedSoundIDs audioValidIDs; // shared, never null
    NativeSearchSelection selection;
    // Entries and table are held as jobs, so the main thread can start a run without waiting for
    // them; the run awaits both itself.
    Job<SharedEntries> entries;
    Job<SharedTable> table;
    // A copy, so the background work reaches its threads without going through the model.
    Workers workers;
};

// Gives the identity of a search: results are kept or reused only while this key stays equal.
// Revisions that matter to one filter or sort are put in only for that one and are otherwise 0, so
// unrelated changes do not throw a result away.
LibrarySearch::InteractiveSearchKey
LibrarySearch::interactiveSearchKey(const std::optional<std::string>& sortKey, bool ascending) {
    InteractiveSearchKey key;
    const std::string& filter = model_.filter();
    key.metadata = model_.searchMetadataRevision();
    // Only the duration sort uses the whole list revision. Otherwise the peaks revision is taken
    // off: 12 − 5 gives 7, and if new peaks raise both by one, 13 − 6 is still 7 and the search
    // stays current.
    key.list = sortKey && *sortKey == "duration" ? model_.listRevision()
                                                 : model_.listRevision() - model_.content().peaksRevision();
    key.recent = filter == "recent" ? model_.recentRevision() : 0;
    key.semantic = semanticVersion;
    key.projects = filter.starts_with(kProjectPrefix) ? model_.projects().presentationRevision() : 0;
    key.query = model_.query();
    key.filter = filter;
    key.options = searchOptionValues();
    // Under other filters the selection stays out of the key, so clicking a sound does not start
    // the search again.
    if (filter == "selected") {
        key.selection = model_.selectedIDs();
    }
    if (sortKey) {
        key.tableSort = NativeSearchSort{*sortKey, ascending};
    }
    key.byName = prefersNameResults(model_.stateStore().state());
    return key;
}

// Clearing the request matters as much as cancelling: a run that is already past its last stop
// test then fails runIsCurrent and cannot store its rows.
void LibrarySearch::resetInteractiveSearch() {
    if (interactiveTask_) {
        interactiveTask_->cancel();
    }
    interactiveTask_.reset();
    interactiveRequest_.reset();
    interactiveCompleted_.reset();
    dropInteractiveRows();
}

void LibrarySearch::dropInteractiveRows() {
    if (interactiveRows_) {
        // The rows are handed over so that freeing them does not hold up the caller. The optional
        // still contains a moved-from value afterwards, hence the reset.
        releaseInBackground(std::move(*interactiveRows_));
        interactiveRows_.reset();
    }
}

// Returns the task that answers the current state, starting one if needed. Everything the run
// reads is captured here, so later changes to the model cannot mix into a computation under way.
std::optional<Job<void>> LibrarySearch::startInteractiveSearch(const std::optional<std::string>& sortKey,
                                                               bool ascending) {
    if (model_.isShuttingDown()) {
        return std::nullopt;
    }
    const std::string query = model_.query();
    // An empty query over a library below the minimum size gets no background run, and any earlier
    // one is dropped.
    if (query.empty() && model_.content().items().size() < kInteractiveMinimumLibrary) {
        resetInteractiveSearch();
        return std::nullopt;
    }
    InteractiveSearchKey key = interactiveSearchKey(sortKey, ascending);
    // Asking again with an unchanged key returns the same task, finished or not. After a failure
    // the request is still set but the task is empty, so this returns none and the failed search
    // is not repeated until the key changes or the search is reset.
    if (interactiveRequest_ && *interactiveRequest_ == key) {
        return interactiveTask_;
    }
    if (interactiveTask_) {
        interactiveTask_->cancel();
    }
    // Recorded before the new run is spawned. With the completed key cleared, interactiveResults
    // gives null until the new rows arrive.
    interactiveRequest_ = key;
    interactiveCompleted_.reset();
    dropInteractiveRows();

    auto run = std::make_shared<InteractiveRun>();
    run->configuration = searchConfiguration();
    run->expandedQuery = expandedQuery(query);
    const bool semanticCurrent =
        semanticQuery == query && semanticMetadata == model_.searchMetadataRevision();
    // Scores are used only if they were made for this very query, metadata, columns and
    // translation setting. Otherwise the run goes on without meaning scores instead of ranking by
    // outdated ones.
    if (semanticCurrent && semanticColumns == columnsSetting() && semanticTranslation == translateSetting()) {
        run->semanticScores = semanticScores;
    }
    // The sound answer is left out for the "keyword" and "name" modes, even when it is current.
    if (semanticCurrent && semanticColumns == run->configuration->columns &&
        run->configuration->mode != "keyword" && run->configuration->mode != "name") {
        run->assessment = audioAssessment;
    }
    run->audioValidIDs = model_.content().audioValidIDs.shared();
    NativeSearchSelection& selection = run->selection;
    selection.filter = model_.filter();
    for (const std::string& id : model_.favoriteIDs()) {
        selection.favorites.insert(selection.favorites.end(), id);
    }
    selection.recent = model_.recentSoundIDs();
    for (const std::string& id : model_.selectedIDs()) {
        selection.selected.insert(selection.selected.end(), id);
    }
    selection.ordering = storedString(model_.stateStore().value("native:search-sort")).value_or("relevance");
    selection.tableSort = key.tableSort;
    selection.similarRanks = model_.similarRanks(selection.filter);
    // The ids come out of a std::set in ascending order, so the end is the right place for each.
    for (const std::string& id : projectMembers(selection.filter)) {
        selection.projectMembers.insert(selection.projectMembers.end(), id);
    }
    run->entries = searchEntries();
    run->table = searchTable();
    // `key` is moved from here, so the selection's sort is taken from it above and the run's own
    // sort is read from run->key below.
    run->key = std::move(key);
    run->tableSort = run->key.tableSort;
    run->query = query;
    // The run uses the kept rules: the same rules the configuration's translations give.
    searchTranslationRules();
    run->rules = translationRules_;
    run->workers = workers_;
    ++searchRevision_;

    interactiveTask_ = spawn(model_.mainQueue(), runInteractive(model_.weakContext(), std::move(run)));
    return interactiveTask_;
}

// Works off the main thread from the captured run and the shared entries and table alone.
// Cancellation is reported by throwing CancellationError, not by returning empty lists, which
// would look like a search without matches.
NativeSearchResultSets LibrarySearch::computeResultSets(const InteractiveRun& run,
                                                        const SharedEntries& entries,
                                                        const SharedTable& table,
                                                        const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    NativeSearchRankingEnvironment environment;
    environment.pool = &run.workers.threadPool();
    environment.table = table.get();
    environment.entries = entries;
    // With no query there is nothing to rank, so the browse order serves as both lists when names
    // are wanted.
    if (run.expandedQuery.empty()) {
        NativeSearchRows rows = browseSearchRows(*entries, run.selection, stop, entries);
        if (!run.key.byName) {
            return {std::move(rows), {}};
        }
        // Braced initialisers are evaluated from left to right, so `rows` is copied into the first
        // list before it is moved into the second.
        return {rows, std::move(rows)};
    }
    NativeQueryInterpretation meaning =
        interpretTranslatedQuery(run.query, run.expandedQuery, *run.configuration, *run.rules);
    const SoundIDList& audioScope = *run.audioValidIDs;
    static const NativeSearchScores noScores;
    // Once the meaning search answered, sounds holding a near-synonym of a query word join its scores.
    std::optional<NativeSearchScores> meaningScores;
    if (run.semanticScores) {
        // The shared scores are const and may be in use elsewhere, so the near-synonyms are added
        // to a copy.
        meaningScores.emplace(*run.semanticScores);
        addNearSynonymMeaning(meaning.plan, *entries, *meaningScores, stop);
    }
    // The sound answer read by entry position: the positions are made once per entry list and state of
    // the index and kept by the index's key table; the copy shares the answer's values.
    std::optional<NativeAudioSearch::Assessment> bound;
    // Without a key table nothing is bound, and the meaning ranking gets the captured assessment
    // as it is, or null if there is none.
    if (run.assessment && run.assessment->z.keyTable() != nullptr) {
        bound = *run.assessment;
        bound->readFor(entries, &run.workers.threadPool());
    }
    std::optional<NativeQueryInterpretation> name;
    if (run.key.byName) {
        // The name ranking changes its own copy of the configuration and interprets the query as
        // typed, not the expanded one.
        NativeSearchConfiguration byNameOnly = *run.configuration;
        byNameOnly.mode = "name";
        byNameOnly.columns = "name";
        name = interpretSearchQuery(run.query, byNameOnly, *run.rules);
    }
    // The two rankings share nothing they write, so they run side by side: the serial steps of each
    // overlap the other's parallel loops. The calling thread ranks the second itself when no other
    // thread is free.
    std::optional<NativeSearchRows> byMeaning;
    std::optional<NativeSearchRows> byName;
    // Index 1 runs only if `name` is set, so name->plan is not reached without it. Each index
    // fills its own optional, and the code below relies on parallelFor returning only after the
    // work is done.
    run.workers.threadPool().parallelFor(name ? 2 : 1, [&](std::size_t ranking) {
        if (ranking == 0) {
            byMeaning = computeSearchRows(*entries, meaning.plan, meaningScores ? *meaningScores : noScores,
                                          run.selection, bound ? &*bound : run.assessment.get(), audioScope,
                                          true, stop, environment);
        } else {
            byName = computeSearchRows(*entries, name->plan, noScores, run.selection, nullptr, {}, false,
                                       stop, environment);
        }
    });
    // A stop during the rankings may have cut them short, so their rows are thrown away.
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    if (!byName) {
        return {std::move(*byMeaning), {}};
    }
    return {std::move(*byMeaning), std::move(*byName)};
}

// Two tests are needed. The first finds that a newer search was started or this one was reset; the
// second rebuilds the key from the present state and finds, say, a query that has changed before
// any new search was started.
bool LibrarySearch::runIsCurrent(const InteractiveSearchKey& key) {
    if (model_.isShuttingDown() || !interactiveRequest_ || *interactiveRequest_ != key) {
        return false;
    }
    const auto& sort = key.tableSort;
    // Without a sort key the direction does not enter the key, so the value passed for it makes no
    // difference.
    return interactiveSearchKey(sort ? std::optional(sort->key) : std::nullopt,
                                sort ? sort->ascending : true) == key;
}

// Waits for the inputs, computes in the background and stores the rows only if the key is still
// current. The model is locked only after the last wait, so a run does not keep it alive.
Task<void> LibrarySearch::runInteractive(std::weak_ptr<LibraryModelContext> weakModel,
                                         std::shared_ptr<const InteractiveRun> run) {
    std::string failure;
    try {
        const SharedEntries entries = co_await awaitShared(run->entries);
        const SharedTable table = co_await awaitShared(run->table);
        co_await checkCancellation();
        const std::stop_token stop = co_await currentStopToken();
        // The result travels as one pointer, which keeps this task's frame small: the main thread then takes
        // the frame from its own cache of freed blocks rather than from the shared heap.
        auto compute = [run, entries, table, stop] {
            return std::make_unique<NativeSearchResultSets>(computeResultSets(*run, entries, table, stop));
        };
        std::unique_ptr<NativeSearchResultSets> result =
            co_await runOn(run->workers.background(), std::move(compute));

        const auto model = weakModel.lock();
        if (!model || stop.stop_requested()) {
            co_return;
        }
        LibrarySearch& search = model->librarySearch();
        if (!search.runIsCurrent(run->key)) {
            co_return;
        }
        search.dropInteractiveRows();
        // Rows over the completed entries read the items of the list those were made from.
        if (search.completedEntries_ && search.completedEntries_.get() == entries.get()) {
            result->meaning.itemSource = search.completedItems_;
            result->name.itemSource = search.completedItems_;
        }
        search.interactiveRows_ = std::move(*result);
        // Setting the completed key equal to the request is what ends the pending state and lets
        // interactiveResults hand out the rows.
        search.interactiveCompleted_ = run->key;
        ++search.searchRevision_;
        model->notifyChange();
        co_return;
    } catch (const CancellationError&) {
        // A cancelled run changes nothing: startInteractiveSearch and resetInteractiveSearch have
        // already replaced or cleared its request when they cancel it.
        co_return;
    } catch (const Failure& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    const auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    LibrarySearch& search = model->librarySearch();
    if (!search.runIsCurrent(run->key)) {
        co_return;
    }
    // Only the task is cleared. The request stays, so the search counts as no longer pending and
    // the failure text is not followed by an immediate retry.
    search.interactiveTask_.reset();
    search.searchStatus_ = kFailurePrefix + failure;
    ++search.searchRevision_;
    model->notifyChange();
}

// The pointer leads into the stored rows and ends with them, so it must not be kept across a new
// search or a reset. If name rows are asked for but were not computed, the answer is null, not an
// empty list.
const NativeSearchRows* LibrarySearch::interactiveResults(const std::optional<std::string>& sortKey,
                                                          bool ascending, bool byName) {
    if (!interactiveCompleted_ || !interactiveRows_ ||
        *interactiveCompleted_ != interactiveSearchKey(sortKey, ascending) ||
        (byName && !interactiveCompleted_->byName)) {
        return nullptr;
    }
    return byName ? &interactiveRows_->name : &interactiveRows_->meaning;
}

bool LibrarySearch::interactiveSearchPending() const {
    // Before the first search both optionals are empty and compare equal. After a failure they
    // differ, but the task is empty, so neither case counts as pending.
    return interactiveRequest_ != interactiveCompleted_ && interactiveTask_.has_value();
}

// For "project:42" this gives the sounds used by the project whose id is "42". Cues that resolve
// to no sound are skipped, and two cues for the same sound give one member.
std::set<std::string> LibrarySearch::projectMembers(const std::string& filter) {
    std::set<std::string> members;
    if (!filter.starts_with(kProjectPrefix)) {
        return members;
    }
    const std::string projectID = filter.substr(kProjectPrefix.size());
    NativeProjectStore& store = model_.projects();
    // A copy of the list, so the calls to resolveCue on the store cannot disturb the loop.
    const nlohmann::json projects = store.projects();
    for (const auto& project : projects) {
        const auto id = project.find("id");
        if (id == project.end() || !id->is_string() || id->get<std::string>() != projectID) {
            continue;
        }
        const auto cues = project.find("cues");
        if (cues != project.end() && cues->is_array()) {
            for (const auto& cue : *cues) {
                if (const auto item = store.resolveCue(cue)) {
                    members.insert(item->id);
                }
            }
        }
        break;
    }
    return members;
}

} // namespace zav
