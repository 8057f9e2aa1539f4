/*
 * Holds the timeline's geometry and its two menus. The visible part is a span of fractions from 0
 * to 1 of the sound's length: one function turns a pixel into seconds through it, another turns
 * wheel events into a new span. The menus are built from the session's current state and the
 * caller's callbacks, so they must be rebuilt when either changes. An item whose callback is unset
 * stays visible but disabled, with a tip saying what is missing.
 */
#include "studio/session/viewmodels/StudioTimelineView.h"

#include "composition/model/StudioCatalog.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioLimits.h"
#include "composition/model/StudioMenuData.h"
#include "composition/model/StudioMix.h"
#include "studio/session/StudioSession.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zav {

double studioTimelineLength(const StudioMix& mix) {
    return mix.playLength();
}

// Interpolates across the visible span: with a length of 10 s and a span of 0.2 to 0.6, the middle
// of the track is 10 * (0.2 + 0.4 * 0.5) = 4 s. The result is not limited, so an x left of the
// track gives a time before the span. The lower bounds keep a very narrow view from dividing by
// zero and an empty sound from having no length.
double studioTimelineTime(double x, double width, double length, StudioTimelineSpan span) {
    const double track = std::max(1.0, width - (StudioTimelineMapping::kTrackX + StudioTimelineMapping::kRightMargin));
    const double total = std::max(length, 0.001);
    return total * (span.lower + (span.upper - span.lower) * (x - StudioTimelineMapping::kTrackX) / track);
}

// Returns the new span, or nothing when the event is neither a zoom nor a usable sideways scroll.
// The anchor is a time in seconds, while the span holds fractions.
std::optional<StudioTimelineSpan> studioTimelineScroll(const StudioTimelineScroll& event, StudioTimelineSpan span,
                                                       double length, std::optional<double> anchor,
                                                       double rulerWidth) {
    const double s = span.lower;
    const double w = span.upper - span.lower;
    if (!std::isfinite(s) || !std::isfinite(w)) {
        return std::nullopt;
    }
    if (event.zoomModifier) {
        // The desktop turns an Alt-wheel into a sideways one: either axis zooms.
        const double delta = event.deltaY != 0 ? event.deltaY : event.deltaX;
        if (!std::isfinite(delta)) {
            return std::nullopt;
        }
        const double total = std::max(length, 0.001);
        // Exponential, so equal wheel steps zoom by equal ratios: a delta of 70 gives about 2 and
        // halves the visible width, and -70 doubles it.
        const double factor = std::pow(1.01, delta);
        // The outer limit of 1 takes precedence, so a sound shorter than the shortest span is
        // simply shown whole.
        const double t = std::min(1.0, std::max(kStudioShortestSpan / total, w / factor));
        // Without a usable anchor the zoom keeps the middle of the view in place.
        double a = anchor && std::isfinite(*anchor) ? *anchor / total : s + w / 2;
        // The anchor's relative place in the old view is kept in the new one. With a span of 0.2
        // to 0.6 and an anchor at 0.3, r is 0.25; zooming to a width of 0.2 starts at 0.3 - 0.05 =
        // 0.25, and the anchor is again a quarter of the way in. At the sound's ends the clamp
        // wins and the anchor may shift.
        const double r = w > 0 ? (a - s) / w : 0.5;
        const double start = std::clamp(a - t * r, 0.0, 1.0 - t);
        return StudioTimelineSpan{start, start + t};
    }
    // Panning needs a zoomed-in view and a mostly sideways movement, so a vertical scroll with a
    // little drift is not taken.
    if (w < 1 && std::isfinite(event.deltaX) && std::abs(event.deltaX) > std::abs(event.deltaY)) {
        const double strip = std::max(1.0, rulerWidth - (StudioTimelineMapping::kTrackX +
                                                         StudioTimelineMapping::kRightMargin));
        // A movement as wide as the strip shifts the view by its own width, and a positive delta
        // moves it towards the start. From 0.5 with a width of 0.25, 80 of 800 pixels give 0.5 -
        // 0.025 = 0.475.
        const double start = std::clamp(s - w * (event.deltaX / strip), 0.0, std::max(0.0, 1.0 - w));
        return StudioTimelineSpan{start, start + w};
    }
    return std::nullopt;
}

