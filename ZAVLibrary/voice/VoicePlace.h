#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Voice placement: a dry take put into a room or device. Each place is a preset of a synthetic room (a
// reverb tail with early reflections from seeded noise) and, for five places, a device colouring (band
// limiting and saturation) before the room. Plain functions over mono float samples; none keeps state,
// so they run on any thread (`speak` runs them off the main thread).
namespace zav::VoicePlace {

struct Preset {
    std::string_view id;
    std::string_view name;
    double seconds = 0;          // length of the reverb tail
    double wet = 0;              // amount of the room; at 0.001 or less the preset does nothing
    double preDelay = 0;         // seconds of silence before the tail
    double damping = 0;          // 0 … 1: tail low-pass from 8000 Hz down to 1800 Hz
    double earlyReflections = 0; // amplitude of the first of seven early reflections
};

// The 11 places in menu order, "dry" first and "airport" last.
inline constexpr std::array<Preset, 11> presets{{
    {"dry", "No room", 0.05, 0, 0, 0.99, 0},
    {"laptop", "Laptop speaker", 0.16, 0.2, 0.002, 0.94, 0.62},
    {"desk", "On the desk", 0.22, 0.16, 0.004, 0.72, 0.55},
    {"megaphone", "Megaphone", 0.45, 0.24, 0.006, 0.86, 0.44},
    {"room", "Small room", 0.55, 0.26, 0.01, 0.62, 0.4},
    {"radio", "Distant radio", 0.7, 0.3, 0.03, 0.52, 0.1},
    {"office", "Office", 0.8, 0.3, 0.016, 0.55, 0.3},
    {"outdoor", "Outdoors", 0.9, 0.14, 0.02, 0.7, 0.08},
    {"pa", "PA system", 1.3, 0.34, 0.022, 0.18, 0.12},
    {"hall", "Hall", 2.1, 0.38, 0.034, 0.3, 0.16},
    {"airport", "Airport", 3.2, 0.46, 0.048, 0.16, 0.1},
}};

// The preset with exactly this id; "dry" for any other text.
const Preset& preset(std::string_view id);

// The placed take: coloured, convolved with the room and mixed with the dry part, longer than the input by
// the room's response; scaled down so that no sample exceeds 0.98. Unchanged when `wet` is 0.001 or less,
// without samples, at a rate that is not above 0, or when a sample is not finite.
std::vector<float> apply(const Preset& place, std::vector<float> samples, std::int64_t sampleRate);

// The room's impulse response at `sampleRate` (empty below 1): pre-delay, then the tail; unit energy. The
// same preset and rate always give the same response.
std::vector<float> impulseResponse(const Preset& place, std::int64_t sampleRate);

// The device colouring of the five places that have one; other places return the samples unchanged.
std::vector<float> deviceColour(std::vector<float> samples, const Preset& place, std::int64_t sampleRate);

// The linear convolution (signal + response - 1 samples), by FFT in blocks whose transforms stay small
// for long takes; the signal unchanged when either is empty.
std::vector<float> convolve(std::span<const float> signal, std::span<const float> response);

} // namespace zav::VoicePlace
