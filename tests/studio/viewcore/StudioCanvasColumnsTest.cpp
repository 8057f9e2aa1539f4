/*
 * Checks the arithmetic that turns audio samples into a drawn waveform: the peak of a sample
 * range, the number of columns for a width, the peak in each column, and the line drawn through
 * single samples at close zoom. A pair in braces such as {0.5, 1} is the visible part of the sound
 * as fractions of its length. Ranges that reach outside the samples and values that are not
 * numbers are fed in on purpose.
 */
#include "studio/viewcore/StudioCanvasColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace zav {
namespace {

TEST(StudioCanvasColumns, aPeakReadsAtMostAbout256Samples) {
    // Only every 4th sample of 1,024 is read: a lone spike off that grid is not seen.
    std::vector<float> samples(1024, 0.1f);
    samples[5] = 0.9f;
    samples[8] = -0.5f;
    EXPECT_FLOAT_EQ(peakOfRange(samples, 0, 1024), 0.5f);
    EXPECT_FLOAT_EQ(peakOfRange(samples, 0, 255), 0.9f) << "below 256 samples every one is read";
    EXPECT_FLOAT_EQ(peakOfRange(samples, -10, 7), 0.9f) << "the range starts at 0 at the earliest";
    EXPECT_FLOAT_EQ(peakOfRange(samples, 1020, 5000), 0.1f) << "and ends with the samples";
    EXPECT_FLOAT_EQ(peakOfRange(samples, 2000, 3000), 0.0f);
    EXPECT_FLOAT_EQ(peakOfRange({}, 0, 10), 0.0f);
    samples[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(peakOfRange(samples, 0, 3), 0.1f) << "a sample that is not a number is passed over";
}

TEST(StudioCanvasColumns, columnCountsFollowTheWidth) {
    // The expected counts fit one column per 1.8 points, rounded down and held to at least 2: 600
    // / 1.8 = 333.3 gives 333, and 5.3 / 1.8 = 2.94 gives 2.
    EXPECT_EQ(canvasColumnCount(3), 2);
    EXPECT_EQ(canvasColumnCount(600), 333);
    EXPECT_EQ(canvasColumnCount(5.3), 2) << "2 columns become 2, not 3";
    EXPECT_EQ(canvasColumnCount(5.5), 3);
    EXPECT_EQ(canvasColumnCount(-31), 2);
}

TEST(StudioCanvasColumns, soundColumnsCoverTheVisibleRange) {
    std::vector<float> samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(i) / 1000;
    }
    const std::vector<float> whole = soundColumns(samples, {0, 1}, 10);
    ASSERT_EQ(whole.size(), 10u);
    // Each column spans 1000 / 10 = 100 samples of a rising ramp, so its peak is its last sample:
    // number 99 here, number 999 in the last column.
    EXPECT_FLOAT_EQ(whole[0], 0.099f);
    EXPECT_FLOAT_EQ(whole[9], 0.999f);
    const std::vector<float> half = soundColumns(samples, {0.5, 1}, 5);
    EXPECT_FLOAT_EQ(half[0], 0.599f);
    // More columns than samples: each still reads one sample.
    const std::vector<float> dense = soundColumns(std::vector<float>{0.5f, -1.0f}, {0, 1}, 4);
    EXPECT_EQ(dense, (std::vector<float>{0.5f, 0.5f, 1.0f, 1.0f}));
    // The two ranges differ by 1e-10, so a key written with six significant digits would give both
    // the same text.
    EXPECT_NE(soundColumnsKey(1000, 10, {0, 1}), soundColumnsKey(1000, 10, {0, 0.9999999999}));
    EXPECT_EQ(soundColumnsKey(1000, 10, {0, 0.5}), "1000-10-0-0.5");
}

TEST(StudioCanvasColumns, closeZoomDrawsALineThroughTheSamples) {
    EXPECT_TRUE(canvasDrawsSampleLine(1000, {0, 1}, 600));
    EXPECT_FALSE(canvasDrawsSampleLine(10000, {0, 1}, 600));
    // Only visible samples count: 10000 × 0.1 = 1000 on 600 points, as dense as the first case.
    EXPECT_TRUE(canvasDrawsSampleLine(10000, {0, 0.1}, 600));
    std::vector<float> samples{0, 1, -1, std::numeric_limits<float>::quiet_NaN(), 0.5f};
    const auto points = canvasSampleLine(samples, {0.2, 0.6}, {0, 0, 100, 40});
    // f = 1, g = 2: samples 1 … 4 (one past the view).
    ASSERT_EQ(points.size(), 4u);
    const StudioCanvasPoint expected[] = {{0, 0}, {50, 40}, {100, 20}, {150, 10}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-9)
            << i << ": a sample that is not a number sits on the middle";
    }
    EXPECT_TRUE(canvasSampleLine({}, {0, 1}, {0, 0, 100, 40}).empty());
}

TEST(StudioCanvasColumns, otherLayersAreReadOnTheTimeline) {
    // A layer starting at 1 s, loud only in its second half second.
    std::vector<float> samples(48000, 0.1f);
    std::fill(samples.begin() + 24000, samples.end(), 0.8f);
    const std::vector<float> columns = otherLayerColumns(samples, 1, 0, 2, 4);
    // Each column is 0.5 s of the timeline. The first two end before the layer starts and read 0.
    EXPECT_EQ(columns, (std::vector<float>{0, 0, 0.1f, 0.8f}));
    EXPECT_EQ(otherColumnsKey(4, 0, 2, 3), "4-0-2-3");
}

} // namespace
} // namespace zav