// The reach is 1% of the length but at least 0.02 s: 0.1 s for a 10 s sound, 0.02 s for a 1 s one.
// The first marker within reach in list order is returned, even if a later one is closer.
std::optional<double> studioMarkerNear(const std::vector<double>& markers, double time, double length) {
    const double tolerance = std::max(0.01 * length, 0.02);
    for (const double marker : markers) {
        if (std::abs(marker - time) < tolerance) {
            return marker;
        }
    }
    return std::nullopt;
}

std::string studioNotInBuildTip(const std::string& what) {
    return what + " is not part of this build yet.";
}

namespace {

// An item whose action may be missing from this build: then it is disabled and says why.
StudioMenuEntry timelineItem(std::string title, bool enabled, std::function<void()> run, const std::string& missing) {
    // Read before `run` is moved into the entry, because a moved-from function no longer reliably
    // tells whether it was set.
    const bool available = static_cast<bool>(run);
    StudioMenuEntry entry = StudioMenuEntry::item(std::move(title), std::move(run));
    entry.enabled = enabled && available;
    if (!available) {
        entry.tip = studioNotInBuildTip(missing);
    }
    return entry;
}

// An unset action stays unset instead of being wrapped in a closure, since a closure would look
// available to timelineItem and throw when clicked. The argument is copied, so the entry does not
// depend on the caller's variables.
template <typename Argument>
std::function<void()> bound(const std::function<void(Argument)>& action, Argument argument) {
    if (!action) {
        return {};
    }
    return [action, argument] { action(argument); };
}

} // namespace

// The clicked time is fixed in the entries when the menu is built, so a playhead that moves on
// while the menu is open does not affect them.
StudioMenuModel studioTimelineMenu(const StudioSession& session, double time, StudioTimelineSpan span,
                                   const StudioTimelineMenuActions& actions) {
    const StudioMix& mix = session.mix();
    const double length = studioTimelineLength(mix);
    const std::string when = StudioTimeUnits::formatTime(true, session.document().unitsRate, time);
    const std::optional<StudioLayer> layer = session.selectedLayer();
    const bool room = mix.layers.size() < kStudioMaxLayers;
    const std::string name = layer ? layer->sound.name : std::string();

    StudioMenuModel menu;
    menu.push_back(timelineItem("Move Playhead to " + when, true, bound(actions.cue, time), "Moving the playhead"));
    menu.push_back(timelineItem("Layer Starts Here", layer.has_value(), bound(actions.layerStartsHere, time),
                                "Setting the layer's start"));
    menu.push_back(timelineItem("Layer Ends Here", layer.has_value(), bound(actions.layerEndsHere, time),
                                "Setting the layer's end"));
    menu.push_back(StudioMenuEntry::divider());
    // The entries use the marker's own stored time, not the clicked one, which may be off by up to
    // the tolerance.
    if (const std::optional<double> near = studioMarkerNear(mix.markers, time, length)) {
        menu.push_back(timelineItem("Remove Marker", true, bound(actions.removeMarker, *near), "Removing markers"));
        if (layer) {
            menu.push_back(timelineItem("Put \u201c" + name + "\u201d on This Marker", room,
                                        bound(actions.placeOnMarkers, std::vector<double>{*near}),
                                        "Placing variations on markers"));
        }
    } else {
        menu.push_back(timelineItem("Add Marker at " + when, true, bound(actions.addMarker, time), "Adding markers"));
    }
    if (layer && !mix.markers.empty()) {
        StudioMenuEntry every = timelineItem("Put \u201c" + name + "\u201d on Every Marker", room,
                                             bound(actions.placeOnMarkers, mix.markers), "Placing variations on markers");
        // A tip is already there when the action is missing, and that explanation must not be
        // overwritten.
        if (every.tip.empty()) {
            every.tip = "A variation of this sound with its hit on each marker; every one slightly different";
        }
        menu.push_back(std::move(every));
    }
    menu.push_back(StudioMenuEntry::divider());
    menu.push_back(timelineItem("Add Layer\u2026", room, bound(actions.addLayer, time), "Adding layers"));
    menu.push_back(timelineItem("Select All Layers", mix.layers.size() > 1, actions.selectAll, "Selecting every layer"));
    menu.push_back(timelineItem("Select No Layer", !session.document().nothingSelected && !mix.layers.empty(),
                                actions.selectNone, "Showing the whole sound"));
    menu.push_back(StudioMenuEntry::divider());
    menu.push_back(timelineItem("Zoom Timeline to Fit", !(span == StudioTimelineSpan{0, 1}), actions.zoomToFit,
                                "Zooming the timeline"));
    menu.push_back(timelineItem("Composition Settings\u2026", !mix.layers.empty(), actions.compositionSettings,
                                "The composition settings"));
    return menu;
}

