/*
 * Measures the start of a sound and describes it in a few numbers: level, attack, silence, change
 * from start to end, spectral centre and flatness. Reading checks the format, takes a limited
 * number of frames, mixes them to mono and hands them to the analysis. That first works on the
 * samples and then averages the spectra of overlapping windowed blocks, using the in-place
 * transform. The transform's tables are shared by all callers and built once per length. The JSON
 * functions carry the same eight fields both ways.
 */
#include "storage/analysis/AcousticProfile.h"

#include "platform/AudioFileReader.h"
#include "storage/analysis/AudioFileStart.h"
#include "storage/analysis/LogSum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace zav {
namespace {

constexpr std::size_t kSpectrumSize = 1024;
// Half the block size, so neighbouring blocks overlap by half.
constexpr std::size_t kSpectrumHop = 512;
// Only the lower half of the transform is used: for real input the upper half mirrors it.
constexpr std::size_t kSpectrumBins = 512;

// The bit-reversal order and the twiddle runs of one transform length. The twiddles are made by the
// same repeated multiplication the transform describes, once per length instead of once per block,
// which gives the very same values.
struct FFTTables {
    std::vector<std::uint32_t> reversed;
    // For block size 2^s (s = 1 … log2 n), twiddles j = 0 … 2^(s−1) − 1 at offset 2^(s−1) − 1.
    std::vector<double> twiddleReal;
    std::vector<double> twiddleImaginary;
};

// `n` must be a power of two, as countr_zero gives log2 n only then; complexFFTInPlace checks this
// beforehand.
FFTTables makeTables(std::size_t n) {
    FFTTables tables;
    const int bits = std::countr_zero(n);
    tables.reversed.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t j = 0;
        for (int b = 0; b < bits; ++b) {
            // Bit b of i lands at the mirrored place. For n = 8, 1 (001) maps to 4 (100) and 3
            // (011) to 6 (110).
            j |= static_cast<std::uint32_t>((i >> b) & 1u) << (bits - 1 - b);
        }
        tables.reversed[i] = j;
    }
    // The runs of all block sizes add up to n − 1 entries: for n = 8 they are 1 + 2 + 4 = 7, at
    // offsets 0, 1 and 3.
    tables.twiddleReal.resize(n > 1 ? n - 1 : 0);
    tables.twiddleImaginary.resize(tables.twiddleReal.size());
    for (std::size_t size = 2; size <= n; size *= 2) {
        const double theta = -2.0 * std::numbers::pi / static_cast<double>(size);
        const double stepReal = std::cos(theta);
        const double stepImaginary = std::sin(theta);
        double tr = 1.0;
        double ti = 0.0;
        const std::size_t offset = size / 2 - 1;
        for (std::size_t j = 0; j < size / 2; ++j) {
            tables.twiddleReal[offset + j] = tr;
            tables.twiddleImaginary[offset + j] = ti;
            // Both parts are worked out before either is replaced, because each needs the old tr
            // and ti.
            const double nextReal = tr * stepReal - ti * stepImaginary;
            const double nextImaginary = tr * stepImaginary + ti * stepReal;
            tr = nextReal;
            ti = nextImaginary;
        }
    }
    return tables;
}

// The slot is log2 n, so 1024 uses slot 10. call_once lets threads ask for the same length at the
// same time; one builds the tables and the others wait. Afterwards the tables are only read.
const FFTTables& tablesFor(std::size_t n) {
    static std::array<std::once_flag, 64> once;
    static std::array<std::unique_ptr<const FFTTables>, 64> tables;
    const int bits = std::countr_zero(n);
    std::call_once(once[static_cast<std::size_t>(bits)], [&] {
        tables[static_cast<std::size_t>(bits)] = std::make_unique<FFTTables>(makeTables(n));
    });
    return *tables[static_cast<std::size_t>(bits)];
}

