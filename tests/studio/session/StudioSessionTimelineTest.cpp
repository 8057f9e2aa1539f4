/*
 * Drives the session's marker, selection and timeline calls and checks the sound, the undo history
 * and the published changes they leave. The tests open a made-up sound without playing it, act on
 * it, then compare the mix with the changes the harness collected. Opening a sound publishes
 * changes of its own, so tests that count changes clear the list first. A dragged marker is known
 * by its time alone, so the time one move returns is what the next move has to start from.
 */
#include "studio/session/StudioSessionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

using namespace studio_session_test;

// Times go in through addMarker rather than straight into the vector, so the sound holds them in
// the form the session itself would store.
StudioMix markersAt(std::vector<double> times) {
    StudioMix mix = StudioDocument::newSoundMix();
    for (const double time : times) {
        mix.addMarker(time);
    }
    return mix;
}

// Where a dragged marker lands, in seconds and at 24 frames per second.
TEST(StudioSessionTimeline, aMovedMarkerSnapsToFramesAndStepsOffOtherMarkersBackTowardsItsStart) {
    struct Case {
        const char* what;
        std::optional<double> rate;
        std::vector<double> markers;
        double from;
        double to;
        double lands;
    };
    // At 24 fps, 1.01 s is frame 24.24, so it snaps to frame 24 at 1.0 s; if that is taken, frame
    // 23 at 23/24 s is next. Without a rate the step back is 0.01 s: 1.0 becomes 0.99 coming from
    // below and 1.01 coming from above. Times past the end are held at 600 s first and step off a
    // marker there afterwards.
    const std::vector<Case> cases{
        {"forward onto a marker, seconds", std::nullopt, {0.5, 1.0}, 0.5, 1.0, 0.99},
        {"backward onto a marker, seconds", std::nullopt, {1.0, 1.5}, 1.5, 1.0, 1.01},
        {"free place, seconds: not snapped", std::nullopt, {0.5}, 0.5, 1.234, 1.234},
        {"24 fps: to the nearest frame", 24.0, {0.5}, 0.5, 1.01, 1.0},
        {"24 fps: a frame taken steps one frame back", 24.0, {0.5, 1.0}, 0.5, 1.01, 1.0 - 1.0 / 24},
        {"beyond 600 s: held at the end", std::nullopt, {1.0}, 1.0, 900, 600},
        {"onto 600 s taken: stepped back from the end", std::nullopt, {1.0, 600}, 1.0, 900, 599.99},
    };
    for (const Case& c : cases) {
        SessionHarness h;
        h.session.openMix(markersAt(c.markers), false);
        h.session.setTimeUnits(c.rate);
        const std::optional<double> answered = h.session.moveMarker(c.from, c.to, true);
        // The search below compares doubles exactly, so the expected time has to be rounded to the
        // marker grid just as stored times are; 23/24 s would otherwise miss by a tiny fraction.
        const double expected = StudioMix::markerGridTime(c.lands);
        EXPECT_TRUE(std::find(h.session.mix().markers.begin(), h.session.mix().markers.end(), expected) !=
                    h.session.mix().markers.end())
            << c.what;
        ASSERT_TRUE(answered.has_value()) << c.what;
        EXPECT_NEAR(*answered, expected, 1e-9) << c.what;
        EXPECT_EQ(h.session.mix().markers.size(), c.markers.size()) << c.what << ": no marker lost or doubled";
    }
}

TEST(StudioSessionTimeline, aMarkerThatFindsNoFreePlaceStaysWhereItWas) {
    // 1,001 markers 10 ms apart after 2 s: every step back from 12 s lands on one of them.
    std::vector<double> times{1.0};
    // The markers run from 2.00 to 12.01 s. A thousand steps of 0.01 s back from 12 s end at 2.00,
    // still taken, and the move has to give up before it gets to the free place at 1.99 s.
    for (int i = 0; i <= 1001; ++i) {
        times.push_back(2.0 + 0.01 * i);
    }
    SessionHarness h;
    h.session.openMix(markersAt(times), false);
    const std::vector<double> before = h.session.mix().markers;
    const std::optional<double> answered = h.session.moveMarker(1.0, 12.0, true);
    EXPECT_EQ(h.session.mix().markers, before) << "two markers never share a time";
    ASSERT_TRUE(answered.has_value());
    // A move that finds no place still answers with a time, the marker's old one, so a drag can go
    // on from there. An empty answer is for a time that is no number.
    EXPECT_DOUBLE_EQ(*answered, 1.0);
}

TEST(StudioSessionTimeline, aDragReplacesTheSoundLiveAndItsEndIsOneUndoStep) {
    SessionHarness h;
    StudioMix mix = markersAt({0.5, 3});
    // Notes are kept under a key made from the marker's time, so each move has to carry the note
    // over to a new key or the marker loses its name.
    mix.markerNotes[StudioMix::markerKey(0.5)] = StudioMarker{"Door", "", StudioMarker::Kind::person};
    h.session.openMix(mix, false);
    h.changes.clear();
    const std::size_t steps = h.session.history().history.size();
    double at = 0.5;
    for (const double to : {0.8, 1.2, 1.6}) {
        // The marker now sits where the last move put it, so that answer is the next start; going
        // on from 0.5 would look for a marker that has left.
        at = h.session.moveMarker(at, to, false).value();
    }
    EXPECT_EQ(h.session.history().history.size(), steps) << "no undo step while dragging";
    EXPECT_EQ(h.count(StudioChange::Kind::lanes), 0u) << "the lanes wait for the drag's end";
    EXPECT_GE(h.count(StudioChange::Kind::markers), 3u);
    // The last argument ends the drag: this move commits, and the history grows by one step for
    // four moves.
    h.session.moveMarker(at, 2.0, true);
    EXPECT_EQ(h.session.history().history.size(), steps + 1);
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{2, 3}));
    EXPECT_EQ(h.session.mix().markerNote(2)->name, "Door") << "the note goes with its marker";
    h.session.undo();
    // Undo goes back to 0.5 s, where the drag began, and not to 1.6 s, the last place shown while
    // dragging.
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{0.5, 3}));
    EXPECT_EQ(h.session.moveMarker(0.5, std::nan(""), true), std::nullopt);
}

