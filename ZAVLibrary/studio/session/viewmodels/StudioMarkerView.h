#pragma once

#include "studio/viewcore/StudioMenuModel.h"

#include <functional>
#include <optional>
#include <string>

// What the timeline shows and asks of a marker: its name and tool tip, the texts of its name-and-note
// sheet and its context menu. Pure, any thread.
namespace zav {

struct StudioMix;

// The stored name of the marker at `time` (possibly empty); none when it has no record.
std::optional<std::string> studioMarkerName(const StudioMix& mix, double time);

// Title (the name, else the kind's label), time and note joined by " · ", then the hint line.
std::string studioMarkerTip(const StudioMix& mix, std::optional<double> unitsRate, double time);

// The texts of the name-and-note sheet of the marker at `time`.
struct StudioMarkerSheet {
    std::string message;     // "Marker at " and the time
    std::string informative; // by the marker's kind
    std::string name;
    std::string note;
};
StudioMarkerSheet studioMarkerSheet(const StudioMix& mix, std::optional<double> unitsRate, double time);

// What the marker menu's items do.
struct StudioMarkerMenuActions {
    std::function<void()> nameAndNote;
    std::function<void()> playFromHere;
    std::function<void()> remove;
};

// The heading (name or "Marker", " · ", the time), "Name and Note…", "Play from Here", a separator and
// "Delete Marker".
StudioMenuModel studioMarkerMenu(const StudioMix& mix, std::optional<double> unitsRate, double time,
                                 const StudioMarkerMenuActions& actions);

} // namespace zav
