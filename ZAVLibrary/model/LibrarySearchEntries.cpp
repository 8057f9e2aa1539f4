// The search entries task: one input per sound read on the main thread in slices of about 2 ms, then
// the entries built from the inputs off the main thread. When the model named the sounds that changed
// since the last completed list, only their inputs are read and their entries rebuilt: in the completed
// list itself when no search holds it, else in a copy made off the main thread.

#include "model/LibrarySearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/NativeStateValues.h"
#include "platform/ThreadPool.h"
#include "search/PoolInference.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zav {

namespace {

// Shares a list of entries that, whoever lets go of it last, is freed on the shared pool.
std::shared_ptr<LibrarySearch::Entries> shareEntries(LibrarySearch::Entries entries) {
    return std::shared_ptr<LibrarySearch::Entries>(
        new LibrarySearch::Entries(std::move(entries)), [](const LibrarySearch::Entries* list) {
            releaseInBackground(std::unique_ptr<const LibrarySearch::Entries>(list));
        });
}

// Puts the rebuilt entries at their positions of `list`, each keeping the kind of the entry it replaces
// (kinds follow the item's folders, which a rebuild for the same item leaves as they were). The replaced
// entries end up in `rebuilt`.
void placeRebuiltEntries(LibrarySearch::Entries& list, const std::vector<std::size_t>& positions,
                         std::vector<NativeSearchEntry>& rebuilt) {
    for (std::size_t index = 0; index < positions.size(); ++index) {
        NativeSearchEntry& slot = list[positions[index]];
        rebuilt[index].kind = slot.kind;
        rebuilt[index].kindFamily = slot.kindFamily;
        std::swap(slot, rebuilt[index]);
    }
}

} // namespace

// What the task is started with. The items are not copied: the capture reads them from the model slice
// by slice and stops as soon as the list may have changed (its stamp or library revision moved on).
struct LibrarySearch::CaptureStart {
    std::int64_t stamp = 0;           // the search metadata revision the task is for
    std::int64_t libraryRevision = 0; // the item list the capture walks
    // Every sound's input is read, or only those at `positions` (ascending) to rebuild their entries in
    // the list completed for `baseRevision`.
    bool all = true;
    std::vector<std::size_t> positions;
    std::int64_t baseRevision = -1;
    std::weak_ptr<const LibraryItems> items; // the list walked, to know it again
    // The same list, held from the start to the build: the sounds' items are copied from it off the
    // main thread (a capture stops as soon as the model's list is another, and lets go of it then).
    SharedLibraryItems listed;
    std::map<std::string, std::vector<std::string>> tags; // of the sounds read
    NativeSearchCatalog catalog;
    std::vector<SoundClassPool> soundClassPools; // the catalogue's inference pools
};

namespace {

// Copies each captured sound's item into its input, from the list the capture walked, in chunks on the
// pool: the main thread reads only what lives in the model.
// `positions` names the item of each input, unless every item was captured (`all`).
void copyCapturedItems(std::vector<NativeSearchInput>& inputs, const SharedLibraryItems& listed, bool all,
                       const std::vector<std::size_t>& positions, ThreadPool& pool,
                       const std::stop_token& stop) {
    if (listed == nullptr || inputs.empty()) {
        return;
    }
    const std::vector<LibrarySnapshot::Item>& items = listed->items();
    const SearchChunking chunking = searchChunking(inputs.size(), pool.threadCount());
    const auto copyChunk = [&](std::size_t chunk) {
        const std::size_t begin = chunk * chunking.size;
        const std::size_t end = std::min(begin + chunking.size, inputs.size());
        for (std::size_t index = begin; index < end; ++index) {
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            inputs[index].item = items[all ? index : positions[index]];
        }
    };
    if (chunking.count == 1) {
        copyChunk(0);
    } else {
        pool.parallelFor(chunking.count, copyChunk);
    }
}

} // namespace

ThreadPool& LibrarySearch::Workers::threadPool() const {
    return pool != nullptr ? *pool : ThreadPool::shared();
}

Executor& LibrarySearch::Workers::background() const {
    return executor != nullptr ? *executor : threadPool().executor(TaskPriority::userInitiated);
}

void LibrarySearch::noteSearchInputsChanged() {
    inputsChangedAll_ = true;
    changedSounds_.clear();
}

