#pragma once

#include "platform/Task.h"
#include "search/NativeSearchFields.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zav {

class LibraryModelContext;

// The sounds the model shows and the state derived from them: the item list with its lookups by id and
// by relative path, the stored waveforms, and the audio index's view, similar-sound work, automatic pools
// and tags and normalised search fields that are only valid for one list. Whenever the items or their
// waveforms change, the same bookkeeping runs: counters move and derived caches are dropped, even when
// nothing actually changed.
//
// Main thread only. Cancelling the audio indexing and similar-sound tasks is advisory; their bodies drop
// results whose generation or revision moved on.
class LibraryContent {
public:
    using ItemsByKey = std::unordered_map<std::string, LibrarySnapshot::Item>;

    // A sound's pool and tags as the analysis inferred them.
    struct AutomaticTags {
        std::string pool;
        double duration = 0;
        std::vector<std::string> tags;
        friend bool operator==(const AutomaticTags&, const AutomaticTags&) = default;
    };

    explicit LibraryContent(LibraryModelContext& model)
        : model_(model) {}

    const std::vector<LibrarySnapshot::Item>& items() const { return items_; }
    const ItemsByKey& byID() const { return byID_; }
    const ItemsByKey& byRel() const { return byRel_; }
    const PeaksByID& peaks() const { return peaks_; }

    std::int64_t libraryRevision() const { return libraryRevision_; }
    std::int64_t peaksRevision() const { return peaksRevision_; }
    std::int64_t audioIndexGeneration() const { return audioIndexGeneration_; }

    // Replaces the items and rebuilds both lookups (no bookkeeping; see `resetDerivedState`).
    void setItems(std::vector<LibrarySnapshot::Item> items);
    // Empties the items and their lookups.
    void clearItems();
    // Raises the library revision by 1 (a folder change raises it beside the reset).
    void raiseLibraryRevision() { ++libraryRevision_; }

    // After the set of sounds changed: forgets the audio index's view, similar-sound work, automatic
    // pools and tags and the search fields; raises the audio index generation and the library, list and
    // search metadata revisions. Calls no callback.
    void resetDerivedState();
    // Replaces the stored waveforms; raises the list, waveform and search metadata revisions.
    void setPeaks(PeaksByID peaks);
    // Stores one sound's waveform, with the same bookkeeping as `setPeaks`.
    void storePeaks(const std::string& id, PeakSnapshot peaks);
    // After the analysis re-tagged sounds: forgets the automatic pools and tags and the similar cache.
    void resetAutomaticPools();
    // Shows a scan's intermediate result: only one for the current folder that has more items than the
    // list shows (an intermediate result never shrinks the list).
    void applyPartialScan(const LibraryScanResult& result);

    // Derived state, read and written by the components that compute it.
    std::optional<std::string> audioRestoreStamp;
    std::set<std::string> audioValidIDs;
    Job<void> audioIndexTask; // invalid when none runs
    bool audioIndexing = false;
    Job<void> similarTask;
    bool similarLoading = false;
    std::unordered_map<std::string, std::string> inferredPools; // sound id → pool id
    std::unordered_map<std::string, AutomaticTags> automaticTags;
    std::unordered_map<std::string, NativeSearchFields> normalizedFields;

private:
    LibraryModelContext& model_;
    std::vector<LibrarySnapshot::Item> items_;
    ItemsByKey byID_;
    ItemsByKey byRel_;
    PeaksByID peaks_;
    std::int64_t libraryRevision_ = 0;
    std::int64_t peaksRevision_ = 0;
    std::int64_t audioIndexGeneration_ = 0;
};

} // namespace zav
