/*
 * Turns indexes, offsets, revisions and paths into the board's frames, ranges and column ids. The
 * functions share no state beyond the lane constants, so they can be called in any order. Most
 * inputs that are not finite are replaced before they reach a cast or a clamp.
 */
#include "pages/organize/OrganizeBoardGeometry.h"

#include "model/NativeFolderPoolIndex.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zav {

LaneFrame laneFrame(std::size_t index, double height) {
    // The finite test also turns an infinite height into 0.
    const double h = std::isfinite(height) && height > 0 ? height : 0;
    return {kLanePitch * static_cast<double>(index), 0, kLaneWidth, h};
}

double boardWidth(std::size_t lanes) {
    // Three lanes give 876 − 12 = 864; no lanes would give −12, which the maximum lifts to 0.
    return std::max(0.0, kLanePitch * static_cast<double>(lanes) - kLaneGap);
}

namespace {

// floor or ceil of `x / 292` as a position within 0 … `limit`.
std::size_t lanePosition(double x, bool roundUp, std::size_t limit) {
    // Must come before the cast below, since converting NaN or a negative value to an unsigned
    // integer is undefined. Positive infinity also gives 0, not the limit.
    if (!std::isfinite(x) || x <= 0) {
        return 0;
    }
    const double lanes = roundUp ? std::ceil(x / kLanePitch) : std::floor(x / kLanePitch);
    // Compared as doubles, so a huge offset is capped before it could overflow the cast.
    if (lanes >= static_cast<double>(limit)) {
        return limit;
    }
    return static_cast<std::size_t>(lanes);
}

} // namespace

ColumnRange visibleColumnRange(double minX, double maxX, std::size_t columns, std::size_t ids) {
    const std::size_t n = std::min(columns, ids);
    const std::size_t first = lanePosition(minX, false, n);
    // From 300 to 900 the positions are floor(1.03) = 1 and ceil(3.08) = 4, so lanes 1, 2 and 3.
    // The gap counts with the lane before it: a minimum of 285 still includes lane 0.
    const std::size_t end = std::max(first, lanePosition(maxX, true, n));
    return {first, end};
}

bool compactToolbarFor(double pageWidth, PoolBrowsingMode mode) {
    const double limit = mode == PoolBrowsingMode::folders ? 840 : 1120;
    // Written as a negated >= because a comparison with NaN is false, which makes NaN compact; a
    // plain < would not.
    return !(pageWidth >= limit);
}

std::string boardSignature(std::int64_t libraryRevision, std::int64_t listRevision, std::int64_t peaksRevision,
                           std::int64_t searchRevision, const std::string& query) {
    // A step that raises both the list and peaks revisions leaves their difference alone: 7 − 3
    // and 8 − 4 both give 4. The query comes last, so colons in it cannot blur the numbers.
    return std::to_string(libraryRevision) + ":" + std::to_string(listRevision - peaksRevision) + ":" +
           std::to_string(query.empty() ? 0 : searchRevision) + ":" + query;
}

std::vector<std::string> withoutRepeatedIDs(std::vector<std::string> ids) {
    std::unordered_set<std::string> seen;
    seen.reserve(ids.size());
    // insert reports false for an id already seen, so the first occurrence stays. The set is
    // captured by reference so that copies of the predicate share it.
    std::erase_if(ids, [&seen](const std::string& id) { return !seen.insert(id).second; });
    return ids;
}

std::vector<std::string> automaticColumnIDs(const nlohmann::json& poolList) {
    std::vector<std::string> ids;
    if (!poolList.is_array()) {
        return ids;
    }
    ids.reserve(poolList.size());
    for (const auto& definition : poolList) {
        // The empty test must precede front(), which is undefined on an empty array.
        if (definition.is_array() && !definition.empty() && definition.front().is_string()) {
            ids.push_back(definition.front().get<std::string>());
        }
    }
    return withoutRepeatedIDs(std::move(ids));
}

std::vector<std::string> folderColumnIDs(const NativeFolderPoolIndex& index) {
    std::vector<std::string> ids;
    ids.reserve(index.paths.size());
    for (const auto& path : index.paths) {
        ids.push_back("folder:" + path);
    }
    return withoutRepeatedIDs(std::move(ids));
}

ToolbarEdges relativeSlideShifts(const ToolbarEdges& before, const ToolbarEdges& after) {
    const double header = before[0] - after[0];
    // Edges moving from {100, 200, 300} to {90, 170, 250} shift by 10, 30 and 50 in all. The
    // result is {10, 20, 20}, whose sum is the button's full 50.
    const double cluster = before[1] - after[1];
    const double button = before[2] - after[2];
    return {header, cluster - header, button - cluster};
}

double scrollExtent(double documentWidth, double visibleWidth) {
    const double extent = documentWidth - visibleWidth;
    return std::isfinite(extent) ? std::max(0.0, extent) : 0.0;
}

bool scrollerShows(double extent) {
    return extent > 1;
}

double navigationOffset(double fraction, double documentWidth, double visibleWidth) {
    // NaN would pass through clamp unchanged, so it is replaced first. A fraction of 0.5 with
    // widths 864 and 600 gives 0.5 × 264 = 132.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return f * scrollExtent(documentWidth, visibleWidth);
}

} // namespace zav

namespace zav {

std::string folderColumnID(const std::string& rel) {
    std::string folder;
    std::string part;
    bool first = true;
    std::size_t start = 0;
    const std::size_t slash = rel.find_last_of('/');
    const std::string parents = slash == std::string::npos ? std::string() : rel.substr(0, slash);
    // For "a//b/kick.wav" the parents are "a//b", and the empty middle part is skipped, giving
    // "folder:a/b". The last part has no slash after it, so min turns npos into the string's end,
    // and start then passes the size and ends the loop.
    while (start <= parents.size()) {
        const std::size_t end = std::min(parents.find('/', start), parents.size());
        part = parents.substr(start, end - start);
        if (!part.empty()) {
            folder += first ? part : "/" + part;
            first = false;
        }
        start = end + 1;
    }
    // The prefix has to match the one in folderColumnIDs and the one isFolderColumn tests for, or
    // sounds would not find their column.
    return "folder:" + folder;
}

} // namespace zav
