#pragma once

#include "composition/engine/StudioRenderer.h"

#include <cstddef>
#include <span>
#include <vector>

namespace zav {

// Effects built on delayed copies of the sound. Reverb, echo and bounce add a tail: the output is first
// extended with silence (never past 30 s) and its body keeps marking where the dry sound ends.

// One point of a bounce: its time in seconds and its gain.
struct BouncePoint {
    double time = 0;
    double gain = 1;
    friend bool operator==(const BouncePoint&, const BouncePoint&) = default;
};

// Appends min(frames, 1,440,000 − length) silent frames to both channels; the body becomes the old length
// when it was 0.
StudioRenderer::Output extendOutput(StudioRenderer::Output output, std::ptrdiff_t frames);

// Linear interpolation at a fractional position; 0 before the start and past the end.
float readInterpolated(std::span<const float> channel, double position);

// Eight damped combs in parallel, then four all-passes in series; `spread` is added to every delay.
std::vector<float> reverbBank(std::span<const float> input, std::size_t spread,
                              std::span<const std::size_t> combs, std::span<const std::size_t> allpasses,
                              float damping, float feedback);

// The bounces of a dropped ball: (0, 1), then each interval and gain shrink by `bounciness`, while the
// next interval is above 12 ms and the gain above 0.03; at most 40 points.
std::vector<BouncePoint> bounceSchedule(double drop, double bounciness);

StudioRenderer::Output applyReverb(StudioRenderer::Output output, double size, double mix);
StudioRenderer::Output applyEcho(StudioRenderer::Output output, double time, double feedback, double mix);
StudioRenderer::Output applyChorus(StudioRenderer::Output output, double depth, double mix);
StudioRenderer::Output applyFlanger(StudioRenderer::Output output, double rate, double depth, double mix);
StudioRenderer::Output applyStutter(StudioRenderer::Output output, double slice, double repeats, double mix);
StudioRenderer::Output applyBounce(StudioRenderer::Output output, double drop, double bounciness);

} // namespace zav
