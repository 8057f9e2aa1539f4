#pragma once

#include "studio/session/viewmodels/StudioTimeDisplay.h"

#include <optional>

namespace zav {

class StudioSession;

// What follows the playhead on each frame (the session's `playhead` change): the time label, the ruler's
// and the overlay's playhead in seconds, and the selected layer's canvas playhead as a fraction of its
// sound (none hides it).
struct StudioPlayheadView {
    StudioTimeDisplay time;
    double playhead = 0; // seconds on the sound's timeline
    std::optional<double> canvasFraction;

    friend bool operator==(const StudioPlayheadView&, const StudioPlayheadView&) = default;
};

StudioPlayheadView studioPlayheadView(const StudioSession& session);

} // namespace zav
