#include "composition/engine/StudioSpectralEffects.h"

#include "composition/engine/StudioDelayEffects.h"
#include "platform/RealFFT.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace zav {
namespace {

constexpr std::size_t kFrame = 2048;
constexpr std::size_t kHop = 512;
constexpr std::size_t kBins = kFrame / 2 + 1;
// Sounds this short (in frames) have no whole analysis window inside them; denoise and stretch leave them.
constexpr std::size_t kShortest = 4096;

// Periodic Hann window of 2,048 points.
const std::vector<float>& hannWindow() {
    static const std::vector<float> window = [] {
        std::vector<float> w(kFrame);
        for (std::size_t k = 0; k < kFrame; ++k) {
            w[k] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) /
                                                           static_cast<double>(kFrame)));
        }
        return w;
    }();
    return window;
}

} // namespace

std::vector<float> removeNoise(std::span<const float> x, double amount) {
    const std::size_t n = x.size();
    const std::vector<float>& w = hannWindow();
    const std::size_t frames = (n + kFrame) / kHop + 1;

    // Each pass transforms the frames it needs afresh: a 2,048-point transform costs less than keeping
    // every frame's spectrum of a 30 s sound in memory between the passes. The FFTW plans are shared by
    // the process (made once, under the one planner lock).
    RealFFT fft(kFrame);
    const std::span<float> time = fft.real();
    const std::span<std::complex<float>> bins = fft.spectrum();
    // Frame f covers samples 512 f − 2,048 … 512 f − 1 of the sound, which is padded with 2,048 silent
    // samples at both ends.
    const auto transform = [&](std::size_t f) {
        const auto first = static_cast<std::ptrdiff_t>(f * kHop) - static_cast<std::ptrdiff_t>(kFrame);
        if (first >= 0 && static_cast<std::size_t>(first) + kFrame <= n) {
            const float* start = x.data() + first;
            for (std::size_t k = 0; k < kFrame; ++k) {
                time[k] = start[k] * w[k];
            }
        } else {
            for (std::size_t k = 0; k < kFrame; ++k) {
                const std::ptrdiff_t at = first + static_cast<std::ptrdiff_t>(k);
                time[k] = at >= 0 && static_cast<std::size_t>(at) < n ? x[static_cast<std::size_t>(at)] * w[k]
                                                                      : 0.0f;
            }
        }
        fft.forward();
    };
    const auto magnitude = [](std::complex<float> bin) {
        return std::sqrt(bin.real() * bin.real() + bin.imag() * bin.imag());
    };

    std::vector<double> loudness(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        transform(f);
        double sum = 0;
        for (const std::complex<float>& bin : bins) {
            sum += magnitude(bin);
        }
        loudness[f] = sum;
    }

    // The noise profile: the quietest fifth of the windows lying wholly inside the sound.
    std::vector<std::size_t> candidates;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t start = f * kHop;
        if (start >= kFrame && start <= n) {
            candidates.push_back(f);
        }
    }
    if (candidates.empty()) {
        candidates.resize(frames);
        std::iota(candidates.begin(), candidates.end(), std::size_t{0});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&loudness](std::size_t a, std::size_t b) { return loudness[a] < loudness[b]; });
    const std::size_t taken = candidates.size() > 4 ? candidates.size() / 5 : 1;
    std::vector<double> profile(kBins, 0.0);
    for (std::size_t i = 0; i < taken; ++i) {
        transform(candidates[i]);
        for (std::size_t b = 0; b < kBins; ++b) {
            profile[b] += magnitude(bins[b]);
        }
    }

    // Each bin's gain is r^e for r = |X| / (profile × over), at least the floor and at most 1. The floor
    // is reached below r = floor^(1/e), so the power is only taken between that and 1.
    const double over = 1.5 + 1.5 * amount;
    const double exponent = 2 + 2 * amount;
    const double floorGain = std::pow(10.0, -30.0 * amount / 20.0);
    const double floorRatio = std::pow(floorGain, 1.0 / exponent);
    const auto power = static_cast<float>(exponent);
    std::vector<double> threshold(kBins);
    for (std::size_t b = 0; b < kBins; ++b) {
        threshold[b] = std::max(profile[b] / static_cast<double>(taken) * over, 1e-9);
    }

    // Synthesis: gains that rise at once and fall gently, smoothed across neighbouring bins.
    std::vector<double> memory(kBins, 1.0);
    std::vector<double> raw(kBins);
    std::vector<double> gains(kBins);
    // Only the overlap-added samples that fall inside the sound are kept; they become the output.
    std::vector<float> out(n, 0.0f);
    const auto scale = 1.0f / static_cast<float>(kFrame);
    for (std::size_t f = 0; f < frames; ++f) {
        transform(f);
        for (std::size_t b = 0; b < kBins; ++b) {
            const double r = magnitude(bins[b]) / threshold[b];
            raw[b] = r >= 1 ? 1.0
                            : (r <= floorRatio
                                   ? floorGain
                                   : std::max(static_cast<double>(std::pow(static_cast<float>(r), power)),
                                              floorGain));
        }
        gains[0] = raw[0];
        gains[kBins - 1] = raw[kBins - 1];
        for (std::size_t b = 1; b + 1 < kBins; ++b) {
            gains[b] = (raw[b - 1] + 2 * raw[b] + raw[b + 1]) * 0.25;
        }
        for (std::size_t b = 0; b < kBins; ++b) {
            memory[b] = memory[b] < gains[b] ? gains[b] : 0.4 * gains[b] + 0.6 * memory[b];
            bins[b] *= static_cast<float>(memory[b]);
        }
        fft.inverse();
        const auto first = static_cast<std::ptrdiff_t>(f * kHop) - static_cast<std::ptrdiff_t>(kFrame);
        const std::size_t from = first < 0 ? static_cast<std::size_t>(-first) : 0;
        for (std::size_t k = from; k < kFrame; ++k) {
            const std::size_t at = static_cast<std::size_t>(first + static_cast<std::ptrdiff_t>(k));
            if (at >= n) {
                break;
            }
            out[at] += time[k] * scale * w[k];
        }
    }

    // Divide by the window power the frames laid on each sample, summed in frame order.
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t p = kFrame + j;
        const std::size_t firstFrame = (p - kFrame) / kHop + 1;
        const std::size_t lastFrame = std::min(p / kHop, frames - 1);
        float weight = 0;
        for (std::size_t f = firstFrame; f <= lastFrame; ++f) {
            const float v = w[p - f * kHop];
            weight += v * v;
        }
        out[j] = weight > 0.000001f ? out[j] / weight : 0.0f;
    }
    return out;
}

