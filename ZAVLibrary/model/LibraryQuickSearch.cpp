// Short ranked answers for one query: Quick Search's two lists with their own meaning and sound
// searches, the number of sounds per pool, and the assistant's search that repeats a superseded pass.

#include "model/LibrarySmartSearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/LibrarySearch.h"
#include "platform/ThreadPool.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NearSynonymMeaning.h"
#include "search/ResultOrdering.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <utility>

namespace zav {

// What one quick search works from, captured on the main thread.
struct LibrarySmartSearch::QuickSearch {
    // Drives the by-meaning list and the choice of title order; the by-name list is ranked from
    // `query` alone.
    std::string expandedQuery;
    std::string query;
    std::optional<std::string> pool;
    // No set means no restriction, while a set that is present but empty lets nothing through.
    std::optional<std::set<std::string>> sounds;
    int limit = 0;
    std::shared_ptr<const NativeSearchConfiguration> configuration; // never null once started
    std::shared_ptr<const LibrarySearch::TranslationRules> rules;
    SharedSoundIDs audioValidIDs; // shared, never null
    LibrarySearch::SharedEntries entries;
    LibrarySearch::SharedTable table; // the table of `entries`
};

namespace {

// The entries of the scope: all of them, or those of the pool and/or the set of sounds (copied).
std::optional<std::vector<NativeSearchEntry>>
scopedEntries(const std::vector<NativeSearchEntry>& entries, const std::optional<std::string>& pool,
              const std::optional<std::set<std::string>>& sounds) {
    // None tells the caller to go on with the shared list itself, so an unscoped search copies
    // nothing and can still use the table and readings tied to that list.
    if (!pool && !sounds) {
        return std::nullopt;
    }
    std::vector<NativeSearchEntry> scoped;
    for (const NativeSearchEntry& entry : entries) {
        // Both filters must pass when both are given: for pool "misc" and the sounds {a, b}, a
        // sound a that sits in another pool is left out.
        if ((!pool || entry.pool == *pool) && (!sounds || sounds->contains(entry.id()))) {
            scoped.push_back(entry);
        }
    }
    return scoped;
}

// The scoped sounds in title order (file-browser order; equal titles keep library order), cut to `limit`.
NativeSearchRows titleOrderRows(std::span<const NativeSearchEntry> entries, int limit) {
    // Keys are built once per entry, so the comparisons of the sort don't build them again.
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const NativeSearchEntry& entry : entries) {
        keys.push_back(searchTitleKey(entry));
    }
    // Sorts positions instead of entries, so that keys and entries stay aligned: the keys {"b",
    // "a", "a"} give the order {1, 2, 0}.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<LibrarySnapshot::Item> items;
    items.reserve(order.size());
    for (const std::size_t index : order) {
        items.push_back(entries[index].item);
    }
    // The cut comes after the sort, so the limit keeps the first titles of the whole scope and not
    // of its first entries.
    return truncateSearchRows(makeSearchRows(std::move(items), {}, {}), limit);
}

} // namespace

// Ranks the same entries twice, by meaning and by name, from captured data only, so it can run off
// the main thread. `table` must be null unless it was made for exactly these entries. Throws
// CancellationError when stopped between the two rankings.
NativeSearchResultSets LibrarySmartSearch::computeQuickRows(const QuickSearch& search,
                                                            const LibrarySearch::SharedEntries& entries,
                                                            const NativeSearchTable* table,
                                                            std::optional<NativeSearchScores> meaning,
                                                            const NativeAudioSearch::Assessment* assessment,
                                                            const std::stop_token& stop) {
    // Statics give the rankings below something to refer to when there is no selection, score or
    // rule, without building it for each search.
    static const NativeSearchSelection scope = NativeSearchSelection::neutral();
    static const NativeSearchScores noScores;
    static const LibrarySearch::TranslationRules noRules;
    // Planned with an empty rule set, so the wording comes from the expansion handed in; the
    // captured rules serve the name plan below.
    NativeQueryInterpretation byMeaningPlan =
        interpretTranslatedQuery(search.query, search.expandedQuery, *search.configuration, noRules);
    // As in the Explorer: once the meaning search answered, sounds holding a near-synonym of a query word
    // join its scores.
    if (meaning) {
        // `meaning` was passed by value, so the added scores stay within this call.
        addNearSynonymMeaning(byMeaningPlan.plan, *entries, *meaning, stop);
    }
    const SoundIDList& audioScope = *search.audioValidIDs;
    // The rows point into the shared entries; the cut rows share them too.
    NativeSearchRankingEnvironment environment;
    environment.entries = entries;
    environment.table = table;
    // Without meaning scores the ranking still runs, on an empty score set, so the list can hold
    // what the plan matches by other means.
    NativeSearchRows byMeaning = computeSearchRows(*entries, byMeaningPlan.plan, meaning ? *meaning : noScores,
                                                   scope, assessment,
                                                   audioScope, true, stop, environment);
    // Ends here before the second ranking starts. A stop that comes during the second one is
    // noticed by `quickSearchRows`, which checks the caller's token before it returns rows.
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    // Works on a copy, because the captured configuration is shared and const; the by-name list
    // ignores the mode and columns the user chose.
    NativeSearchConfiguration byNameOnly = *search.configuration;
    byNameOnly.mode = "name";
    byNameOnly.columns = "name";
    const NativeQueryInterpretation byNamePlan =
        interpretSearchQuery(search.query, byNameOnly, *search.rules);
    NativeSearchRows byName =
        computeSearchRows(*entries, byNamePlan.plan, noScores, scope, nullptr, {}, false, stop, environment);
    // Each list is cut on its own: a limit of 5 can give 10 rows in all, and one sound may stand
    // in both lists.
    return {truncateSearchRows(byMeaning, search.limit), truncateSearchRows(byName, search.limit)};
}

