/*
 * Checks the edits made on the sound canvas: moving the cue, clipping, cutting, splitting and
 * setting markers, together with the helpers that pick the background waves and the height of the
 * timeline. Each case opens a small mix in a SessionHarness, calls one edit and reads back the
 * mix, the undo history, the recorded requests and the posted changes. Clips, cuts and selections
 * are fractions of a sound from 0 to 1, while offsets, cues and markers are seconds. Where
 * playback or waves are needed, the audio is put into the render work by hand first.
 */
#include "StudioSessionTestSupport.h"

#include "platform/NumberFormat.h"
#include "studio/session/viewmodels/StudioCanvasRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

using namespace studio_session_test;

// Comparisons with NaN are false, so an ordinary clamp would let it through; edits have to deal
// with it on their own.
constexpr double kCanvasNaN = std::numeric_limits<double>::quiet_NaN();

// One selected layer of a 2 s sound at 1 s, in a sound of `composition` seconds.
StudioMix canvasEditSound(double composition = 30) {
    // The layer plays from 1 s to 3 s, so without clip or cuts a fraction f is heard at 1 + 2 × f
    // seconds: 0.6 falls at 2.2 s.
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(2, 1)};
    mix.layers[0].sound.name = "Door";
    mix.compositionDuration = composition;
    return mix;
}

TEST(StudioSessionCanvasEdits, theCueStaysWithinTheLongerOfContentAndCompositionAndNeverPast600) {
    struct Case {
        double layerEnd; // the content's end
        double composition;
        double asked;
        double cue;
    };
    // The upper bound is the larger of the first two numbers: 900 becomes 30 with content to 12 s,
    // but 40 with content to 40 s. NaN goes to 0 instead of being kept.
    for (const Case c : {Case{12, 30, -3, 0}, Case{12, 30, 900, 30}, Case{40, 30, 900, 40}, Case{12, 30, 1e12, 30},
                         Case{12, 30, -1e12, 0}, Case{12, 30, kCanvasNaN, 0}}) {
        SessionHarness h;
        StudioMix mix = StudioDocument::newSoundMix();
        mix.layers = {layerOf(c.layerEnd, 0)};
        mix.compositionDuration = c.composition;
        h.session.replaceMix(mix);
        h.session.setCue(c.asked);
        EXPECT_DOUBLE_EQ(h.session.document().cue, c.cue) << c.asked;
    }
    SessionHarness h;
    StudioMix huge = StudioDocument::newSoundMix();
    // This layer ends at 590 + 30 = 620 s, past both the composition and the limit.
    huge.layers = {layerOf(30, 590)};
    huge.compositionDuration = 600;
    h.session.replaceMix(huge);
    h.session.setCue(900);
    EXPECT_DOUBLE_EQ(h.session.document().cue, 600) << "content past 600 s still ends the cue at 600 s";
}

TEST(StudioSessionCanvasEdits, movingTheCueWhilePlayingRestartsThereOnlyWithoutALoop) {
    for (const bool looping : {false, true}) {
        SessionHarness h;
        h.session.replaceMix(canvasEditSound());
        // A finished mix covering the whole 30 s composition is put in place, so playback can
        // start without waiting for a render.
        h.session.mutableRenderWork().mixed = sineRender(48000 * 30);
        h.session.setLooping(looping);
        // The cue is set before playback starts, which makes 1 s the place a loop must still be
        // near after the cue moves.
        h.session.setCue(1);
        h.session.startPlayback();
        ASSERT_TRUE(h.session.transport().isPlaying());
        h.session.setCue(2.5);
        const auto position = h.session.transport().player->position();
        ASSERT_TRUE(position.has_value());
        if (looping) {
            EXPECT_NEAR(*position, 1, 0.05) << "a loop plays on from where it was";
        } else {
            // The tolerance leaves room for the little the player may advance between the restart
            // and the reading.
            EXPECT_NEAR(*position, 2.5, 0.05) << "playback starts again at the new cue";
        }
        EXPECT_DOUBLE_EQ(h.session.document().cue, 2.5);
        // Past the content's end (3 s) the composition plays on: playback starts again there too.
        h.session.setCue(7);
        ASSERT_TRUE(h.session.transport().isPlaying());
        EXPECT_DOUBLE_EQ(h.session.document().cue, 7);
        EXPECT_NEAR(*h.session.transport().player->position(), looping ? 1 : 7, 0.05);
    }
}

