#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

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
    // the engine then has no player.
    virtual void load(const std::filesystem::path& file) = 0;

    // Stops and drops the player and raises `generation` by 1 (also when there was no player).
    virtual void stop() = 0;

    virtual bool hasPlayer() const = 0;
    virtual std::int64_t generation() const = 0;
};

// Watches the desktop's default audio output. The callback runs on the main thread whenever the default
// output device changes, until `stop` or destruction; after that it is never called again.
class NativeOutputObserver {
public:
    virtual ~NativeOutputObserver() = default;
    virtual void stop() = 0;
};

// What the library model needs from the player subsystem. Main thread only; nothing here throws.
class PlayerServices {
public:
    virtual ~PlayerServices() = default;

    // A new preview engine for one model, without a player.
    virtual std::unique_ptr<AudioPreviewEngine> makePreviewEngine() = 0;

    // Starts watching the default output; `onChange` is called on the main thread. The callback must not
    // keep the model alive (hold it weakly).
    virtual std::unique_ptr<NativeOutputObserver> observeDefaultOutput(std::function<void()> onChange) = 0;
};

} // namespace zav
