/*
 * Drives the inspector of the Studio page through its own widgets and compares three results: the
 * selected layer's sound, the undo history and the text the widgets show. A test first shows or
 * builds the page and then opens a sound, because the sliders act on the selected layer. Edits go
 * from a widget through the page session into the mix, and the widgets are refreshed from there.
 * Part of that work is queued, so tests drain it and run posted events before reading results.
 * Refused input is counted through a beep sink shared by the fixture.
 */
#include "StudioPageFixture.h"

#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioKind.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/StudioSignalRoutines.h"
#include "studio/session/StudioTilePeaks.h"
#include "studio/views/NativeStudioDisclosure.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/StudioInlineEditor.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zav::testing {
namespace {

// Adds to the page fixture a beep counter, a way to open a recording without a file, and typing
// into a slider. The counter starts at 0 for each test, since GoogleTest makes a new fixture
// object per test.
class StudioInspectorSound : public StudioPageFixture {
protected:
    void SetUp() override {
        StudioPageFixture::SetUp();
        // The sink is a static setting and holds this fixture's address, so it must not outlast
        // the fixture.
        StudioHaptics::setBeepSink([this] { ++beeps; });
    }
    void TearDown() override {
        // Cleared before the base teardown, so a beep during the page's destruction no longer
        // reaches this object.
        StudioHaptics::setBeepSink({});
        StudioPageFixture::TearDown();
    }

    const StudioEditorWidgets& editor() { return page->editor(); }
    StudioPageSession& session() { return page->session(); }
    // Looks the selected layer up again at each call, so a check after an edit reads the edited
    // sound. It needs a mix with a layer selected: at() checks the index, and an empty mix has
    // nothing to return.
    const StudioSound& sound() { return session().mix().layers.at(session().document().selected).sound; }

    // A sound of one recording of `seconds`, its samples loaded.
    void openRecording(double seconds) {
        StudioMix mix;
        mix.name = "Take";
        StudioLayer layer;
        layer.sound = StudioSound::recording("Take", seconds);
        // Pitch 0.5 is 0 semitones and one semitone is 1/48, so 0.45 lies 2.4 semitones lower. Two
        // different keys let a test see whether an edit moves the whole curve or just its start.
        layer.sound.pitchKeys = {{0, 0.5}, {1, 0.45}};
        StudioSource source;
        // 48000 samples a second: a recording of 2 s gets 96000, all at one quiet level that is
        // not silence.
        source.samples.assign(static_cast<std::size_t>(seconds * 48000), 0.05f);
        // The samples are found by layer id, so the key must come from the same layer object that
        // goes into the mix.
        StudioSources sources{{layer.id, source}};
        mix.layers = {layer};
        session().openMix(std::move(mix), false, std::move(sources));
        page->showEditorPage(nullptr);
        drain();
        test::runPostedEvents();
    }

    // Types `text` into the slider's value editor and commits it.
    void type(NativeStudioSlider& slider, const QString& text) {
        slider.beginEditing();
        // A failed ASSERT leaves this helper, not the calling test, which runs on with the failure
        // recorded.
        ASSERT_NE(slider.editor(), nullptr);
        slider.editor()->setText(text);
        // Committing reads the text as the user's Return would; setting the text alone changes no
        // sound.
        slider.commitEditing();
        test::runPostedEvents();
    }

    NativeStudioSlider* detail(const QString& name) {
        for (const auto& [slider, field] : editor().detailSliders) {
            // Matches the shown name, and skips entries whose slider is null. An unknown name
            // gives nullptr, which callers assert against before use.
            if (slider && slider->name() == name) {
                return slider;
            }
        }
        return nullptr;
    }