void LibrarySearch::noteSearchInputsChanged(const std::set<std::string>& soundIDs) {
    if (inputsChangedAll_) {
        return;
    }
    changedSounds_.insert(soundIDs.begin(), soundIDs.end());
    if (changedSounds_.size() > std::max(kRebuildMinimum, model_.content().items().size() / kRebuildShare)) {
        noteSearchInputsChanged();
    }
}

void LibrarySearch::completeEntries(std::shared_ptr<Entries> entries,
                                    const std::weak_ptr<const LibraryItems>& items, EntriesChange change) {
    completedEntries_ = std::move(entries);
    completedLibraryRevision_ = model_.content().libraryRevision();
    completedItems_ = items;
    entriesChange_ = std::move(change);
    // Every change comes with a new revision, which would have stopped the task: none is left over.
    inputsChangedAll_ = false;
    changedSounds_.clear();
}

Job<LibrarySearch::SharedEntries> LibrarySearch::searchEntries() {
    const std::int64_t revision = model_.searchMetadataRevision();
    if (searchEntriesTask_ && searchEntriesStamp_ == revision) {
        return *searchEntriesTask_;
    }
    if (searchEntriesTask_) {
        searchEntriesTask_->cancel();
        // Let go of the kept list's last value, so that the completed list may be updated in place.
        searchEntriesTask_.reset();
    }
    searchEntriesStamp_ = revision;
    auto start = std::make_shared<CaptureStart>();
    start->stamp = revision;
    start->libraryRevision = model_.content().libraryRevision();

    // Only the named sounds' entries are rebuilt while the completed list is of the same item list, with
    // one entry per sound id.
    const LibraryContent& content = model_.content();
    const std::vector<LibrarySnapshot::Item>& items = content.items();
    start->items = content.sharedItems();
    start->listed = content.sharedItems();
    if (!inputsChangedAll_ && completedEntries_ && completedLibraryRevision_ == content.libraryRevision() &&
        completedItems_.lock() == content.sharedItems() && completedEntries_->size() == items.size() &&
        content.byID().size() == items.size()) {
        start->all = false;
        start->baseRevision = entriesChange_.revision;
        std::set<std::string> present;
        for (const std::string& id : changedSounds_) {
            if (const LibrarySnapshot::Item* item = content.byID().find(id)) {
                start->positions.push_back(static_cast<std::size_t>(item - items.data()));
                present.insert(id);
            }
        }
        std::sort(start->positions.begin(), start->positions.end());
        start->tags = model_.tagsBySound(present);
    } else {
        // Made anew: the old list goes now rather than beside the new one.
        completedEntries_.reset();
        start->tags = model_.tagsBySound();
    }
    start->catalog = model_.poolCatalog();
    start->soundClassPools.reserve(start->catalog.inferencePools.size());
    for (const auto& [id, keywords] : start->catalog.inferencePools) {
        start->soundClassPools.push_back({id, keywords});
    }
    searchEntriesTask_ =
        spawn(model_.mainQueue(), captureEntries(model_.weakContext(), std::move(start), workers_));
    return *searchEntriesTask_;
}

std::optional<std::string> LibrarySearch::savedPool(const LibrarySnapshot::Item& item) const {
    return savedPool(item, model_.deletedPools());
}

std::optional<std::string> LibrarySearch::savedPool(const LibrarySnapshot::Item& item,
                                                    const std::set<std::string>& deletedPools) const {
    if (auto pool = storedString(model_.stateStore().value("zavlib:pool:" + item.id))) {
        if (deletedPools.contains(*pool)) {
            return std::string(kMiscPool);
        }
        return pool;
    }
    if (deletedPools.empty()) {
        return std::nullopt;
    }
    if (model_.poolID(item) == kMiscPool) {
        return std::string(kMiscPool);
    }
    return std::nullopt;
}

