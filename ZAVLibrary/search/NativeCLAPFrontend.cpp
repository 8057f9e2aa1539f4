/*
 * Turns audio samples into a table of log-mel values, one row per frame and one column per band.
 * Everything that does not depend on the audio is prepared at construction: the filter weights are
 * checked and stored in two layouts, the non-zero bin range of each band is found, and the window
 * is computed. features then fills a fixed-length window with the samples, and for each frame
 * applies the window, transforms, takes the power of each bin and projects it onto the bands.
 * Calls share that prepared state read-only and keep their buffers to themselves.
 */
#include "search/NativeCLAPFrontend.h"

#include "platform/Task.h"
#include "search/NativeAudioSearchFailure.h"
#include "platform/RealFFT.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <system_error>

namespace zav {

// The transform is FFTW's real-to-complex one of length 1,024 (platform/RealFFT): for a real frame it
// gives exactly bins 0 to 512 of the complex transform of the frame with a zero imaginary part,
// unscaled. Plans are made once per process under the planner's lock; each call has its own buffers.
struct NativeCLAPFrontend::State {
    // The projection reads byBand; this layout stays because filters() hands out a span into it.
    std::vector<float> filters; // bins × bands, row after row
    std::vector<float> byBand;  // the same weights, bands × bins, for the projection's inner loop
    std::vector<float> window;
    // For each band, the bins [first, last) outside which its filter weights are all zero, so the mel
    // projection skips the zeros without changing the sums.
    std::vector<std::pair<std::size_t, std::size_t>> support;
};

namespace {

// Checks the size but not the values; the constructor taking weights does that for both sources.
std::vector<float> readFilterFile(const std::filesystem::path& filterFile) {
    std::ifstream stream(filterFile, std::ios::binary);
    if (!stream) {
        throw Failure("The audio search filter bank \"" + filterFile.filename().string() +
                      "\" cannot be read.");
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)),
                                     std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw Failure("The audio search filter bank \"" + filterFile.filename().string() +
                      "\" cannot be read.");
    }
    if (bytes.size() != NativeCLAPFrontend::filterFileBytes) {
        throw NativeAudioSearchFailure(NativeAudioSearchFailure::Kind::invalidModel);
    }
    std::vector<float> filters(bytes.size() / 4);
    for (std::size_t i = 0; i < filters.size(); ++i) {
        // Built byte by byte, so the result is the same on a host of either byte order. The bytes
        // 00 00 80 3F give 0x3F800000, which is 1.0f.
        const std::uint32_t word = std::uint32_t{bytes[4 * i]} | (std::uint32_t{bytes[4 * i + 1]} << 8) |
                                   (std::uint32_t{bytes[4 * i + 2]} << 16) |
                                   (std::uint32_t{bytes[4 * i + 3]} << 24);
        filters[i] = std::bit_cast<float>(word);
    }
    return filters;
}

// On the Slaney scale both branches meet at 1,000 Hz, where 1000 / (200 / 3) is 15. Above it every
// factor of 6.4 adds 27 mel, so 6,400 Hz is 42.
double hzToMel(double hz, NativeCLAPFrontend::MelScale scale) {
    if (scale == NativeCLAPFrontend::MelScale::htk) {
        return 2595.0 * std::log10(1.0 + hz / 700.0);
    }
    constexpr double linearStep = 200.0 / 3;
    const double logStep = std::log(6.4) / 27;
    return hz < 1000 ? hz / linearStep : 15 + std::log(hz / 1000) / logStep;
}

// The inverse of hzToMel, so its constants must change together with those there: mel 42 leads
// back to 6,400 Hz.
double melToHz(double mel, NativeCLAPFrontend::MelScale scale) {
    if (scale == NativeCLAPFrontend::MelScale::htk) {
        return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
    }
    constexpr double linearStep = 200.0 / 3;
    const double logStep = std::log(6.4) / 27;
    return mel < 15 ? mel * linearStep : 1000 * std::exp(logStep * (mel - 15));
}

} // namespace

