#pragma once

#include <optional>

// How the reference video's preview follows the sound: the seek a scrub asks for, the exact seek that
// starts playback, and when a playing video has drifted far enough to be put back. Times are sound
// seconds; the video's own time is the sound time less the video's start (`offset`). Pure, any thread.
namespace zav {

struct StudioVideoSeek {
    double time = 0;      // video seconds, never before its first frame
    double tolerance = 0; // seconds either side the player may land
    friend bool operator==(const StudioVideoSeek&, const StudioVideoSeek&) = default;
};

struct StudioVideoSync {
    static constexpr double kScrubTolerance = 0.04;
    static constexpr double kLargestDrift = 0.12;

    // A scrub: none without a file or while playing; else max(t − offset, 0) within 0.04 s.
    static std::optional<StudioVideoSeek> seek(bool hasFile, bool playing, double soundTime, double offset);
    // Starting playback: none without a file; else an exact seek to max(t − offset, 0), then play.
    static std::optional<StudioVideoSeek> play(bool hasFile, double soundTime, double offset);
    // While the sound plays: none without a file, when the video is not playing, or when it is within
    // 0.12 s of t − offset; else an exact seek to max(t − offset, 0).
    static std::optional<StudioVideoSeek> sync(bool hasFile, bool playing, double videoTime, double soundTime,
                                               double offset);
};

} // namespace zav
