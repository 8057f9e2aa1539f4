/*
 * Computes the layout and pointer rules of the effect pads: an x/y pad with its tone curve, a
 * drawn motion path, and a bounce pad with two handles. Unlike on the canvas, y grows upwards
 * here, so a pad's y is its bottom edge. bounceGeometry comes first on the bounce pad, as the
 * arcs, the ticks and the choice of handle read its result. bounceDropAt and bouncinessAt turn a
 * height back into a value by reversing its formulas, so the constants on both sides must change
 * together.
 */
#include "studio/viewcore/StudioEffectPadGeometry.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

double padUnit(double offset, double extent) {
    // Small extents are used as they are, so an empty pad causes no division by zero.
    const double unit = extent <= 1 ? offset : offset / extent;
    return std::isnan(unit) ? 0.0 : std::clamp(unit, 0.0, 1.0);
}

bool logRangeUsable(StudioPadRange range) {
    // The logarithm needs a lower end above 0, and unequal ends keep its divisor from being 0. NaN
    // fails these comparisons.
    return range.lower > 0 && range.lower < range.upper && std::isfinite(range.upper);
}

// Where a drop sits on the logarithmic scale of its range, 0 at the lowest; 0 when it cannot be told
// (a range the logarithm cannot take, a drop that is not a positive number).
double dropScalePosition(double drop, StudioPadRange range) {
    if (!logRangeUsable(range) || !(drop > 0) || !std::isfinite(drop)) {
        return 0;
    }
    // A drop of 1 in a range of 0.1 to 10 gives log 10 / log 100 = 0.5. The result is not clamped,
    // so a drop outside the range falls outside 0…1.
    return std::log(drop / range.lower) / std::log(range.upper / range.lower);
}

} // namespace

StudioRect effectPadRect(double width, double height, bool topStrip, bool bottomStrip) {
    const double bottom = bottomStrip ? 34 : 14;
    const double top = topStrip ? 34 : 14;
    // A strip takes 20 more points on its side: a height of 200 with only the bottom strip gives y
    // 34 and height 152.
    return {12, bottom, width - 24, height - bottom - top};
}

StudioCanvasPoint effectPadNormalisedPoint(const StudioRect& pad, double x, double y) {
    return {padUnit(x - pad.x, pad.width), padUnit(y - pad.y, pad.height)};
}

double xyPadStep(double value, bool up, bool shift) {
    const double step = shift ? 0.1 : 0.02;
    const double moved = value + (up ? step : -step);
    return std::isnan(moved) ? 0.0 : std::clamp(moved, 0.0, 1.0);
}

std::string xyPadAccessibilityValue(double x, double y) {
    const auto percent = [](double value) {
        const double rounded = std::round(value * 100);
        // Converting a value that is not finite to an integer is undefined, so it reads as 0.
        return std::isfinite(rounded) ? std::to_string(static_cast<long long>(rounded)) : std::string("0");
    };
    return "Brightness " + percent(x) + "%, ring " + percent(y) + "%";
}

StudioToneCurve xyPadToneCurve(double x, double y) {
    // For y in 0…1 the peak runs from 0.366 to 0.696, so it stays above the flat part at 0.3.
    const double peak = (y * 0.6 + 0.12) * 0.55 + 0.3;
    StudioToneCurve curve;
    curve.start = {0, 0.3};
    curve.flatEnd = {std::max(x - 0.12, 0.0), 0.3};
    // The rise starts where the flat part ends and the fall starts at the rise's last point, so
    // the curve has no gaps.
    curve.rise = {curve.flatEnd, {x - 0.05, 0.3}, {x - 0.03, peak}, {x, peak}};
    curve.fall = {{x, peak}, {x + 0.04, peak}, {x + 0.08, 0.05}, {std::min(x + 0.18, 1.0), 0.02}};
    return curve;
}

std::vector<StudioPathPoint> resampleMotionPath(const std::vector<StudioPathPoint>& points) {
    const std::size_t n = points.size();
    if (n <= kStudioMotionPathPoints) {
        return points;
    }
    std::vector<StudioPathPoint> kept;
    kept.reserve(kStudioMotionPathPoints);
    for (std::size_t i = 0; i < kStudioMotionPathPoints; ++i) {
        // Positions are spread evenly over the indices, not along the path's length, and truncated
        // to a recorded point. The first and last points are both kept.
        const double at = static_cast<double>(i) / double(kStudioMotionPathPoints - 1) * double(n - 1);
        kept.push_back(points[std::min(static_cast<std::size_t>(at), n - 1)]);
    }
    return kept;
}

bool StudioMotionStroke::offer(const StudioRect& pad, double x, double y) {
    // Measured from the last accepted point, so slow movement still adds up: in steps of 1 point,
    // every third one is taken.
    if (last_ && std::hypot(x - last_->x, y - last_->y) < 3) {
        return false;
    }
    const StudioCanvasPoint unit = effectPadNormalisedPoint(pad, x, y);
    // The stored second value counts down from the pad's top; motionPathPointInPad flips it back.
    points_.push_back({unit.x, 1 - unit.y});
    last_ = StudioCanvasPoint{x, y};
    return true;
}

StudioCanvasPoint motionPathPointInPad(const StudioRect& pad, const StudioPathPoint& point) {
    return {pad.x + point[0] * pad.width, pad.y + (1 - point[1]) * pad.height};
}