std::vector<float> shiftPitch(std::span<const float> x, std::size_t window, double rate) {
    std::vector<float> out(x.size(), 0.0f);
    if (window == 0) {
        return out;
    }
    const auto span = static_cast<double>(window);
    const double half = std::floor(span / 2);
    const bool evenWindow = window % 2 == 0;
    double delay = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        delay += rate;
        if (delay < 0) {
            delay += span;
        } else if (delay >= span) {
            delay -= span;
        }
        if (delay < 0 || delay >= span) { // a step of more than a window (only for tiny windows)
            delay = std::fmod(delay, span);
            delay = delay < 0 ? delay + span : delay;
        }
        // The delay already lies in 0 … W and the second tap half a window on; for an even window the
        // second gain sin²(π d2 / W) is cos²(π d1 / W), so one sine serves both.
        const double d1 = delay;
        const double d2 = delay + half >= span ? delay + half - span : delay + half;
        const double s1 = std::sin(std::numbers::pi * d1 / span);
        const double g1 = s1 * s1;
        double g2 = 1 - g1;
        if (!evenWindow) {
            const double s2 = std::sin(std::numbers::pi * d2 / span);
            g2 = s2 * s2;
        }
        const double at = static_cast<double>(i);
        out[i] = static_cast<float>(readInterpolated(x, at - d1) * g1 + readInterpolated(x, at - d2) * g2);
    }
    return out;
}

std::vector<float> overlapAddStretch(std::span<const float> x, std::size_t outputCount, std::size_t frame,
                                     std::span<const float> window, std::size_t hop, double ratio) {
    std::vector<float> sum(outputCount + frame, 0.0f);
    std::vector<float> weight(outputCount + frame, 0.0f);
    const std::size_t length = std::min(frame, window.size());
    const std::size_t step = std::max<std::size_t>(hop, 1);
    std::size_t t = 0;
    do {
        const auto start = static_cast<std::size_t>(std::trunc(ratio * static_cast<double>(t)));
        for (std::size_t k = 0; k < length && start + k < x.size(); ++k) {
            sum[t + k] += x[start + k] * window[k];
            weight[t + k] += window[k];
        }
        t += step;
    } while (t < outputCount);
    std::vector<float> out(outputCount);
    for (std::size_t j = 0; j < outputCount; ++j) {
        out[j] = weight[j] > 0.05f ? sum[j] / weight[j] : sum[j];
    }
    return out;
}

StudioRenderer::Output applyDenoise(StudioRenderer::Output output, double amount) {
    if (!(amount > 0.001) || output.left.size() <= kShortest) {
        return output;
    }
    const bool sameChannels = output.right == output.left;
    output.left = removeNoise(output.left, amount);
    output.right = sameChannels ? output.left : removeNoise(output.right, amount);
    return output;
}

StudioRenderer::Output applyPitch(StudioRenderer::Output output, double semitones) {
    if (!(std::abs(semitones) > 0.01)) {
        return output;
    }
    // Four octaves either way at most, so that the delay's step stays finite.
    const double rate = 1.0 - std::exp2(std::clamp(semitones, -48.0, 48.0) / 12.0);
    output.left = shiftPitch(output.left, 2400, rate);
    output.right = shiftPitch(output.right, 2400, rate);
    return output;
}

StudioRenderer::Output applyStretch(StudioRenderer::Output output, double speed) {
    const double r = std::isfinite(speed) ? std::clamp(speed, 0.5, 2.0) : 1.0;
    const std::size_t n = output.left.size();
    if (std::abs(r - 1) <= 0.005 || n <= kShortest) {
        return output;
    }
    const auto m = std::min(static_cast<std::size_t>(std::trunc(static_cast<double>(n) / r)),
                            StudioRenderer::kMaxSoundFrames);
    output.left = overlapAddStretch(output.left, m, kFrame, hannWindow(), kHop, r);
    output.right = overlapAddStretch(output.right, m, kFrame, hannWindow(), kHop, r);
    const double body = output.body >= 1 ? static_cast<double>(output.body) : static_cast<double>(n);
    output.body = static_cast<std::int64_t>(std::min(static_cast<double>(m), std::trunc(body / r)));
    return output;
}

} // namespace zav
