#pragma once

#include "composition/engine/StudioRenderer.h"

#include <cstddef>
#include <span>
#include <vector>

namespace zav {

// Effects that change a sound's spectrum or its time scale.

// Spectral noise reduction against a profile learnt from the channel's quietest 2,048-sample frames (hop
// 512). Every bin's gain lies between −30 × amount dB and 1. Same length as the input.
std::vector<float> removeNoise(std::span<const float> channel, double amount);

// A two-tap delay-line pitch shifter over a window of `window` samples; `rate` is the change of delay per
// sample (1 − 2^(semitones / 12)). Same length as the input.
std::vector<float> shiftPitch(std::span<const float> channel, std::size_t window, double rate);

// Windowed overlap-add at fixed hops: output frame starts t = 0, hop, 2 hop … read the input from
// trunc(ratio × t). Answers `outputCount` samples.
std::vector<float> overlapAddStretch(std::span<const float> input, std::size_t outputCount, std::size_t frame,
                                     std::span<const float> window, std::size_t hop, double ratio);

// Noise removal on both channels when amount > 0.001 and the sound is longer than 4,096 frames; a right
// channel equal to the left reuses the left's result.
StudioRenderer::Output applyDenoise(StudioRenderer::Output output, double amount);

// Shifts the pitch by `semitones` keeping the length; nothing within ±0.01.
StudioRenderer::Output applyPitch(StudioRenderer::Output output, double semitones);

// Changes the length by 1 / speed (speed held within 0.5 … 2, the result within 30 s) keeping the pitch;
// nothing within 0.005 of 1 or for sounds of 4,096 frames or fewer. The body scales with the length.
StudioRenderer::Output applyStretch(StudioRenderer::Output output, double speed);

} // namespace zav
