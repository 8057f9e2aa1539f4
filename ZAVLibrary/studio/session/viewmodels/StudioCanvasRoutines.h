#pragma once

#include "studio/session/StudioSession.h"

#include <cstddef>
#include <optional>
#include <vector>

// Small rules the Studio page follows while it lays out the timeline and redraws the sound canvas: the
// timeline area's preferred height and the faint waves of the other layers behind the selected one.
namespace zav {

// The timeline area's preferred height in points for `layerCount` layers (at least two rows of 36 points
// plus 33 for the ruler and margins). Without the note editor: within 0.4 … 0.6 of the workspace height
// (900 without a workspace). With it open: that plus 260, at least 0.6 of the workspace (540 without one).
double studioTimelineAreaHeight(std::size_t layerCount, bool noteEditorOpen, std::optional<double> workspaceHeight);

// The other layers' waves the canvas draws behind the selected layer, in layer order: none (clear them)
// without a selected layer, in solo view or with a single layer. May fill the session's processed cache.
std::vector<StudioSession::OtherLayerWave> studioCanvasOthers(StudioSession& session, bool soloView);

} // namespace zav
