/*
 * Converts between time and x for the timeline, and builds the lane rules on that conversion. A
 * StudioTimelineMapping fixes track, length and span once; laneItemRect uses it to place an item,
 * and lanePress tests a pointer position against that rectangle to choose an action. Moves go
 * through laneMoveStep, which calls laneSnapStart, and trims through laneTrimStep. Both work from
 * the values at the start of the drag and return a new result, so the caller holds the drag's
 * state.
 */
#include "studio/viewcore/StudioTimelineGeometry.h"

#include "studio/viewcore/StudioBlockDrop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zav {

// Rounds to hundredths, so 1.239 becomes 1.24; an infinite time stays infinite.
double studioDropTime(double time) {
    if (std::isnan(time)) {
        return 0;
    }
    return std::round(time * 100) / 100;
}

StudioTimelineMapping::StudioTimelineMapping(double width, double total, StudioTimelineSpan span) {
    trackWidth_ = std::isfinite(width) ? std::max(width - kTrackX - kRightMargin, 1.0) : 1.0;
    length_ = std::isfinite(total) ? std::max(total, 0.001) : 0.001;
    // One bad end discards both, since a lone good end says nothing about the visible width.
    if (!std::isfinite(span.lower) || !std::isfinite(span.upper)) {
        span = {};
    }
    span_ = span;
    // The floor protects the divisions in xForTime and pointsPerSecond, while span_ keeps the ends
    // as given.
    spanWidth_ = std::max(span.upper - span.lower, 0.0001);
}

// For width 1236, length 10 and span 0.25…0.75, the track is 1000 points and 5 s falls at 220 +
// 1000 × (0.5 − 0.25) ÷ 0.5 = 720.
double StudioTimelineMapping::xForTime(double seconds) const {
    return kTrackX + trackWidth_ * ((seconds / length_ - span_.lower) / spanWidth_);
}

// Reverses xForTime for spans at least 0.0001 wide. It uses the raw span ends, so an empty span
// gives its lower end's time at every finite x.
double StudioTimelineMapping::unclampedTimeAt(double x) const {
    return length_ * (span_.lower + (span_.upper - span_.lower) * (x - kTrackX) / std::max(trackWidth_, 1.0));
}

double StudioTimelineMapping::timeAt(double x) const {
    // With 0.0 as the first argument, a time that is not a number comes out as 0.
    return std::max(0.0, unclampedTimeAt(x));
}

double StudioTimelineMapping::clampedTimeAt(double x, double total) const {
    // Keeps the upper bound from falling below the lower one, which std::clamp requires. A total
    // that is not finite holds finite times at 0.
    const double upper = std::isfinite(total) ? std::max(total, 0.0) : 0.0;
    return std::clamp(unclampedTimeAt(x), 0.0, upper);
}

double StudioTimelineMapping::pointsPerSecond() const {
    return trackWidth_ / (spanWidth_ * length_);
}

double timelineHalfPoint(double x) {
    return std::round(2 * x) / 2;
}

StudioRect laneItemRect(const StudioTimelineMapping& mapping, double offset, double duration, double height) {
    const double width = duration * mapping.pointsPerSecond();
    // The 6-point minimum keeps a very short item wide enough to see and press.
    return {mapping.xForTime(offset), 6, std::isnan(width) ? 6.0 : std::max(6.0, width), height - 12};
}

StudioRect laneDetailsToggleArea(double height) {
    return {8, 0, 20, height};
}

std::optional<StudioLaneEdge> laneGrabEdge(const StudioRect& item, double x, double y) {
    if (!item.insetBy(-4, 0).contains(x, y)) {
        return std::nullopt;
    }
    // On an item 6 points wide, a press in the middle is near both edges; testing left first
    // settles it.
    if (std::abs(x - item.x) <= 6) {
        return StudioLaneEdge::left;
    }
    if (std::abs(x - item.maxX()) <= 6) {
        return StudioLaneEdge::right;
    }
    return std::nullopt;
}

StudioRect laneStepCellRect(const StudioRect& item, int index, int steps) {
    // At least one step is assumed, to avoid dividing by zero. An item 320 wide with 32 steps has
    // cells of 10, drawn 8 wide with a point free at either side.
    const double cell = item.width / std::max(steps, 1);
    return {item.x + cell * index + 1, item.y + 3, std::max(cell - 2, 1.0), item.height - 6};
}