TEST(StudioSessionCanvasEdits, theClipIsHeldWithinTheSoundWithItsStartBeforeItsEnd) {
    struct Case {
        double in, out;
        double wantIn, wantOut;
    };
    // Reversed ends are swapped, then held to 0…1 and kept at least 0.02 apart. For 0.5 and 0.5
    // the end moves up to 0.52. For 1.2 and 1.4 both land on 1, where the end has no room, so the
    // start moves back to 0.98.
    for (const Case c : {Case{0.2, 0.7, 0.2, 0.7}, Case{-0.5, 1.5, 0, 1}, Case{0.7, 0.2, 0.2, 0.7},
                         Case{0.5, 0.5, 0.5, 0.52}, Case{1.2, 1.4, 0.98, 1}}) {
        SessionHarness h;
        h.session.openMix(canvasEditSound(), false);
        h.session.setClip(true, c.in, c.out);
        const StudioLayer& layer = h.session.mix().layers[0];
        EXPECT_NEAR(layer.clipIn, c.wantIn, 1e-12) << c.in << " " << c.out;
        EXPECT_NEAR(layer.clipOut, c.wantOut, 1e-12) << c.in << " " << c.out;
        EXPECT_DOUBLE_EQ(layer.offset, 1) << "the clip leaves the layer where it is";
    }

    // Live changes make no step; the committed one makes one and remixes.
    SessionHarness h;
    h.session.openMix(canvasEditSound(), false);
    // Taken as a baseline so that only steps made by the clip edits below count.
    const std::size_t steps = h.session.history().history.size();
    h.session.setClip(false, 0.1, 0.9);
    h.session.setClip(false, 0.2, 0.9);
    EXPECT_EQ(h.session.history().history.size(), steps);
    EXPECT_DOUBLE_EQ(h.session.mix().layers[0].clipIn, 0.2);
    const std::size_t remixes = h.session.remixRequests.size();
    h.session.setClip(true, 0.2, 0.9);
    EXPECT_EQ(h.session.history().history.size(), steps + 1);
    EXPECT_EQ(h.session.remixRequests.size(), remixes + 1);
    // One bad end is enough to refuse the whole pair, even though 0.5 is valid.
    h.session.setClip(true, kCanvasNaN, 0.5);
    EXPECT_EQ(h.session.history().history.size(), steps + 1) << "a position that is not a number changes nothing";
}

TEST(StudioSessionCanvasEdits, keepingASelectionClipsToItAndKeepsOnlyTheCutsInsideIt) {
    struct Case {
        double start, end;
        double wantIn, wantOut;
        bool cutKept;
    };
    // A cut stays if it overlaps the selection, and it stays whole: keeping 0.15 to 0.9 leaves 0.1
    // to 0.2 untrimmed. Starting at 0.3 is past its end, so it goes. Reversed ends are put in
    // order first.
    for (const Case c : {Case{-0.2, 1.4, 0, 1, true}, Case{0.15, 0.9, 0.15, 0.9, true}, Case{0.3, 0.9, 0.3, 0.9, false},
                         Case{0.9, 0.15, 0.15, 0.9, true}}) {
        SessionHarness h;
        StudioMix mix = canvasEditSound();
        // The second cut has a single number and so no range. It lies at 0.5, inside every
        // selection tried here, which shows that it goes for its shape and not its place.
        mix.layers[0].cuts = {{0.1, 0.2}, {0.5}};
        h.session.openMix(mix, false);
        h.session.keepSelection(c.start, c.end);
        const StudioLayer& layer = h.session.mix().layers[0];
        EXPECT_DOUBLE_EQ(layer.clipIn, c.wantIn);
        EXPECT_DOUBLE_EQ(layer.clipOut, c.wantOut);
        using Cuts = std::vector<std::vector<double>>;
        const Cuts kept = c.cutKept ? Cuts{{0.1, 0.2}} : Cuts{};
        EXPECT_EQ(layer.cuts, kept) << c.start << " " << c.end << ": a cut of one number always goes";
        // The clip and the cuts change together, so one undo has to bring both back.
        EXPECT_EQ(h.session.history().history.size(), 1u);
    }
    // A selection that keeps nothing of the sound, or is not a number, beeps or does nothing.
    SessionHarness h;
    h.session.openMix(canvasEditSound(), false);
    // This range lies wholly beyond the sound and gives the beep; the NaN range after it is
    // ignored silently, hence one beep in total.
    h.session.keepSelection(1.2, 1.4);
    h.session.keepSelection(kCanvasNaN, 0.4);
    EXPECT_TRUE(h.session.history().history.empty());
    EXPECT_EQ(h.count(StudioChange::Kind::beep), 1u);
}

