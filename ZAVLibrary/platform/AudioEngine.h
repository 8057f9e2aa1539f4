#pragma once

#include "platform/AudioDevice.h"

#include <memory>
#include <optional>
#include <string>

namespace zav {

// One source played on the default output: the stream is opened at the first `start`, kept open while
// paused, and opened again when the device went away meanwhile. For the main thread.
class AudioEngine {
public:
    AudioEngine(AudioDevice& device, std::shared_ptr<AudioRenderSource> source, AudioStreamFormat format = {});
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Makes the source play; false when the device cannot, with the reason in `lastFailure`.
    bool start();
    // Stops the callbacks and keeps the stream for the next `start`.
    void pause();
    // Stops and closes the stream; once this returns, the source is no longer called.
    void stop();

    bool isRunning() const;
    // The sentence of the last failed `start`, none after a successful one.
    const std::optional<std::string>& lastFailure() const { return lastFailure_; }

private:
    AudioDevice& device_;
    std::shared_ptr<AudioRenderSource> source_;
    AudioStreamFormat format_;
    std::unique_ptr<AudioStream> stream_;
    std::optional<std::string> lastFailure_;
};

} // namespace zav
