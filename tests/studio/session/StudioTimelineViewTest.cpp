/*
 * Checks what the timeline shows and how it answers the pointer and the wheel. Length,
 * point-to-time, scrolling and marker texts are worked out from plain values; the menus, header
 * and lanes are built from a session that has been given a mix. Menus are compared as flat lists
 * of marked titles, and their items are run to see which callback they reach. A test's own mix is
 * a copy, so a later change to it counts only after it is opened again.
 */
#include "composition/model/StudioCatalog.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioLimits.h"
#include "studio/session/StudioSessionTestSupport.h"
#include "studio/session/viewmodels/StudioLaneModels.h"
#include "studio/session/viewmodels/StudioMarkerView.h"
#include "studio/session/viewmodels/StudioTimelineView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zav {
namespace {

using namespace studio_session_test;

// The titles of a menu's entries ("-" for a separator, "#" before a heading, "!" before a disabled item).
std::vector<std::string> titles(const StudioMenuModel& menu) {
    // Turns a menu into plain strings so that order, separators and enabled states can be compared
    // in one expectation. Submenus are left out; tests read those from the entry itself.
    std::vector<std::string> out;
    for (const StudioMenuEntry& entry : menu) {
        // Tested first, so a separator gives just a dash whatever its title and enabled state
        // hold.
        if (entry.separator) {
            out.push_back("-");
        } else if (entry.section) {
            out.push_back("#" + entry.title);
        } else {
            out.push_back((entry.enabled ? "" : "!") + entry.title);
        }
    }
    return out;
}

// Looks for the exact title at this level only and returns the first match. Disabled items are
// found under their bare title, without the mark that titles() adds. The pointer leads into the
// menu, so the menu has to outlive it.
const StudioMenuEntry* find(const StudioMenuModel& menu, const std::string& title) {
    const auto found = std::find_if(menu.begin(), menu.end(), [&](const StudioMenuEntry& e) { return e.title == title; });
    return found == menu.end() ? nullptr : &*found;
}

// The entry titled `title`; a failure (and an empty entry) when the menu has none.
const StudioMenuEntry& entry(const StudioMenuModel& menu, const std::string& title) {
    // Static because the function returns a reference: a local entry would be gone by the time the
    // caller reads it.
    static const StudioMenuEntry missing;
    const StudioMenuEntry* found = find(menu, title);
    if (found == nullptr) {
        ADD_FAILURE() << "no item " << title;
        return missing;
    }
    return *found;
}

// Gives layers of 0.5 s that start one second apart: Layer 0 at 0 s, Layer 1 at 1 s and so on. The
// composition length is set apart from them, so either one can be the longer.
StudioMix mixOfLength(double composition, std::size_t layers = 0) {
    StudioMix mix;
    mix.compositionDuration = composition;
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound.name = "Layer " + std::to_string(i);
        layer.sound.length = 0.5;
        layer.offset = static_cast<double>(i);
        mix.layers.push_back(std::move(layer));
    }
    return mix;
}

// One layer ending at 0.5 s leaves the 30 s composition in charge. Without layers and with no
// composition length the result is a plain 0, so code that divides by it needs its own lower
// limit.
TEST(StudioTimelineView, theLengthIsTheLongerOfContentAndCompositionUpTo600Seconds) {
    StudioMix mix = mixOfLength(30, 1);
    EXPECT_DOUBLE_EQ(studioTimelineLength(mix), 30);
    mix.layers[0].offset = 699.5; // content ending at 700 s
    EXPECT_DOUBLE_EQ(studioTimelineLength(mix), 600);
    mix.layers.clear();
    mix.compositionDuration = 0;
    EXPECT_DOUBLE_EQ(studioTimelineLength(mix), 0);
}

// The track is the width less 236 points. A point's share of the track is mapped into the visible
// span and then multiplied by the length: (720 - 220) / 1000 is 0.5, and half of 30 s is 15.
TEST(StudioTimelineView, theTimeUnderAPointIsNotClamped) {
    // 1,236 wide: a 1,000-point track from x 220.
    EXPECT_DOUBLE_EQ(studioTimelineTime(720, 1236, 30, {0, 1}), 15);
    // At the track's left edge the share is 0, so the time is the start of the span: 0.5 * 30 =
    // 15.
    EXPECT_DOUBLE_EQ(studioTimelineTime(220, 1236, 30, {0.5, 1}), 15);
    EXPECT_DOUBLE_EQ(studioTimelineTime(120, 1236, 30, {0, 1}), -3) << "left of the track: before the start";
    EXPECT_DOUBLE_EQ(studioTimelineTime(720, 100, 30, {0, 1}), 30 * 500) << "a track narrower than a point is one";
    EXPECT_DOUBLE_EQ(studioTimelineTime(720, 1236, 30, {0.3, 0.3}), 9) << "a zero-width span";
    EXPECT_DOUBLE_EQ(studioTimelineTime(720, 1236, 0, {0, 1}), 0.0005) << "the length counts as at least 1 ms";
}

