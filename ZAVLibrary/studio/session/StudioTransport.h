#pragma once

#include "composition/engine/NativeStudioPlayer.h"
#include "composition/engine/NativeStudioRecorder.h"
#include "composition/engine/StudioInstrumentPlayer.h"
#include "platform/FrameClock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zav {

// The session's players and recorder with the state of playback and recording. Playing has no flag of
// its own: the open sound plays while `player` has a start time.
struct StudioTransport {
    std::shared_ptr<NativeStudioPlayer> player;        // the open sound: the mixdown or the soloed layer
    std::shared_ptr<NativeStudioPlayer> previewPlayer; // tile and block previews
    std::shared_ptr<StudioInstrumentPlayer> instrumentPlayer; // live notes of the note editor
    std::unique_ptr<NativeStudioRecorder> recorder;           // the microphone

    bool pendingPlay = false;   // play once the renders now scheduled are done
    bool playRequested = false; // play again when the next render results arrive
    bool looping = false;
    std::unique_ptr<FrameClock> playheadTicker; // moves the playhead during playback
    std::int64_t hapticGeneration = 0; // feedback scheduled under an older value is dropped
    std::optional<double> hoverTime;   // the time under the pointer on the timeline
    bool recordingIntoMix = false;     // the microphone take becomes a layer of the open sound
    bool noteRecording = false;        // the note editor is recording notes
    std::optional<std::string> previewKind; // the catalogue kind whose tile preview plays
    std::int64_t previewSerial = 0;          // bumped by every preview press; older renders play nothing

    bool isPlaying() const { return player && player->position().has_value(); }
};

} // namespace zav
