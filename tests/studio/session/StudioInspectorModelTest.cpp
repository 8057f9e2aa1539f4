/*
 * Tests what the Studio inspector shows for the state of a session. All tests but the last put a
 * StudioMix into the session held by InspectorSession and read a model computed from that session
 * and a set of StudioInspectorInputs. Changes to the local mix have to come before open(); later
 * ones go through h.session. The model is computed anew on each call, so a result kept from before
 * a session change still describes the earlier state.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioKind.h"
#include "studio/session/StudioMacros.h"
#include "studio/session/viewmodels/StudioEditorControls.h"
#include "studio/session/viewmodels/StudioInspectorModel.h"
#include "studio/session/viewmodels/StudioSoundCharacter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zav::studio_session_test {
namespace {

using State = StudioInspectorModel::State;

struct InspectorSession : SessionHarness {
    void open(StudioMix mix) {
        session.openMix(std::move(mix), false);
        drain();
    }
    StudioInspectorModel model(StudioInspectorInputs inputs = {}) const { return studioInspectorModel(session, inputs); }
    // EXPECT_TRUE is used because a fatal ASSERT cannot stand in a function that returns a value.
    // When the model has no layer, the test is marked failed and goes on with a default layer
    // instead of reading an empty optional.
    StudioInspectorLayer layer(StudioInspectorInputs inputs = {}) const {
        const StudioInspectorModel m = model(inputs);
        EXPECT_TRUE(m.layer.has_value());
        return m.layer.value_or(StudioInspectorLayer{});
    }
};

TEST(StudioInspectorModel, withoutLayersTheEmptyTextStandsInForTheControls) {
    InspectorSession h;
    h.open(soundOfLayers(0));
    StudioInspectorInputs inputs;
    inputs.sourcesOpen = false;
    const StudioInspectorModel m = h.model(inputs);
    EXPECT_EQ(m.state, State::noLayers);
    EXPECT_TRUE(m.canvasEmpty);
    EXPECT_FALSE(m.controlsShown);
    EXPECT_TRUE(m.emptyShown);
    EXPECT_EQ(m.emptyText, "Add a layer to shape it here.");
    EXPECT_TRUE(m.openSources) << "a closed sources column opens";
    EXPECT_TRUE(m.variationStripHidden);
    EXPECT_FALSE(m.layerActionsEnabled) << "play and the eight layer actions are disabled";
    EXPECT_FALSE(m.layer);
    inputs.sourcesOpen = true;
    EXPECT_FALSE(h.model(inputs).openSources);
}

TEST(StudioInspectorModel, withNothingSelectedOnlyTheWholeSoundShows) {
    InspectorSession h;
    h.open(soundOfLayers(3));
    // Opening a mix leaves its first layer selected, as the other tests rely on. Were this call to
    // fail, the checks below would look at a selected layer, hence the ASSERT.
    ASSERT_TRUE(h.session.selectNoLayer());
    const StudioInspectorModel m = h.model();
    EXPECT_EQ(m.state, State::wholeSound);
    EXPECT_FALSE(m.canvasEmpty);
    EXPECT_TRUE(m.controlsShown);
    EXPECT_TRUE(m.layerActionsEnabled);
    EXPECT_EQ(m.emptyText, "Select a layer to shape it.");
    EXPECT_FALSE(m.layer) << "the controls keep their last values";
}

TEST(StudioInspectorModel, theTitleNumbersTheLayerBeyondOne) {
    InspectorSession h;
    StudioMix one = soundOfLayers(1);
    one.layers[0].sound.name = "Whoosh";
    h.open(one);
    EXPECT_EQ(h.layer().title, "Whoosh");
    EXPECT_EQ(h.layer().titleTip, "Properties of this sound");

    // The same session takes a second mix, so the title has to follow the new one. With one layer
    // the name stands alone; with five, the layer at index 1 reads as number 2.
    StudioMix five = soundOfLayers(5);
    five.layers[1].sound.name = "Thud";
    h.open(five);
    h.session.selectLayer(h.session.mix().layers[1].id);
    EXPECT_EQ(h.layer().title, "2 · Thud");
    EXPECT_EQ(h.layer().titleTip, "Properties of the selected layer (2 of 5)");
}

TEST(StudioInspectorModel, eachKindShowsItsOwnControls) {
    InspectorSession h;
    // The test needs a catalogue with at least one kind, since front() on an empty one is
    // undefined.
    const StudioKind& kind = StudioKind::catalogue().front();
    StudioMix mix = soundOfLayers(3);
    mix.layers[0].sound = kind.makeSound(1, 3);
    mix.layers[1].sound = StudioSound::recording("Voice", 2);
    // The two values differ on purpose: with equal keys, twice the first less the second would
    // give the same number back and prove nothing about the formula.
    mix.layers[1].sound.pitchKeys = {{0, 0.6}, {1, 0.5}};
    mix.layers[2].sound = StudioSound::makeDefault();
    mix.layers[2].sound.kind = "instrument";
    h.open(mix);

    const StudioInspectorLayer synth = h.layer();
    EXPECT_FALSE(synth.recording);
    EXPECT_TRUE(synth.macrosShown);
    EXPECT_TRUE(synth.soundSectionShown);
    EXPECT_TRUE(synth.shuffleEnabled) << "a catalogue kind can be made anew";
    EXPECT_FALSE(synth.voicePitch);
    // makeSound is called a second time with the same arguments, so this holds only while equal
    // arguments give a sound of equal character.
    EXPECT_EQ(synth.textureIndex, static_cast<int>(studioTextureSegment(kind.makeSound(1, 3).character)));

    h.session.selectLayer(h.session.mix().layers[1].id);
    const StudioInspectorLayer voice = h.layer();
    EXPECT_TRUE(voice.recording);
    EXPECT_FALSE(voice.macrosShown);
    EXPECT_FALSE(voice.shuffleEnabled);
    ASSERT_TRUE(voice.voicePitch);
    EXPECT_NEAR(*voice.voicePitch, 0.7, 1e-12) << "2 × 0.6 − 0.5";
    EXPECT_FALSE(voice.trim) << "no samples loaded";
    EXPECT_EQ(voice.lookTitle, lookTitle(StudioSound::Look::none));

    h.session.selectLayer(h.session.mix().layers[2].id);
    // A sound whose kind is "instrument" loses the whole sound section, not just the macros,
    // although the rest of it is the default sound.
    const StudioInspectorLayer instrument = h.layer();
    EXPECT_FALSE(instrument.macrosShown);
    EXPECT_FALSE(instrument.soundSectionShown);
}

TEST(StudioInspectorModel, theLayersValuesReadAsTheControlsShowThem) {
    InspectorSession h;
    StudioMix mix = soundOfLayers(2, 1.0);
    // A reference into the local mix: open() takes the mix by value, so edits through it reach the
    // session only when made before that call.
    StudioLayer& l = mix.layers[0];
    l.offset = 3;
    l.clipIn = 0.25;
    l.clipOut = 0.9;
    // Four shapes of cut: a reversed pair, a single value, three values and a pair in order. The
    // first is turned round to 0.4–0.6, the middle two are dropped and the last is kept as it is.
    l.cuts = {{0.6, 0.4}, {0.1}, {0.2, 0.3, 0.4}, {0.7, 0.8}};
    l.fadeIn = 0.5;
    l.fadeOut = 4;
    l.pattern = std::vector<bool>(16, true);
    l.duckUnder = "gone";
    mix.tempo = 120;
    mix.bars = 3;
    h.open(mix);
    const StudioInspectorLayer v = h.layer();
    EXPECT_EQ(v.clipIn, 0.25);
    EXPECT_EQ(v.clipOut, 0.9);
    ASSERT_EQ(v.cuts.size(), 2u) << "only cuts of two values";
    EXPECT_EQ(v.cuts[0], std::make_pair(0.4, 0.6));
    EXPECT_EQ(v.cuts[1], std::make_pair(0.7, 0.8));
    // clipIn is a share of the sound's length, so a quarter of one second is taken off the offset
    // of 3: the start reads 2.75.
    EXPECT_DOUBLE_EQ(v.startTime, 3 - 0.25 * 1.0);
    EXPECT_NEAR(v.values.fadeIn, 0.5, 1e-12) << "√(0.5 ÷ 2)";
    // √(4 ÷ 2) would be about 1.41, so the slider position is held at its upper end.
    EXPECT_EQ(v.values.fadeOut, 1) << "two seconds or more";
    EXPECT_FALSE(v.values.duckShown) << "the duck target is gone";
    EXPECT_TRUE(v.beatOn);
    EXPECT_TRUE(v.tempoRowShown);
    // Tempo and bars come out as slider positions, not as the 120 and 3 stored in the mix.
    EXPECT_DOUBLE_EQ(v.tempo, 0.5);
    EXPECT_DOUBLE_EQ(v.bars, 2.0 / 3.0);
    EXPECT_TRUE(v.lanesInPlace == false) << "no lanes given";

    // The second layer has no pattern, but the first one's keeps the row shown; without any it hides.
    h.session.selectLayer(h.session.mix().layers[1].id);
    EXPECT_TRUE(h.layer().tempoRowShown);
    EXPECT_FALSE(h.layer().beatOn);
    // Taking the pattern off the first layer changes the row while the second stays selected: the
    // row depends on the whole sound, beatOn on the selected layer.
    h.session.setLayerPattern(h.session.mix().layers[0].id, std::nullopt);
    EXPECT_FALSE(h.layer().tempoRowShown);
}

TEST(StudioInspectorModel, theCanvasTakesTheSoundOnlyWhenAsked) {
    InspectorSession h;
    h.open(soundOfLayers(1));
    StudioInspectorInputs inputs;
    // One lane for the one layer counts as lanes in place; the default inputs, with no lanes, do
    // not.
    inputs.laneCount = 1;
    EXPECT_EQ(h.layer(inputs).canvasSound, h.session.selectedLayer()->sound);
    EXPECT_TRUE(h.layer(inputs).lanesInPlace);
    // With updateCanvas off the optional sound stays empty, so a caller can refresh the controls
    // without handing the canvas a new sound.
    inputs.updateCanvas = false;
    inputs.showsSpectrogram = true;
    EXPECT_FALSE(h.layer(inputs).canvasSound);
    EXPECT_FALSE(h.layer(inputs).soloViewShown);
}

TEST(StudioInspectorModel, theMacrosShowTheRememberedPositionUntilTheSoundChanges) {
    InspectorSession h;
    StudioMix mix = soundOfLayers(1);
    mix.layers[0].sound = StudioKind::catalogue().front().makeSound(1, 5);
    h.open(mix);
    h.session.macroChanged(true, StudioMacro::size, 0.8);
    // Compared exactly: the slider gets back the very 0.8 it was set to, not an estimate that
    // could differ slightly.
    EXPECT_EQ(h.layer().size, 0.8);
    // Changing a value of the sound directly makes the remembered 0.8 stale. From here the
    // position is estimated from the current sound against the designed sound of its kind.
    h.session.setSoundValue(&StudioSound::weight, 0.1, true);
    const StudioSound now = h.session.selectedLayer()->sound;
    EXPECT_NEAR(h.layer().size, estimateStudioMacroPosition(StudioMacro::size, now, studioDesignedSound(now.kind)),
                1e-12);
}

TEST(StudioInspectorModel, valuesThatAreNotNumbersShowAsZero) {
    InspectorSession h;
    StudioMix mix = soundOfLayers(1);
    mix.layers[0].level = std::nan("");
    mix.layers[0].sound.punch = std::nan("");
    mix.layers[0].sound.tone = 7; // beyond the slider
    // A pair has the right count of values, yet one that is not a number still drops the cut.
    mix.layers[0].cuts = {{std::nan(""), 0.5}};
    h.open(mix);
    const StudioInspectorLayer v = h.layer();
    EXPECT_EQ(v.values.volume, 0);
    for (const double detail : v.details) {
        // A comparison with NaN is false, so this one range check catches both the punch that is
        // not a number and the tone of 7.
        EXPECT_TRUE(detail >= 0 && detail <= 1) << detail;
    }
    EXPECT_TRUE(v.cuts.empty());
    EXPECT_TRUE(std::isfinite(v.size) && std::isfinite(v.brightness));
}

TEST(StudioInspectorModel, undoAndRedoFollowTheHistory) {
    InspectorSession h;
    h.open(soundOfLayers(1));
    EXPECT_FALSE(h.model().undoEnabled);
    // An edit is needed first: a freshly opened mix has nothing to undo, and redo becomes
    // available only after an undo.
    h.session.setSoundValue(&StudioSound::punch, 0.4, true);
    EXPECT_TRUE(h.model().undoEnabled);
    EXPECT_FALSE(h.model().redoEnabled);
    h.session.undo();
    EXPECT_TRUE(h.model().redoEnabled);
}

TEST(StudioInspectorModel, theNameFieldWidthAndTheSliderSlack) {
    EXPECT_EQ(studioNameFieldWidth(10), 60);
    // Between the limits of 60 and 320 the width is a whole number with some room added: 100.2
    // gives 107. A width that is not a number falls back to the lower limit.
    EXPECT_EQ(studioNameFieldWidth(100.2), 107);
    EXPECT_EQ(studioNameFieldWidth(1000), 320);
    EXPECT_EQ(studioNameFieldWidth(std::nan("")), 60);
    // The slack lies between 0.00009 and 0.00011, so tiny differences do not move the slider. A
    // second value that is not a number never does, while a first one that is not a number gives
    // way to any finite value, here 0.5.
    EXPECT_FALSE(studioSliderNeedsValue(0.5, 0.50009));
    EXPECT_TRUE(studioSliderNeedsValue(0.5, 0.50011));
    EXPECT_FALSE(studioSliderNeedsValue(0.5, std::nan("")));
    EXPECT_TRUE(studioSliderNeedsValue(std::nan(""), 0.5));
}

} // namespace
} // namespace zav::studio_session_test