// Spans are fractions of the timeline while the anchor is in seconds. A zoom changes the span's
// width around the anchor, or around its middle when there is none, then limits the width and
// moves the span back inside 0 to 1. An empty result means that the scroll is not used here and
// can go to whatever lies around the timeline.
TEST(StudioTimelineView, theWheelZoomsAboutTheAnchorAndPansOnlyWhenZoomedIn) {
    struct Case {
        const char* what;
        // Holds the sideways delta, the vertical delta and whether the event zooms, in that order.
        StudioTimelineScroll event;
        StudioTimelineSpan span;
        double length;
        std::optional<double> anchor;
        std::optional<StudioTimelineSpan> expected;
    };
    // One unit of delta divides the visible width by 1.01, so a single step on the full span
    // leaves about 0.990 of it.
    const double in = 1 / 1.01;
    // For the kept anchor, 29.7 of 30 s is 0.99, which lies 0.9 of the way through the span from
    // 0.9 to 1.0. The new width is 0.1 / 1.01, and 0.9 of it has to lie before 0.99. For panning,
    // the 1,000-point track counts as one visible width: a delta of 1000 moves a span of 0.2 by
    // 0.2, from 0.4 to 0.2.
    const std::vector<Case> cases{
        {"zoom in about the pointer at the start", {0, 1, true}, {0, 1}, 30, 0.0, StudioTimelineSpan{0, in}},
        {"zoom in about the centre", {0, 1, true}, {0, 1}, 30, std::nullopt,
         StudioTimelineSpan{0.5 - in / 2, 0.5 + in / 2}},
        {"zoom out is held at the whole timeline", {0, -100, true}, {0.2, 0.8}, 30, std::nullopt, StudioTimelineSpan{0, 1}},
        {"zoom in stops at 0.05 s", {0, 1000, true}, {0, 1}, 30, 0.0, StudioTimelineSpan{0, 0.05 / 30}},
        {"a timeline of 0.05 s keeps everything", {0, 50, true}, {0, 1}, 0.05, 0.0, StudioTimelineSpan{0, 1}},
        {"an Alt-wheel turned sideways still zooms", {1, 0, true}, {0, 1}, 30, 0.0, StudioTimelineSpan{0, in}},
        {"the anchor keeps its place", {0, 1, true}, {0.9, 1.0}, 30, 29.7,
         StudioTimelineSpan{0.99 - 0.9 * 0.1 / 1.01, 0.99 + 0.1 * 0.1 / 1.01}},
        {"a pointer left of the track: shifted back inside", {0, 1, true}, {0, 0.1}, 30, -0.9,
         StudioTimelineSpan{0, 0.1 / 1.01}},
        {"a zero-width span zooms about its middle", {0, -1, true}, {0.5, 0.5}, 30, std::nullopt,
         StudioTimelineSpan{0.5 - 0.05 / 30 / 2, 0.5 + 0.05 / 30 / 2}},
        {"a swipe on the whole timeline is passed on", {-50, 0, false}, {0, 1}, 30, std::nullopt, std::nullopt},
        {"a mostly vertical scroll is passed on", {10, 20, false}, {0.2, 0.4}, 30, std::nullopt, std::nullopt},
        {"one strip's width towards the start, stopping at 0", {1000, 0, false}, {0.1, 0.3}, 30, std::nullopt,
         StudioTimelineSpan{0, 0.2}},
        {"one strip's width back", {1000, 0, false}, {0.4, 0.6}, 30, std::nullopt, StudioTimelineSpan{0.2, 0.4}},
        {"towards the end, stopping at 1 − w", {-5000, 0, false}, {0.4, 0.6}, 30, std::nullopt,
         StudioTimelineSpan{0.8, 1.0}},
        {"a delta that is not a number zooms nothing", {0, std::nan(""), true}, {0, 1}, 30, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto span = studioTimelineScroll(c.event, c.span, c.length, c.anchor, 1236);
        // Has to stop the test on a mismatch, because the lines below read the expected span
        // whenever a result came back.
        ASSERT_EQ(span.has_value(), c.expected.has_value()) << c.what;
        if (span) {
            EXPECT_NEAR(span->lower, c.expected->lower, 1e-12) << c.what;
            EXPECT_NEAR(span->upper, c.expected->upper, 1e-12) << c.what;
        }
    }
}

// The menu is rebuilt for each situation, since its items depend on the session, the clicked time
// and the visible span at the moment of the call.
TEST(StudioTimelineView, theTimelineMenuShowsAndEnablesItsItemsByTheSelectionMarkersAndRoom) {
    SessionHarness h;
    StudioMix mix = mixOfLength(30, 1);
    mix.layers[0].sound.name = "Boom";
    mix.addMarker(10);
    h.session.openMix(mix, false);
    int cued = 0;
    StudioTimelineMenuActions actions;
    actions.cue = [&](double) { ++cued; };
    // The handler for placing on markers is left unset, and the two Put items are expected to be
    // disabled although a layer is selected and a marker is near.
    actions.layerStartsHere = actions.layerEndsHere = actions.removeMarker = actions.addMarker = actions.addLayer =
        [](double) {};
    actions.selectAll = actions.selectNone = actions.zoomToFit = [] {};

    // 0.2 s from a marker on a 30 s timeline is near it (tolerance 0.3 s).
    StudioMenuModel near = studioTimelineMenu(h.session, 10.2, {0, 1}, actions);
    // Select All Layers is off because the only layer is already selected, and Zoom Timeline to
    // Fit because the span from 0 to 1 already shows everything.
    EXPECT_EQ(titles(near), (std::vector<std::string>{
                                "Move Playhead to 10.2 s", "Layer Starts Here", "Layer Ends Here", "-", "Remove Marker",
                                "!Put \u201cBoom\u201d on This Marker", "!Put \u201cBoom\u201d on Every Marker", "-",
                                "Add Layer\u2026", "!Select All Layers", "Select No Layer", "-", "!Zoom Timeline to Fit",
                                "!Composition Settings\u2026"}));
    EXPECT_EQ(entry(near, "Composition Settings\u2026").tip, "The composition settings is not part of this build yet.");
    entry(near, "Move Playhead to 10.2 s").run();
    EXPECT_EQ(cued, 1);

    // Away from it: the Add Marker item; zoomed in: Zoom to Fit; in frames the time is written in frames.
    h.session.setTimeUnits(25.0);
    StudioMenuModel away = studioTimelineMenu(h.session, 12, {0.2, 0.4}, actions);
    // The marker at 10 s is 2 s away, so the menu offers to add one in place of removing one. At
    // 25 frames, 12 s has no frames left over, hence 12:00f.
    EXPECT_NE(find(away, "Add Marker at 12:00f"), nullptr);
    EXPECT_EQ(find(away, "Remove Marker"), nullptr);
    EXPECT_TRUE(entry(away, "Zoom Timeline to Fit").enabled);

    // On a 1 s timeline the same 0.2 s is not near (tolerance 0.02 s).
    EXPECT_EQ(studioMarkerNear({0.5}, 0.7, 1), std::nullopt);
    EXPECT_EQ(studioMarkerNear({0.5, 0.6}, 0.61, 1), std::optional<double>(0.6));
    // Both markers lie within 0.3 s of 10.2, and 10.1 is the nearer one, yet the earlier entry in
    // the list wins.
    EXPECT_EQ(studioMarkerNear({10.0, 10.1}, 10.2, 30), std::optional<double>(10.0)) << "the first near one";

    // Nothing selected: the layer items are disabled and the Put items are gone.
    h.session.selectNoLayer();
    StudioMenuModel none = studioTimelineMenu(h.session, 12, {0, 1}, actions);
    // The handlers are still set, so it is the missing selection alone that disables these items.
    EXPECT_FALSE(entry(none, "Layer Starts Here").enabled);
    EXPECT_FALSE(entry(none, "Layer Ends Here").enabled);
    EXPECT_FALSE(entry(none, "Select No Layer").enabled);
    EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](const StudioMenuEntry& e) { return e.title.starts_with("Put"); }));
}