std::vector<float> NativeCLAPFrontend::melFilterBank(MelScale scale, double lowHz, double highHz) {
    // Band b rises from edge b to edge b + 1 and falls to edge b + 2, so 64 bands need 66 edges
    // and neighbours overlap. lowHz must be below highHz, or the slopes below divide by zero or
    // turn round.
    std::vector<double> edges(bands + 2);
    const double low = hzToMel(lowHz, scale);
    const double high = hzToMel(highHz, scale);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        edges[i] = melToHz(low + (high - low) * static_cast<double>(i) / static_cast<double>(bands + 1), scale);
    }
    std::vector<float> filters(bins * bands, 0.0f);
    for (std::size_t bin = 0; bin < bins; ++bin) {
        // Bins lie 46.875 Hz apart (48,000 / 1,024), so bin 512 stands at 24,000 Hz.
        const double hz = static_cast<double>(bin) * static_cast<double>(sampleRate) / frameLength;
        for (std::size_t band = 0; band < bands; ++band) {
            const double rising = (hz - edges[band]) / (edges[band + 1] - edges[band]);
            const double falling = (edges[band + 2] - hz) / (edges[band + 2] - edges[band + 1]);
            // The lower of the two slopes is the triangle, and it is negative outside it, hence
            // the clamp. With edges 100, 200 and 300, a bin at 150 Hz has slopes 0.5 and 1.5 and
            // gets 0.5.
            double weight = std::max(0.0, std::min(rising, falling));
            // A peak of 2 / width gives each triangle area 1: one 100 Hz wide peaks at 0.02.
            if (scale == MelScale::slaney) {
                weight = weight * 2 / (edges[band + 2] - edges[band]);
            }
            filters[bin * bands + band] = static_cast<float>(weight);
        }
    }
    return filters;
}

NativeCLAPFrontend::NativeCLAPFrontend(const std::filesystem::path& filterFile)
    : NativeCLAPFrontend(readFilterFile(filterFile)) {}

NativeCLAPFrontend::NativeCLAPFrontend(std::vector<float> filters) {
    if (filters.size() != bins * bands) {
        throw NativeAudioSearchFailure(NativeAudioSearchFailure::Kind::invalidModel);
    }
    auto state = std::make_unique<State>();
    state->filters = std::move(filters);
    // A weight that is not a number would pass through the melFloor clamp in features, because
    // std::max returns its first argument when the comparison fails.
    for (const float weight : state->filters) {
        if (!std::isfinite(weight)) {
            throw NativeAudioSearchFailure(NativeAudioSearchFailure::Kind::invalidModel);
        }
    }
    // Transposed, so that the projection reads one band's weights from neighbouring memory.
    state->byBand.resize(bins * bands);
    for (std::size_t bin = 0; bin < bins; ++bin) {
        for (std::size_t band = 0; band < bands; ++band) {
            state->byBand[band * bins + bin] = state->filters[bin * bands + band];
        }
    }
    state->support.resize(bands);
    for (std::size_t band = 0; band < bands; ++band) {
        // These starting values leave first above last for a band without any weight, which then
        // gets the empty range {0, 0}. last is one past the final non-zero bin: weights at bins 3
        // to 5 give [3, 6).
        std::size_t first = bins;
        std::size_t last = 0;
        for (std::size_t bin = 0; bin < bins; ++bin) {
            if (state->filters[bin * bands + band] != 0.0f) {
                first = std::min(first, bin);
                last = bin + 1;
            }
        }
        state->support[band] =
            first < last ? std::pair{first, last} : std::pair{std::size_t{0}, std::size_t{0}};
    }
    // Dividing by the full length, not by length − 1, makes the window periodic: value 0 is 0,
    // value 512 is 1, and value 1,023 equals value 1 instead of returning to 0.
    state->window.resize(frameLength);
    for (std::size_t i = 0; i < frameLength; ++i) {
        state->window[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                    static_cast<double>(frameLength)));
    }
    try {
        // Makes (or finds) the plan now, so that a transform that cannot be prepared fails creation.
        RealFFT prepared(frameLength);
    } catch (const std::exception&) {
        throw NativeAudioSearchFailure(NativeAudioSearchFailure::Kind::invalidModel);
    }
    state_ = std::move(state);
}

// Defaulted here, where State is complete, since unique_ptr must be able to delete it. A
// moved-from front end has no state, so filters, window and features must not be called on it.
NativeCLAPFrontend::~NativeCLAPFrontend() = default;
NativeCLAPFrontend::NativeCLAPFrontend(NativeCLAPFrontend&&) noexcept = default;
NativeCLAPFrontend& NativeCLAPFrontend::operator=(NativeCLAPFrontend&&) noexcept = default;

