#pragma once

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

    // Shows the popover below `anchor`'s lower edge, kept on the anchor's screen.
    void showBelow(QWidget& anchor);
};

} // namespace zav