// Adding a layer and placing copies on markers both need room, so the cap disables them even
// though their handlers are set. Moving the playhead adds nothing and stays available.
TEST(StudioTimelineView, atTheLayerCapTheAddItemsAreDisabledButThePlayheadStaysMovable) {
    SessionHarness h;
    StudioMix mix = mixOfLength(30, 1);
    while (mix.layers.size() < kStudioMaxLayers) {
        StudioLayer layer = mix.layers.front();
        // The copy carries the first layer's id. Layers are addressed by id, so each one needs its
        // own.
        layer.id = newUuidText();
        mix.layers.push_back(layer);
    }
    mix.addMarker(10);
    h.session.openMix(mix, false);
    StudioTimelineMenuActions actions;
    actions.cue = actions.addLayer = [](double) {};
    actions.placeOnMarkers = [](std::vector<double>) {};
    // The click falls exactly on the marker at 10 s, which brings up the item for this marker
    // beside the one for every marker.
    const StudioMenuModel menu = studioTimelineMenu(h.session, 10, {0, 1}, actions);
    EXPECT_TRUE(entry(menu, "Move Playhead to 10.0 s").enabled);
    EXPECT_FALSE(entry(menu, "Add Layer\u2026").enabled);
    EXPECT_FALSE(entry(menu, "Put \u201cLayer 0\u201d on This Marker").enabled);
    EXPECT_FALSE(entry(menu, "Put \u201cLayer 0\u201d on Every Marker").enabled);
    // The disabled item keeps the tip that says what it does; the cap is explained in the add menu
    // and the header instead.
    EXPECT_EQ(entry(menu, "Put \u201cLayer 0\u201d on Every Marker").tip,
              "A variation of this sound with its hit on each marker; every one slightly different");

    // Only the reference video can still be added.
    StudioAddLayerActions adding;
    adding.addKind = adding.addInstrument = [](const std::string&) {};
    adding.library = adding.file = adding.recording = adding.video = [] {};
    for (const StudioMenuEntry& entry : studioAddLayerMenu(h.session, adding)) {
        if (entry.separator) {
            continue;
        }
        // The loop also meets the line that says the sound is full, and that line has to be
        // disabled like the rest. The title is the one for a mix that has no video yet.
        EXPECT_EQ(entry.enabled, entry.title == "Reference Video\u2026") << entry.title;
    }
    const StudioTimelineHeaderModel header = studioTimelineHeader(h.session);
    // The number is written out here and in the messages, so a change to the layer limit needs
    // these texts changed as well.
    EXPECT_EQ(header.count, "256");
    EXPECT_EQ(header.addLayerTip, "This sound has all 256 layers: remove one to add another. You can still add a "
                                  "reference video.");
}