TEST(StudioSessionCanvasEdits, deletingCutsTheRangeButNeverTheLastPercentOfTheSound) {
    SessionHarness h;
    h.session.openMix(canvasEditSound(), false);
    // Deleting everything is refused with a beep and leaves neither a cut nor an undo step.
    h.session.deleteSelection(0, 1);
    EXPECT_TRUE(h.session.mix().layers[0].cuts.empty());
    EXPECT_EQ(h.count(StudioChange::Kind::beep), 1u);
    EXPECT_TRUE(h.session.history().history.empty());

    h.session.deleteSelection(0.2, 0.4);
    EXPECT_EQ(h.session.mix().layers[0].cuts, (std::vector<std::vector<double>>{{0.2, 0.4}}));
    h.session.deleteSelection(0.8, 0.6);
    EXPECT_EQ(h.session.mix().layers[0].cuts.back(), (std::vector<double>{0.6, 0.8})) << "a reversed range in order";
    h.session.deleteSelection(-3, 0.1);
    EXPECT_EQ(h.session.mix().layers[0].cuts.back(), (std::vector<double>{0, 0.1})) << "held within the sound";
    // Only the three accepted deletions made a step; the refused one did not.
    EXPECT_EQ(h.session.history().history.size(), 3u);
    // Even without the earlier cuts, only 0.005 of the sound would remain, below the 0.01 that has
    // to be left.
    h.session.deleteSelection(0.0, 0.995);
    EXPECT_EQ(h.count(StudioChange::Kind::beep), 2u) << "what is left is 1 % or less";

    // Without a selected layer nothing happens, silently.
    h.session.mutableDocument().nothingSelected = true;
    h.session.deleteSelection(0.5, 0.55);
    EXPECT_EQ(h.session.history().history.size(), 3u);
    EXPECT_EQ(h.count(StudioChange::Kind::beep), 2u);
}

TEST(StudioSessionCanvasEdits, aSplitsSecondPartPlaysWhereItPlayedBeforeAndTakesTheLayersAudioAtOnce) {
    SessionHarness h;
    h.session.openMix(canvasEditSound(), false);
    const std::string id = h.session.mix().layers[0].id;
    const StudioAudio render = sineRender(96000);
    // The render and the source are stored under the layer's id, so the new layer has neither
    // unless the split copies them to its own id. Without them it could not play until its render
    // was done.
    h.session.mutableRenderWork().renders[id] = render;
    h.session.mutableDocument().sources[id] = StudioSource{std::vector<float>(96000, 0.25f)};
    // Both counters are read before the split, as opening the mix may already have moved them.
    const std::int64_t generation = h.session.renderWork().remixGeneration;
    const std::size_t renders = h.session.renderRequests.size();

    // The range between the numbers is removed: the first part is heard until 1.8 s, the second
    // from 1 + 2 × 0.6 = 2.2 s, and the gap stays open.
    h.session.splitSelection(0.4, 0.6);
    const std::vector<StudioLayer>& layers = h.session.mix().layers;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].id, id);
    EXPECT_DOUBLE_EQ(layers[0].clipIn, 0);
    EXPECT_DOUBLE_EQ(layers[0].clipOut, 0.4);
    // Renders and sources are looked up by id, so the two parts must not share one.
    EXPECT_NE(layers[1].id, id);
    EXPECT_DOUBLE_EQ(layers[1].clipIn, 0.6);
    EXPECT_DOUBLE_EQ(layers[1].clipOut, 1);
    EXPECT_EQ(layers[1].sound.name, "Door 2");
    EXPECT_NEAR(layers[1].offset, 2.2, 1e-12);
    EXPECT_EQ(h.session.renderWork().renders.at(layers[1].id), render);
    EXPECT_EQ(h.session.document().sources.at(layers[1].id).samples, h.session.document().sources.at(id).samples);
    EXPECT_GT(h.session.renderWork().remixGeneration, generation);
    EXPECT_EQ(h.session.history().history.size(), 1u);
    // The first part keeps the old id and stays selected.
    EXPECT_EQ(h.session.document().selected, 0u);
    EXPECT_EQ(h.session.renderRequests.size(), renders + 2) << "every layer renders";
}

