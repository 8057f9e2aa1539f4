/*
 * Checks the plain values behind the studio editor's controls: settings read from stored choices,
 * toolbar and slider tables, captions, the fitting of the canvas bar and the menus. No window is
 * involved; each function is given numbers or stored values and its result is compared. The canvas
 * bar and its overflow menu belong together: fitting decides which pieces are hidden, and the menu
 * is built from that result. Widths are chosen to land exactly on a limit, where a change in the
 * order of the steps would show.
 */
#include "StudioSessionTestSupport.h"

#include "studio/session/StudioChoices.h"
#include "studio/session/viewmodels/StudioEditorControls.h"
#include "studio/session/viewmodels/StudioHitField.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

using namespace studio_session_test;

// The settings the editor is built with, from the stored choices (bad values give the defaults).
TEST(StudioEditorControls, settingsFollowTheStoredChoices) {
    MemoryLibraryPort library;
    // One set of choices serves all three rounds while the library under it is replaced, so
    // settings must be read from the library each time and not remembered.
    StudioChoices choices(library);
    StudioEditorSettings settings = studioEditorSettings(choices);
    EXPECT_EQ(settings.units, StudioTimeUnits::frames(24));
    EXPECT_EQ(settings.displayIndex, 0);
    EXPECT_FALSE(settings.moreSliders);
    EXPECT_EQ(settings.foldedSections, std::set<std::string>{"Transitions"});

    library.values = {{"native:studio-units-rate", 0},
                      {"native:studio-units", 3},
                      {"native:studio-display", 5},
                      {"native:studio-more-sliders", true},
                      {"native:studio-inspector-folded", nlohmann::json::array()}};
    settings = studioEditorSettings(choices);
    EXPECT_EQ(settings.units, StudioTimeUnits::seconds()) << "a rate of 0 is seconds, whatever the older key says";
    // An index past the end is brought down to the last display, 2. A number of the wrong kind,
    // such as 5.5 in the next round, gives the default 0 instead.
    EXPECT_EQ(settings.displayIndex, 2);
    EXPECT_TRUE(settings.moreSliders);
    // An empty stored list is a choice, that nothing is folded, and must not be taken for a
    // missing one, which would fold "Transitions" again.
    EXPECT_TRUE(settings.foldedSections.empty());

    library.values = {{"native:studio-units-rate", "25"},
                      {"native:studio-units", 2},
                      {"native:studio-display", 5.5},
                      {"native:studio-more-sliders", "yes"},
                      {"native:studio-inspector-folded", 4}};
    settings = studioEditorSettings(choices);
    // The older key's 2 stands for 25 frames here. The text "25" in the newer key is not
    // converted, even though it would give the same rate.
    EXPECT_EQ(settings.units, StudioTimeUnits::frames(25)) << "a rate stored as text falls back to the older key";
    EXPECT_EQ(settings.displayIndex, 0);
    EXPECT_FALSE(settings.moreSliders);
    EXPECT_EQ(settings.foldedSections, std::set<std::string>{"Transitions"});
}

TEST(StudioEditorControls, theHitFieldStepsAFrameOrAHundredth) {
    EXPECT_DOUBLE_EQ(StudioHitField::step(StudioTimeUnits::frames(25).rate()), 1.0 / 25);
    // One step is the inverse of the rate, here 1001 / 30000 or about 0.0334 seconds. It is worked
    // out from the exact fraction and not from a rounded 29.97.
    EXPECT_DOUBLE_EQ(StudioHitField::step(StudioTimeUnits::frames(30000.0 / 1001).rate()), 1001.0 / 30000);
    EXPECT_DOUBLE_EQ(StudioHitField::step(StudioTimeUnits::seconds().rate()), 0.01);
    // A rate of 0 or NaN has no usable inverse, so the step falls back to the hundredth used for
    // seconds.
    EXPECT_DOUBLE_EQ(StudioHitField::step(StudioTimeUnits::frames(0).rate()), 0.01);
    EXPECT_DOUBLE_EQ(StudioHitField::step(StudioTimeUnits::frames(NAN).rate()), 0.01);
}

TEST(StudioEditorControls, theZoomReadoutEnablesFitOnlyWhenZoomedIn) {
    EXPECT_EQ(studioZoomReadout(0, 1).text, "100%");
    EXPECT_FALSE(studioZoomReadout(0, 1).fitEnabled);
    // Half of the sound is visible, and 1 / (0.75 - 0.25) is 2, hence 200%.
    EXPECT_EQ(studioZoomReadout(0.25, 0.75).text, "200%");
    EXPECT_TRUE(studioZoomReadout(0.25, 0.75).fitEnabled);
    // 0.9995 is close enough to the whole to count as not zoomed in, so rounding left over from a
    // zoom doesn't leave Fit enabled.
    EXPECT_FALSE(studioZoomReadout(0, 0.9995).fitEnabled);
    EXPECT_EQ(studioZoomReadout(0.5, 0.5).text, "100%") << "an empty range reads as the whole sound";
}

