/*
 * Changes the level, waveform or stereo balance of a sound in place: an output comes in by value,
 * is rewritten sample by sample and is handed back. The compressor, the distortion and the width
 * effect measure the peak before they touch a sample, because the correction at their end needs
 * the earlier value. Lo-fi and tremolo make no such correction. State such as the envelope or the
 * held samples lives in local variables, so nothing carries over from one call to the next.
 */
#include "composition/engine/StudioDynamicsEffects.h"

#include "composition/engine/StudioBiquad.h"
#include "composition/engine/StudioEngineSupport.h"
#include "composition/engine/StudioLoudness.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace zav {
namespace {

// One factor serves both channels, which keeps their balance; each is walked over its own length.
void scaleBoth(StudioRenderer::Output& output, double factor) {
    const auto scale = static_cast<float>(factor);
    for (float& sample : output.left) {
        sample *= scale;
    }
    for (float& sample : output.right) {
        sample *= scale;
    }
}

// Rounds halves away from zero in 32-bit float arithmetic.
float quantise(float sample, float levels) {
    // With 2 levels, 0.3 becomes round(0.6) / 2 = 0.5 and 0.2 becomes round(0.4) / 2 = 0.
    return std::round(sample * levels) / levels;
}

} // namespace

StudioRenderer::Output applyCompressor(StudioRenderer::Output output, double amount, double speed) {
    // Outside 0 … 1 the time constants could turn negative and the envelope grow without end.
    amount = std::isnan(amount) ? 0.5 : std::clamp(amount, 0.0, 1.0);
    speed = std::isnan(speed) ? 0.5 : std::clamp(speed, 0.0, 1.0);
    // The attack runs from 30 ms at speed 0 to 2 ms at speed 1, the release from 250 ms to 50 ms.
    // After that time the envelope has closed all but 1/e of its distance to a steady level.
    const double attack = std::exp(-1.0 / ((0.03 - 0.028 * speed) * kRate));
    const double release = std::exp(-1.0 / ((0.25 - 0.2 * speed) * kRate));
    const double threshold = -6.0 - 30.0 * amount;
    const double ratio = 1.5 + 6.5 * amount;
    const double before = peakLevel(output.left, output.right);
    double envelope = 0;
    const std::size_t frames = frameCount(output);
    for (std::size_t i = 0; i < frames; ++i) {
        // The louder channel drives one shared gain; separate gains would shift the stereo image
        // whenever one side is louder.
        const double level = std::max(std::abs(output.left[i]), std::abs(output.right[i]));
        const double c = envelope < level ? attack : release;
        envelope = c * envelope + (1 - c) * level;
        // The floor of 0.000001 holds the logarithm at −120 dB, so silence gives a finite value
        // below the threshold.
        const double overshoot = 20.0 * std::log10(std::max(envelope, 0.000001)) - threshold;
        if (overshoot > 0) {
            // Amount 0.5 gives threshold −21 dB and ratio 4.75. An envelope at −2 dB overshoots by
            // 19 dB, of which 19 / 4.75 = 4 dB remain, so the gain is −15 dB.
            const auto gain = static_cast<float>(std::pow(10.0, -(overshoot - overshoot / ratio) / 20.0));
            output.left[i] *= gain;
            output.right[i] *= gain;
        }
    }
    const double after = peakLevel(output.left, output.right);
    // A silent result would divide by zero, so it skips the make-up.
    if (after > 0) {
        scaleBoth(output, std::min(before / after, 8.0));
    }
    return output;
}

StudioRenderer::Output applyDistortion(StudioRenderer::Output output, double drive, double mix) {
    // A drive below 0 could make tanh(k) zero, which the shaping divides by.
    const auto k = static_cast<float>(1.0 + 30.0 * std::clamp(std::isnan(drive) ? 0.0 : drive, 0.0, 1e3));
    const auto m = static_cast<float>(mix);
    const auto norm = static_cast<float>(std::tanh(static_cast<double>(k)));
    const double before = peakLevel(output.left, output.right);
    const auto shape = [&](std::vector<float>& channel) {
        for (float& x : channel) {
            // Dividing by tanh(k) maps a full-scale sample to full scale again: at x = 1 the
            // shaped part is exactly m, whatever the drive.
            x = (1.0f - m) * x + std::tanh(k * x) * m / norm;
        }
    };
    shape(output.left);
    shape(output.right);
    const double after = peakLevel(output.left, output.right);
    if (after > 0) {
        scaleBoth(output, before / after);
    }
    return output;
}

StudioRenderer::Output applyLoFi(StudioRenderer::Output output, double bits, double crush, double mix) {
    const double roundedBits = std::clamp(std::round(bits), 2.0, 24.0);
    const auto levels = static_cast<float>(std::exp2(roundedBits - 1));
    // Crush 0 holds for 1 frame, 0.5 for trunc(12.5) = 12 and 1 for 24. The lower bound of 1 also
    // keeps the modulo below from dividing by zero.
    const auto hold = static_cast<std::size_t>(std::max(std::trunc(23.0 * crush + 1.0), 1.0));
    const auto m = static_cast<float>(mix);
    float heldLeft = 0;
    float heldRight = 0;
    const std::size_t frames = frameCount(output);
    for (std::size_t i = 0; i < frames; ++i) {
        // Frame 0 meets this condition, so the initial zeros are not heard. The samples are read
        // before the blend overwrites them.
        if (i % hold == 0) {
            heldLeft = quantise(output.left[i], levels);
            heldRight = quantise(output.right[i], levels);
        }
        output.left[i] = heldLeft * m + (1.0f - m) * output.left[i];
        output.right[i] = heldRight * m + (1.0f - m) * output.right[i];
    }
    return output;
}

StudioRenderer::Output applyTremolo(StudioRenderer::Output output, double rate, double depth) {
    const double step = 2.0 * std::numbers::pi * rate / kRate;
    const std::size_t frames = frameCount(output);
    for (std::size_t i = 0; i < frames; ++i) {
        // With depth 0.6 the gain swings from 1, where the cosine is 1, down to 0.4, where it is
        // −1.
        const auto gain =
            static_cast<float>(1.0 - depth * (0.5 - 0.5 * std::cos(step * static_cast<double>(i))));
        output.left[i] *= gain;
        output.right[i] *= gain;
    }
    return output;
}

StudioRenderer::Output applyWidth(StudioRenderer::Output output, double width) {
    const auto w = static_cast<float>(width);
    const double before = peakLevel(output.left, output.right);
    const std::size_t frames = frameCount(output);
    for (std::size_t i = 0; i < frames; ++i) {
        // Left 0.8 and right 0.2 give mid 0.5 and side 0.3. Width 2 doubles the side to 0.6 and
        // yields 1.1 and −0.1; width 0 leaves the mid on both channels.
        const float mid = (output.left[i] + output.right[i]) / 2.0f;
        const float side = (output.left[i] - output.right[i]) / 2.0f * w;
        output.left[i] = mid + side;
        output.right[i] = mid - side;
    }
    // As 1.1 from a peak of 0.8 shows, widening can push a channel beyond the old peak, hence the
    // value measured before the loop.
    capPeak(before, output);
    return output;
}

} // namespace zav
