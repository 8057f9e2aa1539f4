#pragma once

#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioLayer.h"

#include <cstdint>
#include <span>

namespace zav {

// Shapes a layer's rendered samples by its clip, cuts and step pattern, before its processing chain runs.
//
// Clip shaping (when the clip is not the whole sound or there are cuts): the played ranges of the body
// are joined, with ramps of up to 192 samples softening every join (not the sound's own start or end);
// the body becomes the joined length, and a tail after the body is kept only when the last range reaches
// the end. Nothing played gives one silent frame with body 1.
// Step pattern: copies of the shaped sound are laid on sixteenth steps (bars × 16 steps at the tempo,
// at least 30 beats per minute) into a buffer of at most 30 s; the body is the pattern's length and
// peaks above 0.89 are scaled down to 0.89. `bars` is held within 1 … 4 as a mix stores it; a pattern
// with no entries plays nothing on its grid. Pure; any thread.
StudioRenderer::Output applyClipAndPattern(const StudioLayer& layer, StudioRenderer::Output rendered,
                                           std::int64_t bars, double tempo);

// One part of a mix: samples at 48,000 Hz, where they start on the timeline and their gain.
struct StudioMixPart {
    std::span<const float> left;
    std::span<const float> right; // as long as `left`
    std::int64_t body = 0;        // frames before any tail; 0 or less counts the whole left channel
    double start = 0;             // seconds; samples before 0 s are dropped
    double gain = 1;
};

// The sum of a mix built one part at a time, so that a caller needs to hold only the part it adds: a
// buffer of a known length (held within 0 … 600 s, at least one frame), each part placed at its start
// rounded to the nearest frame and scaled by its gain (as a 32-bit float); `finish` silences samples that
// are not finite and scales peaks above 0.89 down to 0.89. Adding the parts of `mixStereoParts` in the
// same order gives the same samples.
class StudioMixSum {
public:
    explicit StudioMixSum(std::int64_t frames);
    void add(const StudioMixPart& part);
    StudioRenderer::Output finish() &&;

    // The frame a part starting at `start` seconds begins at (not finite counts as 0).
    static std::int64_t startFrame(double start);
    // Where a part of `frames` frames starting at `start` ends in the mix, at most 600 s.
    static std::int64_t partEnd(double start, std::size_t frames);

private:
    StudioRenderer::Output mix_;
    std::int64_t total_ = 0;
    std::int64_t end_ = 0;
};

// Sums parts into one stereo buffer: each placed at its start rounded to the nearest frame and scaled by
// its gain (as a 32-bit float), in the given order; the length is the latest part end, at least 1 and at
// most 600 s. Peaks above 0.89 are scaled down to 0.89. `body` of the result is the end of the last part
// body (0 without parts). Pure; any thread.
StudioRenderer::Output mixStereoParts(std::span<const StudioMixPart> parts);

} // namespace zav