// The butterflies of one block: a = x[j], b = x[j + half] become a + t·b and a − t·b. Two pairs at a
// time in 128-bit vectors where the block allows; each lane does exactly the scalar arithmetic, so the
// results are the same to the last bit.
void butterflies(double* re, double* im, std::size_t half, const double* twiddleReal,
                 const double* twiddleImaginary) {
    // Loads and stores through memcpy: the arrays are only 8-byte aligned, and Clang keeps a vector
    // type's own 16-byte alignment whatever a typedef asks, so a plain dereference would fault.
    using Pair = double __attribute__((vector_size(16)));
    const auto load = [](const double* from) {
        Pair value;
        std::memcpy(&value, from, sizeof value);
        return value;
    };
    const auto store = [](double* to, Pair value) { std::memcpy(to, &value, sizeof value); };
    double* bRe = re + half;
    double* bIm = im + half;
    std::size_t j = 0;
    // Block halves are powers of two, so this loop covers everything except half = 1, which falls
    // to the scalar loop below.
    for (; j + 2 <= half; j += 2) {
        const Pair tr = load(twiddleReal + j);
        const Pair ti = load(twiddleImaginary + j);
        const Pair br = load(bRe + j);
        const Pair bi = load(bIm + j);
        const Pair ar = load(re + j);
        const Pair ai = load(im + j);
        const Pair productReal = tr * br - ti * bi;
        const Pair productImaginary = tr * bi + ti * br;
        store(re + j, ar + productReal);
        store(im + j, ai + productImaginary);
        store(bRe + j, ar - productReal);
        store(bIm + j, ai - productImaginary);
    }
    for (; j < half; ++j) {
        const double productReal = twiddleReal[j] * bRe[j] - twiddleImaginary[j] * bIm[j];
        const double productImaginary = twiddleReal[j] * bIm[j] + twiddleImaginary[j] * bRe[j];
        // The old a values are kept, since re[j] and im[j] are overwritten before b is computed
        // from them.
        const double ar = re[j];
        const double ai = im[j];
        re[j] = ar + productReal;
        im[j] = ai + productImaginary;
        bRe[j] = ar - productReal;
        bIm[j] = ai - productImaginary;
    }
}

const std::array<double, kSpectrumSize>& hannWindow() {
    static const std::array<double, kSpectrumSize> window = [] {
        std::array<double, kSpectrumSize> w{};
        for (std::size_t i = 0; i < kSpectrumSize; ++i) {
            // Divided by the full size, not by size − 1, so the window is periodic: it is 0 at
            // index 0, 1 at 512, and would reach 0 again at 1024.
            w[i] = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(kSpectrumSize)));
        }
        return w;
    }();
    return window;
}

// NaN and infinities count as silence, as a single one would otherwise spoil every sum it enters.
float magnitude(float sample) {
    return std::isfinite(sample) ? std::fabs(sample) : 0.0f;
}

} // namespace

void complexFFTInPlace(std::span<double> real, std::span<double> imaginary) {
    const std::size_t n = real.size();
    if (imaginary.size() != n) {
        throw std::invalid_argument("complexFFTInPlace: the two lists differ in length");
    }
    // A list of one value is its own transform. An empty list also ends here and so never reaches
    // the power-of-two check, which 0 would fail.
    if (n <= 1) {
        return;
    }
    if (!std::has_single_bit(n)) {
        throw std::invalid_argument("complexFFTInPlace: the length is not a power of two");
    }
    const FFTTables& tables = tablesFor(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = tables.reversed[i];
        // Each pair is swapped once, from its lower index; swapping at both indices would undo the
        // exchange.
        if (i < j) {
            std::swap(real[i], real[j]);
            std::swap(imaginary[i], imaginary[j]);
        }
    }
    double* re = real.data();
    double* im = imaginary.data();
    // Sizes must grow, because each pass joins the half-size transforms left by the pass before:
    // 2, 4, 8 for n = 8.
    for (std::size_t size = 2; size <= n; size *= 2) {
        const std::size_t half = size / 2;
        // The same offset as in makeTables: the run for block size 2 × half begins at half − 1.
        const double* twiddleReal = tables.twiddleReal.data() + (half - 1);
        const double* twiddleImaginary = tables.twiddleImaginary.data() + (half - 1);
        for (std::size_t start = 0; start < n; start += size) {
            butterflies(re + start, im + start, half, twiddleReal, twiddleImaginary);
        }
    }
}

AcousticProfile AcousticProfile::neutral(double seconds) {
    AcousticProfile profile;
    // Only the duration is set; the other fields keep their member defaults.
    profile.seconds = seconds;
    return profile;
}

