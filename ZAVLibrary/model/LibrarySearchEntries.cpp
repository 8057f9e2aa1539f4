// The search entries task: one input per sound read on the main thread in slices of about 2 ms, then
// the entries built from the inputs off the main thread.

#include "model/LibrarySearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/NativeStateValues.h"
#include "platform/ThreadPool.h"
#include "search/PoolInference.h"

#include <chrono>
#include <utility>

namespace zav {

namespace {

// Shares a list of entries that, whoever lets go of it last, is freed on the shared pool.
LibrarySearch::SharedEntries shareEntries(LibrarySearch::Entries entries) {
    return LibrarySearch::SharedEntries(
        new LibrarySearch::Entries(std::move(entries)), [](const LibrarySearch::Entries* list) {
            releaseInBackground(std::unique_ptr<const LibrarySearch::Entries>(list));
        });
}

} // namespace

// What the task is started with. The items are not copied: the capture reads them from the model slice
// by slice and stops as soon as the list may have changed (its stamp or library revision moved on).
struct LibrarySearch::CaptureStart {
    std::int64_t stamp = 0;           // the search metadata revision the task is for
    std::int64_t libraryRevision = 0; // the item list the capture walks
    std::map<std::string, std::vector<std::string>> tags;
    NativeSearchCatalog catalog;
    std::vector<SoundClassPool> soundClassPools; // the catalogue's inference pools
};

ThreadPool& LibrarySearch::Workers::threadPool() const {
    return pool != nullptr ? *pool : ThreadPool::shared();
}

Executor& LibrarySearch::Workers::background() const {
    return executor != nullptr ? *executor : threadPool().executor(TaskPriority::userInitiated);
}

Job<LibrarySearch::SharedEntries> LibrarySearch::searchEntries() {
    const std::int64_t revision = model_.searchMetadataRevision();
    if (searchEntriesTask_ && searchEntriesStamp_ == revision) {
        return *searchEntriesTask_;
    }
    if (searchEntriesTask_) {
        searchEntriesTask_->cancel();
    }
    searchEntriesStamp_ = revision;
    auto start = std::make_shared<CaptureStart>();
    start->stamp = revision;
    start->libraryRevision = model_.content().libraryRevision();
    start->tags = model_.tagsBySound();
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
    using Clock = std::chrono::steady_clock;
    const auto sliceStart = Clock::now();
    const auto sliceLength =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kCaptureSlice));

    LibraryContent& content = model.content();
    const LibrarySearch& search = model.librarySearch();
    const std::vector<LibrarySnapshot::Item>& items = content.items();
    // Read once per slice: deleting a pool is followed by a new metadata revision.
    const std::set<std::string> deletedPools = model.deletedPools();
    while (next < items.size()) {
        if (stop.stop_requested() || model.searchMetadataRevision() != start.stamp ||
            model.isShuttingDown() || content.libraryRevision() != start.libraryRevision) {
            throw CancellationError();
        }
        const LibrarySnapshot::Item& item = items[next];
        NativeSearchInput input;
        input.item = item;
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
    return next >= items.size();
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
        inputs.reserve(model->content().items().size());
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

    auto build = [inputs = std::move(inputs), start, stop,
                  pool = &workers.threadPool()]() mutable -> SharedEntries {
        // The inputs go with this function's end, on the worker, whether the build ends or throws.
        const std::vector<NativeSearchInput> captured = std::move(inputs);
        NativeSearchEntryBuild options;
        options.stop = stop;
        options.pool = pool;
        return shareEntries(makeSearchEntries(captured, start->catalog, options));
    };
    SharedEntries entries = co_await runOn(workers.background(), std::move(build));
    const std::int64_t stamp = start->stamp;
    releaseInBackground(std::move(start)); // the captured tag map is as large as the library's tags

    const auto model = weakModel.lock();
    if (!model || stop.stop_requested() || model->searchMetadataRevision() != stamp ||
        model->isShuttingDown()) {
        throw CancellationError();
    }
    co_return entries;
}

} // namespace zav