// The toolbar: each pill's look and words, and where it goes.
TEST(StudioEditorControls, theToolbarPlacesItsPillsAsPlanned) {
    const StudioToolbarPlan& plan = studioToolbarPlan();
    using P = StudioToolbarPill;
    EXPECT_EQ(plan.leading, (std::vector<P>{P::back, P::sources}));
    EXPECT_EQ(plan.centre, (std::vector<std::vector<P>>{{P::tryAnother, P::loudness},
                                                         {P::denoise, P::isolateVoice, P::isolateSounds}}));
    EXPECT_EQ(plan.trailing, (std::vector<P>{P::undo, P::redo, P::shortcuts, P::connectAI, P::afterEffects,
                                             P::exportSound, P::save}));
    EXPECT_EQ(plan.squeezable, std::vector<P>{P::connectAI});
    EXPECT_EQ(plan.iconOrder, plan.centre);
    // The two pills are looked for only at the sides, as the centre's groups were compared in full
    // above.
    for (const auto& list : {plan.leading, plan.trailing}) {
        for (P pill : list) {
            EXPECT_NE(pill, P::variations);
            EXPECT_NE(pill, P::cleanUp);
        }
    }
    // Every pill is named for assistive technology and carries an identifier; only Save, Match loudness
    // and the more pill go without a tip.
    for (std::size_t i = 0; i < kStudioToolbarPillCount; ++i) {
        // The loop turns each index into a pill, so the pills must be numbered from 0 without
        // gaps, up to the count.
        const StudioPillSpec& pill = studioToolbarPill(static_cast<P>(i));
        EXPECT_FALSE(pill.label.empty()) << i;
        EXPECT_TRUE(pill.identifier.starts_with("studio")) << i;
        // Compares two truth values, so it fails both when another pill lacks a tip and when Save
        // or Match loudness gets one.
        EXPECT_EQ(pill.tip.empty(), i == std::size_t(P::save) || i == std::size_t(P::loudness)) << i;
        EXPECT_EQ(pill.tip.find("⌘"), std::string::npos) << pill.tip;
        EXPECT_EQ(pill.tip.find("Mac"), std::string::npos) << pill.tip;
    }
    const StudioPillSpec& another = studioToolbarPill(P::tryAnother);
    EXPECT_EQ(another.shortTitle, "Another");
    EXPECT_TRUE(another.chevron);
    EXPECT_EQ(another.style, StudioPillSpec::Style::bordered);
    EXPECT_EQ(studioToolbarPill(P::save).style, StudioPillSpec::Style::prominent);
    EXPECT_EQ(studioToolbarPill(P::redo).tip, "Redo (Ctrl+Shift+Z)");
    EXPECT_TRUE(studioToolbarPill(P::loop).checkBox);
    EXPECT_FALSE(studioToolbarPill(P::undo).checkBox);
    EXPECT_EQ(studioAddSourceShortTitle("From Mac…"), "File");
    // A title without a short form gives no value, which a caller can tell apart from an empty
    // title.
    EXPECT_EQ(studioAddSourceShortTitle("Record"), std::nullopt);
}

