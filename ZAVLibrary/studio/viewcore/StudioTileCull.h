#pragma once

#include "studio/viewcore/StudioRect.h"

// Which tiles keep their text drawings: those the person sees or is about to scroll to. Pure; any thread.
namespace zav {

// How many passes in a row may find the Templates page without height before the retries stop.
inline constexpr int kStudioCullRetries = 20;
inline constexpr int kStudioCullRetryMilliseconds = 150;

// The visible part of the Templates page grown by a third of its height above and below.
StudioRect studioCullKeepArea(const StudioRect& visible);

// What a pass does before looking at tiles.
enum class StudioCullStart {
    cull,  // go on (the retry count goes back to 0)
    retry, // the page has no height yet: try again in 150 ms
    stop,  // no height and the retries are used up (or nothing to cull yet)
};
// `retries` counts the passes in a row that found no height; it is incremented here on each of them.
StudioCullStart studioCullStart(bool templatesShown, bool inWindow, double visibleHeight, int& retries);

// One template tile's fate in a pass.
enum class StudioTileCull {
    restore, // in or near sight: its text comes back
    release, // out of sight (also when its flow placed it nowhere): its text goes
};
// `groupShown`: its group shows and the Templates page counts as shown; `frame` in the page's coordinates.
StudioTileCull studioTemplateTileCull(bool groupShown, bool tileHidden, const StudioRect& frame,
                                      const StudioRect& keepArea);

} // namespace zav