bool LibrarySearch::captureSlice(LibraryModelContext& model, const CaptureStart& start,
                                 std::vector<NativeSearchInput>& inputs, std::size_t& next,
                                 const std::stop_token& stop) {
    // `next` counts the sounds read: item positions, or indexes into the positions to read.
    using Clock = std::chrono::steady_clock;
    const auto sliceStart = Clock::now();
    const auto sliceLength =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kCaptureSlice));

    LibraryContent& content = model.content();
    const LibrarySearch& search = model.librarySearch();
    const std::vector<LibrarySnapshot::Item>& items = content.items();
    // Read once per slice: deleting a pool is followed by a new metadata revision.
    const std::set<std::string> deletedPools = model.deletedPools();
    const std::size_t count = start.all ? items.size() : start.positions.size();
    while (next < count) {
        if (stop.stop_requested() || model.searchMetadataRevision() != start.stamp ||
            model.isShuttingDown() || content.libraryRevision() != start.libraryRevision ||
            content.sharedItems() != start.listed) {
            throw CancellationError();
        }
        const LibrarySnapshot::Item& item = items[start.all ? next : start.positions[next]];
        // Everything but the item itself, which the build copies from the held list.
        NativeSearchInput input;
        input.title = model.displayName(item);
        if (const auto tags = start.tags.find(item.id); tags != start.tags.end()) {
            input.savedTags = tags->second;
        }
        input.savedPool = search.savedPool(item, deletedPools);
        if (const auto peaks = content.peaks().find(item.id); peaks != content.peaks().end()) {
            input.duration = peaks->second.d;
        }
        if (const auto measured = content.measurements.find(item.id);
            measured != content.measurements.end()) {
            input.measurement = measured->second;
        }
        if (const auto classes = content.soundClasses.find(item.id); classes != content.soundClasses.end()) {
            input.detectedTags = classes->second.labelText(0.7);
            input.audioPool = SoundClasses::inferredCategory(start.soundClassPools, classes->second);
        }
        input.decidedPool = model.poolID(item);
        inputs.push_back(std::move(input));
        ++next;
        // The check follows each sound, so a slice may run over by the cost of one sound.
        if (Clock::now() - sliceStart >= sliceLength) {
            break;
        }
    }
    if (stop.stop_requested() || model.searchMetadataRevision() != start.stamp || model.isShuttingDown()) {
        throw CancellationError();
    }
    return next >= count;
}

Task<LibrarySearch::SharedEntries> LibrarySearch::captureEntries(std::weak_ptr<LibraryModelContext> weakModel,
                                                                 std::shared_ptr<const CaptureStart> start,
                                                                 Workers workers) {
    const std::stop_token stop = co_await currentStopToken();
    std::vector<NativeSearchInput> inputs;
    std::size_t next = 0;
    {
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            throw CancellationError();
        }
        inputs.reserve(start->all ? model->content().items().size() : start->positions.size());
    }
    // The model is held only inside a slice: between slices it may go, and its lists may change.
    for (;;) {
        bool done = false;
        {
            const auto model = weakModel.lock();
            if (!model) {
                throw CancellationError();
            }
            done = captureSlice(*model, *start, inputs, next, stop);
        }
        if (done) {
            break;
        }
        co_await yieldNow();
    }
    co_await checkCancellation();
    Task<SharedEntries> building =
        buildEntries(std::move(weakModel), std::move(start), std::move(inputs), workers);
    co_return co_await std::move(building);
}

