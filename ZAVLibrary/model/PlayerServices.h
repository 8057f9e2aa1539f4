#pragma once

#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"
#include "platform/MainQueue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace zav {

// The file player of previews. It holds at most one player at a time; `generation` counts every load and
// stop, so that work started for an earlier player can tell that it was replaced.
//
// Main thread only. Made without a player and with generation 0.
class AudioPreviewEngine {
public:
    virtual ~AudioPreviewEngine() = default;

    // Stops the current player, raises `generation` by 1, then opens `file` in a new player and prepares
    // it (nothing plays yet). Throws `Failure` with the player's sentence when the file cannot be played;
    // the engine then keeps its previous player, stopped.
    virtual void load(const std::filesystem::path& file) = 0;

    // Stops and drops the player and raises `generation` by 1 (also when there was no player).
    virtual void stop() = 0;

    virtual bool hasPlayer() const = 0;
    virtual std::int64_t generation() const = 0;

    // The player's transport; without a player `play` and `pause` do nothing and the readings are 0 and
    // false. Times are seconds of the loaded file; `setCurrentTime` is given values in 0…duration.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0;
    // 0…1; kept for the next loaded player as well.
    virtual void setVolume(float volume) = 0;
    // Why playback that was asked for is not going out (the output device or sound server went away,
    // or would not start): a sentence for the status line; none while all is well, paused or at the end.
    virtual std::optional<std::string> outputFailure() const { return std::nullopt; }
};

// The player of one remote preview, made for its URL; it starts loading at once and plays when told.
// Loading failures show as `failure` (the outer optional set), with the player's sentence when it has one.
class StreamPlayer {
public:
    static constexpr std::int64_t kTimescale = 600;

    virtual ~StreamPlayer() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Moves to `value / timescale` seconds of media time.
    virtual void seek(std::int64_t value, std::int64_t timescale) = 0;
    // Seconds; not finite while unknown.
    virtual double currentTime() const = 0;
    virtual double itemDuration() const = 0;
    virtual std::optional<std::optional<std::string>> failure() const = 0;
    virtual double rate() const = 0;
    virtual void setVolume(float volume) = 0;
};

// What changed of the desktop's outputs.
enum class OutputChange {
    defaultOutput, // the default output is another device (or none), or its description changed
    outputList,    // another output came, went or changed; the default is the same
};

// Watches the desktop's default audio output and the list of outputs. The callback runs on the main
// thread whenever either changes, until `stop` or destruction; after that it is never called again.
class NativeOutputObserver {
public:
    virtual ~NativeOutputObserver() = default;
    virtual void stop() = 0;
    // While the callback runs: the latest time the old output was known to be the default. What was
    // asked to play after it may already play on the new output. For an observer that reads the output
    // now and then, when the last reading that still found it was asked for; for one that reads on the
    // sound system's events, when the event that led to the reading arrived. None for one that hears of
    // a change as it happens.
    virtual std::optional<MainQueue::Clock::time_point> unchangedAt() const { return std::nullopt; }
    // While the callback runs: true when the change left no default output to play on (the last one
    // went, and the server moved what played onto its null fallback, where nothing is heard).
    virtual bool defaultOutputGone() const { return false; }
};

// What the library model needs from the player subsystem. Main thread only and nothing throws, except
// where said otherwise.
class PlayerServices {
public:
    virtual ~PlayerServices() = default;

    // A new preview engine for one model, without a player.
    virtual std::unique_ptr<AudioPreviewEngine> makePreviewEngine() = 0;

    // A stream player for a remote URL (the model accepts only web URLs).
    virtual std::unique_ptr<StreamPlayer> makeStreamPlayer(const std::string& url) = 0;

    // Starts watching the default output and the outputs; `onChange` is called on the main thread. The
    // callback must not keep the model alive (hold it weakly).
    virtual std::unique_ptr<NativeOutputObserver>
    observeDefaultOutput(std::function<void(OutputChange)> onChange) = 0;

    // The content address of a render: 64 lower-case hex digits from the source's path, size and
    // modification time, the settings and the region. Never fails (a missing file enters as unknown
    // attributes). Any thread; reads the file's attributes only.
    virtual std::string fxRenderToken(const std::filesystem::path& source, const NativeFXSettings& settings,
                                      const std::optional<SoundRegion>& region) = 0;

    // Renders the edit of a playable `source` (cut to `region` when given) into `destination` as a WAV
    // file, replacing a file there. Synchronous: run it off the main thread, in a task whose stop token is
    // passed as `stop`. Throws `Failure` with the renderer's sentence, `CancellationError` when stopped,
    // or the file's own error; after a failure no partial file is left at `destination`.
    virtual void renderFXEdit(const std::filesystem::path& source, const NativeFXSettings& settings,
                              const std::optional<SoundRegion>& region, const std::filesystem::path& destination,
                              std::stop_token stop) = 0;

    // The file to play for one `channel` of `source`: `source` itself when no channel is chosen, when it
    // cannot be opened or has fewer than two channels; else a cached mono copy of that channel, made when
    // missing; none when a copy was needed and could not be made. Synchronous: run it off the main thread.
    virtual std::optional<std::filesystem::path> makeChannelCopy(const std::filesystem::path& source,
                                                                 std::optional<int> channel) = 0;
};

} // namespace zav
