#pragma once

#include "composition/model/StudioKey.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

// The small rules Studio's views share, kept apart from the widgets so they are tested without a
// screen: key order in detail rows, the cache of the canvas's point elements, the appear stagger, the
// strips a moving playhead redraws, and the maths of the slider and the value field. Pure, any thread.
namespace zav {

// Keeps only the cached elements whose key is among `current`; in the overview (no point elements) the
// cache is left as it is. `Cache` is a map from point keys to elements.
template <class Cache, class Key>
void prunePointElements(Cache& cache, const std::vector<Key>& current, bool overview) {
    if (overview) {
        return;
    }
    for (auto it = cache.begin(); it != cache.end();) {
        if (std::find(current.begin(), current.end(), it->first) == current.end()) {
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

// When the view at `position` of a row appearing together starts: position × stagger, the views after
// the eighth all starting with the eighth. A stagger that is not a positive number starts all at once.
double appearStartDelay(std::size_t position, double stagger);

// The horizontal strips a playhead moving from `oldX` to `newX` redraws: 8 points centred on each
// position that is given and finite, the old one first.
struct PlayheadStrip {
    double left = 0;
    double width = 0;
    friend bool operator==(const PlayheadStrip&, const PlayheadStrip&) = default;
};
std::vector<PlayheadStrip> playheadStrips(std::optional<double> oldX, std::optional<double> newX);

// Slider maths. A slider's value is a fraction 0…1 of its width.
namespace studio_slider {

inline constexpr double kKeyStep = 0.05;          // one arrow key or assistive step
inline constexpr double kSnapDistance = 5;        // points from a tick within which a drag snaps
inline constexpr double kMoveThreshold = 3;       // points a press must move before it is a drag
inline constexpr double kPreciseScrollRate = 0.0015; // per point of a trackpad's precise delta
inline constexpr double kLineScrollRate = 0.02;      // per wheel step
inline constexpr double kScrollFinishSeconds = 0.22; // after the last scroll event, the final report

// The ticks of a new slider: 0, 0.1 … 1.
std::vector<double> defaultSliderTicks();

// x / max(width, 1), clamped to 0…1; a position that is not a number gives 0.
double fractionAt(double x, double width);

// A value that is not finite becomes 0; any other is clamped to 0…1.
double clampFraction(double value);

// Snapping a dragged fraction to the nearest tick (the earlier on a tie) when it lies less than 5
// points away on a slider `width` wide. Ticks that are not fractions 0…1 are passed over. `haptic`
// says a new tick was reached (none or another tick was snapped before).
struct TickSnap {
    double value = 0;
    std::optional<double> snapped;
    bool haptic = false;
};
TickSnap snapToTicks(double fraction, const std::vector<double>& ticks, double width,
                     std::optional<double> previous);

// The change per point of a fine drag on the value text: 0.001 with Alt, else 0.02 with Shift, else
// 0.005.
double fineDragRate(bool alt, bool shift);

} // namespace studio_slider

// The value field's drag: steps = (x − press x) / (8 with Alt, else 4), rounded half away from zero;
// start + (10 with Shift, else 1) × steps × step, clamped into lower…upper.
double valueFieldDragValue(double start, double dx, double step, bool alt, bool shift, double lower,
                           double upper);

// `value` clamped into lower…upper; a value that is not finite becomes `lower`.
double clampToRange(double value, double lower, double upper);

} // namespace zav
