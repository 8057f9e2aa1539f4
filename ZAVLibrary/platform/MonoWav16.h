#pragma once

#include "platform/WavFile.h"

#include <cstdint>
#include <filesystem>
#include <span>

// 16-bit mono WAV files: recordings, spoken lines and added sounds are kept this way.
namespace zav {

// The 16-bit value a sample is stored as: 32767 at or above 1, else round(max(x, −1) × 32767) with halves
// away from zero (so −1 gives −32767, never −32768); a NaN is stored as 0.
std::int16_t monoWav16Sample(float sample);

// Writes `samples` as a 16-bit PCM mono WAV file at `sampleRate` Hz (the canonical 44-byte header, then
// the samples) to `destination`, without ever replacing a file there: the file is written under a
// hidden temporary name in the same folder and moved in place in one step. `destinationExists` leaves
// nothing behind. Throws `Failure` when the file cannot be written (the temporary file is removed) or
// when the rate is 0 or above 2^31 − 1.
NoReplaceMove writeMonoWAV16(const std::filesystem::path& destination, std::span<const float> samples,
                             std::uint32_t sampleRate);

} // namespace zav
