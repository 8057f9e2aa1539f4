/*
 * Lays the items out as if nothing were collapsed, then places the toggle if that took more than
 * one row, and last measures what still shows. Collapsing rewrites the frames of the items kept on
 * the first row and marks the rest hidden, so the height has to be taken at the end.
 */
#include "studio/viewcore/StudioWrapGeometry.h"

#include <algorithm>

namespace zav {

StudioWrapPass layoutStudioWrap(const std::vector<StudioSize>& items, double gap, double width,
                                std::optional<StudioSize> toggle, bool collapsed) {
    StudioWrapPass pass;
    pass.frames.reserve(items.size());
    pass.hidden.assign(items.size(), false);
    double x = 0;
    double rowTop = 0;
    double rowHeight = 0;
    bool wrapsAtAll = false;
    for (const StudioSize& item : items) {
        // x already includes the gap after the previous item. With width 100, gap 10 and three
        // items 40 wide, x runs 0, 50, 100, so the third wraps.
        const bool wraps = x + item.width > width && x > 0;
        if (wraps) {
            rowTop = rowTop + gap + rowHeight;
            rowHeight = 0;
            wrapsAtAll = true;
        }
        pass.frames.push_back({wraps ? 0 : x, rowTop, item.width, item.height});
        x = (wraps ? 0 : x) + item.width + gap;
        rowHeight = std::max(rowHeight, item.height);
    }

    if (toggle && !items.empty() && wrapsAtAll) {
        const double tw = toggle->width;
        const double th = toggle->height;
        const double h0 = items.front().height;
        pass.toggleShown = true;
        if (collapsed) {
            double cursor = 0;
            bool full = false;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const double w = items[i].width;
                // Room is kept for the toggle and its gap. With those items and a toggle 20 wide,
                // the first needs 20 + 0 + 40 + 10 = 70 of 100 and the second 120, so one item
                // stays and the toggle sits at x = 50.
                if (!full && tw + cursor + w + gap <= width) {
                    pass.frames[i] = {cursor, 0, w, items[i].height};
                    cursor += w + gap;
                } else {
                    // Hidden items keep their frames from the full layout, so read `hidden` before
                    // using a frame.
                    full = true;
                    pass.hidden[i] = true;
                }
            }
            pass.toggleFrame = {cursor, (h0 - th) / 2, tw, th};
        } else {
            const StudioRect& last = pass.frames.back();
            const double after = last.maxX() + gap;
            if (tw + after > width) {
                pass.toggleFrame = {0, last.maxY() + gap + (h0 - th) / 2, tw, th};
            } else {
                pass.toggleFrame = {after, last.y + (h0 - th) / 2, tw, th};
            }
        }
    }

    bool anything = false;
    double bottom = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!pass.hidden[i]) {
            anything = true;
            bottom = std::max(bottom, pass.frames[i].maxY());
        }
    }
    if (pass.toggleShown) {
        anything = true;
        bottom = std::max(bottom, pass.toggleFrame.maxY());
    }
    pass.height = anything ? std::max(bottom, 1.0) : 0;
    return pass;
}

} // namespace zav