TEST(StudioSessionCanvasEdits, aSplitBehindCutsAndClipsStillPlaysEveryMomentWhereItWas) {
    // Clip 0.1…0.9, cuts before the split ([0.2, 0.3]), across the clip start ([0.05, 0.15]), before the
    // clip ([0.0, 0.05]) and after the split ([0.8, 0.85]).
    SessionHarness h;
    StudioMix mix = canvasEditSound();
    StudioLayer& layer = mix.layers[0];
    layer.clipIn = 0.1;
    layer.clipOut = 0.9;
    // The cuts are out of order and one crosses the clip start, so their lengths can't simply be
    // subtracted. Taking all of 0.1 + 0.1 + 0.05 from the 0.5 between clip start and 0.6 would
    // leave 0.25 and place the second part at 1.5 s, too early by 0.2 s.
    layer.cuts = {{0.2, 0.3}, {0.05, 0.15}, {0.0, 0.05}, {0.8, 0.85}};
    h.session.openMix(mix, false);
    // A copy, because the split changes the layer in the session's mix.
    const StudioLayer before = h.session.mix().layers[0];
    h.session.splitSelection(0.5, 0.6);
    const std::vector<StudioLayer>& layers = h.session.mix().layers;
    ASSERT_EQ(layers.size(), 2u);
    // Where fraction 0.6 played before: 1 s + 2 s × (0.15…0.2 and 0.3…0.6 played) = 1 + 2 × 0.35.
    EXPECT_NEAR(layers[1].offset, 1.7, 1e-9);
    // Each part keeps only the cuts on its own side of the range, in the order they were stored.
    EXPECT_EQ(layers[1].cuts, (std::vector<std::vector<double>>{{0.8, 0.85}}));
    EXPECT_EQ(layers[0].cuts, (std::vector<std::vector<double>>{{0.2, 0.3}, {0.05, 0.15}, {0.0, 0.05}}));
    // The first part plays as before up to the range: same offset, same clip start.
    EXPECT_DOUBLE_EQ(layers[0].offset, before.offset);
    // 0.05 + 0.2 of a 2 s sound makes 0.5 s played before the range.
    EXPECT_NEAR(layers[0].offset + layers[0].playedDuration(h.session.mix()),
                before.offset + 2 * 0.25, 1e-9) << "0.15…0.2 and 0.3…0.5 play before the range";
}

TEST(StudioSessionCanvasEdits, splitsAtTheEdgesDropAPartOrActAsADeleteAndTheCapPostsItsNotice) {
    {
        SessionHarness h;
        h.session.openMix(canvasEditSound(), false);
        const std::string id = h.session.mix().layers[0].id;
        // A range starting at 0 leaves no first part. The layer that held the selected id is gone,
        // so a selection change has to be reported.
        h.session.splitSelection(0.0, 0.5);
        ASSERT_EQ(h.session.mix().layers.size(), 1u);
        EXPECT_NE(h.session.mix().layers[0].id, id) << "only the second part is left";
        EXPECT_DOUBLE_EQ(h.session.mix().layers[0].clipIn, 0.5);
        EXPECT_EQ(h.count(StudioChange::Kind::selection), 1u);
    }
    {
        SessionHarness h;
        h.session.openMix(canvasEditSound(), false);
        // A range 0.001 wide becomes a cut in the same layer, with its ends put in order.
        h.session.splitSelection(0.301, 0.3); // reversed, and too short to split
        ASSERT_EQ(h.session.mix().layers.size(), 1u);
        EXPECT_EQ(h.session.mix().layers[0].cuts, (std::vector<std::vector<double>>{{0.3, 0.301}}));
    }
    {
        SessionHarness h;
        // A split needs one more layer, and at the cap there is no place for it: the sound stays
        // as it is, without an undo step.
        StudioMix full = soundOfLayers(kStudioMaxLayers, 1);
        h.session.openMix(full, false);
        h.session.splitSelection(0.4, 0.6);
        EXPECT_EQ(h.session.mix().layers.size(), kStudioMaxLayers);
        EXPECT_TRUE(h.session.history().history.empty());
        const auto notices = postedNotices(h.activity);
        // Calling back() on an empty list is undefined, so the test stops here if no notice was
        // posted.
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back().first, "A Studio sound holds up to 256 layers. Remove one to split this one.");
        EXPECT_FALSE(notices.back().second);
    }
}

