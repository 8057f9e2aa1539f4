/*
 * Checks the edits a session makes to its selected layer's sound: sliders, length, start, beat,
 * tempo, texture, pitch, variations and the version menu. Many setters take a flag that is false
 * while a control is dragged and true on release; a preview changes the mix at once, and the
 * release adds one commit and asks for the render or remix it needs. RecordingStudioSession keeps
 * those commits and requests in lists, which the tests count. Most tests do not drain, so they see
 * the requests and not finished audio; the length-drag test drains first because it needs a real
 * mix with a measured hit.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioKind.h"
#include "studio/session/viewmodels/StudioEditorControls.h"
#include "studio/session/viewmodels/StudioLengthSlider.h"
#include "studio/session/viewmodels/StudioSoundCharacter.h"
#include "studio/session/viewmodels/StudioSoundSliders.h"
#include "studio/session/viewmodels/StudioVersionMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

// A session holding `mix` with its first layer selected; nothing rendered yet.
struct SoundHarness : SessionHarness {
    explicit SoundHarness(StudioMix mix = soundOfLayers(1)) {
        session.openMix(std::move(mix), false);
        // Opening a mix may fill these lists, so they are emptied here and the counts in a test
        // cover its own edits alone.
        session.commits.clear();
        session.renderRequests.clear();
        session.remixRequests.clear();
    }
    // Looked up again on each call, so it shows the layer as it is after the latest edit. The
    // index is not checked.
    const StudioLayer& layer(std::size_t i = 0) const { return session.mix().layers[i]; }
};

// One layer playing a recorded source of `seconds`, its samples loaded.
StudioMix recordingMix(double seconds, double soundLength) {
    StudioMix mix = soundOfLayers(1);
    mix.layers[0].sound = StudioSound::recording("Take", seconds);
    // The length played is set apart from the length of the source, so a layer can use just a part
    // of its recording.
    mix.layers[0].sound.length = soundLength;
    return mix;
}

void loadSource(SoundHarness& h, double seconds) {
    StudioSource source;
    // Two seconds become 96000 samples at 48000 per second. The level is constant because the
    // tests depend on how long the source is, not on how it sounds.
    source.samples.assign(static_cast<std::size_t>(seconds * 48000), 0.1f);
    h.session.mutableDocument().sources[h.layer().id] = source;
}

TEST(StudioSessionSound, aDragPreviewsLiveAndItsReleaseIsOneStepWithARender) {
    SoundHarness h;
    h.session.setSoundValue(&StudioSound::punch, 0.3, false);
    h.session.setSoundValue(&StudioSound::punch, 0.4, false);
    EXPECT_DOUBLE_EQ(h.layer().sound.punch, 0.4);
    EXPECT_TRUE(h.session.commits.empty());
    // The typed text "50%" is read as 0.5. The dereference relies on the text being readable;
    // unreadable text would give an empty optional.
    h.session.setSoundValue(&StudioSound::punch, *readStudioSoundSlider(&StudioSound::punch, "50%"), true);
    EXPECT_DOUBLE_EQ(h.layer().sound.punch, 0.5);
    EXPECT_EQ(h.session.commits.size(), 1u);
    ASSERT_EQ(h.session.renderRequests.size(), 1u);
    EXPECT_EQ(h.session.renderRequests[0].first, h.layer().id);
    h.session.setSoundValue(&StudioSound::punch, std::nan(""), true);
    EXPECT_DOUBLE_EQ(h.layer().sound.punch, 0.5) << "a value that is not a number changes nothing";
}

TEST(StudioSessionSound, nothingSelectedChangesNothing) {
    SoundHarness h;
    h.session.mutableDocument().nothingSelected = true;
    const StudioMix before = h.session.mix();
    h.session.setSoundValue(&StudioSound::tone, 0.9, true);
    h.session.setTexture(2);
    h.session.toggleReverse();
    h.session.setSoundLength(true, 2);
    EXPECT_FALSE(h.session.toggleBeat());
    EXPECT_EQ(h.session.mix(), before);
    EXPECT_TRUE(h.session.commits.empty());
    // With no layer to ask, the longest length is the general limit of 30 seconds.
    EXPECT_DOUBLE_EQ(h.session.longestSoundLength(), 30);
}

TEST(StudioSessionSound, resetOfAKindTheCatalogueLacksGivesTheDefaultSound) {
    StudioMix mix = soundOfLayers(1);
    mix.layers[0].sound.kind = "gone-kind";
    // Tone and weight are moved off their defaults first, so that the values returned below cannot
    // be the layer's current ones.
    mix.layers[0].sound.tone = 0.1;
    mix.layers[0].sound.weight = 0.8;
    SoundHarness h(mix);
    EXPECT_DOUBLE_EQ(h.session.resetSoundValue(&StudioSound::tone), 0.5);
    for (const auto& detail : studioDetailSliders()) {
        if (detail.field != &StudioSound::tone) {
            EXPECT_DOUBLE_EQ(h.session.resetSoundValue(detail.field), 0.0) << detail.name;
        }
    }
    EXPECT_FALSE(h.session.soundLengthReset().has_value()) << "no reset for the length either";
}

TEST(StudioSessionSound, startAtAndTheLongestLengthFollowTheLoadedRecording) {
    SoundHarness h(recordingMix(2, 1));
    h.session.setTrimStart(1, true);
    EXPECT_TRUE(h.session.commits.empty()) << "nothing before the samples are loaded";
    loadSource(h, 2);
    h.session.setTrimStart(1, true);
    // Position 1 is the end of the 2 second source, but the start is held 0.05 seconds short of
    // it, at 1.95. The length shrinks from 1 to the 0.05 that is left, so a layer cannot become
    // silent this way.
    EXPECT_DOUBLE_EQ(h.layer().sound.trimStart, 1.95);
    EXPECT_NEAR(h.layer().sound.length, 0.05, 1e-12);

    StudioSound trimmed = h.layer().sound;
    trimmed.trimStart = 0.5;
    trimmed.length = 1;
    h.session.updateSelectedLayer(trimmed, true, false);
    // What is left after the start: 2 - 0.5 = 1.5 seconds.
    EXPECT_DOUBLE_EQ(h.session.longestSoundLength(), 1.5);
    const auto typed = StudioLengthSlider::parse("3", std::nullopt, h.session.longestSoundLength());
    // The typed 3 is beyond the limit and ends at 1.5. Text, position and length must all use the
    // same limit, because a position means a different length under another one.
    h.session.setSoundLengthPosition(StudioLengthSlider::positionOf(*typed, h.session.longestSoundLength()), true);
    EXPECT_NEAR(h.layer().sound.length, 1.5, 1e-9);
}

TEST(StudioSessionSound, theLengthSliderRoundsInTheSessionsUnits) {
    SoundHarness h;
    h.session.setSoundLengthPosition(0.5, true);
    // Halfway along gives 0.77 out of 30 seconds, so the slider is not linear and short lengths
    // get more of its travel.
    EXPECT_DOUBLE_EQ(h.layer().sound.length, 0.77);
    h.session.setSoundLengthPosition(StudioLengthSlider::positionOf(0.456, 30), true);
    // In seconds the length is rounded to hundredths, so 0.456 becomes 0.46.
    EXPECT_DOUBLE_EQ(h.layer().sound.length, 0.46);
    h.session.setSoundLengthPosition(StudioLengthSlider::positionOf(StudioLengthSlider::parse("0", std::nullopt, 30).value(), 30), true);
    EXPECT_NEAR(h.layer().sound.length, 0.02, 1e-12);
    h.session.setTimeUnits(30.0);
    h.session.setSoundLengthPosition(StudioLengthSlider::positionOf(0.456, 30), true);
    // With 30 frames a second the length is rounded to whole frames: 0.456 * 30 = 13.68, which
    // becomes 14 frames.
    EXPECT_DOUBLE_EQ(h.layer().sound.length, 14.0 / 30);
    h.session.setSoundLengthPosition(0, true);
    EXPECT_DOUBLE_EQ(h.layer().sound.length, 1.0 / 30) << "whole frames: one frame";
    // One commit for each of the five releases. Changing the time units adds none.
    EXPECT_EQ(h.session.commits.size(), 5u);
}

TEST(StudioSessionSound, releasingALengthDragOfTheOnlyLayerKeepsTheSoundsHit) {
    StudioMix mix = soundOfLayers(0);
    StudioLayer layer;
    layer.sound = StudioKind::catalogue().front().makeSound(1, 5);
    layer.offset = 0.4;
    mix.layers = {layer};
    SoundHarness h(mix);
    // The sound has to be rendered and mixed before the drag, or there would be no hit to keep.
    h.drain();
    ASSERT_TRUE(h.session.renderWork().mixed);
    ASSERT_TRUE(h.session.renderWork().mixHit);
    const double mixHit = *h.session.renderWork().mixHit;
    const double length = h.layer().sound.length;

    h.session.setSoundLength(false, length * 1.5);
    // The first preview of a gesture notes the hits as they were before it. The target for the
    // next mix stays unset until the release.
    EXPECT_TRUE(h.session.renderWork().dragHits.contains(h.layer().id));
    ASSERT_TRUE(h.session.renderWork().dragMixHit);
    EXPECT_FALSE(h.session.renderWork().mixHitTarget);
    h.session.setSoundLength(false, length * 1.7);
    h.session.setSoundLength(true, length * 2);
    const auto& work = h.session.renderWork();
    ASSERT_TRUE(work.mixHitTarget);
    EXPECT_EQ(work.mixHitTarget->layerID, h.layer().id);
    // Compared with the hit from before the drag: the second preview must not replace what the
    // first one noted, or the kept hit would creep along with the drag.
    EXPECT_DOUBLE_EQ(work.mixHitTarget->hit, mixHit);
    EXPECT_FALSE(work.dragMixHit);
    // The notes of the drag are used up at the release, so the next gesture measures afresh.
    EXPECT_TRUE(work.dragHits.empty());
    EXPECT_TRUE(work.keptHits.contains(h.layer().id));
    EXPECT_EQ(h.session.commits.size(), 1u) << "the gesture is one step";
    h.drain();
    EXPECT_DOUBLE_EQ(h.layer().sound.length, length * 2);
}

// Notes which layers had a hit source waiting when their render was asked for.
class HitSourceSession : public RecordingStudioSession {
public:
    using RecordingStudioSession::RecordingStudioSession;
    void scheduleLayerRenders(const std::string& layerID, bool playWhenReady) override {
        // Looks before calling the base class, so the list shows what was in place at the moment
        // the render was asked for, whatever the base class does with it.
        if (renderWork().hitSources.contains(layerID)) {
            withHitSource.push_back(layerID);
        }
        RecordingStudioSession::scheduleLayerRenders(layerID, playWhenReady);
    }
    std::vector<std::string> withHitSource;
};

TEST(StudioSessionSound, aLayerWithoutAMeasurableHitHandsItsRenderToTheNextRender) {
    SessionServices services;
    // Built after services, so it is destroyed before them. The harness is not used here because
    // the session has to be of the subclass.
    HitSourceSession session{services.services()};
    session.openMix(soundOfLayers(2), false);
    const std::string id = session.mix().layers[0].id;
    session.mutableRenderWork().renders[id] = sineRender(4800);
    session.setSoundLength(false, 0.3);
    // NaN marks a layer that was measured without finding a hit, as with this steady sine. Its old
    // render is then kept in dragSources instead.
    EXPECT_TRUE(std::isnan(session.renderWork().dragHits.at(id)));
    EXPECT_TRUE(session.renderWork().dragSources.contains(id));
    session.setSoundLength(true, 0.35);
    // At the release the old render has already moved to hitSources when the new one is requested.
    // In the other order the new render could start without it.
    EXPECT_EQ(session.withHitSource, std::vector<std::string>{id});
    EXPECT_TRUE(session.renderWork().dragSources.empty());
    EXPECT_FALSE(session.renderWork().keptHits.contains(id));
    EXPECT_FALSE(session.renderWork().mixHitTarget);
    services.drain();
}

TEST(StudioSessionSound, beatOnMovesTheLayerToZeroWithAHitOnEveryBeat) {
    StudioMix mix = soundOfLayers(1);
    mix.layers[0].offset = 2;
    SoundHarness h(mix);
    EXPECT_TRUE(h.session.toggleBeat());
    ASSERT_TRUE(h.layer().pattern);
    // Sixteen steps with a hit on every fourth: 0, 4, 8 and 12.
    const std::vector<bool> expected{true, false, false, false, true, false, false, false,
                                     true, false, false, false, true, false, false, false};
    EXPECT_EQ(*h.layer().pattern, expected);
    EXPECT_DOUBLE_EQ(h.layer().offset, 0);
    EXPECT_FALSE(h.session.toggleBeat());
    EXPECT_FALSE(h.layer().pattern);
    // Turning the beat off does not bring back the old offset of 2; that takes an undo.
    EXPECT_DOUBLE_EQ(h.layer().offset, 0);
    EXPECT_EQ(h.session.commits.size(), 2u);
    EXPECT_EQ(h.session.remixRequests, (std::vector<bool>{true, true}));
    EXPECT_TRUE(h.session.renderRequests.empty()) << "the pattern is applied when mixing";
}

TEST(StudioSessionSound, tempoAndBarsPreviewLiveAndCommitOnce) {
    SoundHarness h;
    h.session.setTempo(*readStudioTempo("200 bpm"), false);
    // Tempo is held between 60 and 180: the typed 200 becomes 180, and 30 below becomes 60.
    EXPECT_DOUBLE_EQ(h.session.mix().tempo, 180);
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_TRUE(h.session.remixRequests.empty());
    h.session.setTempo(*readStudioTempo("30"), true);
    EXPECT_DOUBLE_EQ(h.session.mix().tempo, 60);
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{true});
    h.session.setTempoBPM(0, true);
    EXPECT_DOUBLE_EQ(h.session.mix().tempo, 60) << "a tempo of 0 is held at the slowest";
    h.session.setTempoBPM(121.6, true);
    // Rounded to a whole number of beats per minute, so 121.6 gives 122.
    EXPECT_DOUBLE_EQ(h.session.mix().tempo, 122);
    h.session.setBars(*readStudioBars("3 bars"), true);
    EXPECT_EQ(h.session.mix().bars, 3);
}

TEST(StudioSessionSound, textureLookAndReverseAreOneStepEach) {
    SoundHarness h;
    // Counted from here because the history need not be empty once a mix has been opened.
    const std::size_t steps = h.session.history().history.size();
    h.session.setTexture(1);
    EXPECT_EQ(h.layer().sound.character, StudioSound::Character::bright);
    EXPECT_EQ(h.session.history().history.size(), steps + 1);
    // No texture has this index, so the call must not add a step that undo would have to walk
    // through.
    h.session.setTexture(9);
    EXPECT_EQ(h.session.history().history.size(), steps + 1);
    h.session.setLook(StudioSound::Look::robot);
    EXPECT_EQ(h.layer().sound.look, StudioSound::Look::robot);
    h.session.toggleReverse();
    EXPECT_TRUE(h.layer().sound.reverse);
    EXPECT_EQ(h.session.commits.size(), 3u);
    EXPECT_EQ(h.session.renderRequests.size(), 3u);
}

TEST(StudioSessionSound, voicePitchMovesARecordingsCurve) {
    StudioMix mix = recordingMix(2, 2);
    mix.layers[0].sound.pitchKeys = {{0, 0.6}, {1, 0.7}};
    SoundHarness h(mix);
    h.session.setVoicePitch(*readStudioVoicePitch("+3"), true);
    // Both keys move by the same -0.0375, from 0.6 to 0.5625 and from 0.7 to 0.6625, so the curve
    // keeps its shape.
    EXPECT_NEAR(h.layer().sound.pitchKeys[0].v, 0.5625, 1e-12);
    EXPECT_NEAR(h.layer().sound.pitchKeys[1].v, 0.6625, 1e-12);
    StudioSound flat = h.layer().sound;
    flat.pitchKeys.clear();
    h.session.updateSelectedLayer(flat, true, false);
    // Taken after the keys are removed, since that edit may commit as well. With no curve to move,
    // the pitch change must add nothing.
    const std::size_t commits = h.session.commits.size();
    h.session.setVoicePitch(1, true);
    EXPECT_EQ(h.session.commits.size(), commits);
}

TEST(StudioSessionSound, eachNewSetIsDrawnFromANewSeed) {
    SoundHarness h;
    h.session.refreshVariationSet();
    // A copy, so the next refresh cannot change the set that it is compared with.
    const auto first = h.session.soundShaping().variations;
    const auto firstSeed = h.session.soundShaping().variationSeed;
    h.session.refreshVariationSet();
    ASSERT_EQ(first.size(), 6u);
    EXPECT_NE(h.session.soundShaping().variationSeed, firstSeed);
    EXPECT_NE(h.session.soundShaping().variations, first);
    const auto tiles = studioVariationTiles(h.layer().sound, h.session.soundShaping().variationSeed);
    EXPECT_EQ(tiles.back().title, "Variation 6");
    // Tiles made from the same sound and seed give the same variations, so the seed is enough to
    // show the set again.
    EXPECT_EQ(tiles.front().sound, h.session.soundShaping().variations.front());

    h.session.setVariationSeeds([] { return std::uint64_t{0}; });
    h.session.refreshVariationSet();
    EXPECT_EQ(h.session.soundShaping().variationSeed, 1u) << "a seed is never 0";
}

TEST(StudioSessionSound, theStripOpensWithAFreshSetAndClosesWhenAnotherLayerIsSelected) {
    SoundHarness h(soundOfLayers(2));
    EXPECT_TRUE(h.session.toggleVariationStrip());
    EXPECT_EQ(h.session.soundShaping().variations.size(), 6u);
    EXPECT_FALSE(h.session.toggleVariationStrip());
    EXPECT_TRUE(h.session.toggleVariationStrip());
    // Emptied so that the count below covers the selection alone and not the toggles above.
    h.changes.clear();
    h.session.selectLayer(h.layer(1).id);
    EXPECT_FALSE(h.session.soundShaping().variationsShown);
    EXPECT_EQ(h.count(Kind::variationsClosed), 1u);
}

TEST(StudioSessionSound, theMoreFoldIsStoredForTheNextSession) {
    SessionServices services;
    {
        // The first session ends with this block, so the second can learn the choice only from the
        // library that both share.
        RecordingStudioSession first{services.services()};
        EXPECT_FALSE(first.choices().moreSliders());
        EXPECT_TRUE(first.toggleMoreSliders());
    }
    RecordingStudioSession second{services.services()};
    EXPECT_TRUE(second.choices().moreSliders());
    EXPECT_FALSE(second.toggleMoreSliders());
    // Closing the fold stores false and does not remove the key.
    EXPECT_EQ(services.library.values.at("native:studio-more-sliders"), false);
}

TEST(StudioSessionSound, theVersionMenuOffersStepsOnlyWhereTheyCanAct) {
    StudioMix mix = soundOfLayers(0);
    StudioLayer kindLayer;
    kindLayer.sound = StudioKind::catalogue().front().makeSound(1, 5);
    StudioLayer instrument;
    instrument.sound = StudioSound::makeInstrument("piano");
    mix.layers = {kindLayer, instrument};
    SoundHarness h(mix);
    StudioMenuModel menu = studioVersionMenu(h.session, true, false, {});
    EXPECT_TRUE(menu[0].enabled) << "Next Version";
    EXPECT_FALSE(menu[1].enabled) << "Previous Version before any take";
    h.session.selectLayer(h.layer(1).id);
    // The menu is a model built from the session at that moment, so it has to be built again after
    // another layer is selected.
    menu = studioVersionMenu(h.session, true, false, {});
    EXPECT_FALSE(menu[0].enabled) << "Next Version on an instrument layer";
}

} // namespace
} // namespace zav
