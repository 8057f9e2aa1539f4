#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

// Signals and measures shared by the Studio engine tests. Every generator is deterministic.
namespace zav::engine_test {

// The rate the engine renders at.
inline constexpr double kRate = 48000.0;

// `frames` frames of a sine at `frequency` Hz, at kRate.
inline std::vector<float> sine(double frequency, std::size_t frames, double amplitude = 0.5) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / kRate));
    }
    return samples;
}

// `frames` frames of white noise up to ±amplitude, drawn in double precision.
inline std::vector<float> noise(std::size_t frames, double amplitude, std::uint32_t seed = 7) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> draw(-1.0, 1.0);
    std::vector<float> samples(frames);
    for (float& sample : samples) {
        sample = static_cast<float>(amplitude * draw(generator));
    }
    return samples;
}

// `count` samples of white noise up to ±amplitude, drawn in single precision from `seed`.
inline std::vector<float> seededNoise(std::size_t count, std::uint32_t seed, float amplitude = 0.5f) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> draw(-amplitude, amplitude);
    std::vector<float> samples(count);
    for (float& sample : samples) {
        sample = draw(generator);
    }
    return samples;
}

// Twelve tones of random frequency (60 Hz to 16 kHz at `rate`) and phase, drawn from `seed`.
inline std::vector<float> tones(std::size_t count, std::uint32_t seed, double rate) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    std::vector<double> samples(count);
    for (int k = 0; k < 12; ++k) {
        const double step = 2 * std::numbers::pi * (60 + 16000 * draw(generator)) / rate;
        const double phase = 2 * std::numbers::pi * draw(generator);
        for (std::size_t i = 0; i < count; ++i) {
            samples[i] += 0.04 * std::sin(step * static_cast<double>(i) + phase);
        }
    }
    return {samples.begin(), samples.end()};
}

// The root mean square of samples [from, to).
inline double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

} // namespace zav::engine_test
