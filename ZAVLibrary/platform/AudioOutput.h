#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zav {

// One sound started by an `AudioOutput`. Destroying the handle stops the sound, so whoever wants a
// sound to go on playing keeps its handle. Used from the thread that started it.
class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;

    // Stops the sound at once. Stopping a sound that has ended or was stopped does nothing.
    virtual void stop() = 0;
};

// Plays short sounds held in memory (interface feedback and the like) on the output device.
// Contract:
// - `play` takes a complete WAV file (header and data), starts it at `volume` (0 silent … 1 full) and
//   returns at once, without waiting for the end of the sound. The bytes are copied or decoded before
//   it returns; the caller may drop them.
// - When the data cannot be played (not a WAV file the output understands, no device), `play` returns
//   null and reports nothing.
// - Called on the main thread; the application installs one output for the whole process.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual std::unique_ptr<AudioPlayback> play(const std::vector<std::uint8_t>& wavBytes, float volume) = 0;
};

// Accepts every sound and plays nothing: for processes and tests that must stay silent.
class SilentAudioOutput final : public AudioOutput {
public:
    std::unique_ptr<AudioPlayback> play(const std::vector<std::uint8_t>& wavBytes, float volume) override;
};

// A silent output that remembers every sound it was asked to play and what became of it, for tests.
// Playbacks may outlive the output; what they do is still recorded.
class RecordingAudioOutput final : public AudioOutput {
public:
    struct Played {
        std::vector<std::uint8_t> wavBytes;
        float volume = 0;
        int stopCount = 0;     // calls of `stop` on the playback
        bool released = false; // the playback handle was destroyed
    };

    RecordingAudioOutput();

    std::unique_ptr<AudioPlayback> play(const std::vector<std::uint8_t>& wavBytes, float volume) override;

    // Every accepted sound, oldest first. Refused sounds are not listed.
    const std::vector<Played>& played() const;

    // How many times `play` was called, refused sounds included.
    std::size_t playCalls() const { return playCalls_; }

    // While off, `play` refuses every sound (returns null), as an output without a device would.
    void setAccepting(bool accepting) { accepting_ = accepting; }

private:
    std::shared_ptr<std::vector<Played>> played_;
    std::size_t playCalls_ = 0;
    bool accepting_ = true;
};

} // namespace zav
