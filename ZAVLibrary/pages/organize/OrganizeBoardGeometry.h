#pragma once

#include "model/LibraryPools.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The plain rules of the Organize board: lane frames, the board's width, which columns a visible
// rectangle covers, when the toolbar drops its titles, the board signature, the column ids of each
// pool-view mode, the toolbar's slide shifts and the scroller's feed. Numbers in, numbers out.
namespace zav {

struct NativeFolderPoolIndex;

using PoolBrowsingMode = LibraryPools::BrowsingMode;

inline constexpr double kLaneWidth = 280;
inline constexpr double kLaneGap = 12;
inline constexpr double kLanePitch = kLaneWidth + kLaneGap;

struct LaneFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const LaneFrame&, const LaneFrame&) = default;
};

// Lane `index` (from 0): x = 292 × index, y = 0, 280 wide, `height` high (a height that is not a
// positive number gives 0).
LaneFrame laneFrame(std::size_t index, double height);

// max(0, 292 × lanes − 12): no trailing gap, 0 without lanes.
double boardWidth(std::size_t lanes);

// The positions [first, end) of the columns a visible rectangle from `minX` to `maxX` touches:
// floor(minX / 292) to ceil(maxX / 292), both kept within 0 … the smaller of `columns` and `ids`.
// Offsets that are not numbers count as 0; a maximum left of the minimum gives an empty range.
struct ColumnRange {
    std::size_t first = 0;
    std::size_t end = 0;
    friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
};
ColumnRange visibleColumnRange(double minX, double maxX, std::size_t columns, std::size_t ids);

// Whether the toolbar shows icons only: a page narrower than 840 in folders mode, 1120 in automatic
// mode. A width that is not a number counts as compact.
bool compactToolbarFor(double pageWidth, PoolBrowsingMode mode);

// "library:list−peaks:search:query": the search revision only counts with a query (else 0).
std::string boardSignature(std::int64_t libraryRevision, std::int64_t listRevision, std::int64_t peaksRevision,
                           std::int64_t searchRevision, const std::string& query);

// Automatic mode: the first entry of each pool definition that is a text, in order. Folders mode:
// "folder:" and each folder path in order. A second occurrence of an id is left out.
std::vector<std::string> automaticColumnIDs(const nlohmann::json& poolList);
std::vector<std::string> folderColumnIDs(const NativeFolderPoolIndex& index);
std::vector<std::string> withoutRepeatedIDs(std::vector<std::string> ids);

// The toolbar's moving views, outermost first: the header stack, the cluster inside it and the
// Gather sounds… button inside the cluster. Each slides by its own shift (before − after) minus its
// parent's, since a parent's slide carries its children along.
using ToolbarEdges = std::array<double, 3>;
ToolbarEdges relativeSlideShifts(const ToolbarEdges& before, const ToolbarEdges& after);

// The board's scrollable extent: max(0, document width − visible width).
double scrollExtent(double documentWidth, double visibleWidth);
// The scroller shows only while the board is more than 1 point wider than its visible area.
bool scrollerShows(double extent);
// Where the board's left edge goes for a scroller fraction: the fraction (0 when not a number) kept
// within 0 … 1, times the extent.
double navigationOffset(double fraction, double documentWidth, double visibleWidth);

} // namespace zav

namespace zav {

// The folder column a sound of relative path `rel` lies in: "folder:" and its folder path, empty path
// components dropped ("folder:" alone for a sound at the top of the library).
std::string folderColumnID(const std::string& rel);

} // namespace zav
