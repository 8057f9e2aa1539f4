#pragma once

#include "storage/library/CanonicalText.h"
#include "storage/library/LibrarySnapshot.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zav {

// The saved library, one per source folder: `library-index.json`, compact JSON written with RapidJSON
// and read straight from its text where it is spelled as written, with simdjson wherever it is not. A
// stored index that fails any check is refused whole and never partly used; the scan that follows then
// rebuilds every waveform. All functions are pure over values plus
// one file read or write, never throw, and may run on any thread.
struct LibraryIndex {
    static constexpr std::int64_t kSchema = 2;
    static constexpr std::int64_t kMaxItems = 250000;

    // One stored sound: the seven fields of a library item and what the scan needs to reuse its
    // waveform. Items keep the folder's enumeration order.
    struct IndexedItem {
        std::string id;
        std::string name;
        std::string file;
        std::string pack;
        std::string category;
        std::string rel;
        std::int64_t sizeKb = 0;
        std::int64_t size = 0;         // bytes at the last scan; 0 when none was reported
        double modified = 0;           // content modification time, seconds since 1970; 0 when none
        std::int64_t peakFailures = 0; // failed waveform computations while the file stayed unchanged

        friend bool operator==(const IndexedItem&, const IndexedItem&) = default;
    };

    // Why a stored index was not used. `payload` is the stored schema for `schema`, the stored item
    // count for `tooManyItems`, and 0 for every other kind.
    struct LoadFailure {
        enum class Kind {
            none,
            missing,
            unreadable,
            corrupt,
            schema,
            tooManyItems,
            wrongRoot,
            duplicateIDs,
            duplicatePaths,
            invalidIdentity,
        };

        Kind kind = Kind::none;
        std::int64_t payload = 0;

        static LoadFailure none() { return {Kind::none, 0}; }
        static LoadFailure missing() { return {Kind::missing, 0}; }
        static LoadFailure unreadable() { return {Kind::unreadable, 0}; }
        static LoadFailure corrupt() { return {Kind::corrupt, 0}; }
        static LoadFailure schema(std::int64_t storedSchema) { return {Kind::schema, storedSchema}; }
        static LoadFailure tooManyItems(std::int64_t count) { return {Kind::tooManyItems, count}; }
        static LoadFailure wrongRoot() { return {Kind::wrongRoot, 0}; }
        static LoadFailure duplicateIDs() { return {Kind::duplicateIDs, 0}; }
        static LoadFailure duplicatePaths() { return {Kind::duplicatePaths, 0}; }
        static LoadFailure invalidIdentity() { return {Kind::invalidIdentity, 0}; }

        bool isNone() const { return kind == Kind::none; }

        // The short lower-case reason written to the log ("no stored index", …).
        std::string reason() const;

        friend bool operator==(const LoadFailure&, const LoadFailure&) = default;
    };

    // The index and `none`, or no index and the reason.
    struct LoadResult;

    // A stored item with its stored waveform, as the scan looks it up by relative path.
    struct StoredEntry {
        IndexedItem item;
        std::optional<PeakSnapshot> peaks;
    };
    using EntriesByPath = std::unordered_map<std::string, StoredEntry, CanonicalHash, CanonicalEqual>;

    std::int64_t schema = kSchema;
    std::string root;
    std::chrono::system_clock::time_point savedAt{}; // informational, never compared by the store
    std::vector<IndexedItem> items;
    PeaksByID peaks;

    friend bool operator==(const LibraryIndex&, const LibraryIndex&) = default;

    // Reads and checks the index at `file` for the source folder `root`, stopping at the first
    // failure: missing, unreadable, corrupt (any missing key, wrong type or number out of range),
    // schema, tooManyItems, wrongRoot, then `validate`.
    static LoadResult load(const std::filesystem::path& file, std::string_view root);

    // The identity check shared by reading and writing, in stored order: an empty id or path
    // (invalidIdentity), a repeated id (duplicateIDs), a repeated path (duplicatePaths). Peaks are
    // not examined.
    static LoadFailure validate(const LibraryIndex& index);

    // Writes a copy stamped with the current time, keeping only the first 250,000 items (peaks are
    // not pruned), compactly, atomically replacing `file` and creating its folder. False, with any
    // earlier file left as it was, when the copy fails `validate` or anything cannot be written.
    static bool save(const LibraryIndex& index, const std::filesystem::path& file);

    // The compact JSON text `save` writes (without the time stamp and the cap applied).
    static std::string encode(const LibraryIndex& index);

    // Decodes JSON text into an index; nothing on any missing key, wrong type or number out of range.
    // Checks nothing beyond the format; `load` runs the rest.
    static std::optional<LibraryIndex> decode(std::string_view json);

    // The stored entries by relative path, for the scan to reuse. When two items share a path (not
    // possible after validation) the later one wins.
    static EntriesByPath entriesByPath(const LibraryIndex& index);
};

struct LibraryIndex::LoadResult {
    std::optional<LibraryIndex> index;
    LoadFailure failure;
};

// The scan result of a stored index without touching the folder: the items (first seven fields) by
// name, the distinct packs in order, the peaks unchanged, `root` as given. Nothing when there is no
// index or it has no items. `isCancelled` is asked before every item and before sorting the packs;
// when it answers true, CancellationError is thrown.
std::optional<LibraryScanResult> storedLibrary(std::optional<LibraryIndex> index, const std::string& root,
                                               const std::function<bool()>& isCancelled = {});

} // namespace zav
