#pragma once

#include "studio/viewcore/StudioCanvasGeometry.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// The waveforms of the sound canvas reduced to peak columns for the width in view, the keys their caches
// are kept under, the close-zoom sample line, and the bars a list of peaks is drawn as. Long sounds stay
// cheap at any zoom: a column reads at most about 256 samples. Pure, any thread.
namespace zav {

// The samples of the Studio engine per second.
inline constexpr double kStudioCanvasSampleRate = 48000;

// The largest magnitude among the samples a′, a′ + s, a′ + 2s … below min(b, n), with a′ = max(a, 0) and
// s = (b − a) ÷ 256 (1 below 256 samples); 0 when there are none. A sample that is not a number is passed
// over.
float peakOfRange(std::span<const float> samples, std::int64_t a, std::int64_t b);

// Columns 1.8 points apart: Int(width ÷ 1.8), counts below 3 made 2.
int canvasColumnCount(double width);

// A cache key: the parts joined by "-".
std::string canvasCacheKey(std::initializer_list<std::string> parts);
// A number in a key: every distinct value gives distinct text.
std::string canvasKeyNumber(double value);

// The sound's columns: column j holds the peak of the samples Int(f + g × j ÷ c) up to
// max(that + 1, Int(f + g × (j + 1) ÷ c)), with f = lower × N and g = (upper − lower) × N.
std::vector<float> soundColumns(std::span<const float> samples, StudioVisibleRange visible, int count);
// Sample count, column count, lower and upper.
std::string soundColumnsKey(std::size_t sampleCount, int count, StudioVisibleRange visible);

// Fewer than 3 samples in view per whole point of `width`: the waveform is a line through the samples.
bool canvasDrawsSampleLine(std::size_t sampleCount, StudioVisibleRange visible, double width);
// That line's points in `rect`, from the sample before the view to the one after it; a sample that is not
// a number is drawn at 0.
std::vector<StudioCanvasPoint> canvasSampleLine(std::span<const float> samples, StudioVisibleRange visible,
                                                const StudioCanvasRect& rect);

// Another layer's columns over the visible times start … end: column j holds the peak of the samples
// Int((start + (end − start) × j ÷ c − layerStart) × 48,000) to the same at j + 1, at least one sample.
std::vector<float> otherLayerColumns(std::span<const float> samples, double layerStart, double start,
                                     double end, int count);
// Column count, visible start and end times, number of layers.
std::string otherColumnsKey(int count, double start, double end, std::size_t layerCount);

} // namespace zav
