#pragma once

#include "composition/model/StudioKey.h"
#include "composition/model/StudioLayer.h"
#include "studio/viewcore/StudioCanvasGeometry.h"
#include "studio/viewcore/StudioRect.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The geometry every view along Studio's timeline shares (lanes, the lanes background, detail rows, the
// ruler and the overlay): a 208-point header, a 12-point gap, the time track from x 220 to 16 points
// before the right edge, and a visible span of fractions of the timeline's length; and the rules of the
// lane and the detail row built on it (what a press does, snapping a moved layer, trimming, keys).
// Pure, any thread; y grows downwards.
namespace zav {

// The visible part of the timeline, as fractions of its length.
struct StudioTimelineSpan {
    double lower = 0;
    double upper = 1;
    friend bool operator==(const StudioTimelineSpan&, const StudioTimelineSpan&) = default;
};

// Time and x for one view width, timeline length and span. A length below 0.001 s (or not a number)
// counts as 0.001, a span narrower than 0.0001 as 0.0001 and a track narrower than a point as one point;
// a span end that is not finite gives the whole timeline.
class StudioTimelineMapping {
public:
    static constexpr double kHeaderWidth = 208;
    static constexpr double kTrackX = 220;
    static constexpr double kRightMargin = 16;

    StudioTimelineMapping(double width, double total, StudioTimelineSpan span);

    // max(width − 236, 1).
    double trackWidth() const { return trackWidth_; }
    double trackRight() const { return kTrackX + trackWidth_; }
    // max(total, 0.001).
    double length() const { return length_; }
    const StudioTimelineSpan& span() const { return span_; }
    // max(upper − lower, 0.0001).
    double spanWidth() const { return spanWidth_; }

    double xForTime(double seconds) const;
    // The time under x, not clamped (negative left of the visible start).
    double unclampedTimeAt(double x) const;
    // The lanes' reading: never below 0, not clamped at the right.
    double timeAt(double x) const;
    // The same held within 0 … total.
    double clampedTimeAt(double x, double total) const;
    // trackWidth / (spanWidth × length).
    double pointsPerSecond() const;

private:
    double trackWidth_;
    double length_;
    StudioTimelineSpan span_;
    double spanWidth_;
};

// x rounded to the nearest half point, where 1-point lines are drawn from x − 0.5.
double timelineHalfPoint(double x);

// --- Lanes

inline constexpr double kStudioLaneHeight = 36;

// The layer's item: x of its offset, y 6, max(duration × points per second, 6) wide, height − 12 high.
StudioRect laneItemRect(const StudioTimelineMapping& mapping, double offset, double duration, double height);

// Where a click opens or closes the detail rows: x 8, 20 wide, full height.
StudioRect laneDetailsToggleArea(double height);

enum class StudioLaneEdge { left, right };

// The edge a press at (x, y) grabs: inside the item widened by 4 points at either side, within 6 points
// of the left edge (which wins when both are near) or of the right edge.
std::optional<StudioLaneEdge> laneGrabEdge(const StudioRect& item, double x, double y);

// Step cell `index` of `steps` across the item: width item / steps; x = item x + c × index + 1, y = item
// y + 3, width max(c − 2, 1), height item height − 6.
StudioRect laneStepCellRect(const StudioRect& item, int index, int steps);

// The first cell whose rectangle widened by one point left and right holds the point.
std::optional<int> laneStepCellAt(const StudioRect& item, int steps, double x, double y);

// The pattern entry a cell stands for: the cell modulo the pattern's length; none for an empty pattern.
std::optional<std::size_t> lanePatternIndex(int cell, std::size_t patternSize);

// What a press on a lane does, decided in this order: Shift or Ctrl extends the selection (true with
// Shift); otherwise the layer is selected and then: the details toggle (a single click in its area, or a
// double click elsewhere in the header); on a patterned item a step cell; the left edge before the right;
// else a move. Outside the item only the grab zone of an unpatterned layer acts.
struct StudioLanePress {
    enum class Action { none, extendSelection, toggleDetails, toggleStep, trimLeft, trimRight, move };
    Action action = Action::none;
    bool selects = false;                    // onSelect runs first
    bool extendWithShift = false;            // the argument of onExtendSelection
    std::optional<std::size_t> patternEntry; // for toggleStep
};

struct StudioLanePressInput {
    double x = 0;
    double y = 0;
    double height = kStudioLaneHeight;
    int clickCount = 1;
    bool shift = false;
    bool control = false;
    StudioRect item;
    std::optional<std::size_t> patternSize; // none: the layer has no step pattern
    int steps = 32;
};

StudioLanePress lanePress(const StudioLanePressInput& input);

// Snapping a moved layer's start. The candidates, in order: the targets, 0, and (with a positive frame
// length) the frame nearest the start. For each, aligning the start and then the end (start = h −
// duration) is allowed when it is not negative and within 6 points; the nearest allowed proposal wins and
// a later one replaces it only when strictly nearer. `haptic` tells that the winner is a new target (none
// or another target was snapped before). With `bypass` nothing snaps.
struct StudioSnap {
    double start = 0;
    std::optional<double> snappedTo;
    bool haptic = false;
    friend bool operator==(const StudioSnap&, const StudioSnap&) = default;
};

struct StudioSnapInput {
    double start = 0;
    bool bypass = false;
    std::span<const double> targets;
    std::optional<double> frameDuration;
    double duration = 0;
    double pointsPerSecond = 1;
    std::optional<double> previous; // the snap of the step before
};

StudioSnap laneSnapStart(const StudioSnapInput& input);

// One step of a move: the start max(0, initial + dx / points per second), snapped, rounded to 0.01 s
// (halves away from zero) when nothing snapped, then held at min(max(total − duration, 0), start).
struct StudioMoveStep {
    double offset = 0;
    StudioSnap snap;
};
StudioMoveStep laneMoveStep(double initialOffset, double dx, double total, const StudioSnapInput& snapInput);

// One step of a trim from the layer as it was at the press: the edge moves by (dx / points per second) /
// L of the sound (L = max(length, 0.001)), keeping 2 % of the sound between the clip's ends and the clip
// within 0 … 1; a left trim moves the offset with the clip (never below 0), so the sound that stays is
// where it was. `duration` is L × the width of the layer's played ranges.
struct StudioTrimStep {
    StudioLayer layer;
    double duration = 0;
};
StudioTrimStep laneTrimStep(const StudioLayer& initial, StudioLaneEdge edge, double dx, double pointsPerSecond);

// "starts at 1.25 s", with ", muted" for a muted layer.
std::string laneAccessibilityValue(double offset, bool muted);

// The fade curves of a block (lane and detail row): a fade-in rising from the bottom-left corner to
// (x + f, top), a fade-out falling from (maxX − g, top) to the bottom-right corner, each one cubic with
// both control points half-way across; f and g are the fade's share of the duration across the block,
// never wider than the block. None when the duration or the fade is not positive.
struct StudioCubic {
    StudioCanvasPoint from;
    StudioCanvasPoint control1;
    StudioCanvasPoint control2;
    StudioCanvasPoint to;
    friend bool operator==(const StudioCubic&, const StudioCubic&) = default;
};
std::optional<StudioCubic> fadeInCurve(const StudioRect& block, double fade, double duration);
std::optional<StudioCubic> fadeOutCurve(const StudioRect& block, double fade, double duration);

} // namespace zav
