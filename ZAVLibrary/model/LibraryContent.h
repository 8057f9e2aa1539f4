#pragma once

#include "model/SoundIDSet.h"
#include "platform/Task.h"
#include "search/NativeSearchFields.h"
#include "search/NativeSearchTraits.h"
#include "storage/analysis/SoundClasses.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zav {

class LibraryModelContext;

// A lookup of the library's items by one of their keys (id or relative path). It points into the item list
// it was built from and is rebuilt whenever that list is replaced, so that a large library is not copied
// once per lookup.
class ItemLookup {
public:
    // The item with the key, else null.
    const LibrarySnapshot::Item* find(std::string_view key) const {
        const auto found = items_.find(key);
        return found == items_.end() ? nullptr : found->second;
    }
    bool contains(std::string_view key) const { return items_.contains(key); }
    // The item with the key; throws std::out_of_range when there is none.
    const LibrarySnapshot::Item& at(std::string_view key) const { return *items_.at(key); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

private:
    friend class LibraryItems;
    // Keys and items live in the item list the lookup was built over.
    std::unordered_map<std::string_view, const LibrarySnapshot::Item*> items_;
};

// An item list with its lookups by id and by relative path, built together and never changed after:
// a large library's lookups are built off the main thread, the whole is handed over in one move, and
// background work may keep reading a list the model has since replaced. Not copyable (the lookups point
// into the list).
class LibraryItems {
public:
    LibraryItems() = default;
    // Builds both lookups over `items` (a later duplicate key wins). Pure; any thread.
    explicit LibraryItems(std::vector<LibrarySnapshot::Item> items);
    LibraryItems(const LibraryItems&) = delete;
    LibraryItems& operator=(const LibraryItems&) = delete;

    const std::vector<LibrarySnapshot::Item>& items() const { return items_; }
    const ItemLookup& byID() const { return byID_; }
    const ItemLookup& byRel() const { return byRel_; }

private:
    std::vector<LibrarySnapshot::Item> items_;
    ItemLookup byID_;
    ItemLookup byRel_;
};

using SharedLibraryItems = std::shared_ptr<const LibraryItems>;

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
    using ItemsByKey = ItemLookup;

    // A sound's pool and tags as the analysis inferred them.
    struct AutomaticTags {
        std::string pool;
        double duration = 0;
        std::vector<std::string> tags;
        friend bool operator==(const AutomaticTags&, const AutomaticTags&) = default;
    };

    // A sound's search fields as last given (`source`) and folded (`normalized`).
    struct NormalizedFields {
        NativeSearchFields source;
        NativeSearchFields normalized;
    };

    explicit LibraryContent(LibraryModelContext& model)
        : model_(model) {}
    LibraryContent(const LibraryContent&) = delete;
    LibraryContent& operator=(const LibraryContent&) = delete;

    const std::vector<LibrarySnapshot::Item>& items() const { return items_->items(); }
    const ItemsByKey& byID() const { return items_->byID(); }
    const ItemsByKey& byRel() const { return items_->byRel(); }
    // The list with its lookups as they are now, for work off the main thread; never null.
    const SharedLibraryItems& sharedItems() const { return items_; }
    const PeaksByID& peaks() const { return peaks_; }

    std::int64_t libraryRevision() const { return libraryRevision_; }
    std::int64_t peaksRevision() const { return peaksRevision_; }
    std::int64_t audioIndexGeneration() const { return audioIndexGeneration_; }

    // Replaces the items and rebuilds both lookups (no bookkeeping; see `resetDerivedState`).
    void setItems(std::vector<LibrarySnapshot::Item> items);
    // Replaces the items by a list whose lookups are already built (null: an empty list).
    void setItems(SharedLibraryItems items);
    // Empties the items and their lookups.
    void clearItems();
    // Raises the library revision by 1 (a folder change raises it beside the reset).
    void raiseLibraryRevision() { ++libraryRevision_; }
    // Raises the audio index generation by 1 (a new indexing run, or a restore that changed the covered set).
    void raiseAudioIndexGeneration() { ++audioIndexGeneration_; }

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
    SoundIDSet audioValidIDs;
    // The sounds the last completed analysis of this folder could not read (none of them in
    // `audioValidIDs`): done with, though never analysed.
    std::set<std::string> audioUnreadableIDs;
    Job<void> audioIndexTask; // invalid when none runs
    bool audioIndexing = false;
    Job<void> similarTask;
    bool similarLoading = false;
    std::unordered_map<std::string, std::string> inferredPools; // sound id → pool id
    std::unordered_map<std::string, AutomaticTags> automaticTags;
    std::unordered_map<std::string, NormalizedFields> normalizedFields;
    // What listening found out about each sound: its measurements and the classifier's labels.
    std::unordered_map<std::string, NativeSearchMeasurement> measurements;
    std::unordered_map<std::string, SoundClasses> soundClasses;

private:
    LibraryModelContext& model_;
    SharedLibraryItems items_ = std::make_shared<const LibraryItems>();
    PeaksByID peaks_;
    std::int64_t libraryRevision_ = 0;
    std::int64_t peaksRevision_ = 0;
    std::int64_t audioIndexGeneration_ = 0;
};

} // namespace zav
