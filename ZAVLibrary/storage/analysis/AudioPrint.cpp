/*
 * Turns mono samples into a byte print of eight band levels per time step, and compares two such
 * prints. Each step is windowed, transformed, summed into bands and put in decibels; only when all
 * steps are done is the loudest value known, and the bytes are scaled against it. Reading a file
 * leads through the shared start reader and the scaled-sum mix into that computation. Comparing
 * first trims both prints to their active parts, then slides one over the other and keeps the
 * shift with the highest correlation. There is no shared mutable state: the window table is built
 * once and then only read.
 */
#include "storage/analysis/AudioPrint.h"

#include "platform/AudioFileReader.h"
#include "storage/analysis/AudioFileStart.h"
#include "platform/RealFFT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace zav {
namespace {

constexpr std::size_t kFFTSize = 1024;
constexpr std::size_t kHalf = kFFTSize / 2;
constexpr std::size_t kFrameBytes = AudioPrint::kBands;
// Half of the byte scale: a value 20 dB below the top scales to 127.5, which rounds to about 128.
constexpr std::uint8_t kActiveValue = 128;
// Five frames of about 20 ms let two prints be offset by some 100 ms either way.
constexpr int kMaxShift = 5;

// The normalized periodic Hann window (RMS 1) the prints were made with.
const std::array<float, kFFTSize>& normalizedHann() {
    static const std::array<float, kFFTSize> window = [] {
        std::array<float, kFFTSize> w{};
        for (std::size_t i = 0; i < kFFTSize; ++i) {
            // The mean square of 1 − cos over a whole period is 1.5, and 0.8165² × 1.5 is about 1,
            // which gives the RMS of 1.
            w[i] =
                static_cast<float>(0.8165 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                            static_cast<double>(kFFTSize))));
        }
        return w;
    }();
    return window;
}

// Spaces nine edges evenly in pitch from 100 Hz up to 5000 Hz, or to 95% of half the sample rate
// if that is lower. At 48000 Hz the edges begin at bins 2, 3 and 5 and end at 106.
std::array<std::size_t, AudioPrint::kBands + 1> bandEdges(double sampleRate) {
    const double base = std::min(sampleRate * 0.5 * 0.95, 5000.0) / 100.0;
    std::array<std::size_t, AudioPrint::kBands + 1> edges{};
    for (std::size_t k = 0; k <= AudioPrint::kBands; ++k) {
        const double frequency = 100.0 * std::pow(base, static_cast<double>(k) / 8.0);
        const double bin = std::floor(frequency * static_cast<double>(kFFTSize) / sampleRate);
        // Clamping to 1..511 leaves out the DC bin and keeps every index inside the `power` array.
        edges[k] = bin < 1.0                              ? 1
                   : bin > static_cast<double>(kHalf - 1) ? kHalf - 1
                                                          : static_cast<std::size_t>(bin);
    }
    return edges;
}

} // namespace

