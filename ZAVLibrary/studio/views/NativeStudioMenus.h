#pragma once

#include "studio/viewcore/StudioMenuModel.h"

#include <functional>

class QIcon;
class QMenu;

namespace zav {

// Fills `menu` with a Studio menu model: each item becomes a `NativeStudioMenuItem` running its own
// closure, a heading a disabled row, a separator a separator and a submenu a child `QMenu` owned by
// `menu`. The result is what `presentActionsMenu` shows. Main thread.
// `icon`, when given, gives an entry its image (a null icon for none), in submenus too.
void appendStudioMenu(QMenu& menu, const StudioMenuModel& entries,
                      const std::function<QIcon(const StudioMenuEntry&)>& icon = {});

} // namespace zav