// Goes from one layer below the limit to the limit itself, so both sides of the boundary are seen
// with the same callbacks.
TEST(StudioTimelineView, theAddMenuListsEveryWayToAddAndSaysWhenTheSoundIsFull) {
    SessionHarness h;
    StudioMix mix = mixOfLength(30, 1);
    while (mix.layers.size() < kStudioMaxLayers - 1) {
        StudioLayer layer = mix.layers.front();
        layer.id = newUuidText();
        mix.layers.push_back(layer);
    }
    h.session.openMix(mix, false);
    // Records which callback ran and with which id, so an item that passes on a neighbour's id
    // would show.
    std::vector<std::string> added;
    StudioAddLayerActions adding;
    adding.addKind = [&](const std::string& id) { added.push_back("kind " + id); };
    adding.addInstrument = [&](const std::string& id) { added.push_back("instrument " + id); };
    adding.library = adding.file = adding.recording = adding.video = [] {};

    // 255 layers: everything enabled, no first line.
    const StudioMenuModel room = studioAddLayerMenu(h.session, adding);
    EXPECT_EQ(titles(room), (std::vector<std::string>{"Instrument", "Block", "Sound Preset", "-",
                                                      "Sound from Library\u2026", "File from Your Computer\u2026",
                                                      "Recording", "-", "Reference Video\u2026"}));
    const StudioMenuModel& instruments = entry(room, "Instrument").submenu;
    // Comes before the loop because the titles are matched by index: the menu has to keep the
    // order and the full length of the instrument list.
    ASSERT_EQ(instruments.size(), 21U);
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        EXPECT_EQ(instruments[i].title, StudioInstrumentInfo::all()[i].name);
        EXPECT_TRUE(instruments[i].enabled);
    }
    // An item from the middle of the list shows that each entry keeps its own id and not that of
    // the first or last one built.
    instruments[3].run();
    EXPECT_EQ(added.back(), "instrument " + StudioInstrumentInfo::all()[3].id);
    const StudioMenuModel& blocks = entry(room, "Block").submenu;
    EXPECT_EQ(titles(blocks), (std::vector<std::string>{"Tones", "Drums", "Noise and air", "Movement",
                                                        "Sparkle and glitch", "Textures"}));
    // Guards the front() calls below, which are undefined on an empty menu.
    ASSERT_FALSE(blocks.front().submenu.empty());
    blocks.front().submenu.front().run();
    EXPECT_EQ(added.back(), "kind " + StudioCatalog::shared().blockGroups.front().ids.front());
    EXPECT_FALSE(entry(room, "Sound Preset").submenu.empty());

    // 256 layers: the first line says so; only the video can still be added.
    mix.layers.push_back(mix.layers.front());
    mix.layers.back().id = newUuidText();
    StudioVideo video;
    video.name = "Pier";
    video.path = "/m/Pier.mov";
    mix.video = video;
    // The session still holds 255 layers and no video until the changed mix is opened. With a
    // video in place the last item reads Replace, since a mix holds one reference video.
    h.session.openMix(mix, false);
    const StudioMenuModel full = studioAddLayerMenu(h.session, adding);
    EXPECT_EQ(titles(full),
              (std::vector<std::string>{"!This sound has all 256 layers. Remove one to add another.", "-",
                                        "!Instrument", "!Block", "!Sound Preset", "-", "!Sound from Library\u2026",
                                        "!File from Your Computer\u2026", "!Recording", "-",
                                        "Replace Reference Video\u2026"}));
    for (const char* action : {"Sound from Library\u2026", "File from Your Computer\u2026", "Recording"}) {
        EXPECT_EQ(entry(full, action).tip, "A Studio sound holds up to 256 layers") << action;
    }
}

