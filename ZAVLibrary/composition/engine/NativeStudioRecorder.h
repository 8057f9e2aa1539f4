#pragma once

#include "composition/model/StudioSource.h"
#include "platform/AudioDevice.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace zav {

// The buffer one microphone take fills: the input thread appends mono samples under the lock until
// `limit` samples are collected; the main thread reads them when the take stops.
class NativeStudioTake final : public AudioCaptureSink {
public:
    explicit NativeStudioTake(std::size_t limit);

    // One input buffer, folded to mono (the channels averaged). Ignored when it holds no frame or channel.
    void append(std::span<const float* const> channels, std::uint32_t frames);
    void capture(std::span<const float* const> channels, std::uint32_t frames) noexcept override;

    std::vector<float> collected() const;
    // How many samples are collected so far.
    std::size_t size() const;
    std::size_t limit() const { return limit_; }

private:
    mutable std::mutex lock_;
    const std::size_t limit_;
    std::vector<float> collected_;
};

// Records one mono take of at most 30 s from the default input. Main thread only; the input thread
// touches nothing but the take.
class NativeStudioRecorder {
public:
    static constexpr double kLimitSeconds = 30;
    static constexpr double kMinimumSeconds = 0.05;
    static constexpr std::uint32_t kTapFrames = 4'096;

    explicit NativeStudioRecorder(AudioDevice& device);
    ~NativeStudioRecorder();
    NativeStudioRecorder(const NativeStudioRecorder&) = delete;
    NativeStudioRecorder& operator=(const NativeStudioRecorder&) = delete;

    // Begins a take; throws `Failure` when the input cannot start (nothing is kept then).
    void start();
    // Ends the take: the trimmed samples with the input's rate, or none when the take was too short or
    // none was running.
    std::optional<StudioSource> stop();

    bool isRecording() const { return stream_ != nullptr; }
    double sampleRate() const { return sampleRate_; }
    const std::optional<std::chrono::system_clock::time_point>& started() const { return started_; }
    // The input the running take has collected so far (0 while none runs).
    double recordedSeconds() const;

private:
    AudioDevice& device_;
    std::unique_ptr<AudioStream> stream_;
    std::shared_ptr<NativeStudioTake> take_;
    double sampleRate_ = 48'000;
    std::optional<std::chrono::system_clock::time_point> started_;
};

// The samples from 480 before the first sample louder than 0.02 to 2,400 after the last one, clamped to
// the take; the take unchanged when no sample is that loud.
std::vector<float> trimTake(const std::vector<float>& samples);

} // namespace zav
