#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <stop_token>
#include <vector>

// Hits in a sound: the moments its level jumps. The same peak picker finds them in a mix held in memory
// and in a file's first audio track, so a sound's hits and a reference video's hits can be laid side by
// side. Pure functions; any thread.
namespace zav::StudioVideoAnalysis {

// The picker over back-to-back window levels (RMS), 100 windows a second: a window's rise is its level
// minus the largest of the 5 windows before it (none before counts as 0), never below 0; the threshold is
// the larger of 8 × the median of the positive rises and 0.15 × the largest level. A hit is a window with
// a positive rise that reaches the threshold and is not smaller than the rises beside it, at least 12
// windows (0.12 s) after the previous hit; its time is the window index ÷ 100. Fewer than 4 windows
// give none.
std::vector<double> hitsOfLevels(std::span<const double> levels);

// The RMS of back-to-back whole windows of `window` samples (at least 1); a final partial window is left
// out. Samples that are not finite count as 0.
std::vector<double> windowLevels(std::span<const float> samples, std::size_t window);

// Hit times in seconds, ascending, of mono samples at `sampleRate`: windows of rate ÷ 100 samples (at
// least 1), then the picker.
std::vector<double> audioHits(std::span<const float> samples, double sampleRate);

// The rate a file's sound is listened to at, and the window that gives 100 windows a second of it.
inline constexpr int kStudioHitFileRate = 11025;
inline constexpr std::size_t kStudioHitFileWindow = 110;

// Hit times in seconds of a file's first audio track, mixed to one channel and resampled to 11,025 Hz,
// in windows of 110 samples, then the picker. The file is read a piece at a time, so memory stays small
// whatever its length. Empty when the file has no sound, cannot be read, or `stop` is requested.
std::vector<double> audioHitsOfFile(const std::filesystem::path& file, std::stop_token stop = {});

} // namespace zav::StudioVideoAnalysis
