/*
 * Turns times, pointer positions and peak slices into points, bars and levels. Drawing and hover
 * reading share one path: the channels are picked, the longest one sets the bar count, each bar is
 * mapped to a span of slices, and the largest slice in it becomes the level. Since both sides use
 * the same helpers, the level reported under the pointer belongs to the bar drawn there, provided
 * width and pitch agree. Comparisons written as !(a > b) send NaN down the same branch as values
 * that are too small.
 */
#include "controls/waveform/WaveformGeometry.h"

#include <algorithm>
#include <cmath>

namespace zav {

bool isUsablePeak(const PeakSnapshot* peak) {
    return peak != nullptr && std::isfinite(peak->d) && peak->d > 0;
}

double waveformXForTime(double t, const PeakSnapshot* peak, double width) {
    if (!isUsablePeak(peak) || !std::isfinite(t))
        return kWaveformMargin;
    double fraction = t / peak->d;
    if (!(fraction > 0)) // negative or undefined
        fraction = 0;
    fraction = std::min(fraction, 1.0);
    return kWaveformMargin + fraction * std::max(width - 2 * kWaveformMargin, 0.0);
}

double waveformPointerFraction(double x, double width) {
    const double usable = width - 2 * kWaveformMargin;
    // Below one usable point the division would blow up or change sign, so the plain offset is
    // used and the clamp settles it: in a view 20 wide, x = 10.5 gives 0.5.
    double fraction = usable >= 1 ? (x - kWaveformMargin) / usable : x - kWaveformMargin;
    if (!(fraction > 0))
        fraction = 0;
    return std::min(fraction, 1.0);
}

QRectF waveformDrawingRect(const QSizeF& size, bool compact) {
    const double dx = compact ? 2 : 10;
    const double dy = compact ? 3 : 8;
    return QRectF(0, 0, size.width(), size.height()).adjusted(dx, dy, -dx, -dy);
}

// Both results are views into `peak` and hold only while it lives unchanged. A `pc` that is
// present but empty gives zero channels, not a fall back to `p`, so callers must cope with an
// empty span.
std::span<const std::vector<std::uint8_t>> waveformChannels(const PeakSnapshot& peak) {
    if (peak.pc.has_value())
        return {peak.pc->data(), peak.pc->size()};
    return {&peak.p, 1};
}

int waveformBarCount(std::size_t slices, double width, double pitch) {
    const double fit = std::isfinite(width) ? std::floor(width / pitch) : 0;
    // Catches zero and negative widths as well; a width of 1 at pitch 1.35 floors to 0 and still
    // yields one bar if there are slices.
    if (!(fit >= 1))
        return static_cast<int>(std::min<std::size_t>(slices, 1));
    // More bars than a screen could ever hold would only cost time.
    const double capped = std::min(fit, 1.0e6);
    return static_cast<int>(std::min<std::size_t>(slices, static_cast<std::size_t>(capped)));
}

std::pair<std::size_t, std::size_t> waveformBarSpan(std::size_t bar, std::size_t bars, std::size_t length) {
    if (length == 0 || bars == 0)
        return {0, 0};
    const std::size_t first = std::min(bar * length / bars, length - 1);
    // Ten slices over four bars give [0,2), [2,5), [5,7), [7,10), without gaps or overlap. With
    // fewer slices than bars, first + 1 keeps the span from being empty, so slices repeat: three
    // over five bars start at 0, 0, 1, 1, 2.
    const std::size_t end = std::min(std::max(first + 1, (bar + 1) * length / bars), length);
    return {first, end};
}

int waveformSpanLevel(std::span<const std::uint8_t> slices, std::size_t first, std::size_t end) {
    end = std::min(end, slices.size());
    if (first >= end)
        return 0;
    const std::uint8_t largest = *std::max_element(slices.begin() + static_cast<std::ptrdiff_t>(first),
                                                   slices.begin() + static_cast<std::ptrdiff_t>(end));
    return std::min<int>(largest, 100);
}

WaveformBars buildWaveformBars(const PeakSnapshot& peak, const QRectF& rect, bool compact) {
    WaveformBars bars;
    const auto channels = waveformChannels(peak);
    std::size_t longest = 0;
    for (const auto& channel : channels)
        longest = std::max(longest, channel.size());
    bars.channelCount = static_cast<int>(channels.size());
    // The longest channel sets one count for all lanes, which keeps bars aligned across channels;
    // a shorter channel is stretched over the same bars.
    const int count = waveformBarCount(longest, rect.width(), compact ? 2.6 : 1.35);
    // On this return channelCount is already set while barCount stays 0 and the path stays empty.
    if (count < 1 || channels.empty() || !(rect.width() > 0) || !(rect.height() > 0))
        return bars;
    bars.barCount = count;

    const double step = rect.width() / count;
    // A 780-point rectangle with plenty of slices holds 577 bars, a step of about 1.35 and a line
    // of about 0.97. With just 100 slices the step is 7.8, and the upper bound keeps the line at
    // 1.2.
    bars.lineWidth = std::clamp(step * 0.72, compact ? 1.1 : 0.8, compact ? 2.0 : 1.2);
    const double lane = rect.height() / static_cast<double>(channels.size());
    const double share = compact ? 0.36 : 0.44;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const auto& channel = channels[i];
        if (channel.empty())
            continue; // keeps its lane, draws nothing
        const double centre = rect.top() + lane * (static_cast<double>(i) + 0.5);
        for (int k = 0; k < count; ++k) {
            const auto [first, end] =
                waveformBarSpan(static_cast<std::size_t>(k), static_cast<std::size_t>(count), channel.size());
            const int level = waveformSpanLevel(channel, first, end);
            // Level 100 in a 100-point lane reaches 44 points each way, leaving space between
            // lanes. The floor of 0.5 keeps silence visible as a one-point mark.
            const double half = std::max(lane * level / 100.0 * share, 0.5);
            const double x = rect.left() + step * (k + 0.5);
            bars.path.moveTo(x, centre - half);
            bars.path.lineTo(x, centre + half);
        }
    }
    return bars;
}

