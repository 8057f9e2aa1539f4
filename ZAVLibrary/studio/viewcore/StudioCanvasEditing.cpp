/*
 * Turns pointer positions, drags and key presses on a sound's pitch and loudness curves into
 * answers: what was hit, where a new key or edge may go, which text to show. No state is kept
 * between calls; functions take the sound and a geometry, and those given the sound take it as
 * const, save one accessor that hands out a mutable key list. Pointer work starts with the hit
 * tests and handle rectangles, whose results reach canvasPressTarget as flags. Dragging then
 * combines the snap functions with the limits on key time and sound length. Loudness times are
 * stored within one repeat, so they are divided by the repeat count to reach sound fractions and
 * multiplied by it on the way back.
 */
#include "studio/viewcore/StudioCanvasEditing.h"

#include "composition/model/StudioSound.h"
#include "composition/model/StudioTimeUnits.h"
#include "studio/viewcore/StudioCanvasCurves.h"
#include "studio/viewcore/StudioCanvasRuler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zav {

namespace {

// The format must consume exactly one double. A result over 63 characters is cut short and still
// terminated, so a huge value printed with "%.0f" loses its tail instead of overrunning the
// buffer.
std::string formattedCanvasNumber(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Decides which pitch scale applies. A recording's pitch value is a shift around 0.5 worth 48
// semitones over the whole range; for other kinds the value v stands for 30 × 200^v hertz. The
// comparison is exact and case-sensitive.
bool isRecordingSound(const StudioSound& sound) {
    return sound.kind == "recording";
}

} // namespace

// The reference points into the sound itself, so it lasts no longer than the sound does. Any line
// other than pitch yields the loudness keys.
const std::vector<StudioKey>& canvasLineKeys(const StudioSound& sound, StudioCanvasLine line) {
    return line == StudioCanvasLine::pitch ? sound.pitchKeys : sound.loudKeys;
}

std::vector<StudioKey>& canvasLineKeys(StudioSound& sound, StudioCanvasLine line) {
    return line == StudioCanvasLine::pitch ? sound.pitchKeys : sound.loudKeys;
}

// The sign is tested before the cast, because a negative int would turn into a huge unsigned
// index. The pointer aims into the key vector, so inserting or erasing keys can leave it dangling.
const StudioKey* canvasKeyAt(const StudioSound& sound, StudioCanvasKeyRef ref) {
    const std::vector<StudioKey>& keys = canvasLineKeys(sound, ref.line);
    if (ref.index < 0 || static_cast<std::size_t>(ref.index) >= keys.size()) {
        return nullptr;
    }
    return &keys[static_cast<std::size_t>(ref.index)];
}

// Within each curve the refs follow list order, and every ref holds an index, not a key. An order
// built before an insertion or removal may therefore name different keys afterwards.
std::vector<StudioCanvasKeyRef> canvasFocusOrder(const StudioSound& sound) {
    std::vector<StudioCanvasKeyRef> order;
    order.reserve(sound.pitchKeys.size() + sound.loudKeys.size());
    for (std::size_t i = 0; i < sound.pitchKeys.size(); ++i) {
        order.push_back({StudioCanvasLine::pitch, static_cast<int>(i)});
    }
    for (std::size_t i = 0; i < sound.loudKeys.size(); ++i) {
        order.push_back({StudioCanvasLine::loud, static_cast<int>(i)});
    }
    return order;
}

StudioCanvasPoint canvasKeyPoint(const StudioSound& sound, const StudioCanvasGeometry& geometry,
                                 StudioCanvasKeyRef ref) {
    const StudioKey* key = canvasKeyAt(sound, ref);
    // NaN serves as "nowhere": comparisons with it are false, so canvasKeyHit passes over such a
    // point without a separate check.
    if (key == nullptr) {
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    }
    const double fraction = ref.line == StudioCanvasLine::loud ? loudKeyFraction(key->t, sound.repeats) : key->t;
    return {geometry.xForFraction(fraction), geometry.yForValue(key->v)};
}

// Measures straight-line distance in points, so the reach is a circle that stays the same size at
// any zoom. A key exactly 16 away still counts.
std::optional<StudioCanvasKeyRef> canvasKeyHit(const StudioSound& sound, const StudioCanvasGeometry& geometry,
                                               StudioCanvasPoint point) {
    std::optional<StudioCanvasKeyRef> best;
    double bestDistance = kStudioCanvasKeyHitDistance;
    for (const StudioCanvasKeyRef& ref : canvasKeyRefs(sound)) {
        const StudioCanvasPoint at = canvasKeyPoint(sound, geometry, ref);
        const double distance = std::hypot(at.x - point.x, at.y - point.y);
        // Strictly nearer only, so the earlier key keeps a tie; a key with no finite place is never hit.
        if (distance <= kStudioCanvasKeyHitDistance && (!best || distance < bestDistance)) {
            best = ref;
            bestDistance = distance;
        }
    }
    return best;
}

// Compares only the vertical distance between the point and each curve at the point's x, not the
// shortest distance to the curve. On a steep stretch the pointer must therefore be nearer sideways
// to count.
std::optional<StudioCanvasLine> canvasLineHit(const StudioSound& sound, const StudioCanvasGeometry& geometry,
                                              StudioCanvasPoint point) {
    const StudioCanvasRect plot = geometry.plot();
    // Written as a negated "inside" test so that a NaN coordinate is rejected too.
    if (!(point.x >= plot.minX() - 4 && point.x <= plot.maxX() + 4 && point.y >= plot.minY() - 10 &&
          point.y <= plot.maxY() + 10)) {
        return std::nullopt;
    }
    // The plot is widened by 4 at each side, so x can map to a fraction just outside the sound.
    // Clamping reads the curve at its end there.
    const double f = std::clamp(geometry.fractionAtX(point.x), 0.0, 1.0);
    // A pitch curve that rises above 1 is tested at the plot's top edge, not above it.
    const double pitchY = geometry.yForValue(std::min(evaluateKeyCurve(sound.pitchKeys, f), 1.0));
    const int repeats = loudnessRepeatCount(sound.repeats);
    // Infinity means "no loudness curve here": it fails the 10-point test and lets pitch win the
    // comparison. With four repeats, the loudness curve is considered only up to fraction 0.25.
    double loudDistance = std::numeric_limits<double>::infinity();
    if (f * repeats <= 1) {
        loudDistance = std::abs(geometry.yForValue(evaluateKeyCurve(sound.loudKeys, f * repeats)) - point.y);
    }
    const double pitchDistance = std::abs(pitchY - point.y);
    if (pitchDistance <= 10 && pitchDistance <= loudDistance) {
        return StudioCanvasLine::pitch;
    }
    if (loudDistance <= 10) {
        return StudioCanvasLine::loud;
    }
    return std::nullopt;
}

// Only computes the key; inserting it at the returned index is left to the caller. The keys must
// be in ascending time order, since the first later key fixes the place.
std::optional<StudioCanvasNewKey> canvasKeyToAdd(const StudioSound& sound, StudioCanvasLine line,
                                                 double fraction) {
    if (!std::isfinite(fraction)) {
        return std::nullopt;
    }
    double f = std::clamp(fraction, 0.001, 0.999);
    if (line == StudioCanvasLine::loud) {
        // Converts the sound fraction to a time within the repeat. With four repeats, a click at
        // 0.1 gives 0.4, while one at 0.25 gives 1 and is refused because it falls in the second
        // repeat.
        f *= loudnessRepeatCount(sound.repeats);
        if (f >= 1) {
            return std::nullopt;
        }
    }
    const std::vector<StudioKey>& keys = canvasLineKeys(sound, line);
    if (keys.size() >= kStudioCanvasMaximumKeys) {
        return std::nullopt;
    }
    // The comparison is strict, so a click exactly on a key's time goes in behind that key. For
    // times 0, 0.5 and 1, a click at 0.5 gives index 2.
    const auto after = std::find_if(keys.begin(), keys.end(), [f](const StudioKey& key) { return key.t > f; });
    const auto index = static_cast<std::size_t>(after - keys.begin());
    // Index 0 would lie before the first key and the list's size behind the last one. An empty
    // list ends here as well, which keeps the access to index - 1 valid.
    if (index == 0 || index >= keys.size()) {
        return std::nullopt;
    }
    // Taking the curve's present value puts the new key on the line, and copying the previous
    // key's ease gives both halves of the split stretch the same kind of easing.
    StudioKey key{f, evaluateKeyCurve(keys, f), keys[index - 1].ease};
    return StudioCanvasNewKey{static_cast<int>(index), key};
}

// With three keys only index 1 qualifies; with two or fewer, none does. canvasInnerKeyTime relies
// on this test before it reads both neighbours.
bool canvasKeyRemovable(std::size_t count, int index) {
    return index >= 1 && static_cast<std::size_t>(index) + 1 < count;
}

// Keeps the list ordered while a key is dragged, so its index stays valid throughout the drag. End
// keys and non-finite wishes leave the time at current.
double canvasInnerKeyTime(const std::vector<StudioKey>& keys, int index, double wanted, double current) {
    if (!canvasKeyRemovable(keys.size(), index)) {
        return current;
    }
    const auto i = static_cast<std::size_t>(index);
    const double left = keys[i - 1].t;
    const double right = keys[i + 1].t;
    const double highest = right - kStudioCanvasKeyGap;
    // Neighbours closer than the gap: the only allowed time would lie behind the left neighbour.
    if (!(highest >= left) || !std::isfinite(wanted)) {
        return current;
    }
    // The right bound is applied last and wins when both cannot hold. Between neighbours at 0.5
    // and 0.503 the left side asks for 0.502, but the result is 0.501.
    return std::min(highest, std::max(wanted, left + kStudioCanvasKeyGap));
}

// Looks at y alone, so dragging sideways out of the plot doesn't count. Exactly 46 points away
// still keeps the key.
bool canvasKeyPulledAway(const StudioCanvasRect& plot, double y) {
    return y < plot.minY() - kStudioCanvasRemovalDistance || y > plot.maxY() + kStudioCanvasRemovalDistance;
}

// For other kinds an octave doubles 30 × 200^v, which takes 1 ÷ log2(200) of the value range; a
// twelfth of that is about 0.0109.
double canvasValueStep(const StudioSound& sound, StudioCanvasLine line) {
    if (line == StudioCanvasLine::loud) {
        return 0.05;
    }
    return isRecordingSound(sound) ? 1.0 / 48 : 1.0 / (12 * std::log2(200.0));
}

// The distance is measured on screen, so a taller plot snaps less readily. With step 0.05, the
// value 0.47 lies 0.02 from 0.45: 2 points on a plot 100 high, which snaps, but 6 on one 300 high,
// which doesn't. A step that is zero, negative or NaN turns snapping off.
std::optional<double> canvasValueSnap(double step, double value, double plotHeight) {
    if (!(step > 0) || !std::isfinite(value)) {
        return std::nullopt;
    }
    const double candidate = step * std::round(value / step);
    if (std::abs(candidate - value) * plotHeight <= kStudioCanvasValueSnapDistance) {
        return candidate;
    }
    return std::nullopt;
}

// Converts the ruler's step to the same unit as the key and marker fractions, so that
// canvasTimeSnap can compare them directly.
double canvasGridStepFraction(const StudioTimeUnits& units, const StudioCanvasGeometry& geometry) {
    return rulerGridStep(units, rulerTicks(units, geometry)) / geometry.length();
}

// The fractions are not clamped: a marker before the sound's start gives a negative one, and a
// marker past its end gives more than 1.
std::vector<double> canvasMarkerFractions(const std::vector<double>& markers,
                                          const StudioCanvasGeometry& geometry) {
    std::vector<double> fractions;
    fractions.reserve(markers.size());
    for (const double marker : markers) {
        fractions.push_back(geometry.fractionForTime(marker));
    }
    return fractions;
}

std::optional<double> canvasTimeSnap(double fraction, double gridStep, const std::vector<double>& markerFractions,
                                     double tolerance) {
    if (!std::isfinite(fraction)) {
        return std::nullopt;
    }
    std::optional<double> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    const auto consider = [&](double candidate) {
        const double distance = std::abs(candidate - fraction);
        // Strictly less, so the candidate considered first keeps a tie. A NaN candidate fails the
        // test and is passed over.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    };
    // Without a usable step only the grid drops out; the markers can still attract.
    if (gridStep > 0 && std::isfinite(gridStep)) {
        consider(gridStep * std::round(fraction / gridStep));
    }
    for (const double marker : markerFractions) {
        consider(marker);
    }
    if (best && bestDistance <= tolerance) {
        return best;
    }
    return std::nullopt;
}

// On a plot 600 wide showing half the sound, this is 6 ÷ 600 × 0.5 = 0.005. Zooming in shrinks it,
// so the reach on screen stays the same.
double canvasTimeSnapTolerance(const StudioCanvasGeometry& geometry) {
    return kStudioCanvasTimeSnapDistance / geometry.plot().width * geometry.visible().width();
}

std::optional<StudioCanvasKeyRef> canvasTabTarget(const std::vector<StudioCanvasKeyRef>& order,
                                                  std::optional<StudioCanvasKeyRef> selected, bool backwards) {
    if (order.empty()) {
        return std::nullopt;
    }
    // A missing selection and one that is no longer in the order both become end(), which the next
    // test treats as starting afresh.
    const auto place = selected ? std::find(order.begin(), order.end(), *selected) : order.end();
    if (place == order.end()) {
        return backwards ? order.back() : order.front();
    }
    if (backwards) {
        return place == order.begin() ? std::nullopt : std::optional(*(place - 1));
    }
    return place + 1 == order.end() ? std::nullopt : std::optional(*(place + 1));
}

std::string canvasPointLabel(const StudioSound& sound, StudioCanvasKeyRef ref) {
    const StudioKey* key = canvasKeyAt(sound, ref);
    if (key == nullptr) {
        return {};
    }
    const bool loud = ref.line == StudioCanvasLine::loud;
    const double length = sound.length;
    // A loudness key is reported at its place in the first repeat: t 0.5 with two repeats in a
    // 1-second sound reads as 0.25 s.
    const double time = loud ? key->t / loudnessRepeatCount(sound.repeats) * length : key->t * length;
    return std::string(loud ? "Loudness point " : "Pitch point ") + std::to_string(ref.index + 1) + " of " +
           std::to_string(canvasLineKeys(sound, ref.line).size()) + ", at " +
           formattedCanvasNumber("%.2f", time) + " s";
}

std::string canvasValueText(const StudioSound& sound, StudioCanvasLine line, double value) {
    if (line == StudioCanvasLine::loud) {
        // Rounds before formatting because std::round takes halves away from zero, whereas printf
        // commonly takes them to even: 12.5 becomes 13, not 12.
        return formattedCanvasNumber("%.0f", std::round(value * 100)) + " percent";
    }
    if (isRecordingSound(sound)) {
        // The value 0.5625 lies 0.0625 above the middle, and times 48 that is 3: "up 3 semitones".
        const double n = std::round((value - 0.5) * 48);
        if (!std::isfinite(n)) {
            return "as recorded";
        }
        // Testing after the rounding means that a shift under half a semitone, up or down, also
        // reads as unchanged; negative zero compares equal too.
        if (n == 0) {
            return "as recorded";
        }
        const double size = std::abs(n);
        return std::string(n > 0 ? "up " : "down ") + formattedCanvasNumber("%.0f", size) +
               (size == 1 ? " semitone" : " semitones");
    }
    return formattedCanvasNumber("%.0f", std::round(30 * std::pow(200.0, value))) + " hertz";
}

// Unlike canvasValueText, this shows tenths of a semitone and always a sign, so small movements of
// a dragged recording key stay visible.
std::string canvasBubbleValue(const StudioSound& sound, StudioCanvasLine line, double value) {
    if (line == StudioCanvasLine::loud) {
        return formattedCanvasNumber("%.0f", std::round(value * 100)) + "%";
    }
    if (isRecordingSound(sound)) {
        return formattedCanvasNumber("%+.1f semitones", (value - 0.5) * 48);
    }
    return formattedCanvasNumber("%.0f Hz", 30 * std::pow(200.0, value));
}

std::string canvasSummary(const StudioSound& sound) {
    std::string direction = "stays level";
    if (!sound.pitchKeys.empty()) {
        // Compares the two end keys only, so a curve that climbs and comes back counts as level.
        // From 0.5 to 0.58 it rises; from 0.5 to 0.53 it stays level.
        const double change = sound.pitchKeys.back().v - sound.pitchKeys.front().v;
        if (change > 0.05) {
            direction = "rises";
        } else if (change < -0.05) {
            direction = "falls";
        }
    }
    return "Pitch " + direction + ", " + std::to_string(sound.pitchKeys.size()) + " pitch keys, " +
           std::to_string(sound.loudKeys.size()) + " loudness keys; " +
           formattedCanvasNumber("%.2f", sound.length) + " seconds";
}

// Starting 12 above the plot and being 16 high, each handle reaches 4 into it. The positions
// aren't held inside the plot, so a handle whose edge is scrolled out of view lies outside too.
std::array<StudioCanvasRect, 2> canvasClipHandleRects(const StudioCanvasGeometry& geometry, double clipIn,
                                                      double clipOut) {
    const double top = geometry.plot().minY() - 12;
    return {StudioCanvasRect{geometry.xForFraction(clipIn) - 6, top, 12, 16},
            StudioCanvasRect{geometry.xForFraction(clipOut) - 6, top, 12, 16}};
}

std::optional<StudioCanvasRect> canvasLengthHandleRect(const StudioCanvasGeometry& geometry, double clipOut) {
    // The bound of 0.9999 tolerates small rounding errors in a range or clip end that should be
    // exactly 1. The negated form also gives no handle for NaN.
    if (!(geometry.visible().upper > 0.9999) || !(clipOut > 0.9999)) {
        return std::nullopt;
    }
    const StudioCanvasRect plot = geometry.plot();
    return StudioCanvasRect{plot.maxX() + 3, plot.midY() - 18, 9, 36};
}

// Grows by dx and dy on every side, so the size increases by twice as much and the centre stays
// put.
StudioCanvasRect grownCanvasRect(const StudioCanvasRect& rect, double dx, double dy) {
    return {rect.x - dx, rect.y - dy, rect.width + 2 * dx, rect.height + 2 * dy};
}

// Left and top edges belong to the rectangle, right and bottom don't, so a point on the border
// between two adjoining rectangles falls in just one.
bool canvasRectContains(const StudioCanvasRect& rect, StudioCanvasPoint point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

std::array<StudioCanvasRect, 3> canvasSelectionActionRects(const StudioCanvasGeometry& geometry, double start,
                                                           double end, const std::array<double, 3>& titleWidths) {
    std::array<double, 3> widths{};
    // Starts with the two gaps of 4 between three buttons. Titles 30.2, 38 and 25 wide give
    // buttons of 51, 58 and 45, and a row of 162.
    double rowWidth = 8;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        widths[i] = std::ceil(titleWidths[i]) + 20;
        rowWidth += widths[i];
    }
    const StudioCanvasRect plot = geometry.plot();
    double left = (geometry.xForFraction(start) + geometry.xForFraction(end)) / 2 - rowWidth / 2;
    // Uses min and max because std::clamp requires its lower limit not to exceed the upper. A row
    // wider than the plot breaks that; here it ends at the plot's right edge and overhangs on the
    // left.
    left = std::min(std::max(left, plot.minX()), plot.maxX() - rowWidth);
    const double top = plot.minY() + 6;
    std::array<StudioCanvasRect, 3> rects{};
    double x = left;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        rects[i] = {x, top, widths[i], 24};
        x += widths[i] + 4;
    }
    return rects;
}

// Expects the buttons in left-to-right order, as canvasSelectionActionRects returns them. The text
// is what stays inside the plot; the bubble adds 6 on each side of it.
StudioSelectionTip canvasSelectionTip(const StudioCanvasGeometry& geometry,
                                      const std::array<StudioCanvasRect, 3>& buttons, double textWidth) {
    const StudioCanvasRect plot = geometry.plot();
    const double rowLeft = buttons.front().minX();
    const double rowRight = buttons.back().maxX();
    double x = (rowLeft + rowRight) / 2 - textWidth / 2;
    x = std::min(std::max(x, plot.minX()), plot.maxX() - textWidth);
    const double rowBottom = buttons.front().maxY();
    return {x, {x - 6, rowBottom + 4, textWidth + 12, 20}};
}

StudioCanvasRect canvasValueBubbleRect(StudioCanvasPoint key, double textWidth, const StudioCanvasRect& bounds) {
    const double width = textWidth + 16;
    double left = key.x - textWidth / 2 - 8;
    // The bubble is 22 high, so starting 37 up leaves 15 between its bottom and the key, the same
    // distance as when it goes below.
    double top = key.y - 37;
    if (top < 30) {
        top = key.y + 15;
    }
    // Raising the upper limit to at least 4 keeps std::clamp's limits in order when the bounds are
    // too small for the bubble.
    left = std::clamp(left, 4.0, std::max(4.0, bounds.maxX() - width - 4));
    top = std::clamp(top, 4.0, std::max(4.0, bounds.maxY() - 26));
    return {left, top, width, 22};
}

// The first matching test wins, so the order settles overlaps: the selection's buttons and the
// handles come before the ruler, and the ruler before keys and curves.
StudioCanvasPress canvasPressTarget(const StudioCanvasGeometry& geometry, StudioCanvasPoint point,
                                    const StudioCanvasPressContext& context) {
    if (context.empty) {
        return StudioCanvasPress::nothing;
    }
    if (context.overview) {
        return StudioCanvasPress::cue;
    }
    if (context.onAction) {
        return StudioCanvasPress::action;
    }
    if (context.onLength) {
        return StudioCanvasPress::length;
    }
    if (context.onClipIn) {
        return StudioCanvasPress::clipIn;
    }
    if (context.onClipOut) {
        return StudioCanvasPress::clipOut;
    }
    // Only y is compared, so the ruler's strip counts over the full width of the canvas.
    if (point.y >= geometry.ruler().minY() && point.y < geometry.ruler().maxY()) {
        return StudioCanvasPress::cue;
    }
    // Asked before keys and curves, so Shift can begin a selection on top of a key. Outside the
    // plot, Shift changes nothing.
    if (context.shift && canvasRectContains(geometry.plot(), point)) {
        return StudioCanvasPress::selection;
    }
    if (context.onKey) {
        return StudioCanvasPress::key;
    }
    if (context.onCurve) {
        return StudioCanvasPress::curve;
    }
    return StudioCanvasPress::deselect;
}

// The views refer to string literals and never expire. The switch has no default, so compilers can
// warn when a new place lacks its text.
std::string_view canvasHoverTip(StudioCanvasHoverPlace place) {
    switch (place) {
    case StudioCanvasHoverPlace::lengthHandle:
        return "Length: drag to make the sound longer or shorter (its hit stays put)";
    case StudioCanvasHoverPlace::clipHandle:
        return "Trim: drag to cut where the sound starts or ends";
    case StudioCanvasHoverPlace::loudKey:
        return "Volume point: drag to shape how loud it is here; double-click to remove";
    case StudioCanvasHoverPlace::loudCurve:
        return "Volume: click to add a point and shape how it fades in and out";
    case StudioCanvasHoverPlace::pitchKey:
        return "Pitch point: drag up or down to bend the sound; double-click to remove";
    case StudioCanvasHoverPlace::pitchCurve:
        return "Pitch: click to add a point, then drag it up or down";
    case StudioCanvasHoverPlace::ruler:
        return "Click to choose where playback starts";
    case StudioCanvasHoverPlace::none:
        break;
    }
    return {};
}

StudioMarkerMenuChoice canvasMarkerMenuChoice(const std::vector<double>& markers,
                                              const StudioCanvasGeometry& geometry, double x) {
    StudioMarkerMenuChoice choice;
    // Filled in even when a marker is found, so the caller must check remove first. The time under
    // x is clamped to the sound.
    choice.add = geometry.timeAtX(x);
    for (const double marker : markers) {
        if (std::abs(geometry.xForFraction(geometry.fractionForTime(marker)) - x) <= 6) {
            choice.remove = marker;
            break;
        }
    }
    return choice;
}

// Compares exactly, so pass a value taken from the list, such as the remove of a marker menu
// choice; a recomputed time may differ in its last bits.
std::vector<double> markersWithout(const std::vector<double>& markers, double time) {
    std::vector<double> kept;
    std::copy_if(markers.begin(), markers.end(), std::back_inserter(kept),
                 [time](double marker) { return marker != time; });
    return kept;
}

// Adding a time that is already present keeps both entries; markersWithout later removes them
// together.
std::vector<double> markersWith(const std::vector<double>& markers, double time) {
    std::vector<double> more = markers;
    more.push_back(time);
    std::stable_sort(more.begin(), more.end());
    return more;
}

double canvasDropTime(bool empty, const StudioCanvasGeometry& geometry, double x) {
    if (empty) {
        return 0;
    }
    // A geometry that starts before zero can give a negative time: start -0.2 plus 0.1 into the
    // sound is -0.1, which becomes 0.
    return std::max(0.0, geometry.timeAtX(x));
}

// Pass the length from the moment of the press throughout the drag; feeding back the changed
// length would compound the scaling. With 0.5 s, plot left 16 and width 400, x 336 gives 0.5 × 320
// ÷ 400 = 0.4 s.
double canvasDraggedLength(double lengthAtPress, double x, const StudioCanvasRect& plot,
                           const StudioTimeUnits& units, bool free) {
    double length = lengthAtPress * (x - plot.minX()) / plot.width;
    if (!std::isfinite(length)) {
        length = 0;
    }
    if (!free) {
        const std::optional<double> rate = units.rate();
        // At 24 frames a second, 0.51 s is 12.24 frames and becomes 12, or 0.5 s. Without a usable
        // rate, 0.437 becomes 0.44 and 1.26 becomes 1.3.
        if (rate && *rate > 0 && std::isfinite(*rate)) {
            length = std::round(length * *rate) / *rate;
        } else if (length < 1) {
            length = std::round(length * 100) / 100;
        } else {
            length = std::round(length * 10) / 10;
        }
    }
    // Clamped last because rounding can reach zero: 0.004 s rounds to 0 and is lifted to 0.02.
    return std::clamp(length, 0.02, 30.0);
}

// Expects the extension without its dot: "WAV" matches, ".wav" and an empty string don't.
bool isStudioMediaExtension(std::string_view extension) {
    static constexpr std::string_view kKnown[] = {
        "wav", "wave", "aif", "aiff", "aifc", "caf", "mp3", "m4a", "aac", "flac", "ogg", "oga",
        "opus", "wma", "mp4", "m4v", "mov", "mkv", "webm", "avi", "mpg", "mpeg"};
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(kKnown), std::end(kKnown), lower) != std::end(kKnown);
}

} // namespace zav
