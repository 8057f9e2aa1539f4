#pragma once

#include "studio/viewcore/StudioFrameGeometry.h"

#include <optional>
#include <vector>

// The wrapping row: views left to right, wrapping like words onto further rows, with an optional toggle
// of the owner's that lets the row collapse to its first line. Pure, any thread.
namespace zav {

struct StudioSize {
    double width = 0;
    double height = 0;
};

struct StudioWrapPass {
    std::vector<StudioRect> frames; // one per item
    std::vector<bool> hidden;       // one per item
    bool toggleShown = false;
    StudioRect toggleFrame;
    // The largest bottom edge of what shows (at least 1), 0 when nothing shows.
    double height = 0;
};

// The items at their sizes in rows of `width` with `gap` between neighbours and rows; the first item of
// a row never wraps, so an item wider than the row still gets its full width. A toggle is placed only
// when there is one and the items need more than one row: collapsed, only the items that fit beside it
// on the first row show (from the first that does not fit on, none) and it follows them; expanded, it
// follows the last item, or starts a row of its own when it does not fit there.
StudioWrapPass layoutStudioWrap(const std::vector<StudioSize>& items, double gap, double width,
                                std::optional<StudioSize> toggle, bool collapsed);

} // namespace zav
