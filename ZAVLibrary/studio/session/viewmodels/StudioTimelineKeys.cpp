/*
 * Works in two steps: a key press is first mapped to a command without touching the session, then
 * the command is carried out as one session call. An empty result means the key is not one of
 * these, which leaves it to the caller.
 */
#include "studio/session/viewmodels/StudioTimelineKeys.h"

#include "studio/session/StudioSession.h"

#include <string_view>
#include <utility>

namespace zav {

std::optional<StudioTimelineCommand> studioTimelineCommand(const StudioKeyPress& key) {
    using Arrow = StudioKeyPress::Arrow;
    // The three flags demand an exact set of modifiers, so Alt-Shift-Right counts as neither plain
    // nor Alt alone.
    const bool none = !key.shift && !key.control && !key.option && !key.command;
    const bool optionAlone = key.option && !key.shift && !key.control && !key.command;
    const bool commandAlone = key.command && !key.shift && !key.control && !key.option;
    // Arrows are settled completely in this block; whatever characters come with them are ignored.
    if (key.arrow != Arrow::none) {
        const bool right = key.arrow == Arrow::right;
        if (optionAlone) {
            return right ? StudioTimelineCommand::nextMoment : StudioTimelineCommand::previousMoment;
        }
        if (none) {
            return right ? StudioTimelineCommand::nextVersion : StudioTimelineCommand::previousVersion;
        }
        return std::nullopt;
    }
    // Must stand before the general rejection of the command key below, which would otherwise
    // swallow this shortcut.
    if (commandAlone && key.characters == "8") {
        return StudioTimelineCommand::marker;
    }
    // Letters are read without modifiers, so Shift and Alt do not change them; the command key's letters
    // are menu shortcuts and never reach here.
    if (key.command || key.control) {
        return std::nullopt;
    }
    static constexpr std::pair<std::string_view, StudioTimelineCommand> letters[] = {
        {"i", StudioTimelineCommand::clipStart},
        {"o", StudioTimelineCommand::clipEnd},
        {"b", StudioTimelineCommand::compare},
        {"m", StudioTimelineCommand::marker},
    };
    // The whole string is compared, so "I" or "im" matches nothing; the characters must already be
    // lower-cased.
    for (const auto& [letter, command] : letters) {
        if (key.characters == letter) {
            return command;
        }
    }
    return std::nullopt;
}

// The flag passed on picks the direction for steps and jumps, and the start or end for the clip.
// With no default label, compilers that check switches can warn when a new command is left without
// a case.
void performTimelineCommand(StudioSession& session, StudioTimelineCommand command) {
    switch (command) {
    case StudioTimelineCommand::nextVersion:
        session.stepTake(true);
        break;
    case StudioTimelineCommand::previousVersion:
        session.stepTake(false);
        break;
    case StudioTimelineCommand::nextMoment:
        session.jumpToMoment(true);
        break;
    case StudioTimelineCommand::previousMoment:
        session.jumpToMoment(false);
        break;
    case StudioTimelineCommand::clipStart:
        session.setClipAtPlayhead(true);
        break;
    case StudioTimelineCommand::clipEnd:
        session.setClipAtPlayhead(false);
        break;
    case StudioTimelineCommand::compare:
        session.toggleCompare();
        break;
    case StudioTimelineCommand::marker:
        session.addMarkerAtPlayhead();
        break;
    }
}

} // namespace zav
