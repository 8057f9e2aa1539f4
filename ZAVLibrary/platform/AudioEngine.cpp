/*
 * Keeps one output stream for a source and turns each `Failure` met while starting into a false
 * result and a stored sentence. A null `stream_` means closed; one that is not running is paused
 * or has lost its device, and `start` tries to resume it before opening another.
 */
#include "platform/AudioEngine.h"

#include "platform/Failure.h"

namespace zav {

AudioEngine::AudioEngine(AudioDevice& device, std::shared_ptr<AudioRenderSource> source, AudioStreamFormat format)
    : device_(device)
    , source_(std::move(source))
    , format_(format) {}

AudioEngine::~AudioEngine() {
    stop();
}

bool AudioEngine::start() {
    if (stream_ && stream_->isRunning()) {
        return true;
    }
    try {
        if (stream_) {
            try {
                stream_->start();
                lastFailure_.reset();
                return true;
            } catch (const Failure&) {
                // The device went away under the open stream: open a new one on whatever is there now.
                stream_.reset();
            }
        }
        stream_ = device_.openOutput(format_, source_);
        stream_->start();
        lastFailure_.reset();
        return true;
    } catch (const Failure& failure) {
        // A stream that opened but would not start is dropped too, so the next `start` opens a
        // fresh one.
        stream_.reset();
        lastFailure_ = failure.message();
        return false;
    }
}

void AudioEngine::pause() {
    if (stream_) {
        stream_->stop();
    }
}

void AudioEngine::stop() {
    stream_.reset();
}

bool AudioEngine::isRunning() const {
    return stream_ && stream_->isRunning();
}

} // namespace zav