TEST(StudioSessionCanvasEdits, newMarkerTimesKeepOnlyTheNotesStoredUnderTheirKeys) {
    SessionHarness h;
    StudioMix mix = canvasEditSound();
    mix.addMarker(1.0, StudioMarker{"One", "", StudioMarker::Kind::person});
    mix.addMarker(2.5, StudioMarker{"Two", "", StudioMarker::Kind::person});
    mix.addMarker(3.0, StudioMarker{"Three", "", StudioMarker::Kind::person});
    h.session.openMix(mix, false);
    // The times come unordered and without 3.0. They are stored sorted, and the note under
    // \"3.000\" goes because no marker has that key any more.
    h.session.setMarkers({2.5, 1.0});
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{1.0, 2.5}));
    ASSERT_EQ(h.session.mix().markerNotes.size(), 2u);
    EXPECT_TRUE(h.session.mix().markerNotes.contains("1.000"));
    EXPECT_TRUE(h.session.mix().markerNotes.contains("2.500"));
    EXPECT_EQ(h.session.history().history.size(), 1u);
    EXPECT_GE(h.count(StudioChange::Kind::markers), 1u);

    // Times far outside the timeline and not numbers; then 10,000 markers in one go.
    h.session.setMarkers({1e12, -1e12, kCanvasNaN});
    // The two far times are held to the ends of the timeline and NaN is dropped, so three times
    // give two markers.
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{0, 600}));
    std::vector<double> many;
    for (int i = 0; i < 10000; ++i) {
        // The last marker is at 499.95 s, within 600, so none is moved to the end and merged with
        // another.
        many.push_back(i * 0.05);
    }
    h.session.setMarkers(many);
    EXPECT_EQ(h.session.mix().markers.size(), 10000u);
}

TEST(StudioSessionCanvasEdits, aLayerIsFoundByItsIdAndTheOtherLayersWavesNeedASelectionSeveralLayersAndNoSolo) {
    SessionHarness h;
    StudioMix mix = soundOfLayers(3, 1);
    h.session.openMix(mix, false);
    const std::vector<StudioLayer>& layers = h.session.mix().layers;
    for (const StudioLayer& layer : layers) {
        // Every layer gets a render, so an empty result below comes from the rule under test and
        // not from a missing wave.
        h.session.mutableRenderWork().renders[layer.id] = sineRender(48000);
    }
    EXPECT_EQ(h.session.layerWithID(layers[2].id), layers[2]);
    EXPECT_FALSE(h.session.layerWithID("no such layer"));

    EXPECT_EQ(studioCanvasOthers(h.session, false).size(), 2u) << "every layer but the selected one";
    EXPECT_TRUE(studioCanvasOthers(h.session, true).empty()) << "solo view";
    // With no selection there is no layer for the others to stand behind, so nothing is returned
    // even though all renders are there.
    h.session.mutableDocument().nothingSelected = true;
    EXPECT_TRUE(studioCanvasOthers(h.session, false).empty());

    SessionHarness single;
    single.session.openMix(soundOfLayers(1, 1), false);
    single.session.mutableRenderWork().renders[single.session.mix().layers[0].id] = sineRender(48000);
    EXPECT_TRUE(studioCanvasOthers(single.session, false).empty());
}

TEST(StudioSessionCanvasEdits, theTimelineAreaFitsItsLayersWithinTheWorkspace) {
    struct Case {
        std::size_t layers;
        bool notes;
        std::optional<double> workspace;
        double height;
    };
    // Without notes the height is 36 a layer plus 33, held between 40 % and 60 % of the workspace:
    // 12 layers give 465, while 20 would give 753 and stop at 600. With notes 260 is added and 60
    // % becomes the least: 4 layers come to 437 and get 600, but 256 layers reach 9509, past the
    // workspace of 1000. With no workspace given the results match one of 900: 360 and 540.
    for (const Case c : {Case{3, false, 1000, 400}, Case{12, false, 1000, 465}, Case{20, false, 1000, 600},
                         Case{4, true, 1000, 600}, Case{0, false, 700, 280}, Case{10, false, 700, 393},
                         Case{20, false, 700, 420}, Case{2, true, 700, 420}, Case{0, false, std::nullopt, 360},
                         Case{2, true, std::nullopt, 540}, Case{256, true, 1000, 256 * 36 + 33 + 260}}) {
        EXPECT_DOUBLE_EQ(studioTimelineAreaHeight(c.layers, c.notes, c.workspace), c.height)
            << c.layers << " layers, notes " << c.notes;
    }
}

} // namespace
} // namespace zav
