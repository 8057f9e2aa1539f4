/*
 * Turns a sound's pitch and loudness keys into plot points, and its keys and marker times into
 * positions on the canvas. The curves sample the visible range evenly across the full plot width,
 * so zooming in spends the same number of points on less time. Key markers go through the geometry
 * instead, and refer to keys by line and index in the sound's own lists. All results are computed
 * anew on each call.
 */
#include "studio/viewcore/StudioCanvasCurves.h"

#include "composition/model/StudioKey.h"
#include "composition/model/StudioSound.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// Five semitones in octaves over the synthesized pitch scale's log2(200) octaves.
double canvasStepRise() {
    // About 0.0545 of the plot's height for each rise; computed once, on first use.
    static const double rise = (5.0 / 12.0) / std::log2(200.0);
    return rise;
}

} // namespace

int pitchStepCount(double steps) {
    if (!std::isfinite(steps) || steps <= 0) {
        return 0;
    }
    // 0.5 gives 2 rises, while 0.1 rounds to 0 and so shows neither steps nor guide. The limit
    // keeps the product within int.
    return static_cast<int>(std::round(std::min(steps, 1.0e6) * 4));
}

bool canvasShowsPitchGuide(const StudioSound& sound) {
    return pitchStepCount(sound.steps) > 0;
}

std::vector<StudioCanvasPoint> pitchCurvePoints(const StudioSound& sound, bool withSteps,
                                                const StudioCanvasRect& plot, StudioVisibleRange visible) {
    const std::vector<StudioKey> keys = boundedKeys(sound.pitchKeys);
    const double halfWidth = std::isfinite(plot.width) ? std::trunc(plot.width * 0.5) : 0;
    // The lower bound keeps a narrow plot's curve smooth and `n` above zero, as it divides below;
    // a width that is not finite also ends up at 24.
    const int n = static_cast<int>(std::clamp(halfWidth, 24.0, 1.0e6));
    const int u = withSteps ? pitchStepCount(sound.steps) : 0;
    std::vector<StudioCanvasPoint> points;
    points.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = visible.lower + visible.width() * i / n;
        double value = evaluateKeyCurve(keys, t);
        if (u >= 1) {
            // u rises split the sound into u + 1 equal parts. With u = 2 the curve is raised by 0
            // before t = 1/3, by one rise up to 2/3 and by two after; at t = 1 `reached` is 3, and
            // the minimum holds it at 2.
            const double reached = std::trunc(t * (u + 1));
            value += std::min(static_cast<double>(u), reached) * canvasStepRise();
        }
        points.push_back({plot.minX() + (static_cast<double>(i) / n) * plot.width,
                          plot.maxY() - std::min(value, 1.0) * plot.height});
    }
    return points;
}

std::vector<StudioCanvasPoint> loudnessCurvePoints(const StudioSound& sound, const StudioCanvasRect& plot,
                                                   StudioVisibleRange visible) {
    std::vector<StudioCanvasPoint> points;
    // The negated form turns away NaN sizes as well, before the width is cast to a count.
    if (!(plot.width > 1) || !(plot.height > 1)) {
        return points;
    }
    const std::vector<StudioKey> keys = boundedKeys(sound.loudKeys);
    const int n = static_cast<int>(std::clamp(std::trunc(plot.width), 48.0, 1.0e6));
    const int repeats = loudnessRepeatCount(sound.repeats);
    points.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        double t = visible.lower + visible.width() * i / n;
        if (repeats >= 2) {
            // With 3 repeats, t = 0.5 becomes 1.5 and reads the curve at 0.5. At t = 1 the
            // fraction is 0, so the last point reads the curve's start.
            const double scaled = t * repeats;
            t = scaled - std::floor(scaled);
        }
        const double value = evaluateKeyCurve(keys, t);
        points.push_back(
            {plot.minX() + (static_cast<double>(i) / n) * plot.width, plot.maxY() - value * plot.height});
    }
    return points;
}

std::vector<StudioCanvasKeyRef> canvasKeyRefs(const StudioSound& sound) {
    std::vector<StudioCanvasKeyRef> refs;
    refs.reserve(sound.loudKeys.size() + sound.pitchKeys.size());
    for (std::size_t i = 0; i < sound.loudKeys.size(); ++i) {
        // Indices count the sound's stored keys, not the bounded ones the curves are drawn from,
        // so a reference can be used directly on `loudKeys` or `pitchKeys`.
        refs.push_back({StudioCanvasLine::loud, static_cast<int>(i)});
    }
    for (std::size_t i = 0; i < sound.pitchKeys.size(); ++i) {
        refs.push_back({StudioCanvasLine::pitch, static_cast<int>(i)});
    }
    return refs;
}

std::vector<StudioCanvasKeyMarker> canvasKeyMarkers(const StudioSound& sound,
                                                    const StudioCanvasGeometry& geometry,
                                                    std::optional<StudioCanvasKeyRef> selected,
                                                    std::optional<StudioCanvasKeyRef> dragging,
                                                    std::optional<StudioCanvasKeyRef> hovered) {
    std::vector<StudioCanvasKeyMarker> markers;
    const StudioCanvasRect plot = geometry.plot();
    for (const StudioCanvasKeyRef& ref : canvasKeyRefs(sound)) {
        const bool loud = ref.line == StudioCanvasLine::loud;
        const StudioKey& key = (loud ? sound.loudKeys : sound.pitchKeys)[static_cast<std::size_t>(ref.index)];
        const double fraction = loud ? loudKeyFraction(key.t, sound.repeats) : key.t;
        const StudioCanvasPoint centre{geometry.xForFraction(fraction), geometry.yForValue(key.v)};
        // The finite tests are needed because NaN would fail both range comparisons and slip
        // through. The 7 points equal the normal radius, so a handle stays while part of it can
        // still reach into the plot. Height is not limited.
        if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || centre.x < plot.minX() - 7 ||
            centre.x > plot.maxX() + 7) {
            continue;
        }
        StudioCanvasKeyMarker marker;
        marker.ref = ref;
        marker.centre = centre;
        // An empty optional never matches, so with nothing dragged or hovered every handle keeps
        // its normal size.
        const bool emphasised = (dragging && *dragging == ref) || (hovered && *hovered == ref);
        marker.radius = emphasised ? 8.5 : 7;
        marker.strokeWidth = emphasised ? 3 : 2.5;
        marker.hold = key.ease == StudioKey::Ease::hold;
        marker.selected = selected && *selected == ref;
        markers.push_back(marker);
    }
    return markers;
}

std::vector<double> canvasMarkerXs(const std::vector<double>& markers, const StudioCanvasGeometry& geometry) {
    std::vector<double> xs;
    for (const double time : markers) {
        const double fraction = geometry.fractionForTime(time);
        if (!geometry.visible().contains(fraction)) {
            continue;
        }
        // Doubling before rounding gives half-point positions: 10.3 becomes 10.5 and 10.2 becomes
        // 10. Visibility was tested on the unrounded fraction.
        xs.push_back(std::round(2 * geometry.xForFraction(fraction)) / 2);
    }
    return xs;
}

bool canvasShowsCueLine(double cueFraction, StudioVisibleRange visible, bool hasPlayhead) {
    return cueFraction > 0.0001 && visible.contains(cueFraction) && !hasPlayhead;
}

} // namespace zav
