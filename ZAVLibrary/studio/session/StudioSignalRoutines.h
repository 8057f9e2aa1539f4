#pragma once

#include "composition/model/StudioSource.h"
#include "composition/store/StudioFolders.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

// The signal routines the whole Studio page shares: reading a source file, finding a sound's hit,
// waveform peaks and keeping a recording. All Studio signals are stereo float at 48,000 Hz; a pair of
// channels may differ in length and every routine works on their common length. None holds state; all
// run on any thread.
namespace zav {

// At most the first 30 s of a sound file, its channels averaged to mono at the file's own rate (nothing
// is resampled). Samples that are not finite read as silence. None when the file cannot be opened or
// read, or holds no frames; the caller words its own message.
std::optional<StudioSource> loadStudioSource(const std::filesystem::path& file);

// The time of a sound's hit (its loudest 20 ms, weighted over every window within 90% of the loudest),
// in seconds from the signal's first sample. The energy is summed in 1 ms blocks that lie on the
// sound's own millisecond grid: `offset` (seconds, where the signal starts in its mix) only places that
// grid. At most `frameLimit` frames are looked at. None for an empty or silent signal. One pass.
std::optional<double> findHitTime(std::span<const float> left, std::span<const float> right,
                                  std::optional<std::int64_t> frameLimit = std::nullopt, double offset = 0);

// Per column, the peak of |left| and |right| over the column's frames, reading every fourth frame. A
// frame count of 0 or less means the left channel's length; a count beyond either channel is held to the
// shorter one. Raw amplitudes, in column order; empty for no columns or no frames.
std::vector<float> stereoPeaks(std::span<const float> left, std::span<const float> right,
                               std::int64_t frameCount, std::size_t columns);

// The first `count` frames of a stereo pair folded to mono, (left + right) × 0.5 in 32-bit float; a count
// of 0 or less means the left channel's length. Held to the shorter channel.
std::vector<float> averageToMono(std::span<const float> left, std::span<const float> right,
                                 std::int64_t count);

// Keeps a recording as a 16-bit mono WAV file named "Recording " and 8 characters of a new UUID in
// `folder` (created when missing). The file is written whole before it appears and never replaces an
// existing file: a name that is taken is drawn again. The path written, or none when the folder cannot
// be made, the rate is not a usable whole number of hertz or the file cannot be written.
std::optional<std::filesystem::path>
storeStudioRecording(std::span<const float> samples, double sampleRate,
                     const std::filesystem::path& folder = studioRecordingsFolder());

} // namespace zav
