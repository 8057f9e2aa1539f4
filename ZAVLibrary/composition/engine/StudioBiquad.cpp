/*
 * Designs second-order filter sections and runs them over both channels to make the equaliser, the
 * low and high cut and the filter pad. The design helpers work out raw coefficients, and
 * normalised divides them by a0 so that Biquad::run needs no division. A section stores no
 * history, so the same one can serve both channels and repeated passes.
 */
#include "composition/engine/StudioBiquad.h"

#include "composition/engine/StudioEngineSupport.h"
#include "composition/engine/StudioLoudness.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zav {
namespace {

// Frequencies must stay below 24,000 Hz: just above it sin w turns negative, and a negative α
// makes a section unstable.
double omega(double frequency) {
    return 2.0 * std::numbers::pi * frequency / kRate;
}

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

Biquad shelf(double frequency, double gain, bool high) {
    if (std::abs(gain) <= 0.05) {
        return {};
    }
    // The square root of the linear gain: +12 dB gives 10^0.3 ≈ 1.995, and the shelf itself levels
    // off at a² ≈ 3.98.
    const double a = std::pow(10.0, gain / 40.0);
    const double w = omega(frequency);
    const double c = std::cos(w);
    const double alpha = std::sin(w) * 0.5 * std::numbers::sqrt2;
    const double root = 2.0 * std::sqrt(a) * alpha;
    if (high) {
        return normalised(a * ((a + 1) + (a - 1) * c + root), -2 * a * ((a - 1) + (a + 1) * c),
                          a * ((a + 1) + (a - 1) * c - root), (a + 1) - (a - 1) * c + root,
                          2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - root);
    }
    return normalised(a * ((a + 1) - (a - 1) * c + root), 2 * a * ((a - 1) - (a + 1) * c),
                      a * ((a + 1) - (a - 1) * c - root), (a + 1) + (a - 1) * c + root,
                      -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - root);
}

// At the centre frequency the gain is (α × a) / (α / a) = a². Replacing a by 1/a swaps numerator
// and denominator, so a cut mirrors the boost of the same size.
Biquad peakSection(double a, double alpha, double minusTwoCos) {
    return normalised(1 + alpha * a, minusTwoCos, 1 - alpha * a, 1 + alpha / a, minusTwoCos, 1 - alpha / a);
}

// High- and low-pass from α, so that the filter effect can use its own rounding of Q.
Biquad passSection(double frequency, double alpha, bool high) {
    const double c = std::cos(omega(frequency));
    if (high) {
        return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void runBoth(const Biquad& section, StudioRenderer::Output& output) {
    section.run(output.left);
    section.run(output.right);
}

} // namespace

Biquad Biquad::lowShelf(double frequency, double gain) {
    return shelf(frequency, gain, false);
}

Biquad Biquad::highShelf(double frequency, double gain) {
    return shelf(frequency, gain, true);
}

Biquad Biquad::peak(double frequency, double gain, double q) {
    if (std::abs(gain) <= 0.05) {
        return {};
    }
    const double w = omega(frequency);
    return peakSection(std::pow(10.0, gain / 40.0), std::sin(w) / (2 * q), -2 * std::cos(w));
}

Biquad Biquad::highPass(double frequency, double q) {
    return passSection(frequency, std::sin(omega(frequency)) / (2 * q), true);
}

Biquad Biquad::lowPass(double frequency, double q) {
    return passSection(frequency, std::sin(omega(frequency)) / (2 * q), false);
}

void Biquad::run(std::span<float> samples) const {
    double x1 = 0;
    double x2 = 0;
    double y1 = 0;
    double y2 = 0;
    for (float& sample : samples) {
        const double x = sample;
        // y1 and y2 keep this double result, not the float written back, so the rounding of the
        // output does not feed into later samples.
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sample = static_cast<float>(y);
    }
}

void capPeak(double before, StudioRenderer::Output& output) {
    const double after = peakLevel(output.left, output.right);
    if (before < after && after > 0) {
        // A peak of 0.5 that became 0.8 gives 0.625. One factor for both channels keeps the stereo
        // balance.
        const auto scale = static_cast<float>(before / after);
        for (float& sample : output.left) {
            sample *= scale;
        }
        for (float& sample : output.right) {
            sample *= scale;
        }
    }
}

StudioRenderer::Output applyEQ(StudioRenderer::Output output, double low, double mid, double high) {
    // The middle band sits at 1 kHz with Q 0.8; its α and −2 cos w are fixed, only the gain varies.
    constexpr double kMidAlpha = 0.08157887013753223;
    // At 48,000 Hz w ≈ 0.1309, so sin w / 1.6 ≈ 0.08158 and −2 cos w ≈ −1.98289. Another rate
    // would need both numbers worked out again; the shelves follow kRate by themselves.
    constexpr double kMidMinusTwoCos = -1.9828897227476208;
    const Biquad sections[] = {
        Biquad::lowShelf(120, low),
        std::abs(mid) <= 0.05 ? Biquad{}
                              : peakSection(std::pow(10.0, mid / 40.0), kMidAlpha, kMidMinusTwoCos),
        Biquad::highShelf(6000, high),
    };
    for (const Biquad& section : sections) {
        if (!section.isIdentity()) {
            runBoth(section, output);
        }
    }
    return output;
}

StudioRenderer::Output applyFilter(StudioRenderer::Output output, double lowCut, double highCut) {
    // Two passes of each section give a fourth-order slope; every pass starts from silence.
    const auto twice = [&output](const Biquad& section) {
        runBoth(section, output);
        runBoth(section, output);
    };
    if (lowCut > 21) {
        // 1.4142 stands for 2Q with Q ≈ 0.7071: one pass is 3 dB down at the cut frequency, two
        // are 6 dB down. Cuts of 21 Hz or less are skipped.
        twice(passSection(lowCut, std::sin(omega(lowCut)) / 1.4142, true));
    }
    if (highCut < 19900) {
        twice(passSection(highCut, std::sin(omega(highCut)) / 1.4142, false));
    }
    return output;
}

StudioRenderer::Output applyFilterPad(StudioRenderer::Output output, double x, double y) {
    // Equal steps of x are equal steps in octaves: 0 gives 200 Hz, 0.5 gives 2,000 Hz and 1 gives
    // 20,000 Hz.
    const double cutoff = 200.0 * std::pow(100.0, std::clamp(x, 0.0, 1.0));
    // Q 0.7 … 8: a negative Q would turn the section unstable.
    const double q = 0.7 + 7.3 * std::clamp(y, 0.0, 1.0);
    // Must be measured before the filter overwrites the samples. At Q 8 the section lifts its
    // cutoff frequency eightfold, and capPeak needs the old peak to bring the level back.
    const double before = peakLevel(output.left, output.right);
    runBoth(Biquad::lowPass(cutoff, q), output);
    capPeak(before, output);
    return output;
}

} // namespace zav
