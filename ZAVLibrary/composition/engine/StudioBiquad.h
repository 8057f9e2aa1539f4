#pragma once

#include "composition/engine/StudioRenderer.h"

#include <span>

namespace zav {

// One second-order filter section, coefficients normalised so that a0 = 1. Designs follow the audio-EQ
// cookbook at 48,000 Hz; the default section is the identity.
struct Biquad {
    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;

    friend bool operator==(const Biquad&, const Biquad&) = default;

    bool isIdentity() const { return *this == Biquad{}; }

    // Shelves of slope 1 (Q = 1/√2); gains in dB, the identity when |gain| ≤ 0.05 dB.
    static Biquad lowShelf(double frequency, double gain);
    static Biquad highShelf(double frequency, double gain);
    // Peaking section; the identity when |gain| ≤ 0.05 dB.
    static Biquad peak(double frequency, double gain, double q);
    static Biquad highPass(double frequency, double q);
    static Biquad lowPass(double frequency, double q);

    // Filters one channel in place: direct form I in double precision from a silent history.
    void run(std::span<float> samples) const;
};

// Scales both channels down to the peak `before` when the output's peak rose above it; never raises.
void capPeak(double before, StudioRenderer::Output& output);

// The three filtering effects. Parameters are used as given, apart from the clamps each applies itself.
StudioRenderer::Output applyEQ(StudioRenderer::Output output, double low, double mid, double high);
StudioRenderer::Output applyFilter(StudioRenderer::Output output, double lowCut, double highCut);
StudioRenderer::Output applyFilterPad(StudioRenderer::Output output, double x, double y);

} // namespace zav
