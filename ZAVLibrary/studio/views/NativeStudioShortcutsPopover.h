#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace zav {

// The transient list of Studio's keyboard shortcuts: the title "Keyboard shortcuts" over a grid of key
// and description rows, inset 16. A popup window: a click outside it or Escape closes it, and it deletes
// itself once closed. Main thread only.
class NativeStudioShortcutsPopover final : public QWidget {
public:
    explicit NativeStudioShortcutsPopover(const std::vector<std::pair<std::string, std::string>>& rows);

    // Shows the popover below `anchor`'s lower edge (above it when only there it fits), inside the
    // anchor's window.
    void showBelow(QWidget& anchor);
};

// The frame of a popover of `size` for a button at `anchor`, all in global coordinates: 4 below the
// button, or 4 above it when it fits only there, moved along the edges as little as needed to lie inside
// `area`; a popover larger than `area` starts at its top left.
QRect studioPopoverFrame(QSize size, const QRect& anchor, const QRect& area);

} // namespace zav
