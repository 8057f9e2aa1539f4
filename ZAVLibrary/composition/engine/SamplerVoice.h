#pragma once

#include <cmath>
#include <cstdint>

// The sampler's voice arithmetic, shared by the realtime sampler host (one state per live voice, on the
// audio thread) and the offline note renderer. Plain functions over a plain state: nothing here
// allocates, locks or blocks. Output is at 48,000 Hz; the source is read with linear interpolation.
namespace zav {

// The rate every voice renders at.
inline constexpr double kSamplerOutputRate = 48'000;

struct SamplerVoiceState {
    double position = 0; // read position in source frames
    double rate = 0;     // source frames advanced per output frame
    float gain = 0;
    std::uint32_t played = 0;  // output frames rendered so far
    std::uint32_t hold = 0;    // output frames before the release begins
    std::uint32_t release = 1; // length of the linear release in output frames, at least 1
};

// A voice for `note` played from a sample recorded at `root` with nominal `layerVelocity`, at
// `sampleRate` Hz: rate = sampleRate ÷ 48,000 × 2^((note − root) ÷ 12); gain = velocity ÷ layer velocity
// (a layer velocity below 1 counts as 1), at most 1.35; hold clamped to 0 … 30 s and release to 0 … 1 s
// (at least one frame). Hold or release times that are not numbers count as 0.
SamplerVoiceState samplerVoiceStart(std::int32_t note, std::int32_t root, std::int32_t velocity,
                                    std::int32_t layerVelocity, double sampleRate, double holdSeconds,
                                    double releaseSeconds);

// True once the voice can produce nothing more: its position is not finite or lies outside the sample's
// `frameCount` frames, or its release has run out.
inline bool samplerVoiceIsFinished(const SamplerVoiceState& state, std::uint32_t frameCount) {
    return !std::isfinite(state.position) || state.position < 0 ||
           state.position >= static_cast<double>(frameCount) ||
           std::uint64_t{state.played} >= std::uint64_t{state.hold} + state.release;
}

// Starts the release at the next frame.
inline void samplerVoiceRelease(SamplerVoiceState& state) {
    if (state.played < state.hold) {
        state.hold = state.played;
    }
}

// Renders one output frame from the sample's channels (`left` and `right`, `frameCount` frames each; a
// mono sample passes the same pointer twice) and advances by `rate` × `speed` source frames. Both outputs
// are 0 and the result false when the voice is finished or the sample is missing or empty.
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
    const float envelope = state.played < state.hold
                               ? 1.0f
                               : static_cast<float>(state.hold + state.release - 1 - state.played) /
                                     static_cast<float>(state.release);
    const float scale = envelope * state.gain;
    outLeft = scale * (left[i] + (left[j] - left[i]) * f);
    outRight = scale * (right[i] + (right[j] - right[i]) * f);
    state.position += state.rate * speed;
    state.played += 1;
    return true;
}

} // namespace zav
