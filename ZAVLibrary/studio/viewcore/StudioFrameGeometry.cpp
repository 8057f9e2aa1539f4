/*
 * Computes widths, heights and rectangles for the Studio page from the sizes passed in, with no
 * state kept between calls. Segment widths come first, and both the segment rectangle and the hit
 * test take them, so the two agree. The flow grid settles its column count before the row height,
 * the shown count and the frames, because all of these depend on it. The placeholder lays out its
 * bars from the view's size and a card grid of its own.
 */
#include "studio/viewcore/StudioFrameGeometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zav {

std::vector<double> studioSegmentWidths(const std::vector<double>& titleWidths, bool fills, double controlWidth) {
    std::vector<double> widths;
    widths.reserve(titleWidths.size());
    for (const double title : titleWidths) {
        widths.push_back(std::ceil(title) + 20);
    }
    // The 4 is the 2-point edge at both ends. Titles of 30.2 and 40 give 51 and 60, so `natural`
    // is 115; a filling control of 135 adds 10 to each, and 61 + 70 + 4 is 135 again.
    const double natural = std::accumulate(widths.begin(), widths.end(), 0.0) + 4;
    if (fills && !widths.empty() && controlWidth - natural > 0) {
        const double share = (controlWidth - natural) / double(widths.size());
        for (double& width : widths) {
            width += share;
        }
    }
    return widths;
}

std::optional<StudioRect> studioSegmentRect(const std::vector<double>& widths, std::size_t index,
                                            double controlHeight) {
    if (index >= widths.size()) {
        return std::nullopt;
    }
    const double x = 2 + std::accumulate(widths.begin(), widths.begin() + std::ptrdiff_t(index), 0.0);
    return StudioRect{x, 2, widths[index], controlHeight - 4};
}

std::optional<std::size_t> studioSegmentAt(const std::vector<double>& widths, double controlHeight, double x, double y) {
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // The index is in range here, so the optional holds a value. The grown rectangle spans y 0
        // to the control's full height, while the 2 points at the left end still choose nothing.
        StudioRect hit = *studioSegmentRect(widths, i, controlHeight);
        hit.y -= 2;
        hit.height += 4;
        if (hit.containsHalfOpen(x, y)) {
            return i;
        }
    }
    return std::nullopt;
}

int studioFlowColumns(const StudioFlowSettings& settings, double width, int visibleCount) {
    const double column = settings.tileWidth + kStudioFlowGutter;
    // n columns need only n − 1 gutters, hence the gutter added to the width: 500 with 148-point
    // tiles gives 512 / 160, so 3.
    int n = column > 0 ? int(std::floor((width + kStudioFlowGutter) / column)) : 1;
    n = std::max(n, 1);
    if (settings.maxColumns) {
        n = std::min(n, std::max(*settings.maxColumns, 1));
    }
    if (settings.balanced && n >= 2 && n < visibleCount) {
        // From n = 3, 8 tiles settle on 2 columns; 7 divide by neither 3 nor 2 and end at 1.
        while (visibleCount % n != 0) {
            if (n <= 2) {
                n = 1;
                break;
            }
            --n;
        }
    }
    return n;
}

int studioFlowShownCount(const StudioFlowSettings& settings, int columns, int visibleCount) {
    if (!settings.maxRows) {
        return visibleCount;
    }
    // The product is formed in 64 bits because a large row limit times the columns could overflow
    // an int.
    const long long limit = (long long)std::max(*settings.maxRows, 0) * std::max(columns, 1);
    return int(std::min<long long>(visibleCount, limit));
}

double studioFlowColumnWidth(double width, int columns) {
    const int n = std::max(columns, 1);
    return (width - (n - 1) * kStudioFlowGutter) / n;
}

double studioFlowRowHeight(const StudioFlowSettings& settings, double width, int columns,
                           std::optional<double> tallestCard) {
    if (!settings.maxColumns || width == 0) {
        return settings.tileHeight;
    }
    if (tallestCard) {
        return *tallestCard;
    }
    const double c = studioFlowColumnWidth(width, columns);
    // A 148 × 104 tile in a 222-point column becomes 156 tall.
    const double aspect = settings.tileWidth > 0 ? std::round(c * settings.tileHeight / settings.tileWidth) : 0;
    return std::max(settings.tileHeight, aspect);
}

