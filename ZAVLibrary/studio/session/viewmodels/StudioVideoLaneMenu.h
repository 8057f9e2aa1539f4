#pragma once

#include "studio/session/viewmodels/StudioPreviewLayout.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <functional>

// The video lane's context menu (without the Add submenu the page puts on top). Pure, main thread.
namespace zav {

struct StudioVideo;

// What the lane menu's items do; an empty action leaves its item disabled.
struct StudioVideoLaneMenuActions {
    std::function<void()> replace;
    std::function<void(double)> setStart; // the video's start, sound seconds
    std::function<void()> togglePreview;
    std::function<void(StudioVideoPlace)> place;
    std::function<void()> toggleSound;
    std::function<void()> remove;
};

// "Replace Reference Video…", "Start Video at Playhead", "Start Video at the Beginning" (only when the
// video does not start at 0), "Hide Video" / "Show Video", "Layout" (the four placements, the current one
// marked), "Mute Video Sound" / "Hear Video Sound", a separator and "Remove Reference Video".
StudioMenuModel studioVideoLaneMenu(const StudioVideo& video, double cue, bool previewHidden, StudioVideoPlace place,
                                    bool muted, const StudioVideoLaneMenuActions& actions);

} // namespace zav
