/*
 * Reads the session once and returns a snapshot, so it has to be called again after the playhead,
 * hover, length or units change.
 */
#include "studio/session/viewmodels/StudioTimeDisplay.h"

#include "composition/model/StudioTimeUnits.h"
#include "studio/session/StudioSession.h"

namespace zav {

StudioTimeDisplay studioTimeDisplay(const StudioSession& session) {
    StudioTimeDisplay display;
    const auto& hover = session.transport().hoverTime;
    // Tests whether a hover time is present, not its value, so hovering at 0 seconds still takes
    // precedence over the playhead.
    display.shownTime = hover ? *hover : session.playheadTime();
    display.tint = hover ? StudioTimeDisplay::Tint::accent : StudioTimeDisplay::Tint::primary;
    display.playLength = session.playLength();
    const auto rate = session.document().unitsRate;
    display.text = StudioTimeUnits::formatTime(true, rate, display.shownTime) + " / " +
                   StudioTimeUnits::formatTime(true, rate, display.playLength);
    return display;
}

} // namespace zav
