#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

// The numbers behind the waveform view: where a time sits, which bars are drawn, how much has been
// played, how far each edge of a region may move and how loud the sound is under the pointer. Plain
// functions over values, y growing downward, so the view only paints what they return.
namespace zav {

// A selected span of a sound in seconds; `lower` never above `upper` once accepted by the view.
struct WaveformRegion {
    double lower = 0;
    double upper = 0;

    friend bool operator==(const WaveformRegion&, const WaveformRegion&) = default;
};

// The three things of a waveform a keyboard reaches: the playhead and the two edges of the region.
enum class NativeWaveformPart { position, start, end };

// The bars, the playhead and the handles live between x = 10 and x = width − 10.
inline constexpr double kWaveformMargin = 10;

// A peak the view can map times onto: present, with a finite duration above 0.
bool isUsablePeak(const PeakSnapshot* peak);

// x of time `t` in a view `width` wide: 10 without a usable peak or for a non-finite t, else
// 10 + (t ÷ duration, clamped to 0…1; undefined gives 0) × max(width − 20, 0).
double waveformXForTime(double t, const PeakSnapshot* peak, double width);

// The pointer's fraction of the usable width: (x − 10) ÷ (width − 20) when that width is at least 1,
// else x − 10; clamped to 0…1 (undefined gives 0).
double waveformPointerFraction(double x, double width);

// The bounds inset by 10 × 8, or 2 × 3 in compact form.
QRectF waveformDrawingRect(const QSizeF& size, bool compact);

// The bars of a peak for a drawing rectangle: one vertical segment per bar in every channel's lane
// (`pc` when present, else `p`), each the largest value of its span of slices (capped at 100), with
// the line width they are stroked with. No bars for a rectangle without width or a peak without slices.
struct WaveformBars {
    QPainterPath path;
    double lineWidth = 0;
    int barCount = 0;
    int channelCount = 0;
};
WaveformBars buildWaveformBars(const PeakSnapshot& peak, const QRectF& rect, bool compact);

// The channels the bars read: the per-channel arrays when present, else the one of all channels.
std::span<const std::vector<std::uint8_t>> waveformChannels(const PeakSnapshot& peak);

// Bars that fit in `width` at `pitch` points per bar for a longest channel of `slices`: min(slices,
// the integer part of width ÷ pitch), or min(slices, 1) when not even one fits.
int waveformBarCount(std::size_t slices, double width, double pitch);

// Slice span [first, end) of bar `bar` of `bars` over a channel of `length` slices (integer division).
std::pair<std::size_t, std::size_t> waveformBarSpan(std::size_t bar, std::size_t bars, std::size_t length);

// The largest value of slices [first, end), capped at 100; 0 for an empty span.
int waveformSpanLevel(std::span<const std::uint8_t> slices, std::size_t first, std::size_t end);

// The played part in points: from the region's start edge e to its end edge g (0 and the duration
// without a region), with the playhead x `c` clamped into e…g; forward from e to the playhead, backward
// from the playhead to g.
struct WaveformSpan {
    double x = 0;
    double width = 0;

    friend bool operator==(const WaveformSpan&, const WaveformSpan&) = default;
};
WaveformSpan waveformPlayedSpan(double c, double e, double g, bool playsBackward);

// The range a part's value may take for a sound of `duration`, the edges kept min(upper − lower, 0.001)
// apart; none for an edge without a region.
struct WaveformRange {
    double minimum = 0;
    double maximum = 0;
};
std::optional<WaveformRange> waveformPartRange(NativeWaveformPart part, double duration,
                                               const std::optional<WaveformRegion>& region);

// The level (0…100) of the bar under fraction `f` of a usable width `width`, bars taken at 1.35 pt each
// over every channel; none when no bar fits.
std::optional<int> waveformLevelAt(const PeakSnapshot& peak, double f, double width);

} // namespace zav
