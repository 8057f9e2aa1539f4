/*
 * Carries a microphone take from the button press to a finished layer or a new sound of its own.
 * One toggle both starts and ends a take: a press asks for access, the answer starts the recorder
 * and a repeating clock, and the clock calls the same toggle when the limit is reached. The
 * recorder and the take's destination live in transport_, while phase, start time, timer and clock
 * text live in layerEditing_; ending or discarding a take clears that second group before the
 * recorder is stopped.
 */
#include "composition/model/StudioLimits.h"
#include "platform/BundleInfo.h"
#include "platform/MicrophoneAccess.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"

#include <cmath>
#include <cstdio>
#include <string>

// Microphone takes, their clock and the Record pills, and recording notes.
namespace zav {

namespace {

constexpr double kRecordClockInterval = 0.25;

// Cuts the fraction off instead of rounding, so 2.9 seconds still reads 0:02, and a negative time
// reads 0:00.
std::string recordClockText(double elapsed) {
    char text[16];
    std::snprintf(text, sizeof text, "0:%02d", static_cast<int>(std::trunc(std::max(elapsed, 0.0))));
    return text;
}

} // namespace

bool microphoneUsageDeclared() {
    return mainBundleInfo().contains("NSMicrophoneUsageDescription");
}

void StudioSession::toggleRecording(bool intoMix) {
    if (transport_.recorder->isRecording()) {
        endTake();
        return;
    }
    if (!layerEditing_.microphoneDeclared) {
        postLayerNotice("Recording isn't available in this copy of the app. Use a sound from your library or a "
                        "block instead.",
                        true);
        return;
    }
    // Only a take bound for the open mix needs a free layer slot; one that becomes its own sound
    // is let through even when this mix is full.
    if (intoMix && document_.mix.layers.size() >= kStudioMaxLayers) {
        postLayerNotice("A Studio sound holds up to " + std::to_string(kStudioMaxLayers) +
                        " layers. Remove one to record another.");
        return;
    }
    transport_.recordingIntoMix = intoMix;
    layerEditing_.recording = StudioLayerEditing::Recording::asking;
    // The answer can come after the session object is gone or its session number has moved on, so
    // the callback holds life_ weakly and carries the number as it was at the press.
    requestMicrophoneAccess(services_.mainQueue, [life = std::weak_ptr<const void>(life_), this,
                                                  session = renderWork_.session](bool granted) {
        if (!life.expired()) {
            microphoneAccessResolved(granted, session);
        }
    });
}

void StudioSession::microphoneAccessResolved(bool granted, std::int64_t session) {
    // A late answer starts nothing. It resets only the asking phase, so a take already running
    // under the newer session keeps its state.
    if (session != renderWork_.session) {
        if (layerEditing_.recording == StudioLayerEditing::Recording::asking) {
            layerEditing_.recording = StudioLayerEditing::Recording::idle;
        }
        return;
    }
    layerEditing_.recording = StudioLayerEditing::Recording::idle;
    if (!granted) {
        postLayerNotice("Studio needs the microphone to record. Allow it in Settings › Privacy & Security › "
                        "Microphone.",
                        true);
        return;
    }
    startTake();
}

void StudioSession::startTake() {
    try {
        transport_.recorder->start();
    } catch (...) {
        postLayerNotice("The microphone couldn't start. Check that one is connected in Settings › Sound › Input.",
                        true);
        return;
    }
    // Set only after start() has returned, so a recorder that throws leaves the phase idle and no
    // clock running.
    layerEditing_.recording = StudioLayerEditing::Recording::running;
    layerEditing_.recordStarted = services_.mainQueue.now();
    setRecordingState(recordClockText(0));
    layerEditing_.recordTimer.cancel();
    layerEditing_.recordTimer = services_.mainQueue.every(
        MainQueue::Seconds(kRecordClockInterval), [life = std::weak_ptr<const void>(life_), this] {
            if (!life.expired()) {
                recordingClockTick();
            }
        });
}

void StudioSession::recordingClockTick() {
    if (!layerEditing_.recordStarted || !transport_.recorder->isRecording()) {
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(services_.mainQueue.now() - *layerEditing_.recordStarted).count();
    setRecordingState(recordClockText(elapsed));
    if (elapsed >= NativeStudioRecorder::kLimitSeconds) {
        // The recorder is known to be running here, so the toggle takes its ending branch and the
        // argument has no effect. The take ends at the first tick at or past the limit.
        toggleRecording(transport_.recordingIntoMix);
    }
}

void StudioSession::setRecordingState(std::optional<std::string> clock) {
    layerEditing_.recordClock = std::move(clock);
    publish({StudioChange::Kind::recording});
}

void StudioSession::endTake() {
    layerEditing_.recordTimer.cancel();
    layerEditing_.recordTimer = {};
    layerEditing_.recordStarted.reset();
    layerEditing_.recording = StudioLayerEditing::Recording::idle;
    setRecordingState(std::nullopt);

    std::optional<StudioSource> take = transport_.recorder->stop();
    if (!take) {
        postLayerNotice("Nothing was recorded. Try again a little closer to the microphone.");
        return;
    }
    StudioLayer layer;
    layer.sound = StudioSound::recording("Recording", take->duration());
    // The duration and samples are read before the take is moved away below. Without a stored file
    // the layer has no source path but still gets its samples in memory.
    if (auto file = storeStudioRecording(take->samples, take->sampleRate)) {
        layer.sourcePath = file->string();
    }
    if (!transport_.recordingIntoMix) {
        StudioSources sources;
        sources.emplace(layer.id, std::move(*take));
        StudioMix made;
        made.name = "Recording";
        made.layers = {std::move(layer)};
        openMix(std::move(made), true, std::move(sources));
        // The take is a stored sound from now on, listed under Your sounds whichever page shows.
        storeDraft();
        refreshHome();
        publish({StudioChange::Kind::takeOpened});
        return;
    }
    // The samples go in first, under the id read before the layer is moved, because
    // scheduleLayerRenders looks them up by that id.
    document_.sources[layer.id] = std::move(*take);
    appendLayer(std::move(layer));
}

void StudioSession::discardTake() {
    layerEditing_.recordTimer.cancel();
    layerEditing_.recordTimer = {};
    layerEditing_.recordStarted.reset();
    layerEditing_.recording = StudioLayerEditing::Recording::idle;
    // The returned samples are dropped, so no layer, file or notice comes of them.
    transport_.recorder->stop();
    if (layerEditing_.recordClock) {
        setRecordingState(std::nullopt);
    }
}

// ---- Recording notes

void StudioSession::setNoteRecording(bool recording) {
    if (transport_.noteRecording == recording) {
        return;
    }
    transport_.noteRecording = recording;
    publish({StudioChange::Kind::noteRecording});
    if (recording) {
        if (!transport_.isPlaying()) {
            startPlayback();
        }
        return;
    }
    commitNoteTake();
    if (transport_.isPlaying()) {
        transport_.player->stop();
        stopPlayback();
    }
}

} // namespace zav
