#include "studio/session/StudioSession.h"

#include <algorithm>
#include <cmath>

// Selection and playback of the open sound.
namespace zav {

void StudioSession::selectLayer(const std::string& layerID) {
    if (transport_.noteRecording) {
        const auto current = document_.selectedLayer();
        if (!current || current->id != layerID) {
            setNoteRecording(false);
        }
    }
    if (!document_.alsoSelected.empty()) {
        document_.alsoSelected.clear();
        publish({StudioChange::Kind::multipleSelection});
    }
    const auto index = document_.indexOf(layerID);
    if (!index || (*index == document_.selected && !document_.nothingSelected)) {
        return;
    }
    document_.selected = *index;
    const bool leftOverview = document_.nothingSelected;
    document_.nothingSelected = false;
    publish({StudioChange::Kind::selection, true, leftOverview});
    publish({StudioChange::Kind::canvasOthers});
    refreshInspector(true);
    publish({StudioChange::Kind::variationsClosed});
    prepareNextTake();
}

void StudioSession::startPlayback() {
    transport_.playRequested = false;
    if (history_.comparing) {
        history_.comparing = false;
        publish({StudioChange::Kind::compare});
    }
    StudioAudio audio = soloMixdown();
    if (!audio) {
        audio = renderWork_.mixed;
    }
    transport_.player->playTimeline(std::move(audio), document_.playLength(), document_.cue);
    scheduleHaptics(hapticLayers());
    publish({StudioChange::Kind::playback});
    startPlayheadTicker();
}

void StudioSession::stopPlayback() {
    if (transport_.noteRecording) {
        transport_.noteRecording = false;
        publish({StudioChange::Kind::noteRecording});
        commitNoteTake();
        if (transport_.isPlaying()) {
            transport_.player->stop();
            stopPlayback();
            return;
        }
    }
    transport_.playRequested = false;
    transport_.hapticGeneration += 1;
    publish({StudioChange::Kind::playback});
    stopPlayheadTicker();
    syncPlayheadDisplay();
}

void StudioSession::playFromLayer(const std::string& layerID) {
    const auto index = document_.indexOf(layerID);
    if (!index) {
        return;
    }
    const double offset = document_.mix.layers[*index].offset;
    selectLayer(layerID);
    setCue(offset);
    startPlayback();
}

void StudioSession::setCue(double seconds) {
    document_.cue = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, document_.playLength());
    if (transport_.isPlaying() && !transport_.looping) {
        startPlayback();
    }
    syncPlayheadDisplay();
}

void StudioSession::playheadTick() {
    const auto position = transport_.player->position();
    if (!position) {
        return;
    }
    const double length = document_.playLength();
    if (*position >= length && transport_.player->duration() == length) {
        document_.cue = *position;
        if (transport_.looping && !transport_.noteRecording) {
            document_.cue = 0;
            startPlayback();
        } else {
            transport_.player->stop();
            stopPlayback();
        }
        return;
    }
    syncPlayheadDisplay();
}

} // namespace zav
