/*
 * Decides what a pool column lists and says, and where a card's parts go. decidePoolRows picks the
 * rows, poolRowsChanged compares them with the previous ones, and the overlay and count texts work
 * from the number of rows. Folder columns are recognised by their id prefix and matched through
 * folderColumnID, the same function that groups the board's sounds by folder. Nothing is stored
 * here: callers keep the stamp, the rows and the grouping between calls.
 */
#include "pages/organize/PoolColumnRules.h"

#include "pages/organize/OrganizeBoardGeometry.h"
#include "platform/NumberFormat.h"
#include "search/NativeSearchRanking.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace zav {

std::string poolContentStamp(std::int64_t libraryRevision, std::int64_t listRevision, std::int64_t peaksRevision) {
    return std::to_string(libraryRevision) + ":" + std::to_string(listRevision - peaksRevision);
}

bool sameRowIDs(const std::vector<LibrarySnapshot::Item>& previous, const std::vector<LibrarySnapshot::Item>& rows) {
    // The same vector passed twice needs no walk through its rows.
    if (&previous == &rows) {
        return true;
    }
    if (previous.size() != rows.size()) {
        return false;
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].id != previous[index].id) {
            return false;
        }
    }
    return true;
}

bool poolRowsChanged(const std::string& stamp, const std::string& previousStamp,
                     const std::vector<LibrarySnapshot::Item>& previous, const std::vector<LibrarySnapshot::Item>& rows) {
    // Rows are compared by id only, so a sound whose other values changed under the same id shows
    // up here only through the stamp.
    return stamp != previousStamp || !sameRowIDs(previous, rows);
}

bool isFolderColumn(const std::string& pool) {
    return pool.starts_with("folder:");
}

std::vector<LibrarySnapshot::Item> decidePoolRows(const PoolRowSource& source,
                                                  const std::vector<LibrarySnapshot::Item>& current) {
    const bool folder = isFolderColumn(source.pool);
    // A folder is worked out from the sound's relative path, a pool from poolOf. Without poolOf a
    // pool column matches nothing, and the test keeps an empty function from being called.
    const auto belongs = [&source, folder](const LibrarySnapshot::Item& item) {
        return folder ? folderColumnID(item.rel) == source.pool
                      : source.poolOf && source.poolOf(item) == source.pool;
    };
    std::vector<LibrarySnapshot::Item> rows;
    if (!source.query.empty()) {
        if (source.results != nullptr) {
            for (const auto& item : source.results->rows) {
                if (belongs(item)) {
                    rows.push_back(item);
                }
            }
            // A folder column always takes its share of the results; a pool column only when the
            // results hold sounds of its pool.
            if (folder || !rows.empty()) {
                return rows;
            }
        }
        // Reached when there are no results, or when they hold nothing for a pool column. Keeping
        // the current rows while the search runs stops the column from going blank; once it has
        // ended, the column comes out empty.
        if (source.searchPending && source.find) {
            for (const auto& item : current) {
                // Looked up again by id, so sounds that have left the library drop out and the
                // others carry their present values.
                if (const LibrarySnapshot::Item* now = source.find(item.id)) {
                    rows.push_back(*now);
                }
            }
        }
        return rows;
    }
    if (source.items != nullptr) {
        for (const auto& item : *source.items) {
            if (belongs(item)) {
                rows.push_back(item);
            }
        }
    }
    return rows;
}

PoolOverlay poolOverlay(bool preparingRows, const std::string& query, bool searchPending,
                        const std::string& searchStatus, std::size_t rows) {
    // The order of these tests is the priority. Preparing hides everything else, and a running
    // search hides an error status left from before.
    if (preparingRows) {
        return {PoolOverlayKind::loading, "Loading sounds", rows > 0};
    }
    if (!query.empty() && searchPending) {
        return {PoolOverlayKind::loading, "Searching pools", rows > 0};
    }
    // Recognised by its opening words, so this prefix has to stay in step with the status text.
    // The error shows even when there are rows.
    if (searchStatus.starts_with("Could not search:")) {
        return {PoolOverlayKind::error, searchStatus, false};
    }
    if (rows == 0) {
        return {PoolOverlayKind::empty, {}, false};
    }
    return {PoolOverlayKind::ready, "Pool results ready", false};
}

std::string poolEmptyText(const std::string& query, bool folderColumn) {
    if (!query.empty()) {
        return "No matching sounds.";
    }
    return folderColumn ? "No sounds in this folder." : "Drag sounds here.";
}