    int beeps = 0;
};

// Typed values read as the Part says, each one step; a word beeps and leaves the sound alone.
TEST_F(StudioInspectorSound, detailSlidersReadTypedTextWriteTheSoundAndShowItsValue) {
    shown();
    openFirstKind();
    NativeStudioSlider* punch = detail(QStringLiteral("Punch"));
    NativeStudioSlider* repeat = detail(QStringLiteral("Repeat"));
    NativeStudioSlider* room = detail(QStringLiteral("Room"));
    ASSERT_TRUE(punch && repeat && room);
    // Taken after the sound is opened, so that opening it is not counted among the typed steps.
    const std::size_t steps = session().history().history.size();
    // The comma is read as a decimal point and a value of this size as a fraction: 0.5 is shown as
    // 50%. The Room slider further down takes 55 as a percentage instead.
    type(*punch, QStringLiteral("0,5"));
    EXPECT_DOUBLE_EQ(sound().punch, 0.5);
    EXPECT_EQ(punch->valueText(), QStringLiteral("50%"));
    type(*punch, QStringLiteral("OFF"));
    EXPECT_DOUBLE_EQ(sound().punch, 0);
    // Two accepted texts make two steps. The refused word comes after this check.
    EXPECT_EQ(session().history().history.size(), steps + 2);
    type(*punch, QStringLiteral("loud"));
    // Exactly one beep also shows that the two accepted texts before it made none.
    EXPECT_EQ(beeps, 1);
    EXPECT_DOUBLE_EQ(sound().punch, 0);
    type(*repeat, QStringLiteral("3×"));
    // What is stored is a fraction counting the repeats after the first in elevenths: 3× gives (3
    // - 1) / 11, about 0.18.
    EXPECT_NEAR(sound().repeats, 2.0 / 11, 1e-12);
    EXPECT_EQ(repeat->valueText(), QStringLiteral("3×"));
    type(*room, QStringLiteral("55"));
    EXPECT_EQ(room->valueText(), QStringLiteral("Hall 55%"));
    // A double-click puts Room back to the kind as designed.
    const auto kind = StudioKind::lookup(sound().kind);
    ASSERT_TRUE(kind);
    QTest::mouseDClick(room, Qt::LeftButton, {}, QPoint(20, room->height() / 2));
    test::runPostedEvents();
    EXPECT_DOUBLE_EQ(sound().space, kind->sound.space);
}

// The open state of the fold has to outlive the page object. Both directions are checked, since a
// fold that starts closed would hide a closing that was not stored.
TEST_F(StudioInspectorSound, theMoreFoldOpensAndIsOpenAgainAfterARestart) {
    built();
    const StudioEditorWidgets& first = editor();
    ASSERT_TRUE(first.moreDisclosure);
    EXPECT_FALSE(first.moreDisclosure->isOpen());
    // The disclosure and the stack of sliders are separate widgets, so both are checked at each
    // stage.
    EXPECT_TRUE(first.detailSlidersStack->isHidden());
    page->toggleMoreSliders();
    EXPECT_TRUE(first.moreDisclosure->isOpen());
    EXPECT_FALSE(first.detailSlidersStack->isHidden());

    drain();
    // Destroying the page and building another plays the restart; what the fixture keeps carries
    // the state across. `first` refers into the old page, so from here editor() is asked again.
    page.reset();
    built();
    EXPECT_TRUE(editor().moreDisclosure->isOpen()) << "read back from the state dictionary";
    EXPECT_FALSE(editor().detailSlidersStack->isHidden());
    // This close must replace the stored open state, or the third page would come up open.
    page->toggleMoreSliders();
    drain();
    page.reset();
    built();
    EXPECT_FALSE(editor().moreDisclosure->isOpen());
}

// Typed lengths on the page's Length slider, in the default frame units (24 per second) and in seconds:
// "s:f" is seconds and frames, a plain number counts frames (a fraction too) or, in seconds units,
// seconds; a final "s" means seconds in either. Each accepted text is one undo step, rounded as a drag is
// (whole frames, or hundredths and tenths of a second) and held to 0.02 s … 30 s; a refused one beeps and
// changes nothing.
TEST_F(StudioInspectorSound, theLengthSliderTypesInTheUnitsAndShowsTheLength) {
    shown();
    openFirstKind();
    ASSERT_EQ(session().document().unitsRate, std::optional<double>(24)) << "frames at 24 unless chosen";
    NativeStudioSlider* length = editor().slider(StudioInspectorSlider::length);
    ASSERT_NE(length, nullptr);
    // No `rate` means seconds units, and a null `shown` leaves the slider's text unchecked.
    struct Case {
        std::optional<double> rate;
        const char* typed;
        std::optional<double> seconds; // none: refused
        const char* shown = nullptr;
    };
    // The cases run in order on one sound, each starting from the length the last accepted one
    // left. In frames, 2:12 is 2 + 12/24 = 2.5 s, and 0.6 s is 14.4 frames, held to 14. Typing
    // 1000 frames asks for about 41.7 s and gets 30. Typing 0 gives 0.02 s, which is shorter than
    // one frame (about 0.042 s), so the lower limit wins over rounding to whole frames.
    const Case cases[] = {
        {24.0, "2:12", 2.5, "2:12f"},          // seconds and frames
        {24.0, "36", 1.5, "1:12f"},            // a plain number counts frames
        {24.0, "1:06F", 1.25, "1:06f"},        // the final "f" dropped, after lower-casing
        {24.0, "2:x:12", 2.5},                 // parts that are not numbers skipped
        {24.0, "1:2:3", std::nullopt},         // three numbers
        {24.0, "1:", std::nullopt},            // one number
        {24.0, " 2,5 S ", 2.5},                // seconds, with a comma and blanks
        {24.0, "12.4", 0.5},                   // 12.4 frames, to whole frames
        {24.0, "0.6s", 14.0 / 24},             // 0.6 s, to whole frames
        {24.0, "0", 0.02},                     // the shortest length
        {24.0, "1000", 30.0},                  // the longest
        {24.0, "soon", std::nullopt},
        {24.0, "", std::nullopt},
        {std::nullopt, "1:12", std::nullopt},  // no frames in seconds units
        {std::nullopt, "1.234", 1.2, "1.2 s"}, // seconds, to tenths above 1 s
        {std::nullopt, "0,456", 0.46},         // to hundredths below 1 s
        {std::nullopt, "2s", 2.0},
        {std::nullopt, "48", 30.0},
        {std::nullopt, "2.5s.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate ? "frames: \"" : "seconds: \"") + c.typed + "\"");
        // The units are set before the baselines are read, so what is compared is the effect of
        // the typing alone.
        page->setTimeUnits(c.rate ? StudioTimeUnits::frames(*c.rate) : StudioTimeUnits::seconds());
        const double before = sound().length;
        const std::size_t steps = session().history().history.size();
        // The counter runs on over the cases, so each compares with its own starting count.
        const int beeped = beeps;
        type(*length, QString::fromUtf8(c.typed));
        drain();
        if (!c.seconds) {
            EXPECT_EQ(beeps, beeped + 1) << "refused";
            // Compared exactly, since a refused text must leave the stored number itself
            // untouched, not merely close to it.
            EXPECT_EQ(sound().length, before);
            EXPECT_EQ(session().history().history.size(), steps);
            continue;
        }
        EXPECT_EQ(beeps, beeped);
        EXPECT_NEAR(sound().length, *c.seconds, 1e-9);
        // A text that gives the length already set is not held to a new step. The " 2,5 S " case
        // is one: "2:x:12" had left 2.5 s and the two texts between them were refused.
        if (*c.seconds != before) {
            EXPECT_EQ(session().history().history.size(), steps + 1) << "one undo step";
        }
        if (c.shown != nullptr) {
            EXPECT_EQ(length->valueText(), QString::fromUtf8(c.shown));
        }
    }
    EXPECT_EQ(length->ticks(), page->lengthSliderTicks());
    // The last case leaves the page in seconds units, and the ticks are read in that state.
    EXPECT_EQ(length->ticks().size(), 9u) << "0.05 s … 20 s, all below the 30 s top";
}