// A marker is a time with an optional record of name, note and kind. The shown title is the name
// if there is one; otherwise it comes from the kind, such as Video cut, and a marker without a
// record is simply Marker.
TEST(StudioTimelineView, markerTipsSheetsAndMenusFollowTheRecordAndItsKind) {
    StudioMix mix;
    mix.addMarker(1.5, StudioMarker{"", "", StudioMarker::Kind::cut});
    mix.addMarker(2, StudioMarker{"Door", "  the slam", StudioMarker::Kind::person});
    mix.addMarker(3, StudioMarker{"", "", StudioMarker::Kind::ai});
    mix.addMarker(4);
    const std::string hint = "\nDrag to move \u00b7 double-click to name \u00b7 right-click for more";
    EXPECT_EQ(studioMarkerTip(mix, std::nullopt, 1.5), "Video cut \u00b7 1.50 s" + hint);
    // The note is shown as it was typed, so its two leading spaces follow the space after the dot.
    EXPECT_EQ(studioMarkerTip(mix, std::nullopt, 2), "Door \u00b7 2.00 s \u00b7   the slam" + hint);
    EXPECT_EQ(studioMarkerTip(mix, std::nullopt, 3), "From your AI \u00b7 3.00 s" + hint);
    EXPECT_EQ(studioMarkerTip(mix, 24.0, 4), "Marker \u00b7 4:00f" + hint);
    EXPECT_EQ(studioMarkerName(mix, 2), std::optional<std::string>("Door"));
    // An empty name and no name differ: the cut at 1.5 has a record whose name is blank, while the
    // marker at 4 has no record at all.
    EXPECT_EQ(studioMarkerName(mix, 1.5), std::optional<std::string>(""));
    EXPECT_EQ(studioMarkerName(mix, 4), std::nullopt);

    const StudioMarkerSheet cut = studioMarkerSheet(mix, std::nullopt, 1.5);
    EXPECT_EQ(cut.message, "Marker at 1.50 s");
    EXPECT_EQ(cut.informative, "Found where the video cuts. Rename it, add a note, or move it on the ruler if it's off.");
    EXPECT_EQ(studioMarkerSheet(mix, std::nullopt, 3).informative, "Placed by your AI.");
    const StudioMarkerSheet plain = studioMarkerSheet(mix, std::nullopt, 4);
    EXPECT_EQ(plain.informative, "Name it, and add a note for yourself or your AI.");
    // The sheet has a text field to fill, so a missing record becomes an empty string here.
    EXPECT_EQ(plain.name, "");
    EXPECT_EQ(studioMarkerSheet(mix, std::nullopt, 2).note, "  the slam");

    int played = 0;
    // The three callbacks stand in the order of the menu's items: name and note, play, delete.
    // Only the middle one counts.
    StudioMarkerMenuActions actions{[] {}, [&] { ++played; }, [] {}};
    const StudioMenuModel menu = studioMarkerMenu(mix, std::nullopt, 4, actions);
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"#Marker \u00b7 4.00 s", "Name and Note\u2026", "Play from Here",
                                                      "-", "Delete Marker"}));
    // Index 0 is the heading and 1 the naming item, so 2 is Play from Here.
    menu[2].run();
    EXPECT_EQ(played, 1);
    EXPECT_EQ(studioMarkerMenu(mix, std::nullopt, 2, actions).front().title, "Door \u00b7 2.00 s");
}

