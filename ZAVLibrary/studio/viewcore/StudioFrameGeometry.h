#pragma once

#include "studio/viewcore/StudioRect.h"

#include <cstddef>
#include <optional>
#include <vector>

// The geometry of the frame pieces of the Studio page, kept apart from the widgets so it is tested
// exactly: the segmented switch's segments, the flow grid, the loading placeholder's bars and the
// suggestion card's measured height. Rectangles are y-down, in points. Pure, any thread.
namespace zav {

// ---- Segmented switch ------------------------------------------------------------------------------

// The segments' widths: each natural width (its title's width rounded up, plus 20), every one grown by
// an equal share of the spare width when `fills` is set and the control is wider than sum + 4.
std::vector<double> studioSegmentWidths(const std::vector<double>& titleWidths, bool fills, double controlWidth);

// The rectangle of segment `index` in a control of `controlHeight`: x = 2 + the widths before it, y 2,
// height H − 4. None for an index outside the segments.
std::optional<StudioRect> studioSegmentRect(const std::vector<double>& widths, std::size_t index,
                                            double controlHeight);

// The segment a click at (x, y) chooses: the first whose rectangle, widened by 2 points above and below,
// holds the point; none outside every segment.
std::optional<std::size_t> studioSegmentAt(const std::vector<double>& widths, double controlHeight, double x, double y);

// ---- Flow grid --------------------------------------------------------------------------------------

inline constexpr double kStudioFlowGutter = 12;

struct StudioFlowSettings {
    double tileWidth = 0;
    double tileHeight = 0;
    std::optional<int> maxColumns; // at least 1 when set; also switches rows to measured heights
    bool balanced = false;
    std::optional<int> maxRows; // at least 0 when set
};

// As many columns of at least `tileWidth` as fit (at least 1), capped by `maxColumns`; balanced, the
// columns are lowered until the visible tiles fill every row (down to 1 when none from n to 2 does).
int studioFlowColumns(const StudioFlowSettings& settings, double width, int visibleCount);

// How many visible tiles show: all, or at most `maxRows` rows of them.
int studioFlowShownCount(const StudioFlowSettings& settings, int columns, int visibleCount);

// The width of one column: (W − (columns − 1) × 12) / columns.
double studioFlowColumnWidth(double width, int columns);

// The row height: `tileHeight` without `maxColumns` or at width 0; else the tallest measured card when
// any card was measured; else the tile's aspect ratio at the column width, never below `tileHeight`.
double studioFlowRowHeight(const StudioFlowSettings& settings, double width, int columns,
                           std::optional<double> tallestCard);

// One pass of the flow at `width`: the frames of the shown tiles (whole points, 12-point gutters), how
// many visible tiles overflow, and the height the flow asks for.
struct StudioFlowPass {
    int columns = 1;
    double rowHeight = 0;
    std::vector<StudioRect> frames; // one per shown tile, in order
    int overflow = 0;
    double height = 0;
};
StudioFlowPass layoutStudioFlow(const StudioFlowSettings& settings, double width, int visibleCount,
                                std::optional<double> tallestCard);

// ---- Suggestion card --------------------------------------------------------------------------------

// Cards narrower than this stack the icon above the text; from it on the icon sits beside the text.
inline constexpr double kStudioCardWideFrom = 260;

// The width the card's detail text wraps in: W − 32 narrow, W − 88 wide.
double studioCardDetailWidth(double cardWidth);

// The detail's drawn height: at most three lines (`threeLines`, already rounded up plus 1) and never
// more than the text's own height, rounded up.
double studioCardDetailHeight(double threeLines, double textHeight);

// The height a card of `cardWidth` needs for a detail of `textHeight` (measured at
// `studioCardDetailWidth`): narrow ⌈d + 92 + 16⌉, wide ⌈max(d + 20, 40) + 32⌉, d the capped detail height.
double studioCardHeight(double cardWidth, double threeLines, double textHeight);

// ---- Loading placeholder ----------------------------------------------------------------------------

struct StudioSkeletonBar {
    StudioRect rect;
    double radius = 8;
    friend bool operator==(const StudioSkeletonBar&, const StudioSkeletonBar&) = default;
};

// The placeholder's bars for a view of W × H: the header, the chip row (78 × 26 from x 24 every 86
// points while x < W − 104) and, taller than 116 points, sections of a heading and a row of cards.
std::vector<StudioSkeletonBar> studioSkeletonBars(double width, double height);

// The placeholder's card grid: its columns (1 … 8) and the card size.
struct StudioSkeletonGrid {
    int columns = 1;
    double cardWidth = 0;
    double cardHeight = 0;
};
StudioSkeletonGrid studioSkeletonGrid(double width);

// The shine band of the placeholder: 0.35 × W wide, parked just left of the view; one pass moves its
// centre from −0.5 × band to W + 0.5 × band.
inline constexpr double kStudioShineWidthShare = 0.35;
inline constexpr double kStudioShinePassSeconds = 1.1;

} // namespace zav