// Captures its inputs on the model, waits for the entries and table, then scopes, searches and
// ranks with the heavy steps on `background`. None stands for a lost or closing model, a
// cancellation or a failure; `quickSearchRestarts_` tells the caller whether another try makes
// sense. After a wait, `self` is read or written only once the model has been locked again, since
// it may be gone by then.
Task<std::optional<NativeSearchResultSets>>
LibrarySmartSearch::quickSearchRows(std::weak_ptr<LibraryModelContext> weakModel, LibrarySmartSearch* self,
                                    std::string expandedQuery, std::string query,
                                    std::optional<std::string> pool,
                                    std::optional<std::set<std::string>> sounds, int limit) {
    // Kept from the start so that the end can tell the caller's own cancellation from one raised
    // by a superseded job.
    const std::stop_token callerStop = co_await currentStopToken();
    // Shared, because the background steps hold it too.
    auto search = std::make_shared<QuickSearch>();
    Job<LibrarySearch::SharedEntries> entriesJob;
    Job<LibrarySearch::SharedTable> tableJob;
    std::shared_ptr<NativeSemanticIndex> semanticIndex;
    std::shared_ptr<NativeAudioSearch> audioSearch;
    Executor* background = nullptr;
    bool byMeaning = false;
    {
        // The strong reference ends with this block, so a waiting search doesn't keep the model
        // alive.
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return std::nullopt;
        }
        // Cleared first, so that an answer left by an earlier search can't make the assistant
        // repeat this one.
        self->quickSearchRestarts_ = false;
        search->configuration = model->librarySearch().searchConfiguration();
        search->rules = model->librarySearch().sharedTranslationRules();
        search->audioValidIDs = model->content().audioValidIDs.shared();
        search->expandedQuery = std::move(expandedQuery);
        search->query = std::move(query);
        search->pool = std::move(pool);
        search->sounds = std::move(sounds);
        search->limit = limit;
        // Both jobs are taken without a wait between them, so the table matches the entries.
        entriesJob = model->librarySearch().searchEntries();
        tableJob = model->librarySearch().searchTable();
        background = &self->background();
        const std::string& mode = search->configuration->mode;
        // Short queries skip the meaning search: "hi" has no word longer than two characters, "hi
        // hat" has one.
        byMeaning = mode != "keyword" && mode != "name" && hasWordLongerThan(search->expandedQuery, 2);
        if (byMeaning) {
            semanticIndex = model->semanticIndex();
            // Audio scores are used only when all columns are searched and at least one sound has
            // valid audio; otherwise `audioSearch` stays null and is passed over below.
            if (search->configuration->columns == "all" && !search->audioValidIDs->empty()) {
                audioSearch = model->audioSearch();
            }
        }
    }

    std::optional<NativeSearchResultSets> result;
    bool cancelled = false;
    try {
        search->entries = co_await awaitShared(std::move(entriesJob));
        search->table = co_await awaitShared(std::move(tableJob));
        SharedDocuments documents;
        // May stay empty, in which case both the meaning and the audio search are skipped and
        // ranking goes on without their scores.
        if (byMeaning) {
            documents = co_await prepareSemanticDocuments(weakModel, self);
        }
        co_await checkCancellation();
        const std::stop_token stop = callerStop;

        // Scope and interpret off the main thread; an empty query is answered there in title order.
        struct Prepared {
            LibrarySearch::SharedEntries scoped; // none: all entries
            std::optional<NativeSearchResultSets> titleOrder;
            NativeQueryInterpretation interpretation;
        };
        // Captures neither the model nor `self`, as it runs on the background executor. It returns
        // either finished title-order rows or an interpretation to search with, never both.
        auto scopeAndInterpret = [search, stop] {
            Prepared made;
            if (auto scoped = scopedEntries(*search->entries, search->pool, search->sounds)) {
                // The scoped copy is shared because the rows made later point into it and must be
                // able to keep it alive.
                made.scoped = std::make_shared<const std::vector<NativeSearchEntry>>(std::move(*scoped));
            }
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            // Both branches are existing vectors, so the span only views them and copies nothing.
            const std::span<const NativeSearchEntry> entries = made.scoped ? *made.scoped : *search->entries;
            if (search->expandedQuery.empty()) {
                NativeSearchRows rows = titleOrderRows(entries, search->limit);
                // Both lists get the same rows. Braced initialisers are evaluated left to right,
                // so the copy is made before `rows` is moved from.
                made.titleOrder = NativeSearchResultSets{rows, std::move(rows)};
                return made;
            }
            made.interpretation = interpretTranslatedQuery(search->query, search->expandedQuery,
                                                           *search->configuration, *search->rules);
            return made;
        };
        Prepared scopedAndInterpreted = co_await runOn(*background, std::move(scopeAndInterpret));
        // Shared so that the ranking step can own it as well, and so that the reference to
        // `interpretation` stays valid across the waits below.
        const auto prepared = std::make_shared<Prepared>(std::move(scopedAndInterpreted));
        if (prepared->titleOrder) {
            result = std::move(prepared->titleOrder);
        } else {
            std::optional<NativeSearchScores> meaning;
            std::optional<NativeAudioSearch::Assessment> assessment;
            if (documents) {
                const NativeQueryInterpretation& interpretation = prepared->interpretation;
                NativeSemanticIndex::Result found = co_await searchDocuments(
                    semanticIndex, interpretation.semanticText, documents, background);
                // When the interpretation also has a differing source text, a sound must be found
                // by both texts. With {a: 0.8, b: 0.6} found first and {a: 0.5, c: 0.7} for the
                // source, only a: 0.8 remains; the source's scores merely filter.
                if (found.available && interpretation.semanticSource &&
                    *interpretation.semanticSource != interpretation.semanticText) {
                    const NativeSemanticIndex::Result source = co_await searchDocuments(
                        semanticIndex, *interpretation.semanticSource, documents, background);
                    std::erase_if(found.scores, [&source](const auto& score) {
                        return !source.scores.contains(score.first);
                    });
                }
                meaning = std::move(found.scores);
                if (audioSearch) {
                    try {
                        assessment = co_await audioSearch->search(
                            interpretation.semanticText,
                            NativeAudioSearch::SharedScope(search->audioValidIDs));
                    } catch (const CancellationError&) {
                        // Handled ahead of the general case, so that a cancellation ends the whole
                        // search instead of passing for missing audio scores.
                        throw;
                    } catch (const std::exception&) {
                        // Audio scores are an extra: when they fail, the lists are still ranked
                        // from words and meaning.
                        assessment.reset();
                    }
                }
            }
            // Mutable, because the captured scores are moved out and the assessment is changed by
            // `readFor`; the step can therefore run only once.
            auto rank = [search, prepared, meaning = std::move(meaning), assessment = std::move(assessment),
                         stop]() mutable {
                const LibrarySearch::SharedEntries& entries = prepared->scoped ? prepared->scoped : search->entries;
                // Positions hold for the full list only. In a scoped copy the entry at position 7
                // may stand at 0, so its scores aren't read by position.
                if (assessment && !prepared->scoped) {
                    // z-scores read by entry position (made once per entry list and state of the index).
                    assessment->readFor(search->entries, &ThreadPool::shared());
                }
                // The table follows the positions of the full list too, so a scoped ranking does
                // without it.
                const NativeSearchTable* table = prepared->scoped ? nullptr : search->table.get();
                return computeQuickRows(*search, entries, table, std::move(meaning), assessment ? &*assessment : nullptr,
                                        stop);
            };
            result = co_await runOn(*background, std::move(rank));
        }
    } catch (const CancellationError&) {
        // Remembered apart from other failures, since only a cancellation can lead to another
        // pass.
        cancelled = true;
        result.reset();
    } catch (const std::exception&) {
        result.reset();
    }
    const auto model = weakModel.lock();
    if (!model) {
        co_return std::nullopt;
    }
    // After any other failure the flag becomes false, so a lasting error isn't tried again and
    // again.
    if (!result) {
        // Superseded entries (not the caller's own cancellation) ask the caller to search again.
        self->quickSearchRestarts_ = cancelled && !callerStop.stop_requested();
        co_return std::nullopt;
    }
    // Finished rows are dropped as well when nobody waits for them any more.
    if (callerStop.stop_requested() || model->isShuttingDown()) {
        co_return std::nullopt;
    }
    co_return result;
}

