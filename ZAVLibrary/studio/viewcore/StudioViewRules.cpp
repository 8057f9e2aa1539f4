/*
 * Small numeric rules for staggered appearances, playhead redraws, sliders and dragged value
 * fields. Slider input becomes a fraction in fractionAt and may then be pulled to a tick by
 * snapToTicks, which is told the previous tick; a field's drag ends in clampToRange.
 */
#include "studio/viewcore/StudioViewRules.h"

#include <cmath>

namespace zav {

double appearStartDelay(std::size_t position, double stagger) {
    if (!(stagger > 0) || !std::isfinite(stagger)) {
        return 0;
    }
    // Positions from 7 on share one delay: a stagger of 0.05 never waits longer than 0.35.
    return static_cast<double>(std::min<std::size_t>(position, 7)) * stagger;
}

std::vector<PlayheadStrip> playheadStrips(std::optional<double> oldX, std::optional<double> newX) {
    std::vector<PlayheadStrip> strips;
    for (const std::optional<double>& x : {oldX, newX}) {
        if (x && std::isfinite(*x)) {
            strips.push_back({*x - 4, 8});
        }
    }
    return strips;
}

namespace studio_slider {

std::vector<double> defaultSliderTicks() {
    std::vector<double> ticks;
    for (int i = 0; i <= 10; ++i) {
        // Dividing, rather than adding 0.1 repeatedly, makes the last tick exactly 1.
        ticks.push_back(i / 10.0);
    }
    return ticks;
}

double fractionAt(double x, double width) {
    // std::clamp would let a NaN through; an infinite x still ends at 0 or 1.
    if (std::isnan(x)) {
        return 0;
    }
    const double span = std::isfinite(width) ? std::max(width, 1.0) : 1.0;
    return std::clamp(x / span, 0.0, 1.0);
}

double clampFraction(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

TickSnap snapToTicks(double fraction, const std::vector<double>& ticks, double width,
                     std::optional<double> previous) {
    std::optional<double> nearest;
    for (const double tick : ticks) {
        if (!(tick >= 0 && tick <= 1)) {
            continue;
        }
        if (!nearest || std::fabs(tick - fraction) < std::fabs(*nearest - fraction)) {
            nearest = tick;
        }
    }
    // Compared on screen, not as fractions: 0.52 against a tick at 0.5 is 4 points off at width
    // 200.
    if (!nearest || !(std::fabs(*nearest - fraction) * width < kSnapDistance)) {
        return {fraction, std::nullopt, false};
    }
    // The last value is true only on reaching a different tick, so staying on one reports it once.
    return {*nearest, nearest, previous != nearest};
}

double fineDragRate(bool alt, bool shift) {
    if (alt) {
        return 0.001;
    }
    return shift ? 0.02 : 0.005;
}

} // namespace studio_slider

double clampToRange(double value, double lower, double upper) {
    if (!std::isfinite(value)) {
        return lower;
    }
    if (!(value > lower)) {
        return lower;
    }
    return value > upper ? upper : value;
}

double valueFieldDragValue(double start, double dx, double step, bool alt, bool shift, double lower,
                           double upper) {
    // Counted from the drag's start, so moving back restores the value. With shift, a dx of 18 and
    // a step of 0.5, 4.5 rounds to 5 steps and adds 25.
    const double steps = std::round(dx / (alt ? 8.0 : 4.0));
    return clampToRange(start + (shift ? 10.0 : 1.0) * steps * step, lower, upper);
}

} // namespace zav
