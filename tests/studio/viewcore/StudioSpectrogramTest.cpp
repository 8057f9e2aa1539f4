#include "studio/viewcore/StudioSpectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace zav {
namespace {

std::vector<float> sine(double frequency, std::size_t count, double amplitude = 1) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / 48000));
    }
    return samples;
}

const std::uint8_t* pixel(const StudioSpectrogramImage& image, int column, int row) {
    return image.rgba.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(image.columns) +
                                static_cast<std::size_t>(column)) *
                                   4;
}

// The row (from the top) whose frequency lies nearest `frequency`.
int rowNearest(double frequency, int rows) {
    int best = 0;
    double bestDistance = 1e9;
    for (int k = 0; k < rows; ++k) {
        const double f = 30 * std::pow(2000.0 / 3, static_cast<double>(k) / (rows - 1));
        if (std::abs(f - frequency) < bestDistance) {
            bestDistance = std::abs(f - frequency);
            best = k;
        }
    }
    return rows - 1 - best;
}

TEST(StudioSpectrogram, noPictureWithoutColumnsRowsOrEnoughSamples) {
    const std::vector<float> samples = sine(1000, 4800);
    EXPECT_FALSE(makeSpectrogramImage(samples, 0, 192, 0, 1, 0, 0, 1));
    EXPECT_FALSE(makeSpectrogramImage(samples, 10, 0, 0, 1, 0, 0, 1));
    EXPECT_FALSE(makeSpectrogramImage(std::vector<float>(64, 0.5f), 10, 192, 0, 1, 0, 0, 1));
    const auto image = makeSpectrogramImage(std::vector<float>(65, 0.5f), 10, 192, 0, 1, 0, 0, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->columns, 10);
    EXPECT_EQ(image->rows, 192);
    EXPECT_EQ(image->rgba.size(), 10u * 192 * 4);
}

TEST(StudioSpectrogram, silenceIsTransparent) {
    std::vector<float> samples(48000, 0.0f);
    samples[100] = std::numeric_limits<float>::quiet_NaN(); // read as silence, not spread over the column
    const auto image = makeSpectrogramImage(samples, 40, 24, 0, 1, 0.2f, 0.4f, 1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(
        std::all_of(image->rgba.begin(), image->rgba.end(), [](std::uint8_t byte) { return byte == 0; }));
}

TEST(StudioSpectrogram, aFullScaleSineIsANearWhiteLineAtItsRow) {
    const int rows = 192;
    const float red = 0.0f, green = 0.4f, blue = 1.0f;
    const auto image = makeSpectrogramImage(sine(1000, 48000), 16, rows, 0, 1, red, green, blue);
    ASSERT_TRUE(image);
    const int row = rowNearest(1000, rows);
    // Away from the ends (where the frame runs into silence) the line is 0.95 opaque and mostly white.
    const std::uint8_t* line = pixel(*image, 8, row);
    EXPECT_EQ(line[3], 242) << "0.95 × 255";
    EXPECT_GE(line[0], 170) << "red rises from 0 toward white";
    EXPECT_LE(line[0], line[3]) << "premultiplied: no component above the alpha";
    EXPECT_LE(line[2], line[3]);
    // Far from the line the picture fades out.
    const std::uint8_t* far = pixel(*image, 8, rowNearest(12000, rows));
    EXPECT_LT(far[3], line[3]);
    // Low frequencies are at the bottom: 1 kHz lies in the lower half of a 30 Hz … 20 kHz scale.
    EXPECT_GT(row, rows / 3);
}

TEST(StudioSpectrogram, theFrameTreatsSamplesPastTheEndsAsSilence) {
    // A quiet tone, so levels are not clipped at the top of the ramp. A frame centred on the first sample
    // reads the same as the frame centred 1,024 samples into the tone with 1,024 zeros put before it; the
    // same at the end.
    const std::vector<float> tone = sine(700, 4096, 0.01);
    std::vector<float> padded(1024, 0.0f);
    padded.insert(padded.end(), tone.begin(), tone.end());
    padded.insert(padded.end(), 1024, 0.0f);
    const auto atStart = makeSpectrogramImage(tone, 3, 96, 0, 0, 1, 0.5f, 0);
    const auto paddedStart = makeSpectrogramImage(padded, 3, 96, 1024.0 / 6144, 1024.0 / 6144, 1, 0.5f, 0);
    const auto atEnd = makeSpectrogramImage(tone, 3, 96, 1, 1, 1, 0.5f, 0);
    const auto paddedEnd = makeSpectrogramImage(padded, 3, 96, 5120.0 / 6144, 5120.0 / 6144, 1, 0.5f, 0);
    const auto inside = makeSpectrogramImage(tone, 3, 96, 0.5, 0.5, 1, 0.5f, 0);
    ASSERT_TRUE(atStart && paddedStart && atEnd && paddedEnd && inside);
    EXPECT_EQ(atStart->rgba, paddedStart->rgba);
    EXPECT_EQ(atEnd->rgba, paddedEnd->rgba);
    EXPECT_NE(atStart->rgba, inside->rgba) << "half a frame of tone reads quieter than a whole one";
    const int row = rowNearest(700, 96);
    EXPECT_LT(pixel(*atStart, 0, row)[3], pixel(*inside, 0, row)[3]);
}

TEST(StudioSpectrogram, equalFromAndToGiveHorizontalStripes) {
    std::vector<float> samples = sine(440, 24000, 0.5);
    const auto noise = sine(3100, 24000, 0.2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] += noise[i];
    }
    const auto image = makeSpectrogramImage(samples, 12, 48, 0.3, 0.3, 0.9f, 0.2f, 0.2f);
    ASSERT_TRUE(image);
    for (int row = 0; row < image->rows; ++row) {
        for (int column = 1; column < image->columns; ++column) {
            ASSERT_TRUE(
                std::equal(pixel(*image, 0, row), pixel(*image, 0, row) + 4, pixel(*image, column, row)))
                << "row " << row << " column " << column;
        }
    }
}

TEST(StudioSpectrogram, aSingleRowReadsThirtyHertz) {
    const auto low = makeSpectrogramImage(sine(30, 48000), 4, 1, 0, 1, 1, 1, 1);
    const auto high = makeSpectrogramImage(sine(5000, 48000), 4, 1, 0, 1, 1, 1, 1);
    ASSERT_TRUE(low);
    ASSERT_TRUE(high);
    EXPECT_EQ(pixel(*low, 2, 0)[3], 242);
    EXPECT_LT(pixel(*high, 2, 0)[3], 60);
}

} // namespace
} // namespace zav