WaveformSpan waveformPlayedSpan(double c, double e, double g, bool playsBackward) {
    // The bounds are ordered first because std::clamp is undefined when the lower one exceeds the
    // upper. With e = 20, g = 80 and c = 50, forward gives x 20, width 30, and backward x 50,
    // width 30.
    const double l = std::clamp(c, std::min(e, g), std::max(e, g));
    if (playsBackward)
        return {l, std::max(g - l, 0.0)};
    return {e, std::max(l - e, 0.0)};
}

std::optional<WaveformRange> waveformPartRange(NativeWaveformPart part, double duration,
                                               const std::optional<WaveformRegion>& region) {
    if (part == NativeWaveformPart::position)
        return WaveformRange{0, duration};
    if (!region.has_value())
        return std::nullopt;
    // A region narrower than a millisecond uses its own length as the gap, so its present edges
    // stay within range. For 2 to 5 s the start may reach 4.999 and the end may go down to 2.001.
    const double gap = std::min(region->upper - region->lower, 0.001);
    if (part == NativeWaveformPart::start)
        return WaveformRange{0, std::max(region->upper - gap, 0.0)};
    return WaveformRange{std::min(region->lower + gap, duration), duration};
}

std::optional<int> waveformLevelAt(const PeakSnapshot& peak, double f, double width) {
    const auto channels = waveformChannels(peak);
    std::size_t longest = 0;
    for (const auto& channel : channels)
        longest = std::max(longest, channel.size());
    const int count = waveformBarCount(longest, width, 1.35);
    if (count < 1)
        return std::nullopt;
    if (!(f > 0))
        f = 0;
    f = std::min(f, 1.0);
    // At f = 1 the floor equals count, one past the last bar, hence the limit of count - 1.
    const auto bar = static_cast<std::size_t>(std::min<double>(count - 1, std::floor(f * count)));
    int level = 0;
    for (const auto& channel : channels) {
        const auto [first, end] = waveformBarSpan(bar, static_cast<std::size_t>(count), channel.size());
        level = std::max(level, waveformSpanLevel(channel, first, end));
    }
    return level;
}

} // namespace zav
