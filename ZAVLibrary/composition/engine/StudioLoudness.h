#pragma once

#include "composition/engine/StudioRenderer.h"

#include <span>

namespace zav {

// The ceiling a finished mix is limited to: −1 dBFS.
inline constexpr double kStudioLimiterCeiling = 0.8912509381337456;

// The loudness reported for silence and for anything below the absolute gate.
inline constexpr double kStudioSilentLoudness = -70.0;

// The K-weighting of the loudness meter: a pre-filter and a high-pass, each one biquad section written as
// y[n] = b0 x[n] + b1 x[n−1] + b2 x[n−2] − a1 y[n−1] − a2 y[n−2].
struct StudioKWeighting {
    struct Section {
        double b0 = 1;
        double b1 = 0;
        double b2 = 0;
        double a1 = 0;
        double a2 = 0;
    };
    Section pre;
    Section highPass;

    // The meter's own coefficients (they read slightly lower than the broadcast standard's at 1 kHz).
    static const StudioKWeighting& studio();
};

// The loudest target a mix is brought to: full scale. A higher target only drives the limiter harder
// (and an absurd one would make the gain infinite), so it is held here.
inline constexpr double kStudioLoudestTarget = 0.0;

// Sets every sample that is not a finite number (NaN, ±∞) to 0; the count set. Mixing, matching and the
// limiter call it first, so one bad sample is one silent sample, never a mix of NaN.
std::size_t silenceNonFinite(std::span<float> left, std::span<float> right);

// The larger of the two channels' largest absolute sample; an empty channel counts 0.
double peakLevel(std::span<const float> left, std::span<const float> right);

// Integrated loudness in LUFS: K-weighting, 400 ms blocks with a 100 ms hop, an absolute gate at −70 LUFS
// and a relative gate 10 LU below the ungated level. A signal shorter than one block is measured as one
// block over its whole length; silence measures −70. Reads only the frames both channels hold.
double measureLoudness(std::span<const float> left, std::span<const float> right);
// The same blocks and gates over another K-weighting.
double measureLoudness(std::span<const float> left, std::span<const float> right,
                       const StudioKWeighting& weighting);

// A look-ahead peak limiter in place: the gain starts falling 240 frames (5 ms) before a peak, with a
// 1.5 ms attack and an 80 ms release; no sample leaves −ceiling … ceiling. A signal that stays within the
// ceiling passes unchanged. Samples that are not finite become 0 first. `ceiling` must be above 0.
void limitPeaks(StudioRenderer::Output& output, double ceiling);

// Brings a mix to a loudness target: measures it and, when the measure is above −69 LUFS, multiplies both
// channels by 10^((target − measured) / 20) and limits the peaks at −1 dBFS; a quieter (silent) mix is
// left as it is. Samples that are not finite become 0 before the measure; a target that is not finite
// leaves the level as it is, and one is held within −70 … 0 LUFS. Answers the measured loudness.
double matchLoudness(StudioRenderer::Output& output, double targetLufs);

} // namespace zav
