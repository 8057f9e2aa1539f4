/*
 * Checks the macros, single sliders that move several fields of a sound together. Moving one sets
 * each target to its designed value plus a share of the distance from the middle, clamped to 0 to
 * 1, and leaves the other fields as they are. The way back, from a sound to a slider position, is
 * an estimate that holds while no field was clamped. The session tests add memory to this: a
 * position is kept per layer and shown while the sound still matches it, otherwise the estimate
 * takes over. Dragging changes the sound live, and the release adds one undo step.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioKind.h"
#include "studio/session/StudioMacros.h"
#include "studio/session/viewmodels/StudioEditorControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zav::studio_session_test {
namespace {

// A catalogue kind whose designed amounts sit away from both ends, so a macro can move them either way.
const StudioKind& middleKind() {
    for (const StudioKind& kind : StudioKind::all()) {
        const StudioSound& s = kind.sound;
        if (s.weight > 0.1 && s.weight < 0.9 && s.tone > 0.1 && s.tone < 0.9) {
            return kind;
        }
    }
    // If no kind fits, the first one is used, and its amounts may then sit near an end.
    return StudioKind::all().front();
}

TEST(StudioMacros, theTargetsMoveAroundTheDesignedSoundAndKeepEveryOtherField) {
    StudioSound designed;
    designed.weight = 0.2;
    designed.space = 0.3;
    designed.punch = 0.4;
    StudioSound edited = designed;
    edited.wobble = 0.9; // the person's own edit
    // The edit is in a target field, so the next call shows which sound the macro starts from.
    edited.weight = 0.55;

    // Going from 0.5 to 0.75 is half the way up and adds 0.5 to the weight, 0.4 to the space and
    // 0.25 to the punch. The weight starts from the designed 0.2 and gives 0.7; starting from the
    // edited 0.55 would pass 1 and clamp.
    const StudioSound bigger = applyStudioMacro(StudioMacro::size, edited, designed, 0.75);
    EXPECT_NEAR(bigger.weight, 0.7, 1e-12);
    EXPECT_NEAR(bigger.space, 0.7, 1e-12);
    EXPECT_NEAR(bigger.punch, 0.65, 1e-12);
    EXPECT_EQ(bigger.wobble, 0.9);
    EXPECT_EQ(bigger.tone, edited.tone);

    // At the left end the full amounts 1, 0.8 and 0.5 are taken off. All three designed values are
    // smaller than that, so each stops at 0.
    const StudioSound smallest = applyStudioMacro(StudioMacro::size, edited, designed, 0);
    EXPECT_EQ(smallest.weight, 0);
    EXPECT_EQ(smallest.space, 0);
    EXPECT_EQ(smallest.punch, 0);

    // The input was already moved, yet the middle restores the designed values exactly. Repeated
    // moves do not add up, because each one is worked out from the designed sound.
    const StudioSound middle = applyStudioMacro(StudioMacro::size, bigger, designed, 0.5);
    EXPECT_EQ(middle.weight, designed.weight);
    EXPECT_EQ(middle.space, designed.space);
    EXPECT_EQ(middle.punch, designed.punch);
    EXPECT_EQ(middle.wobble, 0.9) << "the middle is the designed sound only in the targets";

    // Brighter raises the tone and lowers the grit.
    StudioSound plain;
    plain.tone = 0.5;
    plain.retro = 0.5;
    // Half the way up adds 0.4 to the tone and takes 0.3 off the retro amount, so one macro can
    // push its targets in opposite directions.
    const StudioSound brighter = applyStudioMacro(StudioMacro::brightness, plain, plain, 0.75);
    EXPECT_NEAR(brighter.tone, 0.9, 1e-12);
    EXPECT_NEAR(brighter.retro, 0.2, 1e-12);

    // A position that is not a number returns the sound it was given, edits included, instead of
    // spreading into the fields.
    EXPECT_EQ(applyStudioMacro(StudioMacro::size, edited, designed, std::nan("")), edited);
}

TEST(StudioMacros, theEstimateIsTheInverseWhereNothingClamped) {
    StudioSound designed;
    for (const auto& terms : {studioMacro(StudioMacro::size).targets, studioMacro(StudioMacro::brightness).targets}) {
        for (const auto& [field, weight] : terms) {
            // The targets name fields by pointer to member, so this sets the ones the macros
            // really move, whatever they are. Starting at 0.5 leaves equal room both ways.
            designed.*field = 0.5;
        }
    }
    for (const StudioMacro macro : {StudioMacro::size, StudioMacro::brightness}) {
        // These positions stay within 0.05 of the middle, so a field moves by 0.1 at most and
        // cannot reach an end. A clamped field would lose the information the estimate needs.
        for (const double x : {0.45, 0.5, 0.52, 0.55}) {
            const StudioSound moved = applyStudioMacro(macro, designed, designed, x);
            EXPECT_NEAR(estimateStudioMacroPosition(macro, moved, designed), x, 1e-9) << x;
        }
    }
    StudioSound broken = designed;
    broken.weight = std::nan("");
    // A broken field makes the estimate fall back to the middle instead of handing the slider a
    // position that is not a number.
    EXPECT_EQ(estimateStudioMacroPosition(StudioMacro::size, broken, designed), 0.5);
}

TEST(StudioMacros, theDesignedSoundComesFromTheCatalogueElseTheDefault) {
    const StudioKind& kind = middleKind();
    StudioSound expected = kind.sound;
    // The designed sound bears the kind's name, whatever name the catalogue's own sound has.
    expected.name = kind.name;
    EXPECT_EQ(studioDesignedSound(kind.id), expected);
    // Kinds without a catalogue entry, the empty one included, use the default sound as their
    // middle.
    for (const std::string other : {"recording", "instrument", "custom", "no such kind", ""}) {
        EXPECT_EQ(studioDesignedSound(other), StudioSound::makeDefault()) << other;
    }
}

TEST(StudioMacros, theCaptionReadsAsDesignedNearTheMiddle) {
    struct Case {
        StudioMacro macro;
        double x;
        std::string text;
    };
    // The percentage is twice the distance from the middle: 0.7 is 0.2 away and reads 40%. At 0.53
    // the caption starts at 6%, while 0.529 and 0.4725 are closer than 0.03 and still count as
    // designed.
    const Case cases[] = {
        {StudioMacro::size, 0.5, "As designed"},   {StudioMacro::size, 0.529, "As designed"},
        {StudioMacro::size, 0.53, "Bigger 6%"},    {StudioMacro::size, 0.7, "Bigger 40%"},
        {StudioMacro::size, 0, "Smaller 100%"},    {StudioMacro::brightness, 0, "Darker 100%"},
        {StudioMacro::brightness, 1, "Brighter 100%"}, {StudioMacro::size, 0.4725, "As designed"},
    };
    for (const Case& c : cases) {
        const StudioMacroSpec& spec = studioMacro(c.macro);
        EXPECT_EQ(studioMacroCaption(spec.low, spec.high, c.x), c.text) << c.x;
    }
}

struct MacroSession : SessionHarness {
    MacroSession() {
        StudioMix mix = soundOfLayers(2);
        for (StudioLayer& layer : mix.layers) {
            // Both layers get the same sound, so any difference between them later comes from the
            // macros.
            layer.sound = middleKind().makeSound(1, 7);
        }
        session.openMix(mix, false);
        drain();
    }
    // The id is returned as a copy, so it stays valid while the call it is passed to changes or
    // removes the layer.
    std::string id(std::size_t i) const { return session.mix().layers[i].id; }
};

TEST(StudioMacros, aDragIsLiveAndTheReleaseIsOneStep) {
    MacroSession h;
    const std::size_t steps = h.session.history().history.size();
    // This has to be a copy: the live changes below alter the selected layer itself.
    const StudioSound before = h.session.selectedLayer()->sound;
    for (const double x : {0.55, 0.6, 0.65}) {
        h.session.macroChanged(false, StudioMacro::size, x);
    }
    EXPECT_EQ(h.session.history().history.size(), steps) << "no step while dragging";
    EXPECT_NE(h.session.selectedLayer()->sound.weight, before.weight) << "but the sound follows";
    h.session.macroChanged(true, StudioMacro::size, 0.7);
    EXPECT_EQ(h.session.history().history.size(), steps + 1);
    const StudioSound moved = h.session.selectedLayer()->sound;
    // The exact comparison works because 0.7 was remembered. An estimate from the sound would
    // carry rounding.
    EXPECT_EQ(studioMacroPositionShown(h.session.renderWork().macroPositions, h.id(0), StudioMacro::size, moved), 0.7);
}

TEST(StudioMacros, positionsAreRememberedPerLayerUntilTheSoundChanges) {
    MacroSession h;
    h.session.macroChanged(true, StudioMacro::size, 0.8);
    h.session.selectLayer(h.id(1));
    h.session.macroChanged(true, StudioMacro::size, 0.3);
    const auto& positions = h.session.renderWork().macroPositions;
    EXPECT_EQ(positions.size(), 2u);
    // The positions and the layer are looked up again on each call, so the same helper can be used
    // after the undo and the removal.
    const auto shown = [&](std::size_t i) {
        return studioMacroPositionShown(h.session.renderWork().macroPositions, h.id(i), StudioMacro::size,
                                        h.session.mix().layers[i].sound);
    };
    EXPECT_EQ(shown(0), 0.8);
    EXPECT_EQ(shown(1), 0.3);
    // An undo brings back an older sound: the remembered position no longer matches, the estimate shows.
    h.session.undo();
    const StudioSound& back = h.session.mix().layers[1].sound;
    EXPECT_NEAR(shown(1), estimateStudioMacroPosition(StudioMacro::size, back, studioDesignedSound(back.kind)), 1e-12);
    EXPECT_NE(shown(1), 0.3);
    // Removing a layer drops its positions and keeps the other's.
    h.session.removeLayer(h.id(1));
    ASSERT_EQ(h.session.renderWork().macroPositions.size(), 1u);
    EXPECT_EQ(shown(0), 0.8);
}

TEST(StudioMacros, aRecordingMovesAroundTheDefaultSound) {
    SessionHarness h;
    StudioMix mix = soundOfLayers(1);
    mix.layers[0].sound = StudioSound::recording("Voice", 2);
    h.session.openMix(mix, false);
    h.drain();
    EXPECT_EQ(h.session.designedSound(), StudioSound::makeDefault());
    h.session.macroChanged(true, StudioMacro::brightness, 1);
    const StudioSound defaults = StudioSound::makeDefault();
    // The right end adds the full 0.8 to the tone and takes 0.6 off the retro amount, measured
    // from the default sound and clamped as the macro does.
    EXPECT_NEAR(h.session.selectedLayer()->sound.tone, std::min(1.0, defaults.tone + 0.8), 1e-12);
    EXPECT_NEAR(h.session.selectedLayer()->sound.retro, std::max(0.0, defaults.retro - 0.6), 1e-12);
}

TEST(StudioMacros, nothingHappensWithoutASelectedLayer) {
    MacroSession h;
    ASSERT_TRUE(h.session.selectNoLayer());
    const StudioMix before = h.session.mix();
    h.session.macroChanged(true, StudioMacro::size, 0.9);
    EXPECT_EQ(h.session.mix(), before);
    // No position is remembered either; an entry without a layer would have no id to be dropped by
    // later.
    EXPECT_TRUE(h.session.renderWork().macroPositions.empty());
    EXPECT_EQ(h.session.designedSound(), StudioSound::makeDefault());
}

} // namespace
} // namespace zav::studio_session_test