// Lanes come in layer order, with one model for each layer. Solo, open details and time units
// belong to the session and not to the mix, so they are set after the mix has been opened.
TEST(StudioTimelineView, laneModelsCarryTheSoloMuteDetailsFramesAndOtherLayersAsSnapTargets) {
    SessionHarness h;
    StudioMix mix = mixOfLength(30, 3);
    mix.layers[1].muted = true;
    mix.addMarker(5);
    StudioVideo video;
    video.cuts = {1.0};
    video.hits = {2.0};
    mix.video = video;
    h.session.openMix(mix, false);
    h.session.toggleSolo(mix.layers[2].id);
    h.session.toggleLayerDetails(mix.layers[0].id);
    h.session.setTimeUnits(25.0);
    const std::vector<StudioLaneModel> lanes = studioLaneModels(h.session);
    ASSERT_EQ(lanes.size(), 3u);

    EXPECT_EQ(lanes[0].identifier, "studioLane-0");
    // The label puts the word Layer before the layer's name, and the name is itself Layer 0.
    EXPECT_EQ(lanes[0].accessibleLabel, "Layer Layer 0");
    EXPECT_TRUE(lanes[0].detailsOpen);
    EXPECT_EQ(lanes[0].steps, mix.bars * 16);
    // One frame at 25 to the second is 1/25 = 0.04 s.
    EXPECT_DOUBLE_EQ(lanes[0].frameDuration.value(), 0.04);
    EXPECT_DOUBLE_EQ(lanes[0].total, 30);

    // The fields are text, symbol, active state, tip and accessible label. Mute shows a symbol
    // without text; solo shows the letter S without a symbol.
    EXPECT_EQ(lanes[1].mute, (StudioLanePillModel{"", "speaker.slash", true, "Unmute this layer", "Mute Layer 1"}));
    EXPECT_EQ(lanes[0].mute.symbol, "speaker.wave.2");
    EXPECT_EQ(lanes[0].mute.tip, "Mute this layer");

    EXPECT_TRUE(lanes[2].soloed);
    EXPECT_EQ(lanes[2].solo, (StudioLanePillModel{"S", "", true, "Hear every layer again (S)", "Solo Layer 2"}));
    EXPECT_EQ(lanes[0].solo.tip, "Hear only this layer (S)");
    // A solo dims the lanes that it silences and leaves the soloed one bright.
    EXPECT_TRUE(lanes[0].dimmed && lanes[1].dimmed && !lanes[2].dimmed);

    // Markers, video moments, then the other layers' starts and ends; never the lane's own.
    const std::vector<double> moments = mix.video->timelineMoments();
    std::vector<double> expected{5};
    expected.insert(expected.end(), moments.begin(), moments.end());
    // Layer 1 is left out because a lane that snapped to its own edges would stick to where it
    // already is. The order counts, since the two lists are compared element by element.
    for (const std::size_t other : {0u, 2u}) {
        expected.push_back(mix.layers[other].offset);
        expected.push_back(mix.layers[other].offset + mix.layers[other].playedDuration(h.session.mix()));
    }
    EXPECT_EQ(lanes[1].snapTargets, expected);

    h.session.setTimeUnits(std::nullopt);
    // The second toggle on the same layer ends the solo. Layer 1 is still muted at this point, so
    // the loop also shows that muting alone does not dim a lane.
    h.session.toggleSolo(mix.layers[2].id);
    for (const StudioLaneModel& lane : studioLaneModels(h.session)) {
        EXPECT_FALSE(lane.frameDuration.has_value());
        EXPECT_FALSE(lane.dimmed) << "no solo, no dimming";
    }
}

} // namespace
} // namespace zav
