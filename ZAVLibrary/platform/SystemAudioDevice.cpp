#include "platform/AudioDevice.h"
#include "platform/GuardedAudioDevice.h"
#include "platform/PulseAudioDevice.h"
#include "platform/RtAudioDevice.h"

namespace zav {

AudioDevice& systemAudioDevice() {
    // The sound server whenever one answers; JACK or ALSA on a machine without one. Every call reaches the
    // server off the caller's thread: a server that hangs costs the window at most the time-out, once
    // (the server's own calls give up a little earlier by themselves).
    static const std::unique_ptr<AudioDevice> withoutServer = makeRtAudioDevice();
    static PulseAudioDevice device(withoutServer.get(), std::chrono::milliseconds(2000));
    static GuardedAudioDevice guarded(device, std::chrono::milliseconds(2500));
    return guarded;
}

} // namespace zav
