#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>

// The waveform of a sound: the loudest absolute sample of each of `bins` equal time slices, scaled so
// that the loudest slice of the file is 100 and no slice is below 1.
namespace zav {

class AudioFileReader;

// Slices of a library item's waveform, and of the finer waveform the detail views draw.
inline constexpr std::size_t kLibraryWaveformSlices = 90;
inline constexpr std::size_t kDetailWaveformSlices = 2048;

// Frame f of a file of n frames falls into slice min(bins − 1, ⌊f ÷ n × bins⌋), the quotient taken first
// and in double precision. The formula is the rule, also where the rounder reading "45 frames fill every
// second one of 90 slices" says otherwise: 13 ÷ 45 × 90 gives 25.999999999999996, so frame 13 lands in
// slice 25 (not 26) and frame 26 in slice 51 (not 52). Do not "fix" the slice arithmetic toward the
// rounder reading: every stored waveform was computed with the formula.
//
// Decodes the file at `file` once and reduces it to `bins` heights (`p`), with per-channel heights
// (`pc`) for two channels or more, all against the loudest slice (never quieter than 0.0001).
// Nothing when the file cannot be opened, states no positive rate or length, has no channels, or
// when `stop` is requested before the end. Read errors do not fail: the reading gets smaller and
// then ends, and the slices not reached stay at 1. Synchronous, any thread; memory stays constant
// whatever the file's length.
std::optional<PeakSnapshot> computePeaks(const std::filesystem::path& file, std::size_t bins,
                                         std::stop_token stop = {});

// The same over a freshly opened reader (positioned at its first frame).
std::optional<PeakSnapshot> computePeaks(AudioFileReader& reader, std::size_t bins,
                                         std::stop_token stop = {});

// A waveform as `computePeaks` makes it, and whether the file decoded whole: no read error, at least
// one frame, and every frame of a length the container states exactly (see `AudioFileFormat`), from a
// header that promised no more than the file holds. A file that is not whole plays cut short or not at
// all, whatever its waveform shows.
struct PeakReading {
    std::optional<PeakSnapshot> peaks;
    bool whole = false;
};
PeakReading readPeaks(const std::filesystem::path& file, std::size_t bins, std::stop_token stop = {});
PeakReading readPeaks(AudioFileReader& reader, std::size_t bins, std::stop_token stop = {});

} // namespace zav
