#pragma once

#include "composition/model/StudioKey.h"
#include "studio/viewcore/StudioCanvasGeometry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The editing rules of the sound canvas: which key or curve a point hits, where a click adds a key, how a
// dragged key moves, snaps and leaves, the keyboard's steps, Tab's order, what assistive technology reads,
// the handles, buttons and bubble the pointer finds, the marker menu's choice, drop times and the length
// drag. Pure, any thread; y grows downwards.
namespace zav {

struct StudioSound;
class StudioTimeUnits;

// --- Keys

// The keys of one curve.
const std::vector<StudioKey>& canvasLineKeys(const StudioSound& sound, StudioCanvasLine line);
std::vector<StudioKey>& canvasLineKeys(StudioSound& sound, StudioCanvasLine line);
// The key a ref names, or none when the index lies outside its curve.
const StudioKey* canvasKeyAt(const StudioSound& sound, StudioCanvasKeyRef ref);

// Tab's order and assistive technology's: the pitch keys, then the loudness keys.
std::vector<StudioCanvasKeyRef> canvasFocusOrder(const StudioSound& sound);

// Where a key sits: a loudness key at t ÷ R.
StudioCanvasPoint canvasKeyPoint(const StudioSound& sound, const StudioCanvasGeometry& geometry,
                                 StudioCanvasKeyRef ref);

// The nearest key within 16 points, in drawing order (loudness first) on ties.
inline constexpr double kStudioCanvasKeyHitDistance = 16;
std::optional<StudioCanvasKeyRef> canvasKeyHit(const StudioSound& sound, const StudioCanvasGeometry& geometry,
                                               StudioCanvasPoint point);

// The curve within 10 points of the point (pitch on ties), inside the plot widened by 4 left and right and
// 10 up and down; the loudness curve counts only in its first repeat.
std::optional<StudioCanvasLine> canvasLineHit(const StudioSound& sound, const StudioCanvasGeometry& geometry,
                                              StudioCanvasPoint point);

// A key a click on a curve adds: the curve's own value there and the ease of the key before it, inserted
// only between the first and the last key, at most 12 keys, loudness only within its first repeat.
inline constexpr std::size_t kStudioCanvasMaximumKeys = 12;
struct StudioCanvasNewKey {
    int index = 0;
    StudioKey key;
    friend bool operator==(const StudioCanvasNewKey&, const StudioCanvasNewKey&) = default;
};
// `fraction` is the sound fraction under the click (`fractionAtX`).
std::optional<StudioCanvasNewKey> canvasKeyToAdd(const StudioSound& sound, StudioCanvasLine line,
                                                 double fraction);

// The first and the last key of a curve stay; so does an index outside it.
bool canvasKeyRemovable(std::size_t count, int index);

// An inner key's time held 0.002 from each neighbour. When the neighbours lie so close that no such time
// exists before the right bound falls behind the left neighbour, the key keeps `current`.
inline constexpr double kStudioCanvasKeyGap = 0.002;
double canvasInnerKeyTime(const std::vector<StudioKey>& keys, int index, double wanted, double current);

// A dragged inner key leaves when pulled more than 46 points above or below the plot.
inline constexpr double kStudioCanvasRemovalDistance = 46;
bool canvasKeyPulledAway(const StudioCanvasRect& plot, double y);

// One value step: 0.05 for loudness; one semitone for pitch (1/48 for a recording, else 1 ÷ (12 log2 200)).
double canvasValueStep(const StudioSound& sound, StudioCanvasLine line);

// The nearest step multiple of `value` when it lies within 4 points on a plot `plotHeight` high; none else.
inline constexpr double kStudioCanvasValueSnapDistance = 4;
std::optional<double> canvasValueSnap(double step, double value, double plotHeight);

// The grid step of the ruler as a fraction of the sound (S ÷ n seconds, or a frame, over L).
double canvasGridStepFraction(const StudioTimeUnits& units, const StudioCanvasGeometry& geometry);
// The markers as fractions of the sound, in list order.
std::vector<double> canvasMarkerFractions(const std::vector<double>& markers, const StudioCanvasGeometry& geometry);
// The nearest of the grid point and the markers within `tolerance` (the grid first, then markers in order
// on ties); none when nothing is that close.
std::optional<double> canvasTimeSnap(double fraction, double gridStep, const std::vector<double>& markerFractions,
                                     double tolerance);
// 6 points as a fraction of the sound at the present zoom.
inline constexpr double kStudioCanvasTimeSnapDistance = 6;
double canvasTimeSnapTolerance(const StudioCanvasGeometry& geometry);

// --- Keyboard and Tab

// Tab's target after `selected` (before it when `backwards`), the first (last) without one or when it is
// not in the order; none past either end.
std::optional<StudioCanvasKeyRef> canvasTabTarget(const std::vector<StudioCanvasKeyRef>& order,
                                                  std::optional<StudioCanvasKeyRef> selected, bool backwards);

// --- Texts

// "Pitch point 2 of 3, at 0.25 s".
std::string canvasPointLabel(const StudioSound& sound, StudioCanvasKeyRef ref);
// "46 percent", "as recorded", "up 3 semitones", "424 hertz".
std::string canvasValueText(const StudioSound& sound, StudioCanvasLine line, double value);
// The bubble's value: "46%", "+1.0 semitones", "424 Hz".
std::string canvasBubbleValue(const StudioSound& sound, StudioCanvasLine line, double value);
inline constexpr std::string_view kStudioCanvasReleaseToRemove = "Release to remove";
// "Pitch rises, 3 pitch keys, 4 loudness keys; 0.50 seconds".
std::string canvasSummary(const StudioSound& sound);
inline constexpr std::string_view kStudioCanvasLabel = "Sound picture";

// --- Handles, buttons and bubble

// The clip-in and clip-out handles: 12 × 16 centred on their x, 12 above the plot.
std::array<StudioCanvasRect, 2> canvasClipHandleRects(const StudioCanvasGeometry& geometry, double clipIn,
                                                      double clipOut);
// The length handle beside the plot's right end, only while the end is visible and not clipped.
std::optional<StudioCanvasRect> canvasLengthHandleRect(const StudioCanvasGeometry& geometry, double clipOut);
StudioCanvasRect grownCanvasRect(const StudioCanvasRect& rect, double dx, double dy);
bool canvasRectContains(const StudioCanvasRect& rect, StudioCanvasPoint point);

// Keep, Delete and Split: each `titleWidths[i]` (ceil'd) + 20 wide and 24 high, 4 apart, the row centred
// over the selection, held inside the plot, 6 below its top.
enum class StudioSelectionAction { keep, remove, split };
inline constexpr std::array<std::string_view, 3> kStudioSelectionActionTitles = {"Keep", "Delete", "Split"};
inline constexpr std::array<std::string_view, 3> kStudioSelectionActionTips = {
    "Keep only this part", "Delete it; the rest closes up",
    "Delete it and leave a gap: two clips you can move, or drop a block in the gap"};
std::array<StudioCanvasRect, 3> canvasSelectionActionRects(const StudioCanvasGeometry& geometry, double start,
                                                           double end, const std::array<double, 3>& titleWidths);
// The hovered button's tip: its text's left (centred under the row, held inside the plot) and its bubble.
struct StudioSelectionTip {
    double textLeft = 0;
    StudioCanvasRect bubble;
};
StudioSelectionTip canvasSelectionTip(const StudioCanvasGeometry& geometry,
                                      const std::array<StudioCanvasRect, 3>& buttons, double textWidth);

// The value bubble of a key at `key` for a text `textWidth` wide: 37 above the key, below it (15) when
// that would leave less than 30 at the top, held 4 inside the bounds.
StudioCanvasRect canvasValueBubbleRect(StudioCanvasPoint key, double textWidth, const StudioCanvasRect& bounds);

// --- Pointer

// What a press does, in the order the canvas asks.
enum class StudioCanvasPress {
    nothing,     // the empty state
    cue,         // the overview, or the ruler
    action,      // one of a selection's buttons
    length,      // the length handle
    clipIn,
    clipOut,
    selection,   // Shift in the plot
    key,
    curve,
    deselect,    // nothing hit: a new selection inside the plot, else none
};
struct StudioCanvasPressContext {
    bool empty = false;
    bool overview = false;
    bool shift = false;
    bool onAction = false;
    bool onLength = false;
    bool onClipIn = false;
    bool onClipOut = false;
    bool onKey = false;
    bool onCurve = false;
};
StudioCanvasPress canvasPressTarget(const StudioCanvasGeometry& geometry, StudioCanvasPoint point,
                                    const StudioCanvasPressContext& context);

// What the pointer rests on, for its tool tip and cursor.
enum class StudioCanvasHoverPlace { lengthHandle, clipHandle, loudKey, loudCurve, pitchKey, pitchCurve, ruler, none };
std::string_view canvasHoverTip(StudioCanvasHoverPlace place);

// The marker menu's first item: remove the first marker within 6 points (in list order), else add one
// at the time under the pointer.
struct StudioMarkerMenuChoice {
    std::optional<double> remove;
    double add = 0;
};
StudioMarkerMenuChoice canvasMarkerMenuChoice(const std::vector<double>& markers,
                                              const StudioCanvasGeometry& geometry, double x);
// The markers without every one equal to `time`; the markers with `time` added, sorted.
std::vector<double> markersWithout(const std::vector<double>& markers, double time);
std::vector<double> markersWith(const std::vector<double>& markers, double time);

// Where a drop lands: 0 on an empty canvas, else the time under x, not below 0.
double canvasDropTime(bool empty, const StudioCanvasGeometry& geometry, double x);

// The length dragged to x: L0 × (x − plot left) ÷ plot width, whole frames or 0.01 s (0.1 s from 1 s)
// unless `free`, within 0.02 … 30 s.
double canvasDraggedLength(double lengthAtPress, double x, const StudioCanvasRect& plot,
                           const StudioTimeUnits& units, bool free);

// The extensions of sound and film files a drop accepts whatever the desktop's type database says.
bool isStudioMediaExtension(std::string_view extension);

} // namespace zav