std::string poolCountText(std::size_t rows) {
    return formatCounted(static_cast<std::int64_t>(rows), "sound", "sounds");
}

std::string poolCountToolTip(std::size_t rows, const std::string& poolName, std::size_t librarySounds) {
    return poolCountText(rows) + " in " + poolName + " · " + poolCountText(librarySounds) + " in the library";
}

std::string poolHeaderButtonToolTip(bool folderColumn, const std::string& heading) {
    return folderColumn ? "Reveal this folder in the file manager" : "Edit " + heading + " pool";
}

// Doubling before rounding and halving after it rounds to half points. A cap height of 9.5 gives
// −7.25 + 11.5 = 4.25, doubled 8.5, rounded 9, so X = 4.5.
double poolRowMetricX(double capHeight) {
    // std::round goes half away from zero.
    return std::round(2 * ((24 - capHeight) * -0.5 + 12 - 0.5)) / 2;
}

int poolRowHeight(double capHeight) {
    // With X = 4.5 the sum is 98.5 and the row is 99 high. The well in poolCardGeometry ends at X
    // + 76, which leaves 18 below it before rounding up, so change the two together.
    return static_cast<int>(std::ceil(poolRowMetricX(capHeight) + 24 + 8 + 22 + 16 + 12 + 12));
}

PoolCardGeometry poolCardGeometry(double width, double x) {
    PoolCardGeometry geometry;
    // Trailing values are positions from the card's left edge, not margins. A width of 280 with X
    // = 4.5 gives stackTop 10.5, stackTrailing 273, wellTop 42.5 and wellTrailing 268.
    geometry.stackTop = x + 6;
    geometry.stackTrailing = width - (x + 2.5);
    geometry.wellTop = geometry.stackTop + geometry.stackHeight + 8;
    geometry.wellTrailing = width - 12;
    return geometry;
}

std::string poolCardDuration(const PeakSnapshot* peaks) {
    if (peaks == nullptr) {
        return {};
    }
    // A duration that is not finite prints as "0.00 s"; only missing peaks give an empty text.
    const double seconds = std::isfinite(peaks->d) ? peaks->d : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string poolCardDetail(const PeakSnapshot* peaks, const std::string& file) {
    std::vector<std::string> parts;
    if (peaks != nullptr) {
        parts.push_back(poolCardDuration(peaks));
    }
    // The extension comes with its dot, removed below. A name ending in a bare dot leaves nothing
    // after that, hence the second empty test.
    std::string extension = std::filesystem::path(file).extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
        for (char& c : extension) {
            // Only ASCII letters are raised, so the bytes of other UTF-8 characters stay intact
            // whatever the locale.
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        if (!extension.empty()) {
            parts.push_back(extension);
        }
    }
    if (peaks != nullptr) {
        parts.push_back(peaks->c == 2   ? std::string("Stereo")
                        : peaks->c == 1 ? std::string("Mono")
                                        : std::to_string(peaks->c) + " channels");
    }
    std::string detail;
    for (const std::string& part : parts) {
        // All three parts read like "1.25 s · WAV · Stereo"; without peaks only "WAV" is left.
        detail += detail.empty() ? part : " · " + part;
    }
    return detail;
}

std::string poolCardToolTip(const std::string& displayName, const PeakSnapshot* peaks,
                            const LibrarySnapshot::Item& item) {
    // An empty detail still keeps its line, so the path stays on the third.
    return displayName + "\n" + poolCardDetail(peaks, item.file) + "\n" + item.rel;
}

std::size_t groupByFolderUntilPause(const std::vector<LibrarySnapshot::Item>& source, std::size_t from,
                                    LibraryPools::Grouping& grouping) {
    std::size_t index = from;
    while (index < source.size()) {
        const LibrarySnapshot::Item& item = source[index];
        // Adds to what earlier calls left, so a run must pass the same grouping and an unchanged
        // source each time.
        grouping[folderColumnID(item.rel)].push_back(item);
        ++index;
        // Tests the position in the whole source, not the number taken in this call: starting from
        // 0 or from 100, the first stop is 128. The increment comes first, so a call resuming at
        // 128 moves on to 256.
        if (index % kFolderGroupingSlice == 0) {
            break;
        }
    }
    // The next position to pass as from; the grouping is done when it reaches the source's size.
    return index;
}

std::size_t folderGroupingPauses(std::size_t count) {
    // 300 sounds give 2 pauses, after 128 and 256. 256 sounds also give 2, the second after the
    // last sound.
    return count / kFolderGroupingSlice;
}

} // namespace zav
