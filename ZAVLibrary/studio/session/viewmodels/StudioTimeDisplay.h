#pragma once

#include <string>

namespace zav {

class StudioSession;

// The time under the preview: the shown time and the play length joined by " / ", in the session's
// units with fixed precision. The shown time is the hover time while the pointer is over the timeline
// (drawn in the accent colour), else the playhead time (the primary text colour).
struct StudioTimeDisplay {
    enum class Tint { primary, accent };

    std::string text;
    Tint tint = Tint::primary;
    double shownTime = 0;  // seconds
    double playLength = 0; // seconds

    friend bool operator==(const StudioTimeDisplay&, const StudioTimeDisplay&) = default;
};

StudioTimeDisplay studioTimeDisplay(const StudioSession& session);

} // namespace zav