// The span points into the state and lasts as long as that does; moving the front end hands the
// state over without copying it.
std::span<const float> NativeCLAPFrontend::filters() const {
    return state_->filters;
}

std::span<const float> NativeCLAPFrontend::window() const {
    return state_->window;
}

std::vector<float> NativeCLAPFrontend::repeatPadded(std::span<const float> samples) {
    const std::size_t kept = std::min(samples.size(), windowSamples);
    std::vector<float> padded(windowSamples, 0.0f);
    if (kept == 0) {
        return padded;
    }
    // Whole copies alone are made: 200,000 samples go in twice and leave 80,000 zeros, while
    // anything above 240,000 goes in once.
    const std::size_t repeats = windowSamples / kept;
    for (std::size_t copy = 0; copy < repeats; ++copy) {
        std::copy_n(samples.begin(), kept, padded.begin() + static_cast<std::ptrdiff_t>(copy * kept));
    }
    return padded;
}

// Reflects once, which is enough for the positions features asks for, −512 to 480,511. Position −1
// reads sample 1, 480,000 reads 479,998, and 480,511 reads 479,487.
std::size_t NativeCLAPFrontend::reflectedIndex(std::ptrdiff_t position) {
    constexpr auto length = static_cast<std::ptrdiff_t>(windowSamples);
    if (position < 0) {
        return static_cast<std::size_t>(-position);
    }
    if (position >= length) {
        return static_cast<std::size_t>(2 * length - 2 - position);
    }
    return static_cast<std::size_t>(position);
}

std::vector<float> NativeCLAPFrontend::features(std::span<const float> samples, std::stop_token stop) const {
    if (samples.empty() ||
        !std::all_of(samples.begin(), samples.end(), [](float sample) { return std::isfinite(sample); })) {
        throw NativeAudioSearchFailure(NativeAudioSearchFailure::Kind::unreadable);
    }
    const std::vector<float> padded = repeatPadded(samples);
    const State& state = *state_;
    RealFFT transform(frameLength);
    std::vector<float> power(bins);
    std::vector<float> result(featureCount);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (frame % framesPerCancellationCheck == 0 && stop.stop_requested()) {
            throw CancellationError();
        }
        const std::span<float> input = transform.real();
        // Signed arithmetic, because the first frames begin before the window: frame 0 starts at
        // −512, frame 1 at −32 and frame 2 at 448.
        const std::ptrdiff_t start =
            static_cast<std::ptrdiff_t>(frame * hop) - static_cast<std::ptrdiff_t>(padding);
        // Frames 2 to 998 lie wholly inside the window and skip the index mapping; frames 0, 1,
        // 999 and 1,000 need reflection.
        if (start >= 0 &&
            start + static_cast<std::ptrdiff_t>(frameLength) <= static_cast<std::ptrdiff_t>(windowSamples)) {
            const float* source = padded.data() + start;
            for (std::size_t i = 0; i < frameLength; ++i) {
                input[i] = source[i] * state.window[i];
            }
        } else {
            for (std::size_t i = 0; i < frameLength; ++i) {
                input[i] = padded[reflectedIndex(start + static_cast<std::ptrdiff_t>(i))] * state.window[i];
            }
        }
        transform.forward();
        const std::span<const std::complex<float>> spectrum = transform.spectrum();
        for (std::size_t bin = 0; bin < bins; ++bin) {
            const float re = spectrum[bin].real();
            const float im = spectrum[bin].imag();
            power[bin] = re * re + im * im;
        }
        float* row = result.data() + frame * bands;
        for (std::size_t band = 0; band < bands; ++band) {
            const auto [first, last] = state.support[band];
            const float* weights = state.byBand.data() + band * bins;
            float energy = 0.0f;
            for (std::size_t bin = first; bin < last; ++bin) {
                energy += power[bin] * weights[bin];
            }
            // The floor keeps log10 away from zero: silence, or a band without weights, gives −100
            // dB, and an energy of 1 gives 0 dB.
            row[band] = 10.0f * std::log10(std::max(energy, melFloor));
        }
    }
    return result;
}

} // namespace zav
