/*
 * Renders a stretch of audio as an RGBA picture, time running across and pitch rising upwards on a
 * logarithmic scale. The window and the row-to-bin tables are worked out once, then each column
 * transforms 2048 samples around its own centre and each row blends two neighbouring bins.
 * Loudness becomes opacity first and a shift towards white near the top. The samples are read as
 * 48 kHz, since no rate is passed in.
 */
#include "studio/viewcore/StudioSpectrogram.h"

#include "composition/engine/StudioFFT.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zav {

namespace {

constexpr std::size_t kSpectrogramSize = 2048;
constexpr double kSpectrogramRate = 48000;
constexpr double kLowestFrequency = 30;
// Top frequency over bottom one: 30 Hz times this is 20000 Hz.
constexpr double kFrequencyRatio = 2000.0 / 3.0;
// Rows also read the bin after their own, so the last start is 1022 and the magnitudes need 1024
// entries.
constexpr std::size_t kHighestBin = 1022;

std::uint8_t spectrogramByte(double value) {
    // Clamping comes before the cast, which drops the fraction: 254.9 becomes 254.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

} // namespace

std::optional<StudioSpectrogramImage> makeSpectrogramImage(std::span<const float> samples, int columns,
                                                           int rows, double from, double to, float red,
                                                           float green, float blue) {
    if (columns <= 0 || rows <= 0 || samples.size() <= 64) {
        return std::nullopt;
    }
    const FFTTables tables = makeFFTTables(kSpectrogramSize);
    std::vector<float> window(kSpectrogramSize);
    for (std::size_t j = 0; j < kSpectrogramSize; ++j) {
        // A Hann window fades both ends of the block to limit leakage between bins.
        window[j] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(j) /
                                                            static_cast<double>(kSpectrogramSize)));
    }

    // The bin each row reads and how far it lies toward the next one.
    std::vector<std::size_t> rowBin(static_cast<std::size_t>(rows));
    std::vector<float> rowFraction(static_cast<std::size_t>(rows));
    for (int k = 0; k < rows; ++k) {
        // A single row would divide by zero, so it takes the lowest frequency.
        const double exponent = rows > 1 ? static_cast<double>(k) / (rows - 1) : 0.0;
        const double frequency = kLowestFrequency * std::pow(kFrequencyRatio, exponent);
        // Bins are 23.4375 Hz apart, so 30 Hz lands at 1.28: bin 1, blended 28% towards bin 2.
        const double bin = std::min(frequency / (kSpectrogramRate / 2) * (kSpectrogramSize / 2.0),
                                    static_cast<double>(kHighestBin));
        rowBin[static_cast<std::size_t>(k)] = static_cast<std::size_t>(bin);
        rowFraction[static_cast<std::size_t>(k)] = static_cast<float>(bin - std::floor(bin));
    }

    StudioSpectrogramImage image;
    image.columns = columns;
    image.rows = rows;
    image.rgba.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 4, 0);
    const std::size_t stride = static_cast<std::size_t>(columns) * 4;

    std::vector<float> re(kSpectrogramSize);
    std::vector<float> im(kSpectrogramSize);
    std::vector<float> magnitude(kHighestBin + 2);
    const auto count = static_cast<double>(samples.size());
    const auto n = static_cast<std::int64_t>(samples.size());
    for (int m = 0; m < columns; ++m) {
        // `from` and `to` are fractions of the whole sample count, and the half puts the centre in
        // the middle of the column. With 48000 samples, 0 to 1 and 100 columns, the first centre
        // is 240 and its block starts at -784.
        const double centre = from * count + (to - from) * count * (m + 0.5) / columns;
        // The clamp keeps the cast to an integer defined. A centre that is not finite starts at
        // -4096, which puts the whole block before the first sample and leaves the column
        // transparent.
        const std::int64_t start = std::isfinite(centre)
                                       ? static_cast<std::int64_t>(std::clamp(centre, -9.0e15, 9.0e15)) - 1024
                                       : -4096;
        for (std::size_t j = 0; j < kSpectrogramSize; ++j) {
            const std::int64_t index = start + static_cast<std::int64_t>(j);
            float sample = 0;
            if (index >= 0 && index < n) {
                sample = samples[static_cast<std::size_t>(index)];
                if (!std::isfinite(sample)) {
                    sample = 0;
                }
            }
            re[j] = sample * window[j];
            // The transform overwrites both arrays, so the imaginary part must be cleared again
            // for each column.
            im[j] = 0;
        }
        fftInPlace(re, im, kSpectrogramSize, tables, -1);
        for (std::size_t b = 0; b < magnitude.size(); ++b) {
            magnitude[b] = std::sqrt(re[b] * re[b] + im[b] * im[b]);
        }
        for (int k = 0; k < rows; ++k) {
            const std::size_t bin = rowBin[static_cast<std::size_t>(k)];
            const double frac = rowFraction[static_cast<std::size_t>(k)];
            // The window sums to 1024, so a full-scale sine centred on a bin reaches 512 in an
            // unscaled transform, making 1 the 0 dB mark.
            const double value = ((1 - frac) * magnitude[bin] + frac * magnitude[bin + 1]) / 512;
            // Maps -80 dB to 0 and 0 dB to 1; the floor of 1e-7 keeps silence away from the
            // logarithm of zero.
            double level = (20 * std::log10(std::max(value, 1e-7)) + 80) / 80;
            double white = 0;
            if (level >= 1) {
                level = 1;
                white = 0.22;
            } else if (level >= 0) {
                white = std::max(level - 0.78, 0.0);
            } else {
                level = 0;
            }
            // Whitening starts at level 0.78 (-17.6 dB) and reaches at most 80%.
            const double mix = white / 0.22 * 0.8;
            // Opacity peaks at 0.95 from level 0.6 (-32 dB) upwards; level 0.3 gives 0.475.
            const double alpha = std::min(level / 0.6, 1.0) * 0.95;
            // Row 0 is the lowest frequency but the last line of the image, hence the flip.
            std::uint8_t* pixel = image.rgba.data() + static_cast<std::size_t>(rows - 1 - k) * stride +
                                  static_cast<std::size_t>(m) * 4;
            // Colours are stored premultiplied by alpha, so whatever draws the image must blend it
            // that way.
            pixel[0] = spectrogramByte((red + (1 - red) * mix) * alpha * 255);
            pixel[1] = spectrogramByte((green + (1 - green) * mix) * alpha * 255);
            pixel[2] = spectrogramByte((blue + (1 - blue) * mix) * alpha * 255);
            pixel[3] = spectrogramByte(alpha * 255);
        }
    }
    return image;
}

} // namespace zav