std::optional<AudioPrint> AudioPrint::compute(std::span<const float> x, double sampleRate) {
    // Written as a negation so that NaN is turned away as well.
    if (!(sampleRate > 0)) {
        return std::nullopt;
    }
    const double hopFrames = std::floor(sampleRate * 0.02);
    // The hop is 882 samples at 44100 Hz and 960 at 48000 Hz. The floor of 1 keeps the division
    // below from dividing by zero at tiny rates.
    const std::size_t hop = hopFrames < 2 ? 1 : static_cast<std::size_t>(hopFrames);
    const std::size_t n = x.size();
    if (n < 256) {
        return std::nullopt;
    }
    RealFFT fft(kFFTSize);
    const auto& window = normalizedHann();
    const auto edges = bandEdges(sampleRate);
    // Rounded up, so a last partial hop gets a frame too and each `start` lies below `n`. At 48000
    // Hz, 384000 samples give 400 frames, or 3200 bytes.
    const std::size_t frames = (n + hop - 1) / hop;
    std::vector<float> decibels;
    decibels.reserve(frames * kBands);
    const std::span<float> input = fft.real();
    const std::span<std::complex<float>> spectrum = fft.spectrum();
    std::array<float, kHalf> power{};
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::size_t start = frame * hop;
        const std::size_t available = std::min(kFFTSize, n - start);
        for (std::size_t i = 0; i < available; ++i) {
            const float sample = x[start + i];
            input[i] = (std::isfinite(sample) ? sample : 0.0f) * window[i];
        }
        // The last frames run past the end of the samples; without the zeros the transform would
        // take in whatever the buffer held before.
        std::fill(input.begin() + static_cast<std::ptrdiff_t>(available), input.end(), 0.0f);
        fft.forward();
        // The packed real transform the prints were made with gives twice the plain DFT, so its
        // powers are four times |X[k]|²; matching that keeps the silence test at −100 dB meaningful.
        for (std::size_t k = 1; k < kHalf; ++k) {
            power[k] = 4.0f * std::norm(spectrum[k]);
        }
        for (std::size_t band = 0; band < kBands; ++band) {
            const std::size_t from = edges[band];
            // Neighbouring edges can fall on the same bin: at 192000 Hz the first two are both 1.
            // The band then still takes one bin, and since `from` is at most 511, `to` stays
            // within the array.
            const std::size_t to = std::max(edges[band + 1], from + 1);
            float energy = 0.0f;
            for (std::size_t k = from; k < to; ++k) {
                energy += power[k];
            }
            // The small addend keeps the logarithm finite: zero energy comes out as −120 dB, below
            // the silence limit.
            decibels.push_back(10.0f * std::log10(energy + 1e-12f));
        }
    }
    float top = -std::numeric_limits<float>::infinity();
    for (const float value : decibels) {
        top = std::max(top, value);
    }
    if (decibels.empty() || !(top > -100.0f)) {
        return std::nullopt;
    }
    AudioPrint print;
    print.values.reserve(decibels.size());
    for (const float value : decibels) {
        // The loudest value maps to 255, one 30 dB lower to 63.75 and so 64, and anything 40 dB or
        // more below to 0 after clamping. Being relative to `top`, the bytes hardly change with
        // overall volume.
        const double scaled = std::round((value - (top - 40.0f)) / 40.0f * 255.0f);
        print.values.push_back(static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0)));
    }
    return print;
}

std::optional<AudioPrint> AudioPrint::read(const std::filesystem::path& file) {
    const std::unique_ptr<AudioFileReader> reader = openAudioFileForAnalysis(file);
    return reader ? read(*reader) : std::nullopt;
}