// The local helpers capture by reference and are used only during this call; the closures they put
// into entries hold copies and can outlive it.
StudioMenuModel studioAddLayerMenu(const StudioSession& session, const StudioAddLayerActions& actions) {
    const StudioMix& mix = session.mix();
    const bool room = mix.layers.size() < kStudioMaxLayers;
    const std::string cap = std::to_string(kStudioMaxLayers);
    const auto idItem = [&](const std::string& title, const std::function<void(const std::string&)>& add,
                            const std::string& id) {
        std::function<void()> run;
        if (add) {
            run = [add, id] { add(id); };
        }
        return timelineItem(title, room, std::move(run), "Adding layers");
    };
    const auto holder = [&](std::string title, StudioMenuModel entries) {
        StudioMenuEntry entry = StudioMenuEntry::nested(std::move(title), std::move(entries));
        // At the layer limit the submenus are still built but cannot be opened for adding, in step
        // with the items inside them.
        entry.enabled = room;
        return entry;
    };

    StudioMenuModel menu;
    if (!room) {
        StudioMenuEntry full = StudioMenuEntry::item("This sound has all " + cap + " layers. Remove one to add another.", {});
        full.enabled = false;
        full.tip = full.title; // a narrow menu cuts the line short
        menu.push_back(std::move(full));
        menu.push_back(StudioMenuEntry::divider());
    }

    StudioMenuModel instruments;
    for (const StudioInstrumentInfo& instrument : StudioInstrumentInfo::all()) {
        instruments.push_back(idItem(instrument.name, actions.addInstrument, instrument.id));
    }
    menu.push_back(holder("Instrument", std::move(instruments)));

    StudioMenuModel blocks;
    for (const StudioKind::BlockGroup& group : StudioCatalog::shared().blockGroups) {
        StudioMenuModel items;
        for (const std::string& id : group.ids) {
            // An id that the lookup does not know is skipped, so it does not show as an entry
            // without a name.
            if (const auto kind = StudioKind::lookup(id)) {
                items.push_back(idItem(kind->name, actions.addKind, kind->id));
            }
        }
        // A group with none of its blocks in the catalogue keeps its (empty) holder.
        blocks.push_back(holder(group.title, std::move(items)));
    }
    menu.push_back(holder("Block", std::move(blocks)));

    StudioMenuModel presets;
    for (const StudioPresetMenuSection& section : soundPresetMenu()) {
        StudioMenuModel items;
        for (const StudioKind& kind : section.kinds) {
            items.push_back(idItem(kind.name, actions.addKind, kind.id));
        }
        presets.push_back(holder(section.title, std::move(items)));
    }
    menu.push_back(holder("Sound Preset", std::move(presets)));
    menu.push_back(StudioMenuEntry::divider());

    const std::string capTip = "A Studio sound holds up to " + cap + " layers";
    // The title, callback and missing-feature text travel together. All three tuples must deduce
    // to the same type, or the braced list does not compile.
    for (auto [title, run, missing] : {std::tuple{"Sound from Library\u2026", actions.library, "Adding library sounds"},
                                       std::tuple{"File from Your Computer\u2026", actions.file, "Adding files"},
                                       std::tuple{"Recording", actions.recording, "Recording"}}) {
        StudioMenuEntry entry = timelineItem(title, room, run, missing);
        // With the limit reached, its tip replaces the one about a missing action.
        if (!room) {
            entry.tip = capTip;
        }
        menu.push_back(std::move(entry));
    }
    menu.push_back(StudioMenuEntry::divider());
    // Enabled regardless of the layer limit, unlike the entries above.
    menu.push_back(timelineItem(mix.video ? "Replace Reference Video\u2026" : "Reference Video\u2026", true,
                                actions.video, "A reference video"));
    return menu;
}

} // namespace zav