// Counts from the search entries, so the numbers agree with the pools that searches filter by.
// None when the model is gone or closing or the entries couldn't be had.
Task<std::optional<std::map<std::string, int>>>
LibrarySmartSearch::searchPoolCounts(std::weak_ptr<LibraryModelContext> weakModel, LibrarySmartSearch* self) {
    Job<LibrarySearch::SharedEntries> entriesJob;
    Executor* background = nullptr;
    {
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return std::nullopt;
        }
        entriesJob = model->librarySearch().searchEntries();
        background = &self->background();
    }
    LibrarySearch::SharedEntries entries;
    try {
        entries = co_await awaitShared(std::move(entriesJob));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    // Holds the shared entries itself, so they outlive any newer list the model switches to.
    auto countPools = [entries] {
        std::map<std::string, int> counts;
        for (const NativeSearchEntry& entry : *entries) {
            // A missing pool starts at zero: the pools kick, kick, misc give {kick: 2, misc: 1}. A
            // pool without sounds has no key at all, so readers must treat absence as zero.
            ++counts[entry.pool];
        }
        return counts;
    };
    co_return co_await runOn(*background, std::move(countPools));
}

// Waits for the audio restore and the translation, expands the query once, then runs
// `quickSearchRows` until a pass gives rows or there is no reason to repeat.
Task<std::optional<NativeSearchResultSets>> LibrarySmartSearch::assistantSearchRows(
    std::weak_ptr<LibraryModelContext> weakModel, LibrarySmartSearch* self, std::string query,
    std::optional<std::string> pool, std::optional<std::set<std::string>> sounds, int limit) {
    const std::stop_token stop = co_await currentStopToken();
    std::optional<Job<void>> restore;
    {
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return std::nullopt;
        }
        restore = self->restoreAudioSearch();
        // Waits only while there is no valid audio yet and a restore is still running; one valid
        // sound is enough to search at once.
        if (!model->content().audioValidIDs.empty() || (restore && restore->isDone())) {
            restore.reset();
        }
    }
    try {
        if (restore) {
            // If the caller itself was stopped, the token check after the translation still ends
            // the search.
            try {
                co_await awaitShared(std::move(*restore));
            } catch (const CancellationError&) {
                // A restore replaced by another one is not the search's own cancellation.
            }
        }
        co_await LibrarySearch::translateQueryIfNeeded(weakModel, query);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    std::string expanded;
    {
        const auto model = weakModel.lock();
        if (!model || stop.stop_requested() || model->isShuttingDown()) {
            co_return std::nullopt;
        }
        // Worked out before the loop, so every pass asks the same question even if the entries
        // change between passes.
        expanded = model->librarySearch().expandedQuery(query);
    }
    for (int pass = 0; pass < kAssistantPasses; ++pass) {
        // The arguments are copied and not moved, because a further pass needs them again.
        auto result = co_await quickSearchRows(weakModel, self, expanded, query, pool, sounds, limit);
        if (result) {
            co_return result;
        }
        const auto model = weakModel.lock();
        // Repeats only after a superseded pass. The model is tested first, as `self` may be read
        // only while it lives.
        if (!model || stop.stop_requested() || model->isShuttingDown() || !self->quickSearchRestarts_) {
            co_return std::nullopt;
        }
    }
    // Reached when each of the allowed passes was superseded; the bound keeps a steadily changing
    // library from holding the assistant forever.
    co_return std::nullopt;
}

} // namespace zav