std::optional<AudioPrint> AudioPrint::read(AudioFileReader& reader) {
    const AudioFileFormat format = reader.format();
    if (!(format.sampleRate > 0) || (format.frameCount && *format.frameCount <= 0)) {
        return std::nullopt;
    }
    double wanted = format.sampleRate * kSeconds;
    if (format.frameCount) {
        wanted = std::min(wanted, static_cast<double>(*format.frameCount));
    }
    // The cap comes before the cast because converting a double that is out of range is undefined.
    // The cast truncates, so a rate below 0.125 Hz gives 0 frames.
    const auto frames = static_cast<std::uint32_t>(
        std::min(wanted, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    if (frames == 0) {
        return std::nullopt;
    }
    const std::optional<AudioFileStart> start = readAudioStartOnce(reader, frames);
    if (!start) {
        return std::nullopt;
    }
    std::vector<float> storage;
    // The mono view may point into `start` or `storage`, so both have to outlive this call.
    return compute(monoByScaledSum(start->channels, start->frames, storage), format.sampleRate);
}

std::optional<AudioPrint> AudioPrint::fromData(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() % kFrameBytes != 0) {
        return std::nullopt;
    }
    return AudioPrint{std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

std::vector<std::uint8_t> AudioPrint::activeFrames(const AudioPrint& print) {
    const std::vector<std::uint8_t>& values = print.values;
    if (values.size() < kFrameBytes) {
        return {};
    }
    const std::size_t frames = values.size() / kFrameBytes;
    const auto isActive = [&](std::size_t frame) {
        const auto begin = values.begin() + static_cast<std::ptrdiff_t>(frame * kFrameBytes);
        return std::any_of(begin, begin + kFrameBytes, [](std::uint8_t v) { return v >= kActiveValue; });
    };
    std::size_t first = 0;
    while (first < frames && !isActive(first)) {
        ++first;
    }
    if (first == frames) {
        return {};
    }
    std::size_t last = frames - 1;
    // Needs no lower bound, since it stops at `first` at the latest. With activity only in frames
    // 3 and 7, frames 3 to 7 are returned, 40 bytes.
    while (!isActive(last)) {
        --last;
    }
    return std::vector<std::uint8_t>(values.begin() + static_cast<std::ptrdiff_t>(first * kFrameBytes),
                                     values.begin() + static_cast<std::ptrdiff_t>((last + 1) * kFrameBytes));
}

std::optional<AudioPrint::Comparison> AudioPrint::compare(const AudioPrint& first, const AudioPrint& second) {
    const std::vector<std::uint8_t> a = activeFrames(first);
    const std::vector<std::uint8_t> b = activeFrames(second);
    if (a.empty() || b.empty()) {
        return std::nullopt;
    }
    const auto aFrames = static_cast<std::int64_t>(a.size() / kFrameBytes);
    const auto bFrames = static_cast<std::int64_t>(b.size() / kFrameBytes);
    const auto shorter = static_cast<double>(std::min(aFrames, bFrames));
    const auto longer = static_cast<double>(std::max(aFrames, bFrames));
    // With 100 frames in the longer part, the shorter needs at least 83. The 2 frames of slack
    // matter mostly for very short sounds.
    if (longer * 0.85 - 2.0 > shorter) {
        return std::nullopt;
    }
    // For 83 frames this is 70 − 1 = 69 pairs. The minimum of 1 also makes the loop skip empty or
    // negative overlaps, so the casts and the division by `n` below are sound.
    const std::int64_t needed =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(shorter * 0.85)) - 1, 1);
    std::optional<Comparison> best;
    for (int shift = -kMaxShift; shift <= kMaxShift; ++shift) {
        // Frame i of the second pairs with frame i + shift of the first.
        const std::int64_t from = std::max<std::int64_t>(0, -shift);
        // With 100 frames in `a` and 83 in `b`, shift −5 pairs frames 5 to 82 of `b` with 0 to 77
        // of `a`, 78 pairs.
        const std::int64_t to = std::min<std::int64_t>(bFrames, aFrames - shift);
        const std::int64_t pairs = to - from;
        if (pairs < needed) {
            continue;
        }
        double sumU = 0, sumV = 0, sumUU = 0, sumVV = 0, sumUV = 0, sumAbs = 0;
        const std::size_t bStart = static_cast<std::size_t>(from) * kFrameBytes;
        const std::size_t aStart = static_cast<std::size_t>(from + shift) * kFrameBytes;
        const std::size_t count = static_cast<std::size_t>(pairs) * kFrameBytes;
        for (std::size_t i = 0; i < count; ++i) {
            const double u = b[bStart + i];
            const double v = a[aStart + i];
            sumU += u;
            sumV += v;
            sumUU += u * u;
            sumVV += v * v;
            sumUV += u * v;
            sumAbs += std::fabs(u - v);
        }
        const double n = static_cast<double>(count);
        const double covariance = sumUV - sumU * sumV / n;
        const double spread = (sumVV - sumV * sumV / n) * (sumUU - sumU * sumU / n);
        // Without variation in one of the stretches the correlation is undefined and counts as 1;
        // only `difference` then tells the two apart.
        const double correlation = spread > 1e-9 ? covariance / std::sqrt(spread) : 1.0;
        // One byte step is 40 ÷ 255 dB, so a mean gap of 51 steps is 8 dB.
        const double difference = (sumAbs / n) * 40.0 / 255.0;
        // Correlation alone decides, so `difference` belongs to the chosen shift and need not be
        // the smallest. On a tie the earlier, more negative shift stays.
        if (!best || correlation > best->correlation) {
            best = Comparison{correlation, difference};
        }
    }
    return best;
}

} // namespace zav
