#pragma once

#include "platform/AudioDevice.h"

#include <memory>

namespace zav {

// The machine's sound through RtAudio's JACK and ALSA backends, for desktops without a PulseAudio server
// (RtAudio's own PulseAudio backend is never used: `PulseAudioDevice` talks to that server). Device ids
// are RtAudio's indices, valid for one listing; a device's uid is its name.
std::unique_ptr<AudioDevice> makeRtAudioDevice();

} // namespace zav
