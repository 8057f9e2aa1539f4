/*
 * Builds the texts and the menu of a marker from the record that the mix returns for its time.
 * Each function looks the record up afresh and copes with there being none, in which case the
 * marker is presented as a plain, unnamed one. Times go through the same formatter with the same
 * units rate, so tip, sheet and menu heading show a given time alike.
 */
#include "studio/session/viewmodels/StudioMarkerView.h"

#include "composition/model/StudioMix.h"
#include "composition/model/StudioTimeUnits.h"

#include <vector>

namespace zav {

namespace {

constexpr const char* kMarkerJoin = " \u00b7 ";

std::string kindLabel(const std::optional<StudioMarker>& record) {
    if (!record) {
        return "Marker";
    }
    switch (record->kind) {
    case StudioMarker::Kind::cut:
        return "Video cut";
    case StudioMarker::Kind::ai:
        return "From your AI";
    // Leaves the switch to share the plain label with a marker that has no record.
    case StudioMarker::Kind::person:
        break;
    }
    return "Marker";
}

} // namespace

std::optional<std::string> studioMarkerName(const StudioMix& mix, double time) {
    // An empty name is still returned, so callers can tell an unnamed record from no record at
    // all.
    if (const auto record = mix.markerNote(time)) {
        return record->name;
    }
    return std::nullopt;
}

std::string studioMarkerTip(const StudioMix& mix, std::optional<double> unitsRate, double time) {
    const auto record = mix.markerNote(time);
    std::vector<std::string> parts;
    // An empty name counts as missing here, so an unnamed cut is titled "Video cut".
    parts.push_back(record && !record->name.empty() ? record->name : kindLabel(record));
    parts.push_back(StudioTimeUnits::formatTime(true, unitsRate, time));
    if (record) {
        parts.push_back(record->note);
    }
    std::string tip;
    for (const std::string& part : parts) {
        // The note may be empty; skipping it avoids a separator with nothing after it.
        if (part.empty()) {
            continue;
        }
        if (!tip.empty()) {
            tip += kMarkerJoin;
        }
        tip += part;
    }
    return tip + "\nDrag to move \u00b7 double-click to name \u00b7 right-click for more";
}

StudioMarkerSheet studioMarkerSheet(const StudioMix& mix, std::optional<double> unitsRate, double time) {
    const auto record = mix.markerNote(time);
    StudioMarkerSheet sheet;
    sheet.message = "Marker at " + StudioTimeUnits::formatTime(true, unitsRate, time);
    // Without a record the sheet reads as for a person's marker, with name and note left empty.
    const StudioMarker::Kind kind = record ? record->kind : StudioMarker::Kind::person;
    switch (kind) {
    case StudioMarker::Kind::cut:
        sheet.informative = "Found where the video cuts. Rename it, add a note, or move it on the ruler if it's off.";
        break;
    case StudioMarker::Kind::ai:
        sheet.informative = "Placed by your AI.";
        break;
    case StudioMarker::Kind::person:
        sheet.informative = "Name it, and add a note for yourself or your AI.";
        break;
    }
    if (record) {
        sheet.name = record->name;
        sheet.note = record->note;
    }
    return sheet;
}

StudioMenuModel studioMarkerMenu(const StudioMix& mix, std::optional<double> unitsRate, double time,
                                 const StudioMarkerMenuActions& actions) {
    const auto record = mix.markerNote(time);
    // Unlike the tip, the heading ignores the kind: an unnamed cut is headed "Marker" here.
    const std::string title = record && !record->name.empty() ? record->name : "Marker";
    StudioMenuModel menu;
    menu.push_back(StudioMenuEntry::heading(title + kMarkerJoin + StudioTimeUnits::formatTime(true, unitsRate, time)));
    menu.push_back(StudioMenuEntry::item("Name and Note\u2026", actions.nameAndNote));
    menu.push_back(StudioMenuEntry::item("Play from Here", actions.playFromHere));
    menu.push_back(StudioMenuEntry::divider());
    menu.push_back(StudioMenuEntry::item("Delete Marker", actions.remove));
    return menu;
}

} // namespace zav
