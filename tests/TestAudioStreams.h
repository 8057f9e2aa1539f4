#pragma once

#include "platform/AudioDevice.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

// The two ends of a real stream in the tests of the audio device path: a sine that an output plays, and a
// sink that keeps what an input records (its first channel).
namespace zav::test_audio {

class SineSource final : public AudioRenderSource {
public:
    explicit SineSource(double hz)
        : hz_(hz) {}
    int render(std::span<float* const> channels, std::uint32_t frames, bool& silence) noexcept override {
        for (std::uint32_t k = 0; k < frames; ++k) {
            const auto value = static_cast<float>(0.4 * std::sin(phase_));
            phase_ += 2 * M_PI * hz_ / 48'000;
            for (float* channel : channels) {
                channel[k] = value;
            }
        }
        calls.fetch_add(1);
        silence = false;
        return 0;
    }
    std::atomic<int> calls{0};

private:
    double hz_;
    double phase_ = 0;
};

class CollectingSink final : public AudioCaptureSink {
public:
    void capture(std::span<const float* const> channels, std::uint32_t frames) noexcept override {
        std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), channels[0], channels[0] + frames);
    }
    std::vector<float> samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    std::mutex mutex_;
    std::vector<float> samples_;
};

} // namespace zav::test_audio
