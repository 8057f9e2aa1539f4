/*
 * Puts a dry mono take into a synthetic room. `apply` drives the chain: `impulseResponse` builds
 * the room from seeded noise, `deviceColour` filters the take for places that are devices,
 * `convolve` runs the coloured take through the room, and the two are mixed and held below a peak.
 * The other functions can be called on their own and share only the constant tables.
 */
#include "voice/VoicePlace.h"

#include "platform/RealFFT.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace zav::VoicePlace {
namespace {

// `lowPass` and `highPass` are cutoffs in Hz, and `gain` is applied last. A `drive` of 0 skips the
// saturation. The `id` has to equal the preset's id exactly, or that place gets no colouring.
struct DeviceColouring {
    std::string_view id;
    float gain;
    double lowPass;
    double highPass;
    double drive;
};

constexpr std::array<DeviceColouring, 5> kDeviceColourings{{
    {"laptop", 1.1F, 4300, 280, 0},
    {"megaphone", 0.8F, 3200, 420, 2.4},
    {"radio", 0.68F, 2700, 350, 1.3},
    {"pa", 0.88F, 5100, 180, 0.7},
    {"airport", 0.82F, 4800, 220, 0.6},
}};

// SplitMix64 over a state that starts at `seed`.
class PlaceNoise {
public:
    explicit PlaceNoise(std::uint64_t seed)
        : state_(seed) {}
    double next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z = z ^ (z >> 31);
        // The top 53 bits times 2^-53 give a value from 0 up to but not including 1, which a
        // double holds exactly.
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_;
};

// The smallest power of two that is not below `atLeast`, and at least 2: 1 gives 2, 5 gives 8.
std::size_t nextPowerOfTwo(std::size_t atLeast) {
    std::size_t size = 2;
    while (size < atLeast) {
        size *= 2;
    }
    return size;
}

} // namespace

// The reference points into the constant table, so it stays valid for the whole run.
const Preset& preset(std::string_view id) {
    for (const Preset& candidate : presets) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return presets[0];
}

std::vector<float> impulseResponse(const Preset& place, std::int64_t sampleRate) {
    if (sampleRate < 1) {
        return {};
    }
    const auto rate = static_cast<double>(sampleRate);
    // "room" at 48000 Hz has a tail of 26400 samples after a pre-delay of 480, so the response
    // holds 26880.
    const auto tail = static_cast<std::int64_t>(place.seconds * rate);
    const std::int64_t length = std::max<std::int64_t>(tail, 1);
    const std::int64_t preDelay = std::max<std::int64_t>(static_cast<std::int64_t>(place.preDelay * rate), 0);
    std::vector<float> response(static_cast<std::size_t>(preDelay + length), 0.0F);

    // A damping of 0.62 gives 1800 + 6200 × 0.38 = 4156 Hz. At a rate of 8000 the cap of 3600 Hz
    // applies instead, which keeps the cutoff below half the rate.
    const double cutoff = std::min(0.45 * rate, 1800.0 + 6200.0 * (1.0 - place.damping));
    const auto c = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / rate));
    const auto g = static_cast<float>(1.0 / std::sqrt(0.08 * rate));
    // With a single sample `length - 1` is 0, so 1 is used to avoid dividing zero by zero.
    const double divisor = tail > 1 ? static_cast<double>(length - 1) : 1.0;
    const double ramp = 0.006 * rate;

    // The seed depends only on the length, which makes the noise repeatable.
    PlaceNoise noise(static_cast<std::uint64_t>(length) + 0x5EED1234ULL);
    float f = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / divisor;
        // The envelope falls to 0.001 (-60 dB) at the end of the tail. Over the last twentieth it
        // is also faded linearly to 0, so the tail does not stop with a step.
        double e = std::exp(-6.907755 * x);
        const double fade = (1.0 - x) / 0.05;
        if (fade < 1.0) {
            e *= fade;
        }
        // The tail fades in over 6 ms, 288 samples at 48000 Hz. At very low rates, where that is
        // less than one sample, only the first sample is silenced.
        const double r = ramp >= 1.0 ? static_cast<double>(i) / ramp : static_cast<double>(i);
        const double a = std::min(r, 1.0);
        const float v = static_cast<float>(noise.next()) * 2.0F - 1.0F;
        f = f + (v - f) * c;
        response[static_cast<std::size_t>(preDelay + i)] = f * static_cast<float>(a * e) * g;
    }

    // Seven reflections with alternating signs are spread over at most 80 ms. For "room" at 48000
    // Hz they lie about 548 samples apart, with amplitudes 0.4, -0.288, 0.207 and so on.
    const double spread = std::min(0.35 * place.seconds, 0.08) * rate;
    for (int k = 0; k < 7; ++k) {
        const auto position = preDelay + static_cast<std::int64_t>(spread * (k + 1) / 7.0);
        if (position >= 0 && position < static_cast<std::int64_t>(response.size())) {
            const auto amount = static_cast<float>(place.earlyReflections * std::pow(0.72, k));
            response[static_cast<std::size_t>(position)] += k % 2 == 0 ? amount : -amount;
        }
    }

    double energy = 0;
    for (const float s : response) {
        energy += static_cast<double>(s) * static_cast<double>(s);
    }
    const auto norm = static_cast<float>(std::sqrt(energy));
    // Unit energy keeps long and short rooms comparable in level; a silent response is left as it
    // is to avoid dividing by zero.
    if (norm > 0) {
        for (float& s : response) {
            s /= norm;
        }
    }
    return response;
}

