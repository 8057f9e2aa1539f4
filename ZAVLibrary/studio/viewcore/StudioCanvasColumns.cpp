/*
 * Reduces samples to one peak per column, or to a polyline at close zoom, and builds the text keys
 * for cached columns. Both column functions turn a column's edges into sample indices and leave
 * clipping to `peakOfRange`, so ranges partly or wholly outside the samples are allowed. Nothing
 * is kept between calls.
 */
#include "studio/viewcore/StudioCanvasColumns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zav {

namespace {

// Int(x) towards zero, held to what a 64-bit index can hold.
std::int64_t canvasIndex(double x) {
    // std::clamp passes NaN through, and casting NaN or an out-of-range double to an integer is
    // undefined, so both are dealt with before the cast.
    if (std::isnan(x)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(x, -9.0e15, 9.0e15));
}

} // namespace

float peakOfRange(std::span<const float> samples, std::int64_t a, std::int64_t b) {
    const auto n = static_cast<std::int64_t>(samples.size());
    const std::int64_t span = b - a;
    // The stride comes from the unclipped range. 1,000 samples give stride 3 and 334 reads; up to
    // 511 samples the stride is still 1, so each is read. With a larger stride, a peak between two
    // reads is missed.
    const std::int64_t stride = span < 256 ? 1 : span / 256;
    const std::int64_t end = std::min(b, n);
    float peak = 0;
    for (std::int64_t i = std::max<std::int64_t>(a, 0); i < end; i += stride) {
        const float magnitude = std::abs(samples[static_cast<std::size_t>(i)]);
        // A comparison with NaN is false, which is what passes such samples over; an infinite one
        // does become the peak.
        if (magnitude > peak) {
            peak = magnitude;
        }
    }
    return peak;
}

int canvasColumnCount(double width) {
    const double columns = std::isfinite(width) ? std::trunc(width / 1.8) : 0;
    // A width of 181 gives 100 columns; 5, a negative width or NaN gives 2. The upper limit keeps
    // the cast within int.
    return columns < 3 ? 2 : static_cast<int>(std::min(columns, 1.0e6));
}

std::string canvasCacheKey(std::initializer_list<std::string> parts) {
    std::string key;
    bool first = true;
    for (const std::string& part : parts) {
        // The separator depends on position, not on `key` being empty, so an empty first part
        // still leaves its dash.
        if (!first) {
            key += '-';
        }
        key += part;
        first = false;
    }
    return key;
}

std::string canvasKeyNumber(double value) {
    char text[32];
    // 17 significant digits tell any two finite doubles apart, and the longest such text, 24
    // characters, fits the buffer.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::vector<float> soundColumns(std::span<const float> samples, StudioVisibleRange visible, int count) {
    std::vector<float> columns;
    if (count <= 0) {
        return columns;
    }
    columns.reserve(static_cast<std::size_t>(count));
    const auto n = static_cast<double>(samples.size());
    const double f = visible.lower * n;
    const double g = visible.width() * n;
    for (int j = 0; j < count; ++j) {
        const std::int64_t from = canvasIndex(f + g * j / count);
        // The end is computed as the next column's start is, so columns meet without gaps. Zoomed
        // in to half a sample per column, columns 0 and 1 both read sample 0 instead of an empty
        // range.
        const std::int64_t to = std::max(from + 1, canvasIndex(f + g * (j + 1) / count));
        columns.push_back(peakOfRange(samples, from, to));
    }
    return columns;
}

std::string soundColumnsKey(std::size_t sampleCount, int count, StudioVisibleRange visible) {
    return canvasCacheKey({std::to_string(sampleCount), std::to_string(count), canvasKeyNumber(visible.lower),
                           canvasKeyNumber(visible.upper)});
}

bool canvasDrawsSampleLine(std::size_t sampleCount, StudioVisibleRange visible, double width) {
    const double points = std::trunc(width);
    // 2,400 samples in view over 1,000 points make 2.4, a line; over 600 they make 4, columns.
    // Testing `points` first avoids dividing by zero.
    return points > 0 && visible.width() * static_cast<double>(sampleCount) / points < 3;
}

std::vector<StudioCanvasPoint> canvasSampleLine(std::span<const float> samples, StudioVisibleRange visible,
                                                const StudioCanvasRect& rect) {
    std::vector<StudioCanvasPoint> points;
    const auto n = static_cast<std::int64_t>(samples.size());
    const double f = visible.lower * static_cast<double>(n);
    const double g = visible.width() * static_cast<double>(n);
    // Written as a negation so that a NaN `g`, which divides below, is refused too.
    if (n == 0 || !(g > 0)) {
        return points;
    }
    const std::int64_t first = std::max<std::int64_t>(0, canvasIndex(f));
    // With f = 10.5 and g = 4 the line runs from sample 10 to 15, and its first point lies an
    // eighth of the width left of `rect`, so the line reaches both edges.
    const std::int64_t last = std::min(n - 1, canvasIndex(f + g) + 1);
    if (first >= last) {
        return points;
    }
    points.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t i = first; i <= last; ++i) {
        const float sample = samples[static_cast<std::size_t>(i)];
        const double value = std::isfinite(sample) ? sample : 0.0;
        points.push_back({rect.minX() + rect.width * (static_cast<double>(i) - f) / g,
                          rect.midY() - rect.height * value * 0.5});
    }
    return points;
}

std::vector<float> otherLayerColumns(std::span<const float> samples, double layerStart, double start,
                                     double end, int count) {
    std::vector<float> columns;
    if (count <= 0) {
        return columns;
    }
    columns.reserve(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        // Times are relative to the layer's start. For a layer at 2 s viewed from 1 to 3 s in 4
        // columns, column 0 covers samples −48,000 to −24,000 and gets 0, while column 2 covers 0
        // to 24,000.
        const double t0 = start + (end - start) * j / count - layerStart;
        const double t1 = start + (end - start) * (j + 1) / count - layerStart;
        const std::int64_t from = canvasIndex(t0 * kStudioCanvasSampleRate);
        const std::int64_t to = std::max(from + 1, canvasIndex(t1 * kStudioCanvasSampleRate));
        columns.push_back(peakOfRange(samples, from, to));
    }
    return columns;
}

std::string otherColumnsKey(int count, double start, double end, std::size_t layerCount) {
    return canvasCacheKey(
        {std::to_string(count), canvasKeyNumber(start), canvasKeyNumber(end), std::to_string(layerCount)});
}

} // namespace zav