TEST(StudioEditorControls, inspectorSlidersCarryTheirStartsTicksAndResets) {
    using S = StudioInspectorSlider;
    struct Case {
        S slider;
        double start;
        std::optional<double> reset;
        std::size_t ticks;
    };
    const Case cases[] = {
        {S::tempo, 0.5, 0.5, 13},      {S::bars, 1.0 / 3, std::nullopt, 4}, {S::startAt, 0, 0, 0},
        {S::pitch, 0.5, 0.5, 25},      {S::volume, 0.85, 0.85, 0},          {S::pan, 0.5, 0.5, 5},
        {S::fadeIn, 0, 0, 5},          {S::fadeOut, 0, 0, 5},               {S::duck, 0.6, 0.6, 0},
        {S::size, 0.5, 0.5, 5},        {S::brightness, 0.5, 0.5, 5},
    };
    for (const Case& c : cases) {
        // An absent reset, as for bars, is a result of its own and differs from a reset to 0, as
        // for the start. The optionals are therefore compared whole.
        const StudioSliderSpec& spec = studioInspectorSlider(c.slider);
        EXPECT_DOUBLE_EQ(spec.start, c.start) << spec.name;
        EXPECT_EQ(spec.reset, c.reset) << spec.name;
        EXPECT_EQ(spec.ticks.size(), c.ticks) << spec.name;
    }
    // The fade ticks stand at 0, 0.1, 0.5, 1 and 2 seconds under the square law.
    const auto& fade = studioInspectorSlider(S::fadeIn).ticks;
    const double seconds[] = {0, 0.1, 0.5, 1, 2};
    for (std::size_t i = 0; i < fade.size(); ++i) {
        // A slider position x means 2x² seconds, so the tick for 0.5 seconds stands at 0.5 and the
        // one for 0.1 at about 0.224. Short fades thus get more of the slider's travel. The table
        // above has already fixed the number of ticks at 5, the length of `seconds`.
        EXPECT_NEAR(fade[i] * fade[i] * 2, seconds[i], 1e-12);
    }
    EXPECT_EQ(studioInspectorSlider(S::length).identifier, "studioSlider-Length");
    EXPECT_EQ(studioInspectorSlider(S::size).identifier, "studioMacro-Bigger");
    // The detail sliders: "Steps up" has 5 ticks, "Repeat" 12, the others 11.
    for (const StudioDetailSliderSpec& detail : studioDetailSliders()) {
        const std::size_t expected = detail.name == "Steps up" ? 5 : detail.name == "Repeat" ? 12 : 11;
        EXPECT_EQ(studioStepTicks(detail.steps).size(), expected) << detail.name;
    }
    // Each detail slider carries a pointer to the member of the sound it edits. Checking the first
    // and the last ties the order of the table to the fields.
    EXPECT_EQ(studioDetailSliders().front().field, &StudioSound::tone);
    EXPECT_EQ(studioDetailSliders().back().field, &StudioSound::detune);
    // Zero steps must give an empty list and not a division by zero.
    EXPECT_TRUE(studioStepTicks(0).empty());
}

TEST(StudioEditorControls, captionsAndSectionTips) {
    // The percentage is twice the distance from the middle: (0.7 - 0.5) × 2 is 40%, and the far
    // end at 0 is 100%.
    EXPECT_EQ(studioMacroCaption("Smaller", "Bigger", 0.7), "Bigger 40%");
    EXPECT_EQ(studioMacroCaption("Smaller", "Bigger", 0), "Smaller 100%");
    // The middle zone is judged on the position, not on the rounded percentage: 0.529 would also
    // round to 6%, yet it still reads as designed, while 0.53 does not.
    EXPECT_EQ(studioMacroCaption("Smaller", "Bigger", 0.529), "As designed");
    EXPECT_EQ(studioMacroCaption("Smaller", "Bigger", 0.53), "Bigger 6%");
    EXPECT_EQ(studioMacroCaption("Darker", "Brighter", NAN), "As designed");
    EXPECT_EQ(studioSectionTip("Transitions"), "Click to hide or show transitions");
    const auto& characters = studioTextureCharacters();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(characters[i]), i) << "the tab index is the character's position";
    }
}

// The canvas bar: 200 of fixed views, the pieces 60 (units), 90 (solo), 70 and 60 (legend rows), and
// the more pill 30; the room is the host's width less 24.
StudioCanvasBarMeasure barOf(bool soloPresent = true) {
    StudioCanvasBarMeasure measure;
    // Widths and presence flags share one order, that of the bar's pieces: units, solo, loudness
    // legend, pitch legend. Pieces also give way in this order.
    measure.pieceWidths = {60, 90, 70, 60};
    measure.present = {true, soloPresent, true, true};
    measure.moreWidth = 30;
    measure.fullWidth = 200 + 60 + 90 + 70 + 60 + 30;
    return measure;
}

TEST(StudioEditorControls, theCanvasBarGivesWayInOrder) {
    using B = StudioBarPiece;
    struct Case {
        double host;
        std::vector<B> hidden;
        bool more;
        std::string tip;
    };
    const Case cases[] = {
        {2000, {}, false, ""},
        {510 + 24, {}, false, ""},
        // The first fit counts the more pill, so the units go even where the bar without the pill fits.
        {480 + 24, {B::units}, true, "More: time units"},
        {360 + 24, {B::units, B::soloView}, true, "More: time units, Selected only"},
        {359 + 24, {B::units, B::soloView, B::loudnessLegend}, true, "More: time units, Selected only"},
        {100, {B::units, B::soloView, B::loudnessLegend, B::pitchLegend}, true, "More: time units, Selected only"},
    };
    for (const Case& c : cases) {
        // With the pill counted, the full bar needs 510. A room of 360 loses units and solo, as
        // 510 - 60 - 90 is exactly 360; one unit less and the loudness legend goes too. At a host
        // width of 100 every piece is hidden though the rest still doesn't fit. The tip names only
        // units and solo, because legend rows can't be chosen from the menu.
        const StudioCanvasBarFit fit = fitStudioCanvasBar(barOf(), c.host);
        EXPECT_EQ(fit.hidden, c.hidden) << c.host;
        EXPECT_EQ(fit.moreShown, c.more) << c.host;
        EXPECT_EQ(fit.moreTip, c.tip) << c.host;
    }
    // With the solo pill out of the bar (frequencies only) it never counts and is never offered.
    const StudioCanvasBarFit fit = fitStudioCanvasBar(barOf(false), 300);
    EXPECT_FALSE(fit.hides(B::soloView));
    EXPECT_TRUE(fit.hides(B::units));
    EXPECT_EQ(fit.moreTip, "More: time units");
}

