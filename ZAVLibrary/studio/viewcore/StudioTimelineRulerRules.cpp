/*
 * Works out where a timeline ruler's ticks, labels, markers and playhead go at the current zoom.
 * timelineTicks takes the major step from timelineMajorStep, derives the minor step from it and
 * walks that finer grid; both steps ask timelineFrameRate, so they agree on counting in frames or
 * in seconds. The playhead functions first tidy the total, then hold the time inside it, then map
 * it to x.
 */
#include "studio/viewcore/StudioTimelineRulerRules.h"

#include "composition/model/StudioTimeUnits.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// Lets through only a positive finite rate, so callers can divide by it; a NaN fails the first
// comparison.
std::optional<double> timelineFrameRate(const StudioTimeUnits& units) {
    const std::optional<double> rate = units.rate();
    if (rate && *rate > 0 && std::isfinite(*rate)) {
        return rate;
    }
    return std::nullopt;
}

double timelineTotal(double total) {
    return std::isfinite(total) ? std::max(total, 0.0) : 0.0;
}

} // namespace

double timelineMajorStep(const StudioTimeUnits& units, const StudioTimelineMapping& mapping) {
    std::vector<double> candidates;
    if (const std::optional<double> rate = timelineFrameRate(units)) {
        // At rate 24 and 100 points a second, 0.25 s spans 25 points and 0.5 s spans 50, so 1 s is
        // the first to reach 64.
        candidates = {1 / *rate, 2 / *rate, 6 / *rate, 12 / *rate, 1, 2, 5, 10};
    } else {
        candidates = {0.01, 0.02, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10};
    }
    const double pointsPerSecond = mapping.pointsPerSecond();
    for (const double step : candidates) {
        if (step * pointsPerSecond >= 64) {
            return step;
        }
    }
    return 10;
}

double timelineMinorStep(const StudioTimeUnits& units, double major) {
    const std::optional<double> rate = timelineFrameRate(units);
    if (!rate) {
        return major / 5;
    }
    if (major >= 1) {
        return major / 4;
    }
    // Rounding recovers the whole frame count: a major step of 12 / 24 = 0.5 s holds 12 frames, so
    // the result is 1/24 s. The floor of 1 keeps the divisor off zero.
    return major / std::max(std::round(major * *rate), 1.0);
}

std::vector<StudioTimelineTick> timelineTicks(const StudioTimeUnits& units, const StudioTimelineMapping& mapping,
                                              double total) {
    total = timelineTotal(total);
    const double major = timelineMajorStep(units, mapping);
    const double minor = timelineMinorStep(units, major);
    // The slack keeps a last tick whose computed time lands a hair above the end.
    const double last = std::min(total * mapping.span().upper, total) + 0.0001;
    std::vector<StudioTimelineTick> ticks;
    for (double k = std::floor(mapping.span().lower * total / minor);
         ticks.size() < static_cast<std::size_t>(kStudioTimelineMaximumTicks); ++k) {
        // Multiplying a whole k, rather than adding up steps, keeps rounding errors from growing
        // along the ruler.
        const double time = k * minor;
        // Negated so that a NaN time ends the loop too.
        if (!(time <= last)) {
            break;
        }
        const double ratio = time / major;
        ticks.push_back({time, timelineHalfPoint(mapping.xForTime(time)), std::abs(ratio - std::round(ratio)) < 0.001});
    }
    return ticks;
}

bool timelineLabelReaches(double x, double dirtyLeft, double dirtyRight) {
    return dirtyLeft <= x + 60 && dirtyRight >= x - 60;
}

double timelineLabelLeft(double x, double width, const StudioTimelineMapping& mapping) {
    // The right limit is applied last, so a label too wide for both limits gives way on the left.
    return std::min(mapping.trackRight() - width + 2, std::max(x - width / 2, 218.0));
}

std::optional<double> timelineMarkerNear(std::span<const double> markers, double total,
                                         const StudioTimelineMapping& mapping, double x) {
    std::optional<double> nearest;
    double nearestDistance = 0;
    for (const double marker : markers) {
        if (!(marker <= total)) {
            continue;
        }
        const double distance = std::abs(mapping.xForTime(marker) - x);
        // Strictly nearer, so on a tie the one listed first stays; the markers need not be sorted.
        if (!nearest || distance < nearestDistance) {
            nearest = marker;
            nearestDistance = distance;
        }
    }
    // The same 6-point reach on each side as the zones timelineRulerCursorZones builds.
    if (nearest && nearestDistance <= 6) {
        return nearest;
    }
    return std::nullopt;
}

std::array<StudioCanvasPoint, 5> timelineMarkerPin(double x, double bottom) {
    return {{{x - 4, bottom - 12}, {x + 4, bottom - 12}, {x + 4, bottom - 6}, {x, bottom - 2}, {x - 4, bottom - 6}}};
}

StudioRect timelineMarkerNameRect(double x, double nameWidth) {
    return {x + 6, 2, std::min(std::ceil(nameWidth), 120.0), 14};
}

StudioTimelinePlayhead timelinePlayheadShape(double x, double bottom) {
    // Head and stem overlap by 2 points, from bottom - 6 to bottom - 4, so no gap shows between
    // them.
    return {{x - 5, bottom - 14, 10, 10}, {x - 0.5, bottom - 6, 1, 6}};
}

double timelineClampedX(const StudioTimelineMapping& mapping, double time, double total) {
    total = timelineTotal(total);
    // std::clamp would pass a NaN through, hence the test. It also needs its upper bound not below
    // 0, which timelineTotal has ensured.
    const double held = std::isnan(time) ? 0.0 : std::clamp(time, 0.0, total);
    return timelineHalfPoint(mapping.xForTime(held));
}

StudioRect timelineTimeStrip(const StudioTimelineMapping& mapping, double time, double total, double width,
                             double height) {
    return {timelineClampedX(mapping, time, total) - width / 2, 0, width, height};
}

std::optional<double> timelineOverlayPlayheadX(const StudioTimelineMapping& mapping, double time, double total) {
    total = timelineTotal(total);
    const double held = std::isnan(time) ? 0.0 : std::clamp(time, 0.0, total);
    // Both ends count as visible: with a total of 60 and a span of 0.25 to 0.5, times from 15 to
    // 30 give an x.
    if (held < total * mapping.span().lower || held > total * mapping.span().upper) {
        return std::nullopt;
    }
    return timelineHalfPoint(mapping.xForTime(held));
}

StudioRulerCursorZones timelineRulerCursorZones(std::span<const double> markers, double total,
                                                const StudioTimelineMapping& mapping, double height) {
    StudioRulerCursorZones zones{{StudioTimelineMapping::kTrackX, 0, mapping.trackWidth(), height}, {}};
    for (const double marker : markers) {
        if (marker <= total) {
            zones.markers.push_back({mapping.xForTime(marker) - 6, 0, 12, height});
        }
    }
    return zones;
}

} // namespace zav
