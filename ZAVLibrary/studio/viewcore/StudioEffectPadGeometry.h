#pragma once

#include "composition/engine/StudioDelayEffects.h"
#include "studio/viewcore/StudioCanvasGeometry.h"
#include "studio/viewcore/StudioRect.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// The geometry of Studio's effect pads: the tone pad (a point), the motion pad (a drawn path) and the
// bounce pad (drop and bounciness). Everything here is y-up, as the pads are drawn: y grows from the
// bottom edge, a StudioRect's y is its bottom and its maxY its top. The views convert a y-down point once
// with `padYUp`. Pure, any thread.
namespace zav {

// A pad's range of values: lower … upper.
struct StudioPadRange {
    double lower = 0;
    double upper = 1;
    friend bool operator==(const StudioPadRange&, const StudioPadRange&) = default;
};

// The one conversion from the widget's y-down coordinates.
inline double padYUp(double viewY, double height) {
    return height - viewY;
}

// The working area: the bounds inset 12 at the left and right, 34 on a side with a caption strip and
// 14 on one without.
StudioRect effectPadRect(double width, double height, bool topStrip, bool bottomStrip);

// A point mapped into the pad: u across from its left, v up from its bottom, each clamped to 0 … 1 (for a
// pad not wider, or not taller, than a point the difference itself is clamped).
StudioCanvasPoint effectPadNormalisedPoint(const StudioRect& pad, double x, double y);

inline constexpr double kStudioEffectPadHeight = 156;

// --- Tone pad

// An arrow key's step: 0.02, or 0.1 with Shift, up or down, held within 0 … 1.
double xyPadStep(double value, bool up, bool shift);

// "Brightness 50%, ring 50%": each value × 100 rounded, halves away from zero.
std::string xyPadAccessibilityValue(double x, double y);

// The response curve in the pad's unit square: a flat line at 0.3 to max(x − 0.12, 0), a cubic up to the
// resonant peak (x, p) with p = (y × 0.6 + 0.12) × 0.55 + 0.3, and a cubic falling to (min(x + 0.18,
// 1), 0.02).
struct StudioToneCurve {
    StudioCanvasPoint start;
    StudioCanvasPoint flatEnd;
    StudioCubic rise;
    StudioCubic fall;
};
StudioToneCurve xyPadToneCurve(double x, double y);

// --- Motion pad

using StudioPathPoint = std::array<double, 2>;

inline constexpr std::size_t kStudioMotionPathPoints = 48;

// At most 48 points: a longer list of n keeps the points at trunc(i / 47 × (n − 1)), i = 0 … 47, so its
// first and last points stay.
std::vector<StudioPathPoint> resampleMotionPath(const std::vector<StudioPathPoint>& points);

// One stroke as it is drawn: each offered location (y-up, in points) at least 3 points from the last one
// kept is appended as [u, 1 − v] of the pad (x 0 left … 1 right, y 0 far … 1 at the listener).
class StudioMotionStroke {
public:
    // True when the location was kept.
    bool offer(const StudioRect& pad, double x, double y);
    const std::vector<StudioPathPoint>& points() const { return points_; }

private:
    std::vector<StudioPathPoint> points_;
    std::optional<StudioCanvasPoint> last_;
};

// Where a path point is shown: (pad x + x × width, pad y + (1 − y) × height), y-up.
StudioCanvasPoint motionPathPointInPad(const StudioRect& pad, const StudioPathPoint& point);

// --- Bounce pad

// The picture and the handles of a drop and a bounciness: the bounce schedule, the scale that spans its
// last time + 0.04 s (at least 0.05 s) across the pad, the floor 14 points above the pad's bottom, the
// drop's height (a quarter up the usable height − 22 for the lowest drop, the top for the highest, on a
// logarithmic scale) and the two handles at the apexes of the first two arcs.
struct StudioBounceGeometry {
    std::vector<BouncePoint> schedule;
    double scale = 0;
    double floorY = 0;
    double dropY = 0;
    StudioCanvasPoint dropHandle;
    StudioCanvasPoint bounceHandle;
};
StudioBounceGeometry bounceGeometry(const StudioRect& pad, double drop, double bounciness, StudioPadRange dropRange);

// The arcs between consecutive bounces: each as high as (its length / drop)² × 4/3 of the drop's rise,
// with both control points at that height, so an arc as long as the first drop peaks at the drop.
std::vector<StudioCubic> bounceArcs(const StudioRect& pad, const StudioBounceGeometry& geometry, double drop);

// The tick hanging under the floor for each bounce: from (x, floor − 1) down 9 × gain points.
struct StudioBounceTick {
    double x = 0;
    double top = 0;
    double bottom = 0;
};
std::vector<StudioBounceTick> bounceTicks(const StudioRect& pad, const StudioBounceGeometry& geometry);

enum class StudioBounceHandle { drop, bounce };

// The handle nearer to the point; the drop handle on a tie.
StudioBounceHandle bounceHandleNear(const StudioBounceGeometry& geometry, double x, double y);

// The drop for a pointer height: w = ((y − floor) / max(pad height − 22, 1) − 0.25) / 0.75 clamped to
// 0 … 1, drop = lower × (upper / lower)^w. None (the value stays) for a range whose lower bound is not
// above 0 or not below its upper bound, or a height that is not a number.
std::optional<double> bounceDropAt(double y, double floorY, double padHeight, StudioPadRange dropRange);

// The bounciness for a pointer height: √(clamp((y − floor) / rise, 0, 1)) held within the range. None
// (the value stays) for a range whose ends are not in order or a height that is not a number.
std::optional<double> bouncinessAt(double y, double floorY, double rise, StudioPadRange bounceRange);

// "1 bounce" for a schedule of two points, else the number of points − 1 and " bounces".
std::string bounceCaption(std::size_t schedulePoints);

} // namespace zav
