#pragma once

#include "composition/model/StudioVideo.h"
#include "platform/Failure.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

// A reference video read for Studio: its record (`inspect`), a 1080p copy of a larger one
// (`convertTo1080p`), and the moments a sound designer puts sounds on: cuts (shot changes, from how much
// consecutive small grey frames differ) and hits (sudden rises of loudness in a sound). Free functions
// without state; any thread. The analyses never fail: a failure gives fewer or no moments, and a
// requested stop gives none.
namespace zav::StudioVideoAnalysis {

// ---- Hits

// The peak picker over an RMS envelope, one value per 10 ms window (window i stands for i / 100 s): a
// window's rise is its value minus the largest of the 5 before it, never below 0 (0 for the first 5).
// The threshold is the larger of 8 × the median positive rise (the element at count / 2 of them sorted)
// and 0.15 × the largest value. Walking from window 1 to n − 2, a rise that reaches the threshold and
// is not smaller than its neighbours' is a hit at its time rounded to 0.01 s, unless it lies within
// 0.12 s of the previous hit; either way the next 11 windows are passed over. Fewer than 6 values or no
// positive rise give none. Values that are not finite count as 0. Ascending.
std::vector<double> envelopeHits(std::span<const float> envelope);

// The RMS of back-to-back whole windows of `window` samples (at least 1), in 32-bit floats; a final
// partial window is left out. Samples that are not finite count as 0.
std::vector<float> windowLevels(std::span<const float> samples, std::size_t window);

// Hit times in seconds of mono samples at `sampleRate`: windows of the whole part of rate ÷ 100 samples
// (at least 1), then the picker.
std::vector<double> audioHits(std::span<const float> samples, double sampleRate);

// The rate a file's sound is listened to at, and its window: 110 samples, counted as 10 ms though they
// last 9.98 ms (hits come out 0.227 % late, as the stored analyses have them).
inline constexpr int kStudioHitFileRate = 11025;
inline constexpr std::size_t kStudioHitFileWindow = 110;

// Hit times of a movie's first audio track (MovieFile.h), mixed to one channel at 11,025 Hz, in windows
// of 110 samples, then the picker. Empty without sound, when it cannot be read, or when stopped.
std::vector<double> hitsInFile(const std::filesystem::path& movie, std::stop_token stop = {});

// The same for a sound file of any format the sound readers take (the library's sounds), read a piece
// at a time so that memory stays small whatever its length.
std::vector<double> audioHitsOfFile(const std::filesystem::path& file, std::stop_token stop = {});

// ---- Cuts

// A frame as the cut scan compares it: 24 × 24 pixels of 8-bit grey.
using GreyPixels = std::array<std::uint8_t, 24 * 24>;
// The frame nearest a time in seconds; none when it cannot be had.
using GreyFrameSource = std::function<std::optional<GreyPixels>(double seconds)>;

// Cut times in seconds of video time, in the order found (neither sorted nor made unique). A coarse scan
// of frames every max(duration / 1200, 0.125) s from 0 while below `duration` scores each frame against
// the last one read (the mean absolute grey difference, 0…1); the threshold is the larger of 6 × the
// median score (the element at count / 2) and 0.035. A score above it is a candidate unless it follows
// the previous candidate by less than 0.3 s. Each candidate is refined frame by frame from one coarse
// step and one frame before it to half a frame after it: the first frame that differs from the one
// before by more than the threshold is the cut, else the candidate itself; the time is snapped to the
// frame grid of max(frameRate, 1) frames a second (halves away from zero).
std::vector<double> cutTimes(const GreyFrameSource& frames, double duration, double frameRate,
                             std::stop_token stop = {});
// The same over a movie's frames, read with one `VideoReader` (one decode serves scan and refinement).
std::vector<double> cutTimes(const std::filesystem::path& movie, double duration, double frameRate,
                             std::stop_token stop = {});

struct Moments {
    std::vector<double> cuts;
    std::vector<double> hits;
};
// The cuts and the hits of a movie, found side by side on two threads.
Moments analyse(const std::filesystem::path& movie, double duration, double frameRate, std::stop_token stop = {});

// ---- Import

// A movie larger than Studio shows: its longer side above 1920 or its shorter above 1080 pixels.
class TooLarge : public Failure {
public:
    TooLarge(int width, int height);
    int width() const { return width_; }   // the longer side
    int height() const { return height_; } // the shorter side

private:
    int width_;
    int height_;
};

// The record of the movie at `file` (an absolute path), not analysed, at offset 0: its name (the file
// name without its extension), path, bookmark, duration, frame rate (30 when the stream gives none) and
// whether it has sound. Throws the Failures of `readMovieFacts`, `TooLarge`, or "Studio can't keep access
// to this video. Move it into a folder you own (such as Movies) and choose it again." when no bookmark
// can be made of it.
StudioVideo inspect(const std::filesystem::path& file);

// Gives the finished copy at `partial` (in `folder`) its name: the source's name without extension,
// " 1080p" and ".mov", or with " 2", " 3", … before the extension while that name is taken. Each try is
// one exclusive move, so two copies never take the same name and no file is replaced. The copy's path;
// throws Failure when it cannot be moved.
std::filesystem::path nameVideoCopy(const std::filesystem::path& partial, const std::filesystem::path& folder,
                                    const std::filesystem::path& source);

// A 1080p QuickTime copy (H.264 and AAC) of `source` in `folder` (made with its parents when missing),
// made by the ffmpeg tool into a partial file (see LockedPartialFile) that is named (nameVideoCopy) only
// once whole; the copy's path. `progress` gets 0…1 about every 0.2 s on the calling thread.
// A requested stop ends the tool (SIGTERM, SIGKILL 2 s later), removes the copy and throws
// CancellationError; a failure removes the copy and throws Failure. Without the tool or its H.264 or
// AAC encoder: "This video can't be converted. Export a 1080p copy from your editor and choose that."
std::filesystem::path convertTo1080p(const std::filesystem::path& source, const std::filesystem::path& folder,
                                     const std::function<void(double)>& progress, std::stop_token stop = {});

} // namespace zav::StudioVideoAnalysis