AcousticProfile AcousticProfile::analyze(std::span<const float> x, double sampleRate, double seconds) {
    AcousticProfile profile = neutral(seconds);
    const std::size_t n = x.size();
    float peak = 0.0f;
    std::size_t peakIndex = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float a = magnitude(x[i]);
        // The strict comparison keeps the first of several equal peaks.
        if (a > peak) {
            peak = a;
            peakIndex = i;
        }
    }
    // Too short or practically silent sounds stay neutral apart from their duration. Past this
    // point the peak can be divided by, and a tenth of the samples is at least 6.
    if (n < 65 || peak <= 0.00001f) {
        return profile;
    }
    // A thousandth of the peak, which is 60 dB below it, so what counts as quiet follows the
    // sound's own loudness.
    const float threshold = peak * 0.001f;
    std::size_t quiet = 0;
    double energy = 0.0;
    // n stands for "not found yet". The peak itself passes the threshold, so an onset is found at
    // the peak or before it.
    std::size_t onsetIndex = n;
    for (std::size_t i = 0; i < n; ++i) {
        const float a = magnitude(x[i]);
        if (a < threshold) {
            ++quiet;
        } else if (onsetIndex == n) {
            onsetIndex = i;
        }
        energy += static_cast<double>(a) * static_cast<double>(a);
    }
    const double count = static_cast<double>(n);
    const double rms = std::sqrt(energy / count);
    // Relative to the peak, so a change of gain does not alter it: a constant signal gives 1, a
    // long sine about 0.71.
    profile.level = rms / static_cast<double>(peak);
    // With the onset at 100 and the peak at 541, 441 frames at 44100 Hz make 10 ms.
    const double attackFrames = peakIndex > onsetIndex ? static_cast<double>(peakIndex - onsetIndex) : 0.0;
    profile.attackMs = attackFrames / sampleRate * 1000.0;
    profile.silence = static_cast<double>(quiet) / count;

    // With 1000 samples, the head is 0 to 99 and the tail 900 to 999.
    const std::size_t tenth = n / 10;
    double head = 0.0;
    double tail = 0.0;
    for (std::size_t i = 0; i < tenth; ++i) {
        head += magnitude(x[i]);
        tail += magnitude(x[n - tenth + i]);
    }
    const double headMean = head / static_cast<double>(tenth);
    const double tailMean = tail / static_cast<double>(tenth);
    // Rising means that the tail's mean is more than 1.6 times the head's. Means of 0.1 and 0.2
    // give true and a shape of 2; the floor in the next line avoids a division by zero after a
    // silent head.
    profile.rising = headMean * 1.6 < tailMean;
    profile.shape = tailMean / std::max(headMean, 1e-9);

    // Too short for a single block, so centroid and flatness keep their neutral values.
    if (n < kSpectrumSize) {
        return profile;
    }
    const auto& window = hannWindow();
    std::vector<double> re(kSpectrumSize);
    std::vector<double> im(kSpectrumSize);
    double flatnessSum = 0.0;
    std::size_t counted = 0;
    double weightedSum = 0.0;
    double magnitudeSum = 0.0;
    std::vector<double> magnitudes(kSpectrumBins);
    // Tested once for the whole input, so that the usual case needs no check per sample in the
    // block loop.
    const bool allFinite =
        std::all_of(x.begin(), x.end(), [](float sample) { return std::isfinite(sample); });
    // Only full blocks are taken: 2048 samples give starts at 0, 512 and 1024, and a shorter
    // remainder is left out.
    for (std::size_t start = 0; start + kSpectrumSize <= n; start += kSpectrumHop) {
        if (allFinite) {
            for (std::size_t i = 0; i < kSpectrumSize; ++i) {
                re[i] = window[i] * static_cast<double>(x[start + i]);
            }
        } else {
            for (std::size_t i = 0; i < kSpectrumSize; ++i) {
                const float sample = x[start + i];
                re[i] = window[i] * static_cast<double>(std::isfinite(sample) ? sample : 0.0f);
            }
        }
        // The transform leaves its results in `im`, so it has to be cleared for every block.
        std::fill(im.begin(), im.end(), 0.0);
        complexFFTInPlace(re, im);
        for (std::size_t k = 0; k < kSpectrumBins; ++k) {
            // The small offset keeps the logarithm finite for an empty bin.
            magnitudes[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]) + 1e-12;
        }
        double linear = 0.0;
        LogSum logarithmic;
        double weighted = 0.0;
        for (std::size_t k = 0; k < kSpectrumBins; ++k) {
            const double m = magnitudes[k];
            linear += m;
            logarithmic.add(m);
            weighted += static_cast<double>(k) * m;
        }
        // An all-zero block sums only the offsets, 512 × 1e-12, which is below this limit, so
        // digital silence does not count as flat. Flatness is the geometric mean over the
        // arithmetic mean: near 1 for an even spectrum, near 0 for a few strong bins.
        if (linear > 1e-9) {
            const double bins = static_cast<double>(kSpectrumBins);
            flatnessSum += std::exp(logarithmic.value() / bins) / (linear / bins);
            ++counted;
        }
        // Summed over all blocks before dividing, so loud blocks weigh more in the centroid,
        // whereas flatness counts each counted block equally.
        weightedSum += weighted;
        magnitudeSum += linear;
    }
    // Turns the mean bin into Hz. At 44100 Hz a bin is about 43.07 Hz wide, so a mean bin of 100
    // gives about 4307 Hz.
    profile.centroid = magnitudeSum > 0
                           ? (sampleRate / static_cast<double>(kSpectrumSize)) * (weightedSum / magnitudeSum)
                           : 0.0;
    profile.flatness = counted > 0 ? flatnessSum / static_cast<double>(counted) : 1.0;
    return profile;
}

