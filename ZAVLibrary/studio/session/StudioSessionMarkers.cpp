/*
 * Edits the markers of the open sound and plays from them. Both edits change a copy of the mix,
 * hand it to commitMix and then refresh the lanes; playback first moves the cue to the marker's
 * time.
 */
#include "platform/Utf8.h"
#include "studio/session/StudioSession.h"

namespace zav {

namespace {

constexpr std::size_t kMarkerNameCharacters = 60;
constexpr std::size_t kMarkerNoteCharacters = 500;

} // namespace

void StudioSession::setMarkerNameAndNote(const std::string& name, const std::string& note, double time) {
    StudioMix changed = mix();
    const auto stored = changed.markerNote(time);
    StudioMarker marker;
    marker.name = firstCharacters(trimBlanksAndTabs(name), kMarkerNameCharacters);
    marker.note = firstCharacters(trimmedOf(note, " \t\r\n"), kMarkerNoteCharacters);
    // An existing note keeps its kind; a marker without one becomes a person marker.
    marker.kind = stored ? stored->kind : StudioMarker::Kind::person;
    changed.markerNotes[StudioMix::markerKey(time)] = std::move(marker);
    commitMix(std::move(changed));
    refreshLanes();
}

void StudioSession::playFromMarker(double time) {
    setCue(time);
    startPlayback();
}

void StudioSession::deleteMarker(double time) {
    StudioMix changed = mix();
    changed.removeMarker(time);
    commitMix(std::move(changed));
    refreshLanes();
}

} // namespace zav