std::optional<int> laneStepCellAt(const StudioRect& item, int steps, double x, double y) {
    if (steps <= 0) {
        return std::nullopt;
    }
    // The first cell whose hit area reaches x starts at most its hit width before x; two around it are
    // checked against the rectangles themselves, so rounding never picks a later one.
    const double cell = item.width / steps;
    // Narrow cells have overlapping hit areas because of the 1-point minimum. With cells of 2 the
    // hit width is 3, so cell 1 covers 2…5 and cell 2 covers 4…7; at 4.5 the search starts from
    // ceil(0.75) = 1 and cell 1 wins.
    const double hitWidth = std::max(cell - 2, 1.0) + 2;
    const double first = cell > 0 ? std::ceil((x - item.x - hitWidth) / cell) : 0;
    if (std::isnan(first)) {
        return std::nullopt;
    }
    // Clamped while still a double, because converting an out-of-range value to int is undefined.
    const int from = static_cast<int>(std::clamp(first - 1, 0.0, double(steps - 1)));
    const int to = static_cast<int>(std::clamp(first + 2, 0.0, double(steps - 1)));
    for (int i = from; i <= to; ++i) {
        if (laneStepCellRect(item, i, steps).insetBy(-1, 0).contains(x, y)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> lanePatternIndex(int cell, std::size_t patternSize) {
    if (patternSize == 0 || cell < 0) {
        return std::nullopt;
    }
    // The negative check above must come first, or the cast would wrap to a huge index. Cell 20 of
    // a 16-entry pattern gives entry 4.
    return static_cast<std::size_t>(cell) % patternSize;
}

StudioLanePress lanePress(const StudioLanePressInput& input) {
    using Action = StudioLanePress::Action;
    StudioLanePress press;
    // Returns before selects is set, so extending does not also select the layer afresh. With both
    // keys down, Shift decides the argument.
    if (input.shift || input.control) {
        press.action = Action::extendSelection;
        press.extendWithShift = input.shift;
        return press;
    }
    press.selects = true;
    const bool inToggle = laneDetailsToggleArea(input.height).contains(input.x, input.y);
    if ((inToggle && input.clickCount == 1) ||
        (input.clickCount == 2 && input.x < StudioTimelineMapping::kHeaderWidth && !inToggle)) {
        press.action = Action::toggleDetails;
        return press;
    }
    const std::optional<StudioLaneEdge> edge = laneGrabEdge(input.item, input.x, input.y);
    // An edge can be grabbed up to 4 points outside the item, so being outside ends the press just
    // when there is no edge or the layer has a pattern.
    if (!input.item.contains(input.x, input.y) && (input.patternSize || !edge)) {
        return press;
    }
    if (input.patternSize) {
        const std::optional<int> cell = laneStepCellAt(input.item, input.steps, input.x, input.y);
        // A press on the item that misses the cells, such as in the strip above them, still
        // selects the layer but does nothing more.
        if (!cell) {
            return press;
        }
        press.patternEntry = lanePatternIndex(*cell, *input.patternSize);
        if (press.patternEntry) {
            press.action = Action::toggleStep;
        }
        return press;
    }
    if (edge) {
        press.action = *edge == StudioLaneEdge::left ? Action::trimLeft : Action::trimRight;
        return press;
    }
    press.action = Action::move;
    return press;
}

StudioSnap laneSnapStart(const StudioSnapInput& input) {
    const double x = input.start;
    if (input.bypass) {
        return {x, std::nullopt, false};
    }
    const double pointsPerSecond = std::max(input.pointsPerSecond, 0.001);
    // Six points as seconds: at 200 points per second the reach is 0.03 s, so zooming in makes
    // snapping finer.
    const double threshold = 6 / pointsPerSecond;
    std::vector<double> candidates(input.targets.begin(), input.targets.end());
    candidates.push_back(0);
    if (input.frameDuration && *input.frameDuration > 0) {
        candidates.push_back(*input.frameDuration * std::round(x / *input.frameDuration));
    }
    std::optional<double> bestStart;
    std::optional<double> bestTarget;
    double bestDistance = 0;
    const auto propose = [&](double start, double target) {
        const double distance = std::abs(start - x);
        // Written as negations so that a proposal that is not a number is refused as well.
        if (!(start >= 0) || !(distance <= threshold)) {
            return;
        }
        if (!bestStart || distance < bestDistance) {
            bestStart = start;
            bestTarget = target;
            bestDistance = distance;
        }
    };
    for (const double h : candidates) {
        propose(h, h);
        // Aligning the end moves the start but reports the target: a 2 s layer ending at 5 gets
        // start 3 and target 5.
        propose(h - input.duration, h);
    }
    if (!bestStart) {
        return {x, std::nullopt, false};
    }
    // Compares targets, not starts, so resting on one target gives no repeated haptic.
    return {*bestStart, bestTarget, !input.previous || *input.previous != *bestTarget};
}

StudioMoveStep laneMoveStep(double initialOffset, double dx, double total, const StudioSnapInput& snapInput) {
    StudioSnapInput input = snapInput;
    // Replaces the caller's start. Counting from the initial offset keeps snaps and rounding from
    // adding up over a drag.
    input.start = std::max(0.0, initialOffset + dx / snapInput.pointsPerSecond);
    StudioMoveStep step;
    step.snap = laneSnapStart(input);
    double start = step.snap.start;
    // A snapped start stays unrounded, or it would drift off a target between hundredths.
    if (!step.snap.snappedTo) {
        start = std::round(start * 100) / 100;
    }
    const double room = total - snapInput.duration;
    // Applied after snapping, so offset can be less than snap.start. A layer longer than the
    // timeline goes to 0.
    step.offset = std::min(std::isnan(room) ? 0.0 : std::max(room, 0.0), start);
    return step;
}

StudioTrimStep laneTrimStep(const StudioLayer& initial, StudioLaneEdge edge, double dx, double pointsPerSecond) {
    const double length = std::isnan(initial.sound.length) ? 0.001 : std::max(initial.sound.length, 0.001);
    const double delta = dx / pointsPerSecond / length;
    StudioTrimStep step{initial, 0};
    StudioLayer& layer = step.layer;
    if (edge == StudioLaneEdge::left) {
        layer.clipIn = std::min(initial.clipOut - 0.02, std::max(0.0, initial.clipIn + delta));
        // Uses the clip start after its limits, so the offset stops when the clip does. With
        // length 10, clipIn 0.2 and offset 3, a drag worth 1 s gives clipIn 0.3 and offset 4.
        layer.offset = std::max(0.0, initial.offset + length * (layer.clipIn - initial.clipIn));
    } else {
        layer.clipOut = std::max(initial.clipIn + 0.02, std::min(1.0, initial.clipOut + delta));
    }
    double played = 0;
    // Reads the ranges from the trimmed copy, so this must follow the edge change.
    for (const StudioLayer::Range& range : layer.playedRanges()) {
        played += range.hi - range.lo;
    }
    step.duration = length * played;
    return step;
}

std::string laneAccessibilityValue(double offset, bool muted) {
    char text[64];
    // The size bounds the text: one too long is cut but still ends in a zero byte.
    std::snprintf(text, sizeof text, "starts at %.2f s", offset);
    std::string value = text;
    if (muted) {
        value += ", muted";
    }
    return value;
}

std::optional<StudioCubic> fadeInCurve(const StudioRect& block, double fade, double duration) {
    if (!(duration > 0) || !(fade > 0)) {
        return std::nullopt;
    }
    // A 2 s fade in an 8 s block 400 wide covers 100 points; a fade longer than the block stops at
    // its width. The control points share their end points' heights, so the curve starts and ends
    // level.
    const double f = std::min(fade / duration * block.width, block.width);
    return StudioCubic{{block.x, block.maxY()},
                       {block.x + f / 2, block.maxY()},
                       {block.x + f / 2, block.y},
                       {block.x + f, block.y}};
}

std::optional<StudioCubic> fadeOutCurve(const StudioRect& block, double fade, double duration) {
    if (!(duration > 0) || !(fade > 0)) {
        return std::nullopt;
    }
    // Measured back from the right edge, so the fade finishes exactly at the block's end.
    const double g = std::min(fade / duration * block.width, block.width);
    return StudioCubic{{block.maxX() - g, block.y},
                       {block.maxX() - g / 2, block.y},
                       {block.maxX() - g / 2, block.maxY()},
                       {block.maxX(), block.maxY()}};
}

} // namespace zav
