#include "studio/viewcore/StudioTileCull.h"

namespace zav {

StudioRect studioCullKeepArea(const StudioRect& visible) {
    return visible.insetBy(0, -visible.height / 3);
}

StudioCullStart studioCullStart(bool templatesShown, bool inWindow, double visibleHeight, int& retries) {
    if (templatesShown && inWindow && !(visibleHeight >= 1)) {
        retries += 1;
        return retries <= kStudioCullRetries ? StudioCullStart::retry : StudioCullStart::stop;
    }
    retries = 0;
    return StudioCullStart::cull;
}

StudioTileCull studioTemplateTileCull(bool groupShown, bool tileHidden, const StudioRect& frame,
                                      const StudioRect& keepArea) {
    if (!groupShown || tileHidden) {
        return StudioTileCull::release;
    }
    // Rectangles meet when they overlap with some area (touching edges do not). A tile its flow placed
    // nowhere (zero size: past a folded group's one row) is out of sight too.
    const bool meets = frame.width > 0 && frame.height > 0 && keepArea.width > 0 && keepArea.height > 0 &&
                       frame.x < keepArea.maxX() && keepArea.x < frame.maxX() && frame.y < keepArea.maxY() &&
                       keepArea.y < frame.maxY();
    return meets ? StudioTileCull::restore : StudioTileCull::release;
}

} // namespace zav
