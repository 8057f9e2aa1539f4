#pragma once

#include "studio/viewcore/StudioCanvasGeometry.h"

#include <optional>
#include <vector>

// The pitch and loudness curves the sound canvas draws, its key markers and the positions of its marker
// lines. Curves are read through the keys the engine renders with, so the canvas shows what plays.
// Pure, any thread.
namespace zav {

struct StudioSound;

// round(steps × 4), halves away from zero: the number of five-semitone rises (0 for a value that is not
// finite or not above 0).
int pitchStepCount(double steps);

// The dashed guide (the curve without its steps) is drawn when the sound has steps.
bool canvasShowsPitchGuide(const StudioSound& sound);

// n + 1 points, n = max(Int(width × 0.5), 24), across the plot: point i reads the pitch curve at
// lower + (upper − lower) × i ÷ n, with steps raised by k × (5/12) ÷ log2(200) (k = min(u, Int(t (u + 1)))),
// drawn at plot bottom − min(value, 1) × height.
std::vector<StudioCanvasPoint> pitchCurvePoints(const StudioSound& sound, bool withSteps,
                                                const StudioCanvasRect& plot, StudioVisibleRange visible);

// n + 1 points, n = max(Int(width), 48): point i reads the loudness curve at the fractional part of
// t × R when the curve repeats (R ≥ 2), else at t. None for a plot of 1 point or less either way.
std::vector<StudioCanvasPoint> loudnessCurvePoints(const StudioSound& sound, const StudioCanvasRect& plot,
                                                   StudioVisibleRange visible);

// One per loudness key in key order, then one per pitch key.
std::vector<StudioCanvasKeyRef> canvasKeyRefs(const StudioSound& sound);

// A key's handle as drawn: radius 8.5 and stroke 3 while dragged or else hovered, otherwise 7 and 2.5; a
// hold key is a rounded square, others a circle; a selected one is filled with its line's colour and has
// a 5-point knob dot.
struct StudioCanvasKeyMarker {
    StudioCanvasKeyRef ref;
    StudioCanvasPoint centre;
    double radius = 7;
    double strokeWidth = 2.5;
    bool hold = false;
    bool selected = false;
    friend bool operator==(const StudioCanvasKeyMarker&, const StudioCanvasKeyMarker&) = default;
};
// Handles in `canvasKeyRefs` order, a loudness key at t ÷ R; handles whose x lies more than 7 points
// outside the plot, or whose position is not finite, are left out.
std::vector<StudioCanvasKeyMarker> canvasKeyMarkers(const StudioSound& sound,
                                                    const StudioCanvasGeometry& geometry,
                                                    std::optional<StudioCanvasKeyRef> selected,
                                                    std::optional<StudioCanvasKeyRef> dragging,
                                                    std::optional<StudioCanvasKeyRef> hovered);

// The x of each marker time in the visible range, rounded to half points.
std::vector<double> canvasMarkerXs(const std::vector<double>& markers, const StudioCanvasGeometry& geometry);

// The cue line shows when the cue lies after the sound's start (fraction above 0.0001), in view, and no
// playhead is set.
bool canvasShowsCueLine(double cueFraction, StudioVisibleRange visible, bool hasPlayhead);

} // namespace zav
