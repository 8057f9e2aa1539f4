#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The 16-bit mono WAV form in which takes pass between the speech engine and the voice generator (Studio's
// microphone recordings use the writer too), and the linear resampler with the pitch step of a take.
namespace zav {

// Mono float samples, nominally in -1 … 1, at an integer sample rate in Hz.
struct MonoSamples {
    std::vector<float> samples;
    std::int32_t sampleRate = 0;

    friend bool operator==(const MonoSamples&, const MonoSamples&) = default;
};

// A complete WAV file: the canonical 44-byte header (PCM, one channel, 16 bits, "data" at byte 36) and the
// samples, each 32767 at or above 1, else round(max(x, -1) × 32767) with halves away from zero (so -1 is
// -32767); a NaN is written as 0. Throws std::length_error for 2^31 - 18 samples or more and
// std::invalid_argument for a rate outside 0 … 2^31 - 1: the header's sizes could not hold them.
std::string writeMonoWAV16(std::span<const float> samples, std::int64_t sampleRate);

// The samples and rate of a file of exactly the layout `writeMonoWAV16` writes, without searching for
// chunks; nothing for anything else (another format, "data" not at byte 36, a rate of 0 or past 2^31 - 1,
// no sample). A data size larger than the bytes present gives the samples present.
std::optional<MonoSamples> readMonoWAV16(std::string_view bytes);

// Resamples by `step` input samples per output sample: max(round(n ÷ step), 1) samples read by linear
// interpolation. A step that is not above 0 (or not finite), or no samples, return the input unchanged.
std::vector<float> resampleLinear(std::vector<float> samples, double step);

// The pitch step of a take: transposed by `semitones` by reading it faster or slower (so a higher voice is
// also shorter). Acts only when 2^(-semitones ÷ 12) lies strictly between 0.25 and 4.
std::vector<float> resampleSemitones(std::vector<float> samples, double semitones);

} // namespace zav
