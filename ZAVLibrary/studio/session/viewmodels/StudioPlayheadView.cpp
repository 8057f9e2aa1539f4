/*
 * Collects the session's time label, playhead and canvas playhead into one comparable value.
 */
#include "studio/session/viewmodels/StudioPlayheadView.h"

#include "studio/session/StudioSession.h"

namespace zav {

StudioPlayheadView studioPlayheadView(const StudioSession& session) {
    return {studioTimeDisplay(session), session.playheadTime(), session.canvasPlayhead()};
}

} // namespace zav