TEST_F(StudioInspectorSound, aRecordingShowsPitchAndStartAtAndTheSummaryInSemitones) {
    shown();
    openRecording(2);
    // Seconds units make the start read "1.95 s" further down; in the default units it would be
    // written in frames.
    page->setTimeUnits(StudioTimeUnits::seconds());
    const StudioEditorWidgets& e = editor();
    NativeStudioSlider* trim = e.slider(StudioInspectorSlider::startAt);
    NativeStudioSlider* pitch = e.slider(StudioInspectorSlider::pitch);
    ASSERT_TRUE(trim && pitch);
    EXPECT_TRUE(trim->isVisible());
    EXPECT_TRUE(pitch->isVisible());
    EXPECT_TRUE(e.lookPopup->isVisible());
    // A recording offers the look menu, while the texture choice stays hidden.
    EXPECT_FALSE(e.texture->isVisible());
    trim->step(1); // to the end
    // The end of the slider stops 0.05 s short of the 2 s recording, so a piece of it is left to
    // play.
    EXPECT_DOUBLE_EQ(sound().trimStart, 1.95);
    EXPECT_EQ(trim->valueText(), QStringLiteral("1.95 s"));
    type(*pitch, QStringLiteral("+3"));
    // Three semitones above the middle: 0.5 + 3/48 = 0.5625.
    EXPECT_NEAR(sound().pitchKeys.front().v, 0.5625, 1e-12);

    page->toggleDetails();
    EXPECT_TRUE(e.details->isVisible());
    EXPECT_TRUE(e.detailsButton->isOn());
    // The typed pitch shifts the second key by the same amount: 0.45 + 0.0625 = 0.5125, which is
    // 0.0125 × 48 = 0.6 semitones. The curve keeps its shape and the summary names both ends.
    EXPECT_TRUE(e.details->text().startsWith(QStringLiteral("Pitch +3.0 → +0.6 semitones · ")))
        << e.details->text().toStdString();

    page->showLookMenu();
    // The menu is a child of its button and is found by object name, so it has to be shown first.
    auto* menu = e.lookPopup->findChild<QMenu*>(QStringLiteral("studioLookMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 9);
    EXPECT_TRUE(menu->actions().front()->isChecked());
    menu->actions()[1]->trigger();
    // The action was triggered from code, not by a click in the menu, so the menu is closed
    // separately before the result is read.
    NativeCommandMenu::dismissCurrent(false);
    test::runPostedEvents();
    EXPECT_EQ(sound().look, StudioSound::Look::radio);
    EXPECT_EQ(e.lookPopup->title(), QStringLiteral("Radio"));
}

TEST_F(StudioInspectorSound, beatTextureAndReverseActOnTheSelectedLayer) {
    shown();
    openFirstKind();
    const StudioEditorWidgets& e = editor();
    // Tempo and bars are of use to a layer with a pattern, so their row stays hidden until Beat
    // gives it one.
    EXPECT_TRUE(e.tempoRow->isHidden());
    e.beatPill->performPress();
    test::runPostedEvents();
    ASSERT_TRUE(session().mix().layers[0].pattern);
    EXPECT_TRUE(e.beatPill->isOn());
    EXPECT_FALSE(e.tempoRow->isHidden());
    type(*e.slider(StudioInspectorSlider::tempo), QStringLiteral("200 BPM"));
    // 200 is over the upper limit and is held to 180, not refused. Tempo and bars are stored on
    // the mix, not on the layer, and the slider shows the value kept.
    EXPECT_DOUBLE_EQ(session().mix().tempo, 180);
    EXPECT_EQ(e.slider(StudioInspectorSlider::tempo)->valueText(), QStringLiteral("180 BPM"));
    type(*e.slider(StudioInspectorSlider::bars), QStringLiteral("2.5"));
    // A value between the lengths offered is accepted too: 2.5 lands on 4 bars.
    EXPECT_EQ(session().mix().bars, 4);

    // Read after the tempo and bars edits, so the step counted is the texture's own.
    const std::size_t steps = session().history().history.size();
    e.texture->select(3);
    EXPECT_EQ(sound().character, StudioSound::Character::noisy);
    EXPECT_EQ(session().history().history.size(), steps + 1) << "one step";
    e.reversePill->performPress();
    // No events are run after this press: the sound and the pill must both be changed by the time
    // it returns.
    EXPECT_TRUE(sound().reverse);
    EXPECT_TRUE(e.reversePill->isOn());
}

TEST_F(StudioInspectorSound, theVariationStripShowsSixTilesAndNewSetDrawsAnother) {
    shown();
    openFirstKind();
    const StudioEditorWidgets& e = editor();
    NativeStudioPill* pill = e.pill(StudioToolbarPill::variations);
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isEnabled());
    pill->performPress();
    test::runPostedEvents();
    EXPECT_FALSE(e.variationStrip->isHidden());
    EXPECT_TRUE(pill->isOn());
    ASSERT_EQ(e.variationTiles.size(), 6u);
    EXPECT_EQ(e.variationTiles[0]->title(), QStringLiteral("Variation 1"));
    EXPECT_EQ(e.variationTiles[5]->title(), QStringLiteral("Variation 6"));
    // A copy, because the new set replaces what the tile holds.
    const StudioSound firstSet = e.variationTiles[0]->sound();

    e.newSetPill->performPress();
    test::runPostedEvents();
    ASSERT_EQ(e.variationTiles.size(), 6u);
    // Titles number the places in the strip and stay the same over sets, so the sound is what
    // tells two sets apart.
    EXPECT_NE(e.variationTiles[0]->sound(), firstSet);
    EXPECT_EQ(e.variationTiles[2]->title(), QStringLiteral("Variation 3"));

    // Copied before the press, so the comparison does not depend on what the tiles hold after the
    // pick.
    const StudioSound picked = e.variationTiles[2]->sound();
    e.variationTiles[2]->performPress();
    test::runPostedEvents();
    EXPECT_EQ(sound().pitchKeys, picked.pitchKeys);
    EXPECT_EQ(sound().length, picked.length);

    pill->performPress();
    test::runPostedEvents();
    EXPECT_FALSE(pill->isOn());
    // The session keeps whether the strip is shown, so closing it must reach that flag as well as
    // the pill.
    EXPECT_FALSE(session().soundShaping().variationsShown);
}

// The tiles' pictures come from queued renders, so a wrong pairing of tile and render is possible
// and is what this test looks for.
TEST_F(StudioInspectorSound, eachVariationTileDrawsItsOwnRendersWaveform) {
    shown(1600, 1000);
    openFirstKind();
    const StudioEditorWidgets& e = editor();
    NativeStudioPill* pill = e.pill(StudioToolbarPill::variations);
    ASSERT_NE(pill, nullptr);
    QTest::mouseMove(pill, pill->rect().center());
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    drain(); // the six renders and their peaks
    test::runPostedEvents();
    ASSERT_EQ(e.variationTiles.size(), 6u);
    // A set keeps equal pictures once, so six entries prove that no two tiles share one.
    std::set<std::vector<float>> pictures;
    for (const auto& tile : e.variationTiles) {
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->peaks().size(), StudioTilePeaks::kColumns) << tile->title().toStdString();
        // Exact equality of floats holds because rendering the same sound again gives the same
        // samples; a renderer with unseeded noise would fail here.
        EXPECT_EQ(tile->peaks(), stereoPeaks(StudioRenderer::render(tile->sound()).left,
                                             StudioRenderer::render(tile->sound()).right, 0,
                                             StudioTilePeaks::kColumns))
            << "its own render";
        pictures.insert(tile->peaks());
    }
    EXPECT_EQ(pictures.size(), 6u) << "six different pictures";

    // A new set replaces the pictures; late peaks of the old set are not drawn on the new tiles.
    e.newSetPill->performPress();
    drain();
    test::runPostedEvents();
    ASSERT_EQ(e.variationTiles.size(), 6u);
    for (const auto& tile : e.variationTiles) {
        // Compared with the whole old set, not tile by tile, so an old picture in a different
        // place is caught too.
        EXPECT_FALSE(pictures.contains(tile->peaks()));
    }
}

