#pragma once

#include "studio/session/viewmodels/StudioRecordPills.h"

#include <functional>
#include <vector>

class QWidget;

// The pills that bring material into a Studio sound, made from their view models, and the empty canvas's
// row of them. Main thread only.
namespace zav {

class NativeStudioPill;

// What each pill does; an empty action leaves its pill disabled.
struct StudioAddSourceActions {
    std::function<void()> record;
    std::function<void()> fromComputer;
    std::function<void()> library;
    std::function<void()> video;
    // Why a pill without an action is disabled, shown as its tool tip.
    std::string missingReason = "Not available in this build";
};

// Four new bordered pills in the order Record, From Computer, Library, Video, each with its symbol, tint,
// tool tip and accessibility (the Record pill is an on/off check box). The caller owns them.
std::vector<NativeStudioPill*> makeAddSourcePills(const StudioAddSourceActions& actions);

// A row of the four pills, centred vertically and 8 points apart, named "studioEmptyActions"; `pills` gets
// them in order.
QWidget* makeEmptyActions(const StudioAddSourceActions& actions, std::vector<NativeStudioPill*>* pills = nullptr);

// Shows a Record pill's state: its tint, on state, tool tip and (for the further Record pills) title.
void applyRecordPill(NativeStudioPill& pill, const StudioRecordPillState& state);

} // namespace zav
