#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The arithmetic of one sampler voice: a sample read at a pitch-dependent rate with linear interpolation,
// a gain from the note's velocity against its layer's, a hold and a linear release. The live sampler runs
// it on the audio thread and offline note rendering runs the same operations, so both sound alike.
// Everything here is allocation-free and inline: the live sampler calls it for every voice and frame.
namespace zav {

// The rate every voice renders at.
inline constexpr double kSamplerOutputRate = 48'000;

struct SamplerVoiceState {
    double position = 0;       // read position in source frames
    double rate = 0;           // source frames per output frame
    float gain = 0;
    std::uint32_t played = 0;  // output frames rendered so far
    std::uint32_t hold = 0;    // output frames before the release begins
    std::uint32_t release = 1; // length of the linear release in output frames, at least 1
};

// A voice for `note` on a sample recorded at `root` and `layerVelocity`, read at `sampleRate`. The hold is
// limited to 30 s and the release to 1 s (at least one frame); the gain to 1.35.
inline SamplerVoiceState samplerVoiceStart(std::int32_t note, std::int32_t root, std::int32_t velocity,
                                           std::int32_t layerVelocity, double sampleRate, double holdSeconds,
                                           double releaseSeconds) {
    const auto seconds = [](double value, double limit) {
        return std::isfinite(value) ? std::clamp(value, 0.0, limit) : 0.0;
    };
    SamplerVoiceState state;
    state.position = 0;
    state.rate = sampleRate / kSamplerOutputRate * std::pow(2.0, (static_cast<double>(note) - static_cast<double>(root)) / 12.0);
    const double layer = std::max<double>(layerVelocity, 1);
    state.gain = static_cast<float>(std::min(static_cast<double>(velocity) / layer, 1.35));
    state.played = 0;
    state.hold = static_cast<std::uint32_t>(seconds(holdSeconds, 30) * kSamplerOutputRate);
    state.release = static_cast<std::uint32_t>(std::max(seconds(releaseSeconds, 1) * kSamplerOutputRate, 1.0));
    return state;
}

// True once the voice has nothing more to give: past its sample, past its release, or lost.
inline bool samplerVoiceIsFinished(const SamplerVoiceState& state, std::uint32_t frameCount) {
    return !std::isfinite(state.position) || state.position >= static_cast<double>(frameCount) ||
           state.played >= state.hold + state.release;
}

// The release starts at the next frame (a voice already releasing keeps its ramp).
inline void samplerVoiceRelease(SamplerVoiceState& state) {
    state.hold = std::min(state.hold, state.played);
}

// One output frame into `outLeft` and `outRight` (both 0 when nothing is produced); false when the voice
// has no frame to give. `right` may equal `left` for a mono sample.
inline bool samplerVoiceRenderFrame(SamplerVoiceState& state, const float* left, const float* right,
                                    std::uint32_t frameCount, float& outLeft, float& outRight, double speed) {
    outLeft = 0;
    outRight = 0;
    if (left == nullptr || right == nullptr || frameCount == 0 || samplerVoiceIsFinished(state, frameCount)) {
        return false;
    }
    const auto i = static_cast<std::uint32_t>(state.position);
    const std::uint32_t j = i + 1 < frameCount ? i + 1 : i;
    const auto f = static_cast<float>(state.position - static_cast<double>(i));
    const float envelope =
        state.played < state.hold
            ? 1.0f
            : static_cast<float>(state.hold + state.release - 1 - state.played) / static_cast<float>(state.release);
    outLeft = envelope * state.gain * (left[i] + (left[j] - left[i]) * f);
    outRight = envelope * state.gain * (right[i] + (right[j] - right[i]) * f);
    state.position += state.rate * speed;
    state.played += 1;
    return true;
}

} // namespace zav
