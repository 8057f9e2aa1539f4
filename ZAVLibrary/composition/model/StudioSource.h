#pragma once

#include <vector>

namespace zav {

// Recorded or imported samples a layer plays: mono 32-bit floats at their own rate.
struct StudioSource {
    std::vector<float> samples;
    double sampleRate = 48000;

    // Seconds: the number of samples divided by the rate (0 for a rate that is not above 0).
    double duration() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }

    friend bool operator==(const StudioSource&, const StudioSource&) = default;
};

} // namespace zav
