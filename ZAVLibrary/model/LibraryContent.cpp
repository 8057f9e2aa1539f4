#include "model/LibraryContent.h"

#include "model/LibraryModelContext.h"

namespace zav {

void LibraryContent::setItems(std::vector<LibrarySnapshot::Item> items) {
    items_ = std::move(items);
    byID_.clear();
    byRel_.clear();
    byID_.reserve(items_.size());
    byRel_.reserve(items_.size());
    for (const auto& item : items_) {
        byID_.insert_or_assign(item.id, item);
        byRel_.insert_or_assign(item.rel, item);
    }
}

void LibraryContent::clearItems() {
    items_.clear();
    byID_.clear();
    byRel_.clear();
}

void LibraryContent::resetDerivedState() {
    audioRestoreStamp.reset();
    audioValidIDs.clear();
    model_.clearSimilarResult();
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
    inferredPools.clear();
    automaticTags.clear();
    normalizedFields.clear();
}

void LibraryContent::setPeaks(PeaksByID peaks) {
    peaks_ = std::move(peaks);
    model_.raiseListRevision();
    ++peaksRevision_;
    model_.raiseSearchMetadataRevision();
}

void LibraryContent::storePeaks(const std::string& id, PeakSnapshot peaks) {
    peaks_[id] = std::move(peaks);
    model_.raiseListRevision();
    ++peaksRevision_;
    model_.raiseSearchMetadataRevision();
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
    if (result.library.items.size() <= items_.size()) {
        return;
    }
    setItems(result.library.items);
    resetDerivedState();
    setPeaks(result.peaks);
    model_.notifyChange();
}

} // namespace zav
