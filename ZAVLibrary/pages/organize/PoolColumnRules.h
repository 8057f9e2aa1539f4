#pragma once

#include "model/LibraryPools.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The plain rules of a pool column: which sounds it lists, when they count as changed, what its
// overlay, count and empty texts say, what a card shows and where its parts go, and how the board
// groups sounds by folder in slices. Values in, values out; no widgets.
namespace zav {

struct NativeSearchRows;

// ---- Rows --------------------------------------------------------------------------------------------

// "library:list−peaks": changes with the library, with saved lists (pools, names, tags) but not with
// new waveforms alone.
std::string poolContentStamp(std::int64_t libraryRevision, std::int64_t listRevision, std::int64_t peaksRevision);

// Whether a refresh shows something new: another stamp, or other ids (count, value or order).
bool poolRowsChanged(const std::string& stamp, const std::string& previousStamp,
                     const std::vector<LibrarySnapshot::Item>& previous, const std::vector<LibrarySnapshot::Item>& rows);
// The same ids in the same order.
bool sameRowIDs(const std::vector<LibrarySnapshot::Item>& previous, const std::vector<LibrarySnapshot::Item>& rows);

// What a column works its rows out from when the board gave it none.
struct PoolRowSource {
    std::string pool;                                        // the column's id
    std::string query;                                       // the model's search text
    const NativeSearchRows* results = nullptr;               // the last completed interactive search
    bool searchPending = false;                              // an interactive search is still running
    const std::vector<LibrarySnapshot::Item>* items = nullptr; // the library, in order
    std::function<const LibrarySnapshot::Item*(const std::string& id)> find; // the library's sound by id
    std::function<std::string(const LibrarySnapshot::Item&)> poolOf;         // a sound's pool
};

// The column's rows: search results of its pool or folder (result order); while a search runs and gave
// nothing for it yet, its current rows still in the library (as the library has them now); else the
// library's sounds of its pool or folder in library order.
std::vector<LibrarySnapshot::Item> decidePoolRows(const PoolRowSource& source,
                                                  const std::vector<LibrarySnapshot::Item>& current);

bool isFolderColumn(const std::string& pool);

// ---- Overlay, count and texts ------------------------------------------------------------------------

enum class PoolOverlayKind { loading, error, empty, ready };
struct PoolOverlay {
    PoolOverlayKind kind = PoolOverlayKind::ready;
    std::string text; // "Loading sounds", "Searching pools", the error, "Pool results ready"; none when empty
    bool rowsShown = false; // loading only: rows are on screen already
    friend bool operator==(const PoolOverlay&, const PoolOverlay&) = default;
};
PoolOverlay poolOverlay(bool preparingRows, const std::string& query, bool searchPending,
                        const std::string& searchStatus, std::size_t rows);

// "No matching sounds." with a query; else "No sounds in this folder." or "Drag sounds here.".
std::string poolEmptyText(const std::string& query, bool folderColumn);

// "1 sound", "1,240 sounds".
std::string poolCountText(std::size_t rows);
// "<count> in <pool> · <library count> in the library".
std::string poolCountToolTip(std::size_t rows, const std::string& poolName, std::size_t librarySounds);
// The header button's tip: revealing the folder, or editing the pool.
std::string poolHeaderButtonToolTip(bool folderColumn, const std::string& heading);

// ---- Cards -------------------------------------------------------------------------------------------

// Row metric X: round(2 × ((24 − c) × −0.5 + 11.5)) / 2, half away from zero, for the cap height c of
// the 13-point medium system font; the row height is ceil(X + 94).
double poolRowMetricX(double capHeight);
int poolRowHeight(double capHeight);

// Where a card's parts go in a card `width` wide, y down from the card's top.
struct PoolCardGeometry {
    double stackTop = 0;      // X + 6
    double stackHeight = 24;
    double stackLeading = 11;
    double stackTrailing = 0; // width − (X + 2.5)
    double wellTop = 0;       // stack bottom + 8
    double wellLeading = 12;
    double wellTrailing = 0;  // width − 12
    double wellHeight = 38;   // a 22-high waveform inset 8
    double waveformInset = 8;
};
PoolCardGeometry poolCardGeometry(double width, double x);

// "%.2f s" of a known duration, else empty.
std::string poolCardDuration(const PeakSnapshot* peaks);
// The second line of the card's tip: duration, upper-case extension, "Stereo", "Mono" or "N channels",
// the parts that apply joined by " · ".
std::string poolCardDetail(const PeakSnapshot* peaks, const std::string& file);
// Three lines: display name, detail, relative path.
std::string poolCardToolTip(const std::string& displayName, const PeakSnapshot* peaks,
                            const LibrarySnapshot::Item& item);

// ---- Grouping ----------------------------------------------------------------------------------------

// Groups `source[from, to)` by folder into `grouping`, in source order. Returns how many of them were
// taken before a pause point: the board pauses after every 128th sound of the whole source.
inline constexpr std::size_t kFolderGroupingSlice = 128;
std::size_t groupByFolderUntilPause(const std::vector<LibrarySnapshot::Item>& source, std::size_t from,
                                    LibraryPools::Grouping& grouping);
// The pause points of a grouping of `count` sounds: after the 128th, the 256th, … sound.
std::size_t folderGroupingPauses(std::size_t count);

} // namespace zav
