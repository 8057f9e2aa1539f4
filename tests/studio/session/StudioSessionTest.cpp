/*
 * Covers the core of a studio session: replacing the open sound, live and committed edits,
 * selection, the time display, playback, and the waves drawn on the canvas. Each test builds a
 * SessionHarness, often swaps in a mix of known layers, sets state directly through the mutable
 * accessors where no action is being tested, and then calls one action. Results show up in the
 * document and transport state, in the harness's recorded changes, and in counters and lists kept
 * by its session, such as commits and renderRequests. Playback time moves only when the harness
 * queue is advanced, so the clock tests do not wait.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioKind.h"
#include "studio/session/viewmodels/StudioCanvasWave.h"
#include "studio/session/viewmodels/StudioTimeDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

// Three layers of 1 s at 0, 2 and 4 s. The distinct offsets show which layer an action picked:
// playing from the third must put the cue at 4.
StudioMix threeLayerMix() {
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(1.0, 0), layerOf(1.0, 2), layerOf(1.0, 4)};
    return mix;
}

// Selection has two parts: an index and a separate flag for nothing selected. Both must be right
// for selectedLayer() to give a layer, and without a unit rate the time display reads in seconds.
TEST(StudioSession, aNewSessionHoldsAOneLayerSoundWithLayerZeroSelectedInSeconds) {
    SessionHarness h;
    const StudioMix& mix = h.session.mix();
    EXPECT_EQ(mix.name, "Sound");
    ASSERT_EQ(mix.layers.size(), 1u);
    EXPECT_EQ(mix.tempo, 120);
    EXPECT_EQ(mix.bars, 2);
    EXPECT_EQ(mix.compositionDuration, 30);
    EXPECT_FALSE(mix.loudness);
    EXPECT_EQ(mix.layers[0].level, 0.85);
    EXPECT_EQ(mix.layers[0].duckAmount, 0.6);
    EXPECT_EQ(mix.layers[0].offset, 0);
    EXPECT_EQ(h.session.document().selected, 0u);
    EXPECT_FALSE(h.session.document().nothingSelected);
    EXPECT_FALSE(h.session.document().unitsRate);
    ASSERT_TRUE(h.session.selectedLayer());
    EXPECT_EQ(h.session.selectedLayer()->id, mix.layers[0].id);
    EXPECT_EQ(studioTimeDisplay(h.session).text, "0.00 s / 30.0 s");
    EXPECT_FALSE(h.session.transport().isPlaying());
}

// The id decides whether a replacement is another sound. The same id under a new name keeps its
// frame folder, while a different id removes the folder of the sound that goes and leaves the one
// that comes.
TEST(StudioSession, replacingTheSoundByAnotherIdDropsOnlyTheReplacedSoundsFrameFolder) {
    SessionHarness h;
    const auto root = h.session.services().aiFrameRoot;
    const std::string first = h.session.mix().id;
    StudioMix second = StudioDocument::newSoundMix();
    // Both folders are made by hand, so the checks below cannot pass merely because a folder was
    // never there.
    std::filesystem::create_directories(root / first);
    std::filesystem::create_directories(root / second.id);

    StudioMix sameID = h.session.mix();
    sameID.name = "Renamed";
    h.session.replaceMix(sameID);
    EXPECT_TRUE(std::filesystem::exists(root / first));
    EXPECT_EQ(h.session.mix().name, "Renamed");

    h.session.replaceMix(second);
    EXPECT_FALSE(std::filesystem::exists(root / first));
    EXPECT_TRUE(std::filesystem::exists(root / second.id));
    // Replacing the sound is not an undo step in itself.
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_TRUE(h.changes.empty()); // the caller refreshes what it changed
}

TEST(StudioSession, aSoundIdThatIsNoUuidNeverNamesAFolderToRemove) {
    SessionHarness h;
    const auto root = h.session.services().aiFrameRoot;
    std::filesystem::create_directories(root);
    // Lies beside the frame root, which is where "../kept" leads when joined to it.
    const auto outside = root.parent_path() / "kept";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(root / "not-an-id");

    for (const std::string id : {"../kept", "not-an-id", ""}) {
        StudioMix hostile = StudioDocument::newSoundMix();
        hostile.id = id;
        // Takes two replacements: the first makes the odd id the open sound, and only the second
        // makes it the outgoing one, whose folder would be removed.
        h.session.replaceMix(hostile);
        h.session.replaceMix(StudioDocument::newSoundMix());
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(root / "not-an-id"));

    // A lower-case id names the same folder as its upper-case form.
    StudioMix lower = StudioDocument::newSoundMix();
    const std::string upper = lower.id;
    std::filesystem::create_directories(root / upper);
    std::string text = lower.id;
    for (char& c : text) {
        // The cast to unsigned char is needed because tolower is undefined for a negative char
        // value.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    lower.id = text;
    h.session.replaceMix(lower);
    // Here too the lower-case sound must first be open and then be replaced before its folder is
    // dropped.
    h.session.replaceMix(StudioDocument::newSoundMix());
    EXPECT_FALSE(std::filesystem::exists(root / upper));
}

TEST(StudioSession, withoutASelectedLayerAnUpdateChangesNothing) {
    SessionHarness h;
    StudioSound louder;
    louder.punch = 0.9;

    // First way to have no selected layer: the flag is set although the mix still has one. Both a
    // committing and a live update must be ignored.
    h.session.mutableDocument().nothingSelected = true;
    const StudioMix before = h.session.mix();
    EXPECT_FALSE(h.session.selectedLayer());
    h.session.updateSelectedLayer(louder, true, false);
    h.session.updateSelectedLayer(louder, false, false);

    StudioMix empty = before;
    empty.layers.clear();
    h.session.replaceMix(empty);
    // Second way: the flag is off again, but the mix has no layers, so the selected index points
    // at nothing. Leaving the flag on would let it hide this case.
    h.session.mutableDocument().nothingSelected = false;
    EXPECT_FALSE(h.session.selectedLayer());
    h.session.updateSelectedLayer(louder, true, false);

    EXPECT_EQ(h.session.mix().layers.size(), 0u);
    // An ignored update leaves no undo step, no inspector change and no preview render.
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_EQ(h.count(Kind::inspector), 0u);
    EXPECT_EQ(h.session.quickRenders, 0);
}

TEST(StudioSession, aLiveChangePreviewsOnlyShortSoundsAndOnlyOneAtATime) {
    struct Case {
        double length;
        int previews;
    };
    // The limit includes its edge: 3.0 s still gets a preview and 3.2 s does not. The layer's
    // sound is updated either way, so a long sound only goes without the preview.
    for (const Case c : {Case{3.2, 0}, Case{2.5, 1}, Case{3.0, 1}}) {
        SessionHarness h;
        StudioSound sound;
        sound.length = c.length;
        h.session.updateSelectedLayer(sound, false, false);
        EXPECT_EQ(h.session.quickRenders, c.previews) << c.length;
        EXPECT_EQ(h.session.mix().layers[0].sound, sound);
        EXPECT_TRUE(h.session.commits.empty());
        EXPECT_EQ(h.count(Kind::inspector), 1u);

        // The first preview is still running because nothing was drained, so the new tone changes
        // the mix but the count stays the same.
        sound.tone = 0.7;
        h.session.updateSelectedLayer(sound, false, false);
        EXPECT_EQ(h.session.quickRenders, c.previews) << "a running preview is not started again";
    }
}

TEST(StudioSession, aGestureOfLiveChangesEndsInOneCommittedStepThatRendersAndPlays) {
    SessionHarness h;
    // A copy, since the original is about to change; it serves later to show which fields were
    // left alone.
    const StudioLayer layer = *h.session.selectedLayer();
    StudioSound sound;
    sound.length = 1.0;
    // With the second argument false these are live changes. They leave no commit and no full
    // render request, which is why exactly one of each is expected at the end.
    for (const double tone : {0.2, 0.4, 0.6}) {
        sound.tone = tone;
        h.session.updateSelectedLayer(sound, false, true);
    }
    ASSERT_TRUE(h.session.renderWork().scrubTask);
    // The session drops its own handle when the step is committed, so a copy is kept to ask
    // whether the preview was cancelled.
    const Job<void> preview = *h.session.renderWork().scrubTask;

    sound.tone = 0.8;
    // Forgets the changes posted by the live edits, so the list compared below holds only those of
    // the commit.
    h.changes.clear();
    h.session.updateSelectedLayer(sound, true, true);

    ASSERT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.session.commits[0].layers[0].sound.tone, 0.8);
    EXPECT_EQ(h.session.mix().layers[0].sound.tone, 0.8);
    // Only the sound changes: the layer keeps its id, place and level.
    StudioLayer expected = layer;
    expected.sound = sound;
    EXPECT_EQ(h.session.mix().layers[0], expected);
    EXPECT_TRUE(preview.isCancelled());
    EXPECT_FALSE(h.session.renderWork().scrubTask);
    ASSERT_EQ(h.session.renderRequests.size(), 1u);
    // The request names the layer and asks for it to be played once rendered, which is why the
    // transport is left with a pending play.
    EXPECT_EQ(h.session.renderRequests[0], std::pair(layer.id, true));
    EXPECT_TRUE(h.session.transport().pendingPlay);
    // The step reaches the Undo pill; the canvas is not handed back its own sound.
    EXPECT_EQ(h.changes, (std::vector<StudioChange>{{Kind::history}, {Kind::inspector, false}}));
    // Before any sound was opened there is no earlier step: the commit becomes the first one.
    EXPECT_TRUE(h.session.history().committed->equals(h.session.mix()));
}

TEST(StudioSession, theTimeDisplayShowsTheHoverTimeInTheAccentElseThePlayhead) {
    SessionHarness h;
    // With no hover the display follows the cue. A hover time takes its place without moving the
    // cue, so clearing the hover brings 1.25 back.
    h.session.setCue(1.25);
    auto display = studioTimeDisplay(h.session);
    EXPECT_EQ(display.text, "1.25 s / 30.0 s");
    EXPECT_EQ(display.tint, StudioTimeDisplay::Tint::primary);

    h.changes.clear();
    h.session.setHoverTime(4.5);
    EXPECT_EQ(h.count(Kind::playhead), 1u);
    display = studioTimeDisplay(h.session);
    EXPECT_EQ(display.text, "4.50 s / 30.0 s");
    EXPECT_EQ(display.tint, StudioTimeDisplay::Tint::accent);

    h.session.setHoverTime(std::nullopt);
    EXPECT_EQ(studioTimeDisplay(h.session).text, "1.25 s / 30.0 s");
    EXPECT_EQ(studioTimeDisplay(h.session).tint, StudioTimeDisplay::Tint::primary);

    // At 24 frames a second 0.5 s is 12 frames, hence 0:12f, and the 30 s length has no frames
    // left over, hence 30:00f.
    h.session.setTimeUnits(24.0);
    h.session.setCue(0.5);
    EXPECT_EQ(studioTimeDisplay(h.session).text, "0:12f / 30:00f");
}

TEST(StudioSession, thePlayLengthIsTheLongerOfContentAndCompositionAtMost600Seconds) {
    SessionHarness h;
    StudioMix mix = StudioDocument::newSoundMix();
    // The content ends at 680 + 20 = 700 s, so the cap of 600 applies.
    mix.layers = {layerOf(20.0, 680)};
    h.session.replaceMix(mix);
    EXPECT_EQ(h.session.playLength(), 600);
    EXPECT_EQ(studioTimeDisplay(h.session).text, "0.00 s / 600.0 s");

    // The content ends at 40 + 2 = 42 s, past the 30 s composition, so the content wins; in the
    // next mix it ends at 2 s and the composition wins.
    mix.layers = {layerOf(2.0, 40)};
    h.session.replaceMix(mix);
    EXPECT_EQ(h.session.playLength(), 42);
    mix.layers = {layerOf(2.0, 0)};
    h.session.replaceMix(mix);
    EXPECT_EQ(h.session.playLength(), 30);

    // The play length is 30 at this point, so the cue must land between 0 and 30. Comparisons with
    // NaN are false, so both checks would fail if NaN were stored.
    for (const double cue : {-5.0, 700.0, std::numeric_limits<double>::quiet_NaN()}) {
        h.session.setCue(cue);
        EXPECT_GE(h.session.document().cue, 0) << cue;
        EXPECT_LE(h.session.document().cue, 30) << cue;
    }
}

TEST(StudioSession, selectingTheSelectedLayerOnlyClearsTheMultipleSelection) {
    SessionHarness h;
    h.session.replaceMix(threeLayerMix());
    const auto& layers = h.session.mix().layers;
    // Setting the field directly posts no change, so the single change counted below comes from
    // selectLayer.
    h.session.mutableDocument().alsoSelected = {layers[1].id, layers[2].id};

    h.session.selectLayer(layers[0].id);
    EXPECT_TRUE(h.session.document().alsoSelected.empty());
    ASSERT_EQ(h.changes.size(), 1u);
    EXPECT_EQ(h.changes[0].kind, Kind::multipleSelection);
    // Selecting the layer that is already selected does not prepare new takes.
    EXPECT_EQ(h.session.nextTakes, 0);

    h.changes.clear();
    h.session.mutableDocument().alsoSelected = {layers[1].id};
    // An unknown id leaves the selected index alone, but still clears the multiple selection as a
    // click on the selected layer does.
    h.session.selectLayer("not a layer");
    EXPECT_TRUE(h.session.document().alsoSelected.empty());
    EXPECT_EQ(h.session.document().selected, 0u);
    ASSERT_EQ(h.changes.size(), 1u);
    EXPECT_EQ(h.changes[0].kind, Kind::multipleSelection);
}

TEST(StudioSession, selectingAnotherLayerRefreshesTheCanvasInspectorAndTakes) {
    SessionHarness h;
    h.session.replaceMix(threeLayerMix());
    const std::string second = h.session.mix().layers[1].id;
    // Starts with nothing selected, which the last flag of the selection change reports: it is
    // true here and false for the next selection, made from a selected layer.
    h.session.mutableDocument().nothingSelected = true;

    h.session.selectLayer(second);
    EXPECT_EQ(h.session.document().selected, 1u);
    EXPECT_FALSE(h.session.document().nothingSelected);
    const std::vector<StudioChange> expected{{Kind::selection, true, true},
                                             {Kind::canvasOthers},
                                             {Kind::inspector, true},
                                             {Kind::variationsClosed}};
    // The whole list is compared, so the order counts too: the selection comes first, then the
    // canvas, the inspector and the closing of the takes.
    EXPECT_EQ(h.changes, expected);
    EXPECT_EQ(h.session.nextTakes, 1);

    h.changes.clear();
    h.session.selectLayer(h.session.mix().layers[2].id);
    ASSERT_FALSE(h.changes.empty());
    EXPECT_EQ(h.changes[0], (StudioChange{Kind::selection, true, false}));
}

TEST(StudioSession, selectingAnotherLayerStopsANoteRecordingAndTheSameOneDoesNot) {
    SessionHarness h;
    h.session.replaceMix(threeLayerMix());
    const auto& layers = h.session.mix().layers;
    h.session.setNoteRecording(true);

    // Layer 0 is selected already, so this is no change of layer and the recording goes on.
    h.session.selectLayer(layers[0].id);
    EXPECT_TRUE(h.session.transport().noteRecording);
    h.session.selectLayer(layers[1].id);
    EXPECT_FALSE(h.session.transport().noteRecording);

    h.session.setNoteRecording(true);
    // Layer 1 is still the one the index points at, but with the flag set choosing it counts as a
    // new selection.
    h.session.mutableDocument().nothingSelected = true;
    h.session.selectLayer(layers[1].id);
    EXPECT_FALSE(h.session.transport().noteRecording) << "with nothing selected any selection ends it";
}

TEST(StudioSession, anActionOnALayerWidensToTheSelectionOnlyWhenTheLayerBelongsToIt) {
    SessionHarness h;
    StudioMix mix = threeLayerMix();
    mix.layers.push_back(layerOf(1.0, 6));
    h.session.replaceMix(mix);
    const auto& l = h.session.mix().layers;
    // The selection is layer 2 together with 0 and 3, which leaves layer 1 as the one outside it.
    h.session.mutableDocument().selected = 2;
    h.session.mutableDocument().alsoSelected = {l[0].id, l[3].id};

    struct Case {
        std::string layer;
        std::vector<std::string> ids;
    };
    // A member of the selection gives 0, 2 and 3 in layer order, whichever of them was asked
    // about. Layer 1 and an unknown id come back alone; the id is not checked against the mix.
    for (const Case& c : {Case{l[1].id, {l[1].id}}, Case{l[2].id, {l[0].id, l[2].id, l[3].id}},
                          Case{l[3].id, {l[0].id, l[2].id, l[3].id}}, Case{"unknown", {"unknown"}}}) {
        EXPECT_EQ(h.session.layersToActOn(c.layer), c.ids) << c.layer;
    }
    // Layer 0 is still listed in alsoSelected, but with nothing selected that list has no effect.
    h.session.mutableDocument().nothingSelected = true;
    EXPECT_EQ(h.session.layersToActOn(l[0].id), std::vector<std::string>{l[0].id});
    h.session.mutableDocument().nothingSelected = false;
    h.session.mutableDocument().alsoSelected.clear();
    EXPECT_EQ(h.session.layersToActOn(l[2].id), std::vector<std::string>{l[2].id});
}

// The solo names a layer for which no render was stored, so playback has to fall back to the
// mixdown. Compare mode must end first, because it would otherwise stay on while the current sound
// plays.
TEST(StudioSession, playbackLeavesCompareModeAndPlaysTheMixdownWhenTheSoloHasNoRender) {
    SessionHarness h;
    h.session.mutableRenderWork().mixed = sineRender(48000);
    h.session.mutableDocument().soloed = h.session.mix().layers[0].id;
    h.session.mutableHistory().comparing = true;
    h.session.mutableTransport().playRequested = true;
    // The mixdown holds 1 s at 48 kHz, so the cue at 2 lies past its end. The playhead still
    // starts there and runs on, because the player's duration is the 30 s play length.
    h.session.setCue(2);

    h.session.startPlayback();
    EXPECT_FALSE(h.session.history().comparing);
    EXPECT_EQ(h.count(Kind::compare), 1u);
    EXPECT_EQ(h.count(Kind::playback), 1u);
    // Starting uses up the waiting request, so that it cannot start playback a second time.
    EXPECT_FALSE(h.session.transport().playRequested);
    EXPECT_TRUE(h.session.transport().isPlaying());
    EXPECT_EQ(h.session.transport().player->duration(), 30);
    EXPECT_DOUBLE_EQ(h.session.playheadTime(), 2);
    h.queue.advance(0.5);
    EXPECT_NEAR(h.session.playheadTime(), 2.5, 1e-9);
}

// A 2 s layer in the 30 s composition: the clock runs through the 28 s of silence after it.
TEST(StudioSession, theClockRunsOverTheWholePlayLengthAndALoopStartsAgainFromZero) {
    for (const bool looping : {true, false}) {
        SessionHarness h;
        StudioMix mix = StudioDocument::newSoundMix();
        mix.layers = {layerOf(2.0)};
        h.session.replaceMix(mix);
        // 96000 frames at 48 kHz are the 2 s of the layer; the mixdown itself holds none of the
        // silence after it.
        h.session.mutableRenderWork().mixed = sineRender(96000);
        h.session.setLooping(looping);
        h.session.startPlayback();

        h.queue.advance(29.5);
        EXPECT_TRUE(h.session.transport().isPlaying()) << "28 s of silence follow the content";
        EXPECT_NEAR(h.session.playheadTime(), 29.5, 0.02);
        EXPECT_EQ(h.session.playLength(), 30);
        // Drops the change posted at the start, so the count below sees only the one for the stop.
        h.changes.clear();
        // Brings the clock to 29.5 + 0.6 = 30.1 s. A loop is then about 0.1 s into its next round,
        // within the 0.2 allowed; without looping the cue rests at the end, 30.
        h.queue.advance(0.6);
        if (looping) {
            EXPECT_TRUE(h.session.transport().isPlaying());
            EXPECT_EQ(h.session.document().cue, 0);
            EXPECT_LT(h.session.playheadTime(), 0.2);
        } else {
            EXPECT_FALSE(h.session.transport().isPlaying());
            EXPECT_EQ(h.session.document().cue, 30);
            EXPECT_EQ(h.count(Kind::playback), 1u);
            EXPECT_EQ(h.queue.activeTimerCount(), 0u) << "the ticker stops with playback";
        }
    }
}

TEST(StudioSession, stoppingWhileNotesAreRecordedCommitsTheTakeAndLeavesThePlayerStopped) {
    SessionHarness h;
    h.session.startPlayback();
    h.session.setNoteRecording(true);
    // Read after the start, so the difference of one below belongs to the stop alone.
    const auto generation = h.session.transport().hapticGeneration;

    h.session.stopPlayback();
    // Stopping also ends the note recording and commits its take once, without posting a second
    // playback change for it.
    EXPECT_EQ(h.session.noteTakes, 1);
    EXPECT_FALSE(h.session.transport().noteRecording);
    EXPECT_FALSE(h.session.transport().isPlaying());
    EXPECT_EQ(h.session.transport().hapticGeneration, generation + 1);
    EXPECT_EQ(h.count(Kind::playback), 2u); // started, then stopped once
}

TEST(StudioSession, onlyUnmutedHapticLayersGiveTimedFeedback) {
    SessionHarness h;
    std::optional<StudioKind> haptic;
    // Takes the first haptic kind in the catalogue, so the test does not depend on a particular
    // id.
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.section == StudioKind::Section::haptic) {
            haptic = kind;
            break;
        }
    }
    ASSERT_TRUE(haptic);
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(0.5, 1), layerOf(0.5, 2), layerOf(0.5, 3)};
    // Layer 0 is haptic at 1 s, layer 1 is haptic but muted at 2 s, and layer 2 keeps its plain
    // kind at 3 s. Only the time 1 may reach the feedback.
    mix.layers[0].sound.kind = haptic->id;
    mix.layers[1].sound.kind = haptic->id;
    mix.layers[1].muted = true;
    h.session.replaceMix(mix);

    h.session.startPlayback();
    ASSERT_EQ(h.session.haptics.size(), 1u);
    // One start hands over one batch, and its size is checked first because the next line indexes
    // into it.
    ASSERT_EQ(h.session.haptics[0].size(), 1u);
    EXPECT_EQ(h.session.haptics[0][0].second, 1);
}

TEST(StudioSession, playingFromALayerSelectsItAndStartsAtItsOffset) {
    SessionHarness h;
    h.session.replaceMix(threeLayerMix());
    const std::string third = h.session.mix().layers[2].id;
    // An id that is not in the mix starts nothing, not even from the current cue.
    h.session.playFromLayer("unknown");
    EXPECT_FALSE(h.session.transport().isPlaying());

    h.session.playFromLayer(third);
    EXPECT_EQ(h.session.document().selected, 2u);
    EXPECT_EQ(h.session.document().cue, 4);
    EXPECT_TRUE(h.session.transport().isPlaying());
    EXPECT_DOUBLE_EQ(h.session.playheadTime(), 4);
}

TEST(StudioSession, theCanvasShowsTheSelectedLayersRenderAsMono) {
    SessionHarness h;
    EXPECT_TRUE(selectedLayerCanvasSamples(h.session).empty());
    auto render = std::make_shared<StudioRenderer::Output>();
    // Mono is the mean of both sides: (1 + 0) / 2 = 0.5, (0.5 + 0.5) / 2 = 0.5 and (0.25 - 0.25) /
    // 2 = 0. The body of 3 cuts off the fourth sample, so the 9 must not appear.
    render->left = {1, 0.5f, 0.25f, 9};
    render->right = {0, 0.5f, -0.25f, 9};
    render->body = 3;
    h.session.mutableRenderWork().renders[h.session.mix().layers[0].id] = render;
    EXPECT_EQ(selectedLayerCanvasSamples(h.session), (std::vector<float>{0.5f, 0.5f, 0.0f}));
}

TEST(StudioSession, otherLayersShowTheirProcessedWaveFromTheRemixOrTheCache) {
    SessionHarness h;
    h.session.replaceMix(threeLayerMix());
    // A copy of the layers, so the session's own mix stays as it is when one of them is muted for
    // the test.
    const auto layers = h.session.mix().layers;
    auto& work = h.session.mutableRenderWork();
    // Each layer gets a render, so the two missing waves below are due to the selection and the
    // muting, not to a lack of sound.
    for (const auto& layer : layers) {
        work.renders[layer.id] = sineRender(4800, 0.5);
    }
    EXPECT_FALSE(h.session.otherLayerWave(0, layers[0])) << "the selected layer";
    StudioLayer muted = layers[1];
    muted.muted = true;
    EXPECT_FALSE(h.session.otherLayerWave(1, muted));

    // Three flat samples look nothing like the stored render, and comparing the pointers shows
    // that the remix's own buffer is passed on without a copy.
    const auto kept = std::make_shared<const std::vector<float>>(3, 0.25f);
    work.wholeMono[layers[1].id] = kept;
    const auto fromRemix = h.session.otherLayerWave(1, layers[1]);
    ASSERT_TRUE(fromRemix);
    EXPECT_EQ(fromRemix->samples, kept);
    EXPECT_EQ(fromRemix->offset, 2);

    // Layer 2 has no remix entry, so its wave is worked out from its render and put into the
    // cache. For this plain layer the processed sample equals the rendered one.
    const auto processed = h.session.otherLayerWave(2, layers[2]);
    ASSERT_TRUE(processed);
    ASSERT_EQ(processed->samples->size(), 4800u);
    EXPECT_FLOAT_EQ((*processed->samples)[100], work.renders[layers[2].id]->left[100]);
    ASSERT_TRUE(h.session.renderWork().processed.contains(layers[2].id));
    // The pointers are compared, not the samples: a second call must return the same buffer
    // instead of processing the render again.
    EXPECT_EQ(h.session.otherLayerWave(2, layers[2])->samples, processed->samples) << "kept in the cache";
}

} // namespace
} // namespace zav
