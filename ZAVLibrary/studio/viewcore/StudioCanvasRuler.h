#pragma once

#include "studio/viewcore/StudioCanvasGeometry.h"

#include <vector>

namespace zav {

class StudioTimeUnits;

// The sound canvas's time ruler: its tick step for the zoom and the units, the ticks with their fading,
// where the cue badge and the tick labels go. Pure, any thread.

// A step S seconds long split into `subdivisions` ticks, over the visible times start … end, at
// `pointsPerSecond` across the plot.
struct StudioRulerTicks {
    double step = 1;
    int subdivisions = 5;
    double start = 0;
    double end = 0;
    double pointsPerSecond = 0;
    friend bool operator==(const StudioRulerTicks&, const StudioRulerTicks&) = default;
};

// In seconds the first of 0.001 … 10 s whose step spans at least 72 points (else 10 s), split in 4 for
// steps of two times a power of ten, else 5. In frames at rate r (m = round(r), at least 2) the first of
// 1, 2, 5, 10, m/2, m, 2m, 5m and 10m frames spanning 72 points (else 10m), split into its frames, 1 to 5.
// Units of a rate that is not a positive number rule in seconds.
StudioRulerTicks rulerTicks(const StudioTimeUnits& units, const StudioCanvasGeometry& geometry);

// The grid times snap to and arrow keys move by: S ÷ n seconds, or one frame.
double rulerGridStep(const StudioTimeUnits& units, const StudioRulerTicks& ticks);

// One tick mark: its time, its x, major (the first of a step, labelled) or minor, its height (10 or 5)
// and its alpha, faded with the distance from the anchor (the cue, else the plot's middle).
struct StudioRulerTick {
    double time = 0;
    double x = 0;
    bool major = false;
    double height = 0;
    double alpha = 0;
    friend bool operator==(const StudioRulerTick&, const StudioRulerTick&) = default;
};

// The ticks from the step at or before the visible start to one step past its end, at most 400 steps;
// ticks before 0 or outside the visible times (within a microsecond) are left out.
inline constexpr int kStudioRulerMaximumSteps = 400;
std::vector<StudioRulerTick> rulerTickMarks(const StudioRulerTicks& ticks, const StudioCanvasRect& plot,
                                            double anchorX);

// The cue badge around the cue's x for a text `textWidth` wide: ceil(width) + 16 wide, 25 high, 1 below
// the ruler's top, kept 2 points inside the ruler's ends.
StudioCanvasRect cueBadgeRect(double cueX, double textWidth, const StudioCanvasRect& ruler);

// The left of a tick label `width` wide centred on x, kept 6 points inside the ruler's ends.
double rulerLabelLeft(double x, double width, const StudioCanvasRect& ruler);

// A label is left out when the badge is shown and the label, widened by 4 on each side, meets it.
bool rulerLabelHidden(const StudioCanvasRect& label, const StudioCanvasRect* badge);

} // namespace zav
