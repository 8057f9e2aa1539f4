#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

// A muted player of a movie's picture, as the reference video's preview uses it: it shows one file,
// moves to a time (within a tolerance, or exactly), plays on its own clock from there and pauses at the
// end. Pictures arrive on the main thread through `onPicture`, upright, shrunk to fit the size the owner
// set. Every call and callback is on the main thread; an implementation does its decoding elsewhere.
namespace zav {

class VideoPlayback {
public:
    struct Picture {
        double time = 0; // the frame's own time, seconds of video
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba; // rows top to bottom, 4 bytes a pixel
    };

    virtual ~VideoPlayback() = default;

    // Shows `file` from its first frame, paused; none shows nothing. Interrupts a pending seek.
    virtual void open(std::optional<std::filesystem::path> file) = 0;
    // Where the picture is: the time asked for by the latest seek, moving on while playing.
    virtual double currentTime() const = 0;
    // Whether the player's rate is not 0; false again once it reached the end.
    virtual bool playing() const = 0;
    // Moves to `seconds` (video time) within `tolerance` either side; `done(true)` once the picture there
    // was handed over, `done(false)` when a later seek, open or the player's end interrupted it.
    virtual void seek(double seconds, double tolerance, std::function<void(bool finished)> done) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // The box pictures are fitted into, in pixels.
    virtual void setPictureSize(int width, int height) = 0;
    // The movie's sound is not played here; the flag is kept for the menu that offers it.
    virtual bool muted() const = 0;
    virtual void setMuted(bool muted) = 0;

    std::function<void(const Picture&)> onPicture;
};

} // namespace zav
