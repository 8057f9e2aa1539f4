/*
 * Maps between sound fractions, times, curve values and canvas points, and computes the visible
 * range for zooming and panning. The geometry combines its bounds, visible range, length and start
 * time, and its conversions go through plot() and visibleWidth(), so both directions agree. Zoom
 * and pan return a new range, or none when the gesture doesn't apply.
 */
#include "studio/viewcore/StudioCanvasGeometry.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

constexpr double kSmallestVisibleWidth = 0.000001;

} // namespace

// Rectangles that merely touch don't intersect. The size checks are needed because an empty
// rectangle lying inside another would pass the edge comparisons.
bool StudioCanvasRect::intersects(const StudioCanvasRect& other) const {
    return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY() &&
           width > 0 && height > 0 && other.width > 0 && other.height > 0;
}

// Clamps before ordering: 1.4 to 0.2 becomes 0.2 to 1. The result can have zero width, which
// visibleWidth() guards against.
StudioVisibleRange sanitizedVisibleRange(StudioVisibleRange range) {
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper)) {
        return {};
    }
    double lower = std::clamp(range.lower, 0.0, 1.0);
    double upper = std::clamp(range.upper, 0.0, 1.0);
    if (lower > upper) {
        std::swap(lower, upper);
    }
    return {lower, upper};
}

// The minimum keeps fractionForTime from dividing by zero.
double canvasSoundLength(double length) {
    return std::isfinite(length) ? std::max(length, 0.001) : 0.001;
}

// Maps 0 … 1 to 1 … 12 repeats, never zero, so callers can divide by it: 0.5 gives 5.5, rounded to
// 6, plus 1 is 7.
int loudnessRepeatCount(double repeats) {
    if (!std::isfinite(repeats)) {
        return 1;
    }
    return static_cast<int>(std::round(std::clamp(repeats, 0.0, 1.0) * 11)) + 1;
}

double loudKeyFraction(double t, double repeats) {
    return t / loudnessRepeatCount(repeats);
}

StudioCanvasGeometry::StudioCanvasGeometry(StudioCanvasRect bounds, StudioVisibleRange visible,
                                           double soundLength, double startTime)
    : bounds_(bounds)
    , visible_(visible)
    , length_(canvasSoundLength(soundLength))
    , startTime_(std::isfinite(startTime) ? startTime : 0) {}

StudioCanvasRect StudioCanvasGeometry::frame() const {
    return {bounds_.x + 0.5, bounds_.y + 0.5, bounds_.width - 1, bounds_.height - 1};
}

StudioCanvasRect StudioCanvasGeometry::ruler() const {
    return {bounds_.x, bounds_.y, bounds_.width, kRulerHeight};
}

StudioCanvasRect StudioCanvasGeometry::plot() const {
    return {bounds_.x + 16, bounds_.y + kRulerHeight + 16, bounds_.width - 32, bounds_.height - 60};
}

double StudioCanvasGeometry::visibleWidth() const {
    return std::max(visible_.width(), kSmallestVisibleWidth);
}

double StudioCanvasGeometry::xForFraction(double fraction) const {
    const StudioCanvasRect p = plot();
    return p.minX() + p.width * (fraction - visible_.lower) / visibleWidth();
}

double StudioCanvasGeometry::fractionAtX(double x) const {
    const StudioCanvasRect p = plot();
    return visible_.lower + (x - p.minX()) / p.width * visibleWidth();
}

double StudioCanvasGeometry::yForValue(double value) const {
    const StudioCanvasRect p = plot();
    return p.maxY() - value * p.height;
}

// Held within the sound, unlike fractionAtX; a non-finite fraction gives the start time.
double StudioCanvasGeometry::timeAtX(double x) const {
    const double fraction = fractionAtX(x);
    return startTime_ + (std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0) * length_;
}

double StudioCanvasGeometry::fractionForTime(double time) const {
    return (time - startTime_) / length_;
}

std::optional<StudioVisibleRange> zoomedVisibleRange(StudioVisibleRange range, double factor,
                                                     std::optional<double> anchor) {
    if (!std::isfinite(factor) || factor <= 0) {
        return std::nullopt;
    }
    const double width = range.width();
    const double newWidth = std::clamp(width / factor, kStudioCanvasMinimumVisibleWidth, 1.0);
    const double a = anchor && std::isfinite(*anchor) ? *anchor : range.lower + width * 0.5;
    // The anchor's relative place in the window is kept, so the point under the pointer stays
    // still unless the ends 0 and 1 force a shift.
    const double place = width > 0 ? (a - range.lower) / width : 0.5;
    const double lower = std::clamp(a - newWidth * place, 0.0, 1.0 - newWidth);
    return StudioVisibleRange{lower, lower + newWidth};
}

double pinchZoomFactor(double magnification) {
    return magnification + 1;
}

// Never negative, and opposite deltas cancel, since their factors multiply to 1.
double scrollZoomFactor(double verticalDelta) {
    return std::pow(1.01, verticalDelta);
}

std::optional<StudioVisibleRange> pannedVisibleRange(StudioVisibleRange range, double dx, double dy,
                                                     double plotWidth) {
    const double width = range.width();
    // A fully visible sound can't pan, and a mostly vertical gesture is refused: dx must exceed
    // half of dy.
    if (!(width < 1) || !(std::abs(dx) > std::abs(dy) * 0.5) || !(plotWidth > 0)) {
        return std::nullopt;
    }
    const double lower = std::clamp(range.lower - width * (dx / plotWidth), 0.0, 1.0 - width);
    return StudioVisibleRange{lower, lower + width};
}

} // namespace zav
