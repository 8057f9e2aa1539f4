/*
 * Turns a note's pitch, velocity and times into the state that the header's render function
 * advances frame by frame.
 */
#include "composition/engine/SamplerVoice.h"

#include <algorithm>

namespace zav {
namespace {

// Seconds clamped to 0 … `longest` as whole output frames; a time that is not a number counts as 0.
std::uint32_t framesOf(double seconds, double longest) {
    if (!(seconds > 0)) {
        return 0;
    }
    // Limiting before the cast keeps an infinite time convertible: as a hold it becomes 1,440,000
    // frames.
    return static_cast<std::uint32_t>(std::min(seconds, longest) * kSamplerOutputRate);
}

} // namespace

SamplerVoiceState samplerVoiceStart(std::int32_t note, std::int32_t root, std::int32_t velocity,
                                    std::int32_t layerVelocity, double sampleRate, double holdSeconds,
                                    double releaseSeconds) {
    SamplerVoiceState state;
    state.position = 0;
    const double semitones = static_cast<double>(note) - static_cast<double>(root);
    // A 44,100 Hz sample played an octave above its root advances 0.91875 × 2 = 1.8375 source
    // frames per output frame.
    state.rate = sampleRate / kSamplerOutputRate * std::exp2(semitones / 12.0);
    const double layer = std::max<double>(layerVelocity, 1.0);
    state.gain = static_cast<float>(std::min(static_cast<double>(velocity) / layer, 1.35));
    state.played = 0;
    state.hold = framesOf(holdSeconds, 30.0);
    // The envelope divides by this length, so it must not be 0.
    state.release = std::max<std::uint32_t>(framesOf(releaseSeconds, 1.0), 1);
    return state;
}

} // namespace zav