TEST(StudioSessionTimeline, addingAndRemovingMarkersAreUndoStepsThatRefreshTheLanes) {
    SessionHarness h;
    h.session.openMix(markersAt({2}), false);
    h.changes.clear();
    h.session.addMarkerAt(1);
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{1, 2}));
    h.session.removeMarkerAt(2);
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{1}));
    // Two edits, one change of each kind per edit. The count is taken before the undo, which may
    // publish more.
    EXPECT_EQ(h.count(StudioChange::Kind::lanes), 2u);
    EXPECT_EQ(h.count(StudioChange::Kind::markers), 2u);
    h.session.undo();
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{1, 2}));
}

TEST(StudioSessionTimeline, selectingNoLayerNeedsLayersAndASelectionAndSelectAllKeepsTheMainOne) {
    SessionHarness h;
    StudioMix mix = StudioDocument::newSoundMix();
    // A new sound comes with a layer of its own, so these two make three, and index 1 below is the
    // middle one.
    mix.layers.push_back(StudioLayer{});
    mix.layers.push_back(StudioLayer{});
    h.session.openMix(mix, false);
    h.session.selectLayer(mix.layers[1].id);
    h.session.selectAllLayers();
    EXPECT_EQ(h.session.document().selected, 1u);
    // The main layer stays in `selected` and is left out of the set, which holds the other two, at
    // 0 and 2.
    EXPECT_EQ(h.session.document().alsoSelected, (std::set<std::string>{mix.layers[0].id, mix.layers[2].id}));

    h.changes.clear();
    EXPECT_TRUE(h.session.selectNoLayer());
    EXPECT_TRUE(h.session.document().nothingSelected);
    EXPECT_TRUE(h.session.document().alsoSelected.empty());
    EXPECT_EQ(h.count(StudioChange::Kind::inspector), 1u);
    EXPECT_EQ(h.count(StudioChange::Kind::variationsClosed), 1u);
    h.changes.clear();
    EXPECT_FALSE(h.session.selectNoLayer()) << "again: nothing to do";
    EXPECT_TRUE(h.changes.empty());

    h.session.openMix(StudioMix{}, false);
    EXPECT_FALSE(h.session.selectNoLayer()) << "no layers";
}

TEST(StudioSessionTimeline, theSpanSourcesUnitsAndAIStyleArePublishedAndStored) {
    SessionHarness h;
    h.session.setTimelineSpan(0.2, 0.4);
    h.session.setTimelineSpan(0.2, 0.4);
    EXPECT_EQ(h.count(StudioChange::Kind::timelineSpan), 1u) << "the same span changes nothing";
    EXPECT_EQ(h.session.document().timelineSpan, (StudioTimelineSpan{0.2, 0.4}));

    h.session.setSourcesShown(false);
    EXPECT_EQ(h.library.values.at("native:studio-sources-open"), false);
    EXPECT_FALSE(h.session.choices().blocksOpen());
    EXPECT_EQ(h.count(StudioChange::Kind::sources), 1u);

    h.changes.clear();
    h.session.chooseTimeUnits(25.0);
    EXPECT_EQ(h.library.values.at("native:studio-units-rate"), 25.0);
    // The JSON library compares numbers by value, so 25 and 25.0 are equal to it; the type needs a
    // check of its own. A rate is stored as a floating-point number and seconds as the integer 0.
    EXPECT_TRUE(h.library.values.at("native:studio-units-rate").is_number_float());
    h.session.chooseTimeUnits(std::nullopt);
    EXPECT_EQ(h.library.values.at("native:studio-units-rate"), 0);
    EXPECT_TRUE(h.library.values.at("native:studio-units-rate").is_number_integer());
    EXPECT_EQ(h.count(StudioChange::Kind::units), 2u);
    EXPECT_EQ(h.count(StudioChange::Kind::lanes), 2u);
    EXPECT_EQ(h.count(StudioChange::Kind::inspector), 2u);

    EXPECT_EQ(h.session.readAIStyle(), std::nullopt);
    h.library.values["native:studio-ai-style"] = 3;
    EXPECT_EQ(h.session.readAIStyle(), std::nullopt) << "a number is no style";
    h.session.storeAIStyle("floating");
    EXPECT_EQ(h.session.readAIStyle(), "floating");
}

TEST(StudioSessionTimeline, openDetailsOfLayersThatAreGoneArePruned) {
    SessionHarness h;
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers.push_back(StudioLayer{});
    h.session.openMix(mix, false);
    h.session.toggleLayerDetails(mix.layers[0].id);
    // Open details are kept by layer id and not by position: once the first layer is erased, the
    // second moves to index 0, yet its id must still be the one left in the set.
    h.session.toggleLayerDetails(mix.layers[1].id);
    StudioMix without = h.session.mix();
    without.layers.erase(without.layers.begin());
    h.session.replaceMix(without);
    h.session.pruneOpenDetails();
    EXPECT_EQ(h.session.layerEditing().openDetails, (std::set<std::string>{mix.layers[1].id}));
}

} // namespace
} // namespace zav
