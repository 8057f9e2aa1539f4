#pragma once

#include "composition/model/StudioTimeUnits.h"
#include "studio/viewcore/StudioMenuModel.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The timeline's own rules, apart from its widgets: how long it is, the time under a point, how the
// scroll wheel zooms and pans its visible span, and what its context menu offers. Pure, any thread.
namespace zav {

class StudioSession;
struct StudioMix;

inline constexpr double kStudioShortestSpan = 0.05; // seconds the zoom shows at least

// The mix's play length (`StudioMix::playLength`), in seconds.
double studioTimelineLength(const StudioMix& mix);

// The time under x in a view `width` wide: max(L, 0.001) × (s + w × (x − 220) / max(1, width − 236)).
// Not clamped: left of the track it lies before the span's start.
double studioTimelineTime(double x, double width, double length, StudioTimelineSpan span);

// One wheel event as the timeline reads it: deltas (the device's, lines for a wheel) and modifiers.
struct StudioTimelineScroll {
    double deltaX = 0;
    double deltaY = 0;
    bool zoomModifier = false; // Alt or Ctrl
};

// The span a wheel event asks for; none when the event is not the timeline's (it scrolls the lanes).
// With Alt or Ctrl it zooms by 1.01^deltaY (at least 0.05 s shown, at most everything) about `anchor`
// seconds, or the span's centre without one; otherwise, zoomed in, a mostly horizontal swipe pans by
// the track's width `trackWidth` (the ruler's width less 236). The span stays within 0…1.
std::optional<StudioTimelineSpan> studioTimelineScroll(const StudioTimelineScroll& event, StudioTimelineSpan span,
                                                       double length, std::optional<double> anchor,
                                                       double rulerWidth);

// What the timeline's context menu does; an action left empty is not part of this build and its item is
// disabled with a tip saying so.
struct StudioTimelineMenuActions {
    std::function<void(double)> cue;
    std::function<void(double)> layerStartsHere;
    std::function<void(double)> layerEndsHere;
    std::function<void(double)> removeMarker;
    std::function<void(double)> addMarker;
    std::function<void(std::vector<double>)> placeOnMarkers;
    std::function<void(double)> addLayer;
    std::function<void()> selectAll;
    std::function<void()> selectNone;
    std::function<void()> zoomToFit;
    std::function<void()> compositionSettings;
};

// The marker near `time`: the first within max(0.01 × L, 0.02) seconds.
std::optional<double> studioMarkerNear(const std::vector<double>& markers, double time, double length);

// The timeline's menu at `time` (without the Add submenu the page puts on top).
StudioMenuModel studioTimelineMenu(const StudioSession& session, double time, StudioTimelineSpan span,
                                   const StudioTimelineMenuActions& actions);

// What the Add menu's items do; an empty action is not part of this build.
struct StudioAddLayerActions {
    std::function<void(const std::string&)> addKind;       // a block or a sound preset at the cue, by kind id
    std::function<void(const std::string&)> addInstrument; // by instrument id
    std::function<void()> library;
    std::function<void()> file;
    std::function<void()> recording;
    std::function<void()> video;
};

// At the cap of 256 layers a disabled first line saying so; "Instrument" (the 21 instruments),
// "Block" (a holder per block group), "Sound Preset" (a holder per catalogue section); "Sound from
// Library…", "File from Your Computer…", "Recording"; and "Reference Video…" ("Replace Reference
// Video…" when the sound has one). At the cap everything but the video item is disabled, the three
// actions with the cap as their tip.
StudioMenuModel studioAddLayerMenu(const StudioSession& session, const StudioAddLayerActions& actions);

// The tip of an item whose work is not part of this build.
std::string studioNotInBuildTip(const std::string& what);

} // namespace zav
