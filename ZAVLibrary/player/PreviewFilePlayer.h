#pragma once

#include "platform/AudioDevice.h"
#include "platform/AudioFileReader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zav {

// The one-file player of previews on the application's audio device. Opening decodes nothing whole: a
// decoding thread reads the file ahead into a ring of a few seconds of stereo at the output's rate
// (libsamplerate converts when the file has another rate; wider sounds fold their channels into two),
// and the device's realtime callback only copies from the ring. The output stream is opened when the
// player is made (prepared, not playing) and opened again when the device went away meanwhile.
//
// Threads: the player is used from one thread (the main thread); the callback never decodes, allocates,
// locks or blocks. A device that goes away while playing leaves silence and a player that no longer
// plays; `play` then tries the device again.
class PreviewFilePlayer {
public:
    // Opens `file` with `open` (the reader's `AudioFileError` goes to the caller) and starts decoding from
    // the start. `output` is the device to play on (none: the default output). A missing device is no
    // error here: `play` then fails.
    PreviewFilePlayer(AudioDevice& device, std::optional<std::uint32_t> output,
                      std::unique_ptr<AudioFileReader> reader);
    ~PreviewFilePlayer();
    PreviewFilePlayer(const PreviewFilePlayer&) = delete;
    PreviewFilePlayer& operator=(const PreviewFilePlayer&) = delete;

    // Starts or resumes playback from `currentTime` (from 0 after the end was reached). False when the
    // device cannot play, with its sentence in `lastFailure`.
    bool play();
    void pause();

    // True while sound is going out: false when paused, at the end and after the device went away.
    bool isPlaying() const;
    // Seconds of the file; while a seek is on its way, the time asked for.
    double currentTime() const;
    // Moves to `seconds`, clamped to 0 … duration; a not-a-number counts as 0.
    void setCurrentTime(double seconds);
    // Seconds; for files that do not state their length, what has been decoded so far until the end.
    double duration() const;
    // 0 … 1, applied on the realtime thread.
    void setVolume(float volume);

    const std::optional<std::string>& lastFailure() const { return lastFailure_; }
    // The rate the ring is filled at (the output's rate, or the file's while no output is open).
    std::uint32_t outputRate() const { return outputRate_; }
    // Frames decoded into the ring since the player was made (for tests and benchmarks).
    std::uint64_t framesDecoded() const;
    // Frames decoded into the ring from the place of the last seek on (for tests: the ring may still take
    // frames from before a seek while the decoder finishes the piece it was reading). 0 while the seek is
    // on its way to the decoding thread.
    std::uint64_t framesDecodedSinceSeek() const;

    class Shared;
    class Source;
    class Decoder;

private:
    bool openStream();
    void requestSeek(double seconds, std::uint32_t rate);
    bool finishedAtEnd() const;

    AudioDevice& device_;
    std::optional<std::uint32_t> output_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Source> source_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<AudioStream> stream_;
    std::optional<std::string> lastFailure_;
    double fileRate_ = 0;
    std::optional<std::int64_t> statedFrames_;
    std::uint32_t outputRate_ = 0;
    std::uint32_t serial_ = 0;      // of the latest seek
    double segmentStart_ = 0;       // seconds where the latest seek starts
    std::uint32_t segmentRate_ = 0; // the ring's rate since the latest seek
    bool playing_ = false;
};

} // namespace zav
