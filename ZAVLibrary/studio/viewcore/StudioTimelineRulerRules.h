#pragma once

#include "studio/viewcore/StudioCanvasGeometry.h"
#include "studio/viewcore/StudioRect.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

// The timeline ruler's and overlay's rules: the tick steps for the zoom and the units, the ticks, which
// marker a point is on, where labels, pins and the playhead go, the strips a change redraws and the
// cursor zones. Pure, any thread; y grows downwards, `bottom` is the view's height.
namespace zav {

class StudioTimeUnits;

// The major step: the first candidate whose spacing on screen is at least 64 points, else 10 s. In
// seconds (or frames at a rate that is not positive) 0.01, 0.02, 0.05, 0.1, 0.25, 0.5, 1, 2, 5 and 10 s;
// in frames at rate r: 1/r, 2/r, 6/r, 12/r, then 1, 2, 5 and 10 s.
double timelineMajorStep(const StudioTimeUnits& units, const StudioTimelineMapping& mapping);

// The minor step: in seconds a fifth of the major step; in frames a quarter of it from 1 s, else one
// frame (major / max(round(major × r), 1)).
double timelineMinorStep(const StudioTimeUnits& units, double major);

struct StudioTimelineTick {
    double time = 0;
    double x = 0; // on the half point
    bool major = false;
    friend bool operator==(const StudioTimelineTick&, const StudioTimelineTick&) = default;
};

// Ticks at every multiple of the minor step from the one at or before the visible start while the time
// is at most min(total × span upper, total) + 0.0001; major where the time is within a thousandth of a
// multiple of the major step. At most kStudioTimelineMaximumTicks.
inline constexpr int kStudioTimelineMaximumTicks = 10000;
std::vector<StudioTimelineTick> timelineTicks(const StudioTimeUnits& units, const StudioTimelineMapping& mapping,
                                              double total);

// Whether the label of a major tick at x can reach the dirty span: its left at most x + 60 and its right
// at least x − 60.
bool timelineLabelReaches(double x, double dirtyLeft, double dirtyRight);

// The left edge of a label `width` wide centred on x, kept within 218 … the track's right edge + 2 − width.
double timelineLabelLeft(double x, double width, const StudioTimelineMapping& mapping);

// The marker nearest to x among those not beyond `total` (the earlier on a tie), when within 6 points.
std::optional<double> timelineMarkerNear(std::span<const double> markers, double total,
                                         const StudioTimelineMapping& mapping, double x);

// The pin of a marker at x: (x − 4, bottom − 12), (x + 4, bottom − 12), (x + 4, bottom − 6), (x, bottom
// − 2), (x − 4, bottom − 6).
std::array<StudioCanvasPoint, 5> timelineMarkerPin(double x, double bottom);

// Where a marker's name goes: x + 6, y 2, min(ceil(width), 120) wide, 14 high.
StudioRect timelineMarkerNameRect(double x, double nameWidth);

// The playhead's head (10 × 10 from x − 5, bottom − 14) and stem (1 × 6 at x − 0.5 from bottom − 6).
struct StudioTimelinePlayhead {
    StudioRect head;
    StudioRect stem;
};
StudioTimelinePlayhead timelinePlayheadShape(double x, double bottom);

// The x of a time held within 0 … total, on the half point.
double timelineClampedX(const StudioTimelineMapping& mapping, double time, double total);

// The strip a changed time redraws: `width` points, full height, centred on the x of the time held within
// 0 … total.
StudioRect timelineTimeStrip(const StudioTimelineMapping& mapping, double time, double total, double width,
                             double height);

// The overlay's playhead: the x of the time held within 0 … total, only while that time lies in the
// visible span (total × lower … total × upper).
std::optional<double> timelineOverlayPlayheadX(const StudioTimelineMapping& mapping, double time, double total);

// The ruler's cursor zones: the whole time area takes the pointing hand, then each marker not beyond
// `total` a 12-point-wide resize zone centred on it (later zones win).
struct StudioRulerCursorZones {
    StudioRect timeArea;
    std::vector<StudioRect> markers;
};
StudioRulerCursorZones timelineRulerCursorZones(std::span<const double> markers, double total,
                                                const StudioTimelineMapping& mapping, double height);

} // namespace zav