Task<LibrarySearch::SharedEntries> LibrarySearch::buildEntries(std::weak_ptr<LibraryModelContext> weakModel,
                                                               std::shared_ptr<const CaptureStart> start,
                                                               std::vector<NativeSearchInput> inputs,
                                                               Workers workers) {
    const std::stop_token stop = co_await currentStopToken();
    const std::int64_t stamp = start->stamp;
    // The model, when the task still belongs to its current revision.
    const auto currentModel = [&weakModel, &stop, stamp] {
        auto model = weakModel.lock();
        if (!model || stop.stop_requested() || model->searchMetadataRevision() != stamp ||
            model->isShuttingDown()) {
            throw CancellationError();
        }
        return model;
    };

    if (start->all) {
        auto build = [inputs = std::move(inputs), start, stop,
                      pool = &workers.threadPool()]() mutable -> std::shared_ptr<Entries> {
            // The inputs go with this function's end, on the worker, whether the build ends or throws.
            std::vector<NativeSearchInput> filled = std::move(inputs);
            copyCapturedItems(filled, start->listed, start->all, start->positions, *pool, stop);
            const std::vector<NativeSearchInput> captured = std::move(filled);
            NativeSearchEntryBuild options;
            options.stop = stop;
            options.pool = pool;
            return shareEntries(makeSearchEntries(captured, start->catalog, options));
        };
        std::shared_ptr<Entries> entries = co_await runOn(workers.background(), std::move(build));
        const std::weak_ptr<const LibraryItems> items = start->items;
        releaseInBackground(std::move(start)); // the captured tag map is as large as the library's tags
        const auto model = currentModel();
        model->librarySearch().completeEntries(entries, items, EntriesChange{stamp, -1, true, {}});
        co_return entries;
    }

    EntriesChange change{stamp, start->baseRevision, false, start->positions};
    if (inputs.empty()) {
        // Nothing the list shows changed (the named sounds are not in the library): the same list.
        const auto model = currentModel();
        LibrarySearch& search = model->librarySearch();
        if (!search.completedEntries_ || search.entriesChange_.revision != start->baseRevision) {
            throw CancellationError();
        }
        std::shared_ptr<Entries> entries = search.completedEntries_;
        search.completeEntries(entries, start->items, std::move(change));
        co_return entries;
    }

    auto rebuild = [inputs = std::move(inputs), start, stop,
                    pool = &workers.threadPool()]() mutable -> std::vector<NativeSearchEntry> {
        std::vector<NativeSearchInput> filled = std::move(inputs);
        copyCapturedItems(filled, start->listed, start->all, start->positions, *pool, stop);
        const std::vector<NativeSearchInput> captured = std::move(filled);
        const NativeSearchCatalog& catalog = start->catalog;
        std::vector<NativeSearchEntry> rebuilt(captured.size());
        const SearchChunking chunking = searchChunking(captured.size(), pool->threadCount());
        const auto buildChunk = [&](std::size_t chunk) {
            const std::size_t begin = chunk * chunking.size;
            const std::size_t end = std::min(begin + chunking.size, captured.size());
            for (std::size_t index = begin; index < end; ++index) {
                if (stop.stop_requested()) {
                    throw CancellationError();
                }
                rebuilt[index] =
                    makeSearchEntry(captured[index], catalog.inferencePools, catalog.keywords, catalog.names);
            }
        };
        if (chunking.count == 1) {
            buildChunk(0);
        } else {
            pool->parallelFor(chunking.count, buildChunk);
        }
        return rebuilt;
    };
    std::vector<NativeSearchEntry> rebuilt = co_await runOn(workers.background(), std::move(rebuild));

    {
        const auto model = currentModel();
        LibrarySearch& search = model->librarySearch();
        if (!search.completedEntries_ || search.entriesChange_.revision != start->baseRevision) {
            throw CancellationError();
        }
        if (search.completedEntries_.use_count() == 1) {
            // No search holds the completed list: it becomes the new revision's, under a new owner so
            // that whatever remembered the old list by its owner sees a new one.
            Entries list = std::move(*search.completedEntries_);
            search.completedEntries_.reset();
            placeRebuiltEntries(list, change.positions, rebuilt);
            releaseInBackground(std::move(rebuilt)); // the replaced entries
            std::shared_ptr<Entries> entries = shareEntries(std::move(list));
            search.completeEntries(entries, start->items, std::move(change));
            co_return entries;
        }
    }

    // A search still reads the completed list: the new one is a copy, made off the main thread.
    SharedEntries base;
    {
        const auto model = currentModel();
        base = model->librarySearch().completedEntries_;
    }
    auto copy = [base = std::move(base), rebuilt = std::move(rebuilt), positions = change.positions, stop,
                 pool = &workers.threadPool()]() mutable -> std::shared_ptr<Entries> {
        Entries list(base->size());
        const SearchChunking chunking = searchChunking(list.size(), pool->threadCount());
        pool->parallelFor(chunking.count, [&](std::size_t chunk) {
            const std::size_t begin = chunk * chunking.size;
            const std::size_t end = std::min(begin + chunking.size, list.size());
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            std::copy(base->begin() + static_cast<std::ptrdiff_t>(begin),
                      base->begin() + static_cast<std::ptrdiff_t>(end),
                      list.begin() + static_cast<std::ptrdiff_t>(begin));
        });
        placeRebuiltEntries(list, positions, rebuilt);
        return shareEntries(std::move(list));
    };
    std::shared_ptr<Entries> entries = co_await runOn(workers.background(), std::move(copy));
    const auto model = currentModel();
    LibrarySearch& search = model->librarySearch();
    if (search.entriesChange_.revision != start->baseRevision) {
        throw CancellationError();
    }
    search.completeEntries(entries, start->items, std::move(change));
    co_return entries;
}

} // namespace zav
