#pragma once

#include <cstddef>
#include <functional>
#include <optional>

// The sound canvas's geometry: where the ruler and the plot lie in its bounds, how fractions of the sound
// and key values map to points, the time under a point, and the visible range with its zoom and pan.
// Everything is derived from the bounds on each use, so nothing goes stale across a resize. Pure, any
// thread. y grows downwards.
namespace zav {

struct StudioCanvasPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const StudioCanvasPoint&, const StudioCanvasPoint&) = default;
};

struct StudioCanvasRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool intersects(const StudioCanvasRect& other) const;
    friend bool operator==(const StudioCanvasRect&, const StudioCanvasRect&) = default;
};

// The part of the sound in view, as fractions 0…1 of its length, lower ≤ upper.
struct StudioVisibleRange {
    double lower = 0;
    double upper = 1;

    double width() const { return upper - lower; }
    bool contains(double fraction) const { return fraction >= lower && fraction <= upper; }
    friend bool operator==(const StudioVisibleRange&, const StudioVisibleRange&) = default;
};

// A range as the canvas keeps it: an end that is not finite gives the whole sound (0, 1); each end is
// held within 0…1 and an inverted pair is put in order.
StudioVisibleRange sanitizedVisibleRange(StudioVisibleRange range);

// The length fractions map over: max(length, 0.001) seconds; a length that is not finite counts as 0.
double canvasSoundLength(double length);

// How often the sound plays its loudness curve: round(repeats × 11), halves away from zero, plus 1, so
// 1 to 12 (a value outside 0…1 is held to the ends; one that is not finite gives 1).
int loudnessRepeatCount(double repeats);

// Where a loudness key at `t` (a position within one repeat) is shown and hit: t ÷ R, in the first repeat.
double loudKeyFraction(double t, double repeats);

// The curves a key belongs to; `pitch` names the sound's pitch keys, `loud` its loudness keys.
enum class StudioCanvasLine { pitch, loud };

// The key at `index` of one curve's key list.
struct StudioCanvasKeyRef {
    StudioCanvasLine line = StudioCanvasLine::pitch;
    int index = 0;
    friend bool operator==(const StudioCanvasKeyRef&, const StudioCanvasKeyRef&) = default;
};

// The canvas's frame and areas for one bounds rectangle, visible range, sound length and start time.
class StudioCanvasGeometry {
public:
    static constexpr double kRulerHeight = 28;
    static constexpr double kFrameRadius = 16;

    StudioCanvasGeometry(StudioCanvasRect bounds, StudioVisibleRange visible, double soundLength,
                         double startTime);

    const StudioCanvasRect& bounds() const { return bounds_; }
    const StudioVisibleRange& visible() const { return visible_; }
    // max(length, 0.001) seconds.
    double length() const { return length_; }
    double startTime() const { return startTime_; }

    // The bounds inset by 0.5: the rounded frame (radius 16) that is filled and stroked.
    StudioCanvasRect frame() const;
    // The top 28 points across the whole width.
    StudioCanvasRect ruler() const;
    // 16 points in from the left and right, 44 below the top and 16 above the bottom.
    StudioCanvasRect plot() const;

    // Not clamped. A visible range of no width counts as 0.000001 wide, so every position stays finite.
    double xForFraction(double fraction) const;
    double fractionAtX(double x) const;
    double yForValue(double value) const;

    // startTime + clamp(fractionAtX(x), 0, 1) × L: hover reports, drops and new markers.
    double timeAtX(double x) const;
    // (time − startTime) ÷ L.
    double fractionForTime(double time) const;
    // The times at the visible range's ends.
    double visibleStartTime() const { return startTime_ + visible_.lower * length_; }
    double visibleEndTime() const { return startTime_ + visible_.upper * length_; }

private:
    double visibleWidth() const;

    StudioCanvasRect bounds_;
    StudioVisibleRange visible_;
    double length_ = 0.001;
    double startTime_ = 0;
};

// Zoom: the width divided by `factor` within 1/64 … 1, the anchor (the range's middle when none is given
// or it is not finite) keeping its relative place, the range held within 0…1. A factor that is not above 0
// or not finite changes nothing: none.
inline constexpr double kStudioCanvasMinimumVisibleWidth = 1.0 / 64;
std::optional<StudioVisibleRange> zoomedVisibleRange(StudioVisibleRange range, double factor,
                                                     std::optional<double> anchor);

// The zoom factor of a pinch (magnification + 1) and of a zooming scroll (1.01 to the vertical delta).
double pinchZoomFactor(double magnification);
double scrollZoomFactor(double verticalDelta);

// A horizontal scroll pans a zoomed-in range (width below 1) when |dx| > 0.5 |dy|: the range moves by
// −width × dx ÷ plot width, held within 0…1. None when the scroll is not the canvas's (the enclosing
// scroll view takes it) or the plot has no width.
std::optional<StudioVisibleRange> pannedVisibleRange(StudioVisibleRange range, double dx, double dy,
                                                     double plotWidth);

} // namespace zav

template <>
struct std::hash<zav::StudioCanvasKeyRef> {
    std::size_t operator()(const zav::StudioCanvasKeyRef& ref) const noexcept {
        const std::size_t line = std::hash<int>()(static_cast<int>(ref.line));
        return line * 31 + std::hash<int>()(ref.index);
    }
};
