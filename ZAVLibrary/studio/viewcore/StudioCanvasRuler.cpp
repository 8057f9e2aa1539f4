/*
 * Chooses a tick spacing for the current zoom, then lays out the marks and places the labels and
 * the cue badge among them. rulerTicks turns the visible times and the plot's width into a step, a
 * split count and a scale; rulerTickMarks and rulerGridStep work from that result. The marks must
 * be given the plot the ticks were computed from, because their x combines that plot's left edge
 * with the stored scale. No state is kept between calls.
 */
#include "studio/viewcore/StudioCanvasRuler.h"

#include "composition/model/StudioTimeUnits.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zav {

namespace {

constexpr double kRulerMinimumStepPoints = 72;

// The frame rate the ruler counts in, or none for seconds.
std::optional<double> rulerFrameRate(const StudioTimeUnits& units) {
    const std::optional<double> rate = units.rate();
    if (rate && std::isfinite(*rate) && *rate > 0) {
        return rate;
    }
    return std::nullopt;
}

} // namespace

StudioRulerTicks rulerTicks(const StudioTimeUnits& units, const StudioCanvasGeometry& geometry) {
    StudioRulerTicks ticks;
    ticks.start = geometry.visibleStartTime();
    ticks.end = geometry.visibleEndTime();
    // The floor of 0.000001 s keeps the scale finite when the visible range has no width.
    ticks.pointsPerSecond = geometry.plot().width / std::max(ticks.end - ticks.start, 0.000001);
    const double k = ticks.pointsPerSecond;

    if (const std::optional<double> rate = rulerFrameRate(units)) {
        const double r = *rate;
        double m = std::round(r);
        if (m < 2) {
            m = 1;
        }
        // For m = 1 this is 0; a candidate of 0 frames spans 0 points and never passes the test
        // below, so the step cannot become 0.
        const double half = std::floor(m / 2);
        const std::array<double, 9> candidates{1, 2, 5, 10, half, m, 2 * m, 5 * m, 10 * m};
        // This stands when no candidate is wide enough. At r = 30 and k = 300, 5 frames span 50
        // points and 10 span 100, so the step becomes 10/30 s.
        ticks.step = 10 * m / r;
        for (const double frames : candidates) {
            if (k * (frames / r) >= kRulerMinimumStepPoints) {
                ticks.step = frames / r;
                break;
            }
        }
        ticks.subdivisions = static_cast<int>(std::clamp(std::round(ticks.step * r), 1.0, 5.0));
        return ticks;
    }

    static constexpr std::array<double, 14> kSecondSteps{0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                                         0.2,   0.25,  0.5,   1,    2,    5,    10};
    ticks.step = 10;
    for (const double step : kSecondSteps) {
        if (k * step >= kRulerMinimumStepPoints) {
            ticks.step = step;
            break;
        }
    }
    // The leading digit decides the split: 0.2 / 0.1 = 2 gives 4 ticks of 0.05 s, 0.25 / 0.1 = 2.5
    // gives 5 of 0.05 s. The tolerance absorbs the rounding of pow and the division.
    const double power = std::pow(10.0, std::floor(std::log10(ticks.step)));
    ticks.subdivisions = std::abs(ticks.step / power - 2) < 0.01 ? 4 : 5;
    return ticks;
}

double rulerGridStep(const StudioTimeUnits& units, const StudioRulerTicks& ticks) {
    if (const std::optional<double> rate = rulerFrameRate(units)) {
        return 1 / *rate;
    }
    return ticks.step / ticks.subdivisions;
}

std::vector<StudioRulerTick> rulerTickMarks(const StudioRulerTicks& ticks, const StudioCanvasRect& plot,
                                            double anchorX) {
    std::vector<StudioRulerTick> marks;
    const double step = ticks.step;
    const int n = std::max(ticks.subdivisions, 1);
    // Written as a negation so that a step that is NaN is turned away too.
    if (!(step > 0) || !std::isfinite(ticks.start) || !std::isfinite(ticks.end)) {
        return marks;
    }
    // Starting at or before the visible start keeps the minor ticks of a step cut by the left
    // edge: start 1.3 with step 0.5 begins at 1.0.
    const double firstStep = std::floor(ticks.start / step);
    const double fadeSpan = 0.6 * plot.width;
    constexpr double kEpsilon = 0.000001;
    for (int s = 0; s < kStudioRulerMaximumSteps; ++s) {
        // Multiplied out each time rather than summed, so rounding errors do not build up along
        // the ruler.
        const double stepTime = step * (firstStep + s);
        if (!(stepTime <= ticks.end + step)) {
            break;
        }
        for (int i = 0; i < n; ++i) {
            const double t = stepTime + step * i / n;
            if (t < -kEpsilon || t < ticks.start - kEpsilon || t > ticks.end + kEpsilon) {
                continue;
            }
            StudioRulerTick tick;
            tick.time = t;
            tick.x = plot.minX() + ticks.pointsPerSecond * (t - ticks.start);
            const double distance = std::abs(tick.x - anchorX);
            // The fade is complete at 0.6 of the plot's width from the anchor, where a major
            // tick's alpha is 0.55 × 0.45 = 0.2475.
            const double weight = std::min(fadeSpan > 1 ? distance / fadeSpan : distance, 1.0);
            tick.major = i == 0;
            tick.height = tick.major ? 10 : 5;
            tick.alpha = (tick.major ? 0.55 : 0.28) * (1 - 0.55 * weight);
            marks.push_back(tick);
        }
    }
    return marks;
}

StudioCanvasRect cueBadgeRect(double cueX, double textWidth, const StudioCanvasRect& ruler) {
    const double width = std::ceil(textWidth) + 16;
    // The right end is applied last, so a badge too wide for the ruler sticks out on the left.
    double x = std::max(cueX - width / 2, ruler.minX() + 2);
    x = std::min(x, ruler.maxX() - width - 2);
    return {x, ruler.minY() + 1, width, 25};
}

double rulerLabelLeft(double x, double width, const StudioCanvasRect& ruler) {
    const double left = std::max(x - width / 2, ruler.minX() + 6);
    return std::min(left, ruler.maxX() - width - 6);
}

bool rulerLabelHidden(const StudioCanvasRect& label, const StudioCanvasRect* badge) {
    if (badge == nullptr) {
        return false;
    }
    const StudioCanvasRect widened{label.x - 4, label.y, label.width + 8, label.height};
    return widened.intersects(*badge);
}

} // namespace zav
