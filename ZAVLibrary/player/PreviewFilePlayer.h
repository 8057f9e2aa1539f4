#pragma once

#include "platform/AudioDevice.h"
#include "platform/AudioFileReader.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zav {

class MainQueue;

// The one-file player of previews on the application's audio device. Opening decodes nothing whole: a
// decoding thread reads the file ahead into a ring of a few seconds of stereo at the output's rate
// (libsamplerate converts when the file has another rate; wider sounds fold their channels into two),
// and the device's realtime callback only copies from the ring. The output stream is opened when the
// player is made (prepared, not playing) and opened again when the device went away meanwhile.
//
// Threads: the player is used from one thread (the main thread); the callback never decodes, allocates,
// locks or blocks. A device that goes away while playing leaves silence and a player that no longer
// plays; `play` then tries the device again.
//
// Given the main queue, the stream is opened on a thread of its own, since the sound server may take
// its time or stop answering: the player waits a moment for it (a working server answers well within
// it, and the player is then ready as without the queue), and otherwise takes the stream on the main
// queue when it comes; a `play` meanwhile starts it then. The device then has to outlive an open that
// is still on its way after the player has gone (the process's device does).
class PreviewFilePlayer {
public:
    // Opens `file` with `open` (the reader's `AudioFileError` goes to the caller) and starts decoding from
    // the start. `output` names the device to play on (none, or no function: the default output), asked
    // where the stream is opened. A missing device is no error here: `play` then fails.
    using OutputChoice = std::function<std::optional<std::uint32_t>()>;
    PreviewFilePlayer(AudioDevice& device, OutputChoice output, std::unique_ptr<AudioFileReader> reader,
                      MainQueue* mainQueue = nullptr);
    ~PreviewFilePlayer();
    PreviewFilePlayer(const PreviewFilePlayer&) = delete;
    PreviewFilePlayer& operator=(const PreviewFilePlayer&) = delete;

    // Starts or resumes playback from `currentTime` (from 0 after the end was reached). False when the
    // device cannot play, with its sentence in `lastFailure`. While the stream is still being opened,
    // true: playback starts when it is there.
    bool play();
    void pause();

    // True while sound is going out (or is to go out once the stream being opened is there): false when
    // paused, at the end and after the device went away.
    bool isPlaying() const;
    // Why sound that was asked for is not going out: the device went away while playing, or it would
    // not start (its sentence). None while playing, paused, at the end, or while the stream is on its way.
    std::optional<std::string> outputFailure() const;
    // True while the stream is being opened off the main thread.
    bool isOpeningStream() const { return opening_ != nullptr; }
    // Threads of any player still opening a stream, also of players that have gone (for tests, which
    // wait for them before their device and queue go).
    static int openingThreadCount();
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
    struct Opening;

private:
    bool openStream();
    void beginOpening();
    void adoptOpenedStream();
    bool start(bool mayReopen);
    void requestSeek(double seconds, std::uint32_t rate);
    bool finishedAtEnd() const;

    AudioDevice& device_;
    OutputChoice output_;
    MainQueue* mainQueue_ = nullptr;
    std::shared_ptr<Opening> opening_; // an open on its way
    bool wantsPlay_ = false;           // play asked for while the stream was on its way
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
    bool startFailed_ = false; // the last play could not start the device
};

} // namespace zav