std::vector<float> deviceColour(std::vector<float> samples, const Preset& place, std::int64_t sampleRate) {
    const auto found = std::find_if(kDeviceColourings.begin(), kDeviceColourings.end(),
                                    [&](const DeviceColouring& device) { return device.id == place.id; });
    if (found == kDeviceColourings.end() || sampleRate < 1) {
        return samples;
    }
    const auto rate = static_cast<double>(sampleRate);
    const auto lc = static_cast<float>(
        1.0 - std::exp(-2.0 * std::numbers::pi * std::min(0.45 * rate, found->lowPass) / rate));
    const auto hc = static_cast<float>(std::exp(-2.0 * std::numbers::pi * found->highPass / rate));
    const auto driveScale = static_cast<float>(1.0 + 0.45 * found->drive);
    float l = 0;
    float h = 0;
    for (float& x : samples) {
        const float p = l;
        l = l + (x - l) * lc;
        // The high-pass is fed with the change of the low-passed signal, so the previous value `p`
        // has to be saved before `l` is updated.
        h = (h + l - p) * hc;
        // The hyperbolic tangent stays within ±1, so the megaphone's output cannot exceed 0.8 /
        // 2.08, about 0.385.
        const float y =
            found->drive > 0 ? static_cast<float>(std::tanh((found->drive + 1.0) * h)) / driveScale : h;
        x = found->gain * y;
    }
    return samples;
}

std::vector<float> convolve(std::span<const float> signal, std::span<const float> response) {
    if (signal.empty() || response.empty()) {
        return {signal.begin(), signal.end()};
    }
    const std::size_t irLength = response.size();
    // Blocks of at most 2^16 signal samples beyond the response's own need keep the memory of a long take
    // bounded; the sum is the same linear convolution whatever the block length.
    const std::size_t size =
        nextPowerOfTwo(std::max(2 * irLength, std::min<std::size_t>(signal.size(), 1U << 16)));
    // A block of this length convolved with the response fills exactly `size` samples, so nothing
    // wraps round in the transform. A response of 26880 and a signal of 480000 samples give a size
    // of 65536 and blocks of 38657.
    const std::size_t block = size - irLength + 1;
    const std::size_t bins = size / 2 + 1;

    RealFFT fft(size);
    std::fill(fft.real().begin(), fft.real().end(), 0.0F);
    std::copy(response.begin(), response.end(), fft.real().begin());
    fft.forward();
    // Copied because the transforms of the signal blocks reuse the same spectrum buffer.
    const std::vector<std::complex<float>> responseSpectrum(fft.spectrum().begin(), fft.spectrum().end());

    std::vector<float> out(signal.size() + irLength - 1, 0.0F);
    const float scale = 1.0F / static_cast<float>(size);
    for (std::size_t start = 0; start < signal.size(); start += block) {
        const std::size_t count = std::min(block, signal.size() - start);
        auto real = fft.real();
        // The buffer still holds the previous result, and the part after a short block must be
        // zero.
        std::fill(real.begin(), real.end(), 0.0F);
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(start), count, real.begin());
        fft.forward();
        auto spectrum = fft.spectrum();
        for (std::size_t k = 0; k < bins; ++k) {
            spectrum[k] *= responseSpectrum[k];
        }
        fft.inverse();
        // Each block's result runs on into the next block's range, so results are added together;
        // the last one is cut at the end of `out`.
        const std::size_t reach = std::min(size, out.size() - start);
        real = fft.real();
        for (std::size_t i = 0; i < reach; ++i) {
            out[start + i] += real[i] * scale;
        }
    }
    return out;
}

std::vector<float> apply(const Preset& place, std::vector<float> samples, std::int64_t sampleRate) {
    // Written as a negated comparison so that a `wet` that is not a number also returns the take
    // unchanged.
    if (!(place.wet > 0.001) || samples.empty() || sampleRate <= 0) {
        return samples;
    }
    // One infinite or undefined sample would spread through the transform over its whole block.
    if (!std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); })) {
        return samples;
    }
    const std::vector<float> response = impulseResponse(place, sampleRate);
    const std::vector<float> coloured = deviceColour(std::move(samples), place, sampleRate);
    const std::vector<float> wet = convolve(coloured, response);

    std::vector<float> out(coloured.size() + response.size() - 1, 0.0F);
    // "room", with a `wet` of 0.26, mixes 0.87 of the coloured take with 0.572 of the room.
    const auto dryGain = static_cast<float>(1.0 - 0.5 * place.wet);
    const auto wetGain = static_cast<float>(2.2 * place.wet);
    for (std::size_t i = 0; i < coloured.size(); ++i) {
        out[i] += coloured[i] * dryGain;
    }
    for (std::size_t i = 0; i < wet.size(); ++i) {
        out[i] += wet[i] * wetGain;
    }
    float peak = 0;
    for (const float x : out) {
        peak = std::max(peak, std::abs(x));
    }
    // One factor for the whole take keeps its balance: a peak of 1.4 scales everything by 0.7.
    // Quieter takes are not raised.
    if (peak > 0.98F) {
        const float factor = 0.98F / peak;
        for (float& x : out) {
            x *= factor;
        }
    }
    return out;
}

} // namespace zav::VoicePlace