StudioBounceGeometry bounceGeometry(const StudioRect& pad, double drop, double bounciness, StudioPadRange dropRange) {
    StudioBounceGeometry geometry;
    geometry.schedule = bounceSchedule(drop, bounciness);
    const double last = geometry.schedule.empty() ? 0 : geometry.schedule.back().time;
    // The extra 0.04 s leaves room after the last landing, and the minimum keeps the scale finite
    // for an empty schedule. A pad 300 wide with its last landing at 1.46 s gets 200 points per
    // second.
    geometry.scale = pad.width / std::max(last + 0.04, 0.05);
    geometry.floorY = pad.y + 14;
    // The 22 points are 14 below the floor and 8 above the highest drop. The lowest drop still
    // stands at a quarter of the remaining height, so its handle stays clear of the floor.
    geometry.dropY = geometry.floorY + (pad.height - 22) * (0.25 + 0.75 * dropScalePosition(drop, dropRange));
    // A drop or bounciness that is not a number puts its handle at the pad's left or on the floor.
    const double shownDrop = std::isfinite(drop) ? drop : 0;
    const double shownBounciness = std::isfinite(bounciness) ? bounciness : 0;
    geometry.dropHandle = {pad.x + geometry.scale * shownDrop * 0.5, geometry.dropY};
    // The handle sits halfway along the first bounce, at bounciness squared of the drop's height.
    // Drop 0.4 and bounciness 0.5 put it at 0.5 s and a quarter of the height.
    geometry.bounceHandle = {pad.x + geometry.scale * (shownDrop + shownDrop * shownBounciness * 0.5),
                             geometry.floorY +
                                 (geometry.dropY - geometry.floorY) * shownBounciness * shownBounciness};
    return geometry;
}

std::vector<StudioCubic> bounceArcs(const StudioRect& pad, const StudioBounceGeometry& geometry, double drop) {
    std::vector<StudioCubic> arcs;
    const double y0 = geometry.floorY;
    for (std::size_t i = 1; i < geometry.schedule.size(); ++i) {
        const double a = geometry.schedule[i - 1].time;
        const double b = geometry.schedule[i].time;
        const double c = (b - a) / drop;
        // An arc's height goes with the square of its duration: a 0.2 s gap after a 0.4 s drop
        // rises to a quarter. The 4/3 is needed because a cubic with both control points at one
        // height reaches only 3/4 of it.
        const double y = y0 + (geometry.dropY - y0) * c * c * 4 / 3;
        const double xa = pad.x + geometry.scale * a;
        const double xb = pad.x + geometry.scale * b;
        arcs.push_back({{xa, y0}, {xa, y}, {xb, y}, {xb, y0}});
    }
    return arcs;
}

std::vector<StudioBounceTick> bounceTicks(const StudioRect& pad, const StudioBounceGeometry& geometry) {
    std::vector<StudioBounceTick> ticks;
    for (const BouncePoint& point : geometry.schedule) {
        const double top = geometry.floorY - 1;
        // The ticks hang below the floor, 9 points long at a gain of 1, which fits in the 14
        // points left there.
        ticks.push_back({pad.x + geometry.scale * point.time, top, top - 9 * point.gain});
    }
    return ticks;
}

StudioBounceHandle bounceHandleNear(const StudioBounceGeometry& geometry, double x, double y) {
    const double toDrop = std::hypot(geometry.dropHandle.x - x, geometry.dropHandle.y - y);
    const double toBounce = std::hypot(geometry.bounceHandle.x - x, geometry.bounceHandle.y - y);
    // A tie goes to the drop handle.
    return toBounce < toDrop ? StudioBounceHandle::bounce : StudioBounceHandle::drop;
}

std::optional<double> bounceDropAt(double y, double floorY, double padHeight, StudioPadRange dropRange) {
    if (!logRangeUsable(dropRange) || std::isnan(y)) {
        return std::nullopt;
    }
    // Reverses dropY: in a pad 122 high, 62.5 above the floor gives (0.625 − 0.25) / 0.75 = 0.5,
    // so a range of 0.1 to 10 yields 1. Heights under a quarter give the lowest drop.
    const double w = std::clamp(((y - floorY) / std::max(padHeight - 22, 1.0) - 0.25) / 0.75, 0.0, 1.0);
    return dropRange.lower * std::pow(dropRange.upper / dropRange.lower, w);
}

std::optional<double> bouncinessAt(double y, double floorY, double rise, StudioPadRange bounceRange) {
    if (!(bounceRange.lower <= bounceRange.upper) || std::isnan(y)) {
        return std::nullopt;
    }
    const double height = std::clamp((y - floorY) / std::max(rise, 1.0), 0.0, 1.0);
    // The square root undoes the squared height of the bounce handle: 25 above the floor with a
    // rise of 100 gives 0.5. Clamping the height first keeps the root's argument from being
    // negative.
    return std::clamp(std::sqrt(height), bounceRange.lower, bounceRange.upper);
}

std::string bounceCaption(std::size_t schedulePoints) {
    // The first point is the landing of the drop itself, so 4 points make 3 bounces, one for each
    // arc.
    const std::size_t bounces = schedulePoints > 0 ? schedulePoints - 1 : 0;
    if (bounces == 1) {
        return "1 bounce";
    }
    return std::to_string(bounces) + " bounces";
}

} // namespace zav
