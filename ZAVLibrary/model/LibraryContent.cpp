/*
 * Replaces the item list, the waveforms and the caches derived from them, and moves the counters
 * that tell readers their results are out of date. `setItems` swaps the list alone, so a caller
 * must follow it with `resetDerivedState`, as `applyPartialScan` does before it sets the waveforms
 * and notifies.
 */
#include "model/LibraryContent.h"

#include "model/LibraryModelContext.h"
#include "platform/ThreadPool.h"

#include <memory>
#include <tuple>

namespace zav {

namespace {

// Containers of a large library are freed on a background thread: freeing a quarter of a million sounds
// one string at a time would hold the main thread up for a good part of a second.
constexpr std::size_t kReleasedInBackground = 10'000;

// Takes over the values only from the limit on: with 9,999 entries the caller's temporaries die at
// the end of its statement, with 10,000 they are moved to a background task. A shared item list is
// freed only once its last holder lets go.
template <class... Values>
void release(std::size_t count, Values&&... values) {
    if (count < kReleasedInBackground) {
        return; // freed here, with the arguments
    }
    auto held = std::make_shared<std::tuple<std::decay_t<Values>...>>(std::move(values)...);
    ThreadPool::shared().executor(TaskPriority::utility).execute([held = std::move(held)]() mutable {
        held.reset();
    });
}

} // namespace

LibraryItems::LibraryItems(std::vector<LibrarySnapshot::Item> items)
    : items_(std::move(items)) {
    byID_.items_.reserve(items_.size());
    byRel_.items_.reserve(items_.size());
    for (const auto& item : items_) {
        // For a repeated id the key still views the first item's text while the pointer moves to
        // the later item. Both live in `items_`, so that vector must not change afterwards.
        byID_.items_.insert_or_assign(item.id, &item);
        byRel_.items_.insert_or_assign(item.rel, &item);
    }
}

void LibraryContent::setItems(std::vector<LibrarySnapshot::Item> items) {
    setItems(std::make_shared<const LibraryItems>(std::move(items)));
}

void LibraryContent::setItems(SharedLibraryItems items) {
    // The lookups go with the list they view into.
    const std::size_t count = items_->items().size();
    release(count, std::exchange(items_, items ? std::move(items) : std::make_shared<const LibraryItems>()));
}

void LibraryContent::clearItems() {
    setItems(SharedLibraryItems());
}

void LibraryContent::resetDerivedState() {
    audioRestoreStamp.reset();
    audioValidIDs.clear();
    audioUnreadableIDs.clear();
    model_.clearSimilarResult();
    // Raised along with the cancelling, so that a run which finishes anyway can be told from a
    // current one.
    ++audioIndexGeneration_;
    audioIndexTask.cancel();
    audioIndexTask = Job<void>();
    audioIndexing = false;
    similarTask.cancel();
    similarLoading = false;
    model_.raiseSearchMetadataRevision();
    ++libraryRevision_;
    model_.raiseListRevision();
    model_.clearFolderPoolCache();
    release(inferredPools.size(), std::exchange(inferredPools, {}));
    release(automaticTags.size(), std::exchange(automaticTags, {}));
    release(normalizedFields.size(), std::exchange(normalizedFields, {}));
}

void LibraryContent::setPeaks(PeaksByID peaks) {
    const std::size_t count = peaks_.size();
    release(count, std::exchange(peaks_, std::move(peaks)));
    model_.raiseListRevision();
    ++peaksRevision_;
    model_.raiseSearchMetadataRevision();
}

void LibraryContent::storePeaks(const std::string& id, PeakSnapshot peaks) {
    peaks_[id] = std::move(peaks);
    model_.raiseListRevision();
    ++peaksRevision_;
    model_.raiseSearchMetadataRevision({id}); // its duration is read for that sound alone
}

void LibraryContent::resetAutomaticPools() {
    model_.raiseListRevision();
    model_.raiseSearchMetadataRevision();
    inferredPools.clear();
    automaticTags.clear();
    model_.clearSimilarCache();
}

void LibraryContent::applyPartialScan(const LibraryScanResult& result) {
    if (model_.isShuttingDown()) {
        return;
    }
    const auto folder = model_.libraryFolder();
    if (!folder || result.library.root != folder->string()) {
        return;
    }
    // An equal count is ignored too: with 500 sounds shown, a partial result needs at least 501.
    if (result.library.items.size() <= items().size()) {
        return;
    }
    setItems(result.library.items);
    resetDerivedState();
    setPeaks(result.peaks);
    // Last, so that listeners find items, caches and waveforms already matching.
    model_.notifyChange();
}

} // namespace zav
