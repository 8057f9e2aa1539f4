/*
 * Words the Record pills and the clock line from the session's recording clock, and lists the
 * pills that add a source. A clock that holds a value is the sign that a take is running, so pill
 * and line change with it and need no flag of their own.
 */
#include "studio/session/viewmodels/StudioRecordPills.h"

#include "studio/session/StudioSession.h"

namespace zav {

namespace {

constexpr const char* kRecordToolTip = "Record with your microphone, up to 30 seconds";

} // namespace

StudioRecordPillState studioRecordPill(const StudioSession& session, bool addSource) {
    const auto& clock = session.layerEditing().recordClock;
    StudioRecordPillState state;
    state.on = clock.has_value();
    // Just the title depends on addSource; the on state and the tip follow the clock for either
    // kind of pill.
    state.title = addSource && clock ? "Stop · " + *clock : "Record";
    state.toolTip = clock ? "Click to stop recording" : kRecordToolTip;
    return state;
}

StudioRecordLabel studioRecordLabel(const StudioSession& session) {
    const auto& clock = session.layerEditing().recordClock;
    // A take recorded into an existing mix shows no line, even though its clock runs.
    if (!clock || session.transport().recordingIntoMix) {
        return {};
    }
    return {true, *clock + " · click Record to stop"};
}

std::vector<StudioAddSourcePill> studioAddSourcePills() {
    using Action = StudioAddSourcePill::Action;
    // The order here is the order callers receive. Record alone sets toggles, and its tip is the
    // one an idle Record pill shows.
    return {
        {Action::record, "Record", "studio.mic", true, kRecordToolTip, kStudioRecordTint},
        {Action::fromComputer, "From Computer", "folder.fill", false,
         "Add a WAV, AIFF, MP3 or M4A file from anywhere on your computer. You can also drag one from the file "
         "manager onto the canvas.",
         kStudioAddSourceTint},
        {Action::library, "Library", "magnifyingglass", false, "Add a sound from your library", kStudioAddSourceTint},
        {Action::video, "Video", "zav.film", false,
         "Add a reference video to compose against (up to 1080p). You can also drag one onto the canvas.",
         kStudioAddSourceTint},
    };
}

} // namespace zav