StudioFlowPass layoutStudioFlow(const StudioFlowSettings& settings, double width, int visibleCount,
                                std::optional<double> tallestCard) {
    StudioFlowPass pass;
    visibleCount = std::max(visibleCount, 0);
    pass.columns = studioFlowColumns(settings, width, visibleCount);
    pass.rowHeight = studioFlowRowHeight(settings, width, pass.columns, tallestCard);
    const int shown = studioFlowShownCount(settings, pass.columns, visibleCount);
    pass.overflow = visibleCount - shown;
    const double c = studioFlowColumnWidth(width, pass.columns);
    pass.frames.reserve(std::size_t(shown));
    for (int i = 0; i < shown; ++i) {
        const double x = (c + kStudioFlowGutter) * (i % pass.columns);
        // Both edges are rounded, not the width, so the gutters stay exactly 12: at width 500 with
        // 3 columns the tiles are 159, 158 and 159 wide and end at 500.
        const double left = std::round(x);
        const double y = (pass.rowHeight + kStudioFlowGutter) * (i / pass.columns);
        pass.frames.push_back({left, y, std::round(x + c) - left, pass.rowHeight});
    }
    // Rounds up to whole rows; with nothing shown it is 0, and the max below keeps the gutter term
    // from going negative.
    const int rows = (shown + pass.columns - 1) / pass.columns;
    pass.height = pass.rowHeight * rows + std::max(rows - 1, 0) * kStudioFlowGutter;
    return pass;
}

double studioCardDetailWidth(double cardWidth) {
    return cardWidth < kStudioCardWideFrom ? cardWidth - 32 : cardWidth - 48 - 40;
}

double studioCardDetailHeight(double threeLines, double textHeight) {
    return std::min(threeLines, std::ceil(textHeight));
}

double studioCardHeight(double cardWidth, double threeLines, double textHeight) {
    const double d = studioCardDetailHeight(threeLines, textHeight);
    if (cardWidth < kStudioCardWideFrom) {
        return std::ceil(d + 92 + 16);
    }
    return std::ceil(std::max(d + 20, 40.0) + 32);
}

StudioSkeletonGrid studioSkeletonGrid(double width) {
    StudioSkeletonGrid grid;
    // The 48 is a 24-point margin on both sides. Width 848 gives 812 / 160, so 5 columns of 150.4
    // and a card height of 106.
    grid.columns = std::clamp(int(std::floor((width - 48 + 12) / 160)), 1, 8);
    grid.cardWidth = (width - 48 - 12 * (grid.columns - 1)) / grid.columns;
    grid.cardHeight = std::max(std::round(grid.cardWidth * 104 / 148), 104.0);
    return grid;
}

std::vector<StudioSkeletonBar> studioSkeletonBars(double width, double height) {
    std::vector<StudioSkeletonBar> bars{{{24, 30, 76, 14}},
                                        {{112, 24, 104, 26}},
                                        {{224, 24, 118, 26}},
                                        {{350, 24, 82, 26}},
                                        {{440, 24, 92, 26}}};
    for (double x = 24; x < width - 104; x += 86) {
        bars.push_back({{x, 66, 78, 26}});
    }
    // A NaN height fails the first test, and an infinite one would never let the section loop end.
    if (!(height > 116) || !std::isfinite(height) || !std::isfinite(width)) {
        return bars;
    }
    const StudioSkeletonGrid grid = studioSkeletonGrid(width);
    // A card height of at least 104 keeps every section at least 150 points tall, so this ends.
    for (double y = 116; y < height;) {
        bars.push_back({{24, y, 96, 14}});
        y += 22;
        for (int i = 0; i < grid.columns; ++i) {
            bars.push_back({{24 + (grid.cardWidth + 12) * i, y, grid.cardWidth, grid.cardHeight}, 16});
        }
        y += grid.cardHeight + 24;
    }
    return bars;
}

} // namespace zav