// Covers both directions: the invitation takes the place of the controls while there is no layer,
// and gives way once a kind is opened.
TEST_F(StudioInspectorSound, anEmptyMixShowsTheInvitation) {
    shown(1600, 900); // room for the whole canvas bar
    page->startBlankSound();
    drain();
    test::runPostedEvents();
    const StudioEditorWidgets& e = editor();
    ASSERT_TRUE(e.inspectorEmpty);
    EXPECT_TRUE(e.inspectorEmpty->isVisible());
    // A sound without layers invites adding one; the canvas offers the ways in.
    EXPECT_EQ(e.inspectorEmpty->text(), QStringLiteral("Add a layer to shape it here."));
    EXPECT_FALSE(e.controlsCard->isVisible());
    EXPECT_TRUE(page->canvas()->isEmpty());
    // With no layer there is no sound to vary, so the pill is disabled, while the legend and the
    // solo view are hidden.
    EXPECT_FALSE(e.pill(StudioToolbarPill::tryAnother)->isEnabled());
    EXPECT_FALSE(e.legendRows[0]->isVisible());
    EXPECT_FALSE(e.barPill(StudioBarPill::soloView)->isVisible());

    openFirstKind();
    queue.runPending(); // the canvas bar is fitted again
    EXPECT_TRUE(e.legendRows[0]->isVisible());
    EXPECT_TRUE(e.barPill(StudioBarPill::soloView)->isVisible());
    EXPECT_FALSE(e.inspectorEmpty->isVisible());
    EXPECT_TRUE(e.controlsCard->isVisible());
    EXPECT_FALSE(page->canvas()->overview());
    EXPECT_TRUE(e.pill(StudioToolbarPill::tryAnother)->isEnabled());
}

} // namespace
} // namespace zav::testing
