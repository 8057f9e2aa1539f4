#pragma once

#include <optional>
#include <string>

namespace zav {

class StudioSession;

// A key press as the Studio key map reads it: an arrow or the characters typed without modifiers,
// lower-cased, with the modifiers held.
struct StudioKeyPress {
    enum class Arrow { none, left, right };
    Arrow arrow = Arrow::none;
    std::string characters;
    bool shift = false;
    bool control = false;
    bool option = false; // Alt
    bool command = false;
};

// The playback and timeline commands among the Studio keys.
enum class StudioTimelineCommand {
    nextVersion,     // Right arrow, no modifiers
    previousVersion, // Left arrow, no modifiers
    nextMoment,      // Alt-Right alone
    previousMoment,  // Alt-Left alone
    clipStart,       // "i"
    clipEnd,         // "o"
    compare,         // "b"
    marker,          // "m", or "8" with the command key alone
};

// The command a key stands for; none for every other key (the page's key map decides those, and what
// comes before these, such as the canvas taking the arrows for a selected key).
std::optional<StudioTimelineCommand> studioTimelineCommand(const StudioKeyPress& key);

// Carries the command out on the session.
void performTimelineCommand(StudioSession& session, StudioTimelineCommand command);

} // namespace zav