std::optional<AcousticProfile> AcousticProfile::read(const std::filesystem::path& file) {
    const std::unique_ptr<AudioFileReader> reader = openAudioFileForAnalysis(file);
    return reader ? read(*reader) : std::nullopt;
}

std::optional<AcousticProfile> AcousticProfile::read(AudioFileReader& reader) {
    const AudioFileFormat format = reader.format();
    const double rate = format.sampleRate;
    // Written as !(rate > 0) so that a NaN rate is refused too. A missing frame count is accepted,
    // but a stated one must be positive.
    if (!(rate > 0) || format.channelCount == 0 || (format.frameCount && *format.frameCount <= 0)) {
        return std::nullopt;
    }
    double wantedFrames = rate * kAcousticProfileSeconds;
    // A stated length lowers the request for short files; without one the full time span is asked
    // for.
    if (format.frameCount) {
        wantedFrames = std::min(wantedFrames, static_cast<double>(*format.frameCount));
    }
    const auto wanted = static_cast<std::size_t>(wantedFrames);
    const AudioFileStart start = readAudioStartInChunks(reader, wanted);
    // The same limit as in analyze, but here too few frames give no profile at all instead of a
    // neutral one.
    if (start.frames <= 64) {
        return std::nullopt;
    }
    // `seconds` is the whole file's, also for a container that states no length.
    const std::int64_t fileFrames = wholeFrameCount(reader, start, wanted);
    std::vector<float> storage;
    return analyze(monoByMean(start.channels, start.frames, storage), rate,
                   static_cast<double>(fileFrames) / rate);
}

nlohmann::ordered_json AcousticProfile::toJSON() const {
    // The ordered type keeps the keys in the order they are added below.
    nlohmann::ordered_json value;
    value["seconds"] = seconds;
    value["level"] = level;
    value["centroid"] = centroid;
    value["flatness"] = flatness;
    value["attackMs"] = attackMs;
    value["rising"] = rising;
    value["shape"] = shape;
    value["silence"] = silence;
    return value;
}

// All or nothing: a missing field or one of the wrong type gives no profile, while additional keys
// are ignored.
std::optional<AcousticProfile> AcousticProfile::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    AcousticProfile profile;
    // Each key is paired with the address of its field in the local profile, so one loop checks
    // and fills all the numbers. Whole numbers are accepted as well, so "seconds": 2 reads as 2.0.
    const std::pair<const char*, double*> numbers[] = {
        {"seconds", &profile.seconds},   {"level", &profile.level},       {"centroid", &profile.centroid},
        {"flatness", &profile.flatness}, {"attackMs", &profile.attackMs}, {"shape", &profile.shape},
        {"silence", &profile.silence}};
    for (const auto& [key, field] : numbers) {
        const auto found = value.find(key);
        if (found == value.end() || !found->is_number()) {
            return std::nullopt;
        }
        *field = found->get<double>();
    }
    // Handled apart from the numbers because it must be a real boolean; 0 or 1 is refused.
    const auto rising = value.find("rising");
    if (rising == value.end() || !rising->is_boolean()) {
        return std::nullopt;
    }
    profile.rising = rising->get<bool>();
    return profile;
}

} // namespace zav