TEST(StudioEditorControls, onlyLegendRowsGoWithoutTheMorePill) {
    // With the units and solo pills out of the bar, only legend rows can go; the more pill would offer
    // nothing, so it stays hidden and its room counts.
    StudioCanvasBarMeasure measure = barOf();
    measure.present = {false, false, true, true};
    measure.fullWidth = 200 + 70 + 60 + 30;
    // The full width of 360 includes the pill's 30. Without it the bar needs 330, which is over
    // the room of 300, so the loudness legend goes and 260 is left.
    StudioCanvasBarFit fit = fitStudioCanvasBar(measure, 300 + 24);
    EXPECT_EQ(fit.hidden, (std::vector<StudioBarPiece>{StudioBarPiece::loudnessLegend}));
    EXPECT_FALSE(fit.moreShown);
    EXPECT_TRUE(fit.moreTip.empty());
    // A room of exactly 330 holds both legend rows. If the pill were still counted, 360 would not
    // fit and a row would be hidden for nothing.
    fit = fitStudioCanvasBar(measure, 330 + 24);
    EXPECT_TRUE(fit.hidden.empty()) << "without the more pill everything fits";
}

TEST(StudioEditorControls, unitsMenusCheckTheCurrentUnits) {
    StudioTimeUnits chosen = StudioTimeUnits::seconds();
    const auto choose = [&](StudioTimeUnits units) { chosen = units; };
    const StudioMenuModel menu = studioUnitsMenu(StudioTimeUnits::frames(30000.0 / 1001), choose);
    ASSERT_EQ(menu.size(), 7u);
    int checked = 0;
    for (const auto& item : menu) {
        // Each match adds 1, so the total also shows that no second rate, such as 30, is checked
        // beside 29.97.
        checked += item.state == StudioMenuEntry::State::on;
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(menu[4].title, "29.97 fps");
    EXPECT_EQ(menu[4].state, StudioMenuEntry::State::on);
    EXPECT_EQ(menu[0].title, "Seconds");
    // Running an entry passes its own units to the callback, here 24 frames. The menu itself keeps
    // the check marks it was built with.
    menu[2].run();
    EXPECT_EQ(chosen, StudioTimeUnits::frames(24));
    EXPECT_EQ(studioUnitsMenu(StudioTimeUnits::seconds(), choose)[0].state, StudioMenuEntry::State::on);

    // The overflow menu offers what went, with a separator only between the two.
    int toggled = 0;
    const auto toggle = [&] { ++toggled; };
    StudioCanvasBarFit fit;
    // Nothing is hidden in a fresh fit, so there is nothing to offer and the menu is empty.
    EXPECT_TRUE(studioViewOptionsMenu(fit, chosen, false, choose, toggle).empty());
    fit.hidden = {StudioBarPiece::soloView};
    StudioMenuModel options = studioViewOptionsMenu(fit, chosen, true, choose, toggle);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].title, "Selected Only");
    EXPECT_EQ(options[0].state, StudioMenuEntry::State::on);
    options[0].run();
    EXPECT_EQ(toggled, 1);
    fit.hidden = {StudioBarPiece::units, StudioBarPiece::soloView};
    options = studioViewOptionsMenu(fit, chosen, false, choose, toggle);
    // One heading, the 7 units, a separator and the solo entry make 10, which puts the separator
    // at index 8 and the solo entry at 9. With solo alone, as above, neither heading nor separator
    // appears.
    ASSERT_EQ(options.size(), 10u);
    EXPECT_TRUE(options[0].section);
    EXPECT_EQ(options[0].title, "Time");
    EXPECT_TRUE(options[8].separator);
    EXPECT_EQ(options[9].state, StudioMenuEntry::State::off);
}

} // namespace
} // namespace zav
