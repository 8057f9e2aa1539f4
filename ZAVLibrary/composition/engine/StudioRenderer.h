#pragma once

#include "composition/model/StudioSound.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace zav {

struct StudioSource;

// The Studio sound renderer: one recipe in, stereo 32-bit samples at 48,000 Hz out, offline and in one
// call. Everything here is a pure function of its arguments and safe on any thread, several at once.
namespace StudioRenderer {

inline constexpr double kSampleRate = 48000.0;
inline constexpr std::size_t kMaxSoundFrames = 1'440'000; // 30 s
inline constexpr std::size_t kMaxMixFrames = 28'800'000;  // 600 s

// Rendered stereo audio. `body` counts the frames of the dry sound before any tail a room or an effect
// adds; 0 or less stands for the whole length. After rendering both channels have the same length.
struct Output {
    std::vector<float> left;
    std::vector<float> right;
    std::int64_t body = 0;

    std::size_t frameCount() const { return left.size(); }

    // `body` when it is above 0 and within the left channel, else the left channel's length.
    std::size_t bodyFrames() const {
        return body > 0 && static_cast<std::size_t>(body) <= left.size() ? static_cast<std::size_t>(body)
                                                                         : left.size();
    }

    friend bool operator==(const Output&, const Output&) = default;
};

// log2(200): the width of the synthesized pitch scale (30 Hz at 0 to 6,000 Hz at 1) in octaves.
double pitchOctaves();

// Renders a sound. Without a source it is synthesized from its recipe; with one (mono samples at
// `sourceRate` Hz, possibly empty) the source is played under the sound's curves and look. The recipe is
// taken through `StudioSound::boundedForRender`, so no stored value can make the render unbounded; a
// source rate that is not a positive finite number reads as 48,000 Hz. Never fails.
Output render(const StudioSound& sound);
Output render(const StudioSound& sound, std::span<const float> source, double sourceRate);
// With `source` null the sound is synthesized.
Output render(const StudioSound& sound, const StudioSource* source);

// One sample of a `character` waveform at `phase` (0 ≤ phase < 1) for a phase increment of `step` per
// sample; the square and saw are band-limited with a two-sample polynomial step. `noisy` answers 0.
double oscillatorSample(StudioSound::Character character, double phase, double step);

// --- Post stages, in render order (each in place, state local to one call)

// The voice look of a recorded source: band-passes, saturation, a moving low-pass or ring modulation.
void applyLook(StudioSound::Look look, std::span<float> samples, double rate);
// A short modulated delay fed back into itself (0.6 … 5.1 ms), by `amount` 0 … 1.
void applySwirl(std::span<float> samples, double amount, double rate);
// Four parallel damped combs (1557, 1617, 1491, 1422 samples + spread) into two all-passes (556 and 441
// samples + spread), `count` samples long; input past its end reads as silence. 32-bit arithmetic.
std::vector<float> roomTail(int spread, std::size_t count, std::span<const float> input, float feedback);
// Makes the stereo pair: a constant-power pan sweeping by `pass`, a slow drift when `drift`, and a room
// whose tail lengthens the pair by up to 2.5 s (never past 30 s) when `space` > 0.01.
std::pair<std::vector<float>, std::vector<float>> placeInSpace(std::span<const float> samples, bool drift,
                                                               double space, double pass, double rate);
// The same, turning `left` (the dry signal) into the left channel and filling `right`; the render's own
// form, which spares a copy of the signal.
void placeInSpaceInPlace(std::vector<float>& left, std::vector<float>& right, bool drift, double space,
                         double pass, double rate);
// Frames of the room tail for a space (0 when the space adds no room).
std::size_t roomTailFrames(double space, double rate);
// Edge fades of at most 2 ms and the soft normalisation that puts the loudest sample at 0.89.
void finishOutput(std::vector<float>& left, std::vector<float>& right, double rate);

// --- WAV (48,000 Hz, 24-bit, two channels)

inline constexpr std::size_t kWavHeaderBytes = 44;

// The 44-byte header for `frames` frames. Precondition: 36 + 6 × frames < 2^32 (the 600 s cap is far
// inside).
std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::size_t frames);

// Frames first … end − 1 of the output's channels packed as 24-bit little-endian, six bytes per frame.
// Both channels must hold at least `end` samples.
std::vector<std::uint8_t> appendWavSamples(const Output& output, std::size_t first, std::size_t end);

// The frames up to and including the last one that is audible in either channel: what `exportWav`
// keeps of the output. 0 when nothing in it sounds; a caller that must not write silence checks it first.
std::size_t audibleFrames(const Output& output);

// Writes the output as a WAV file at `destination` with trailing silence trimmed (one frame at least,
// none for an empty output), through a hidden temporary file in the same folder that then replaces the
// destination in one step. Answers the duration written in seconds. Throws
// std::filesystem::filesystem_error when the file cannot be written or moved; the destination is then
// untouched and no temporary file is left.
double exportWav(const Output& output, const std::filesystem::path& destination);

} // namespace StudioRenderer

// A one-pole low-pass at `high` Hz minus a one-pole low-pass of that at `low` Hz, in place.
void applyBandPass(std::span<float> samples, double low, double high, double rate);

// Packs frames first … end − 1 of two channels into `out` (at least 6 × (end − first) bytes): left then
// right, each sample truncated toward zero to 24 bits (−1 and below give −8,388,607, 1 and above
// 8,388,607), least significant byte first.
void packStereo24(std::uint8_t* out, std::size_t first, std::size_t end, std::span<const float> left,
                  std::span<const float> right);

} // namespace zav
