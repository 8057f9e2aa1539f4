/*
 * Drives the studio's effects column, its add-effect menu, the clean-up pills and the lane menu as
 * a user would, then compares the session's mix with what the widgets show. A test composes the
 * page, opens a sound of two layers through openWithEffects, and acts by mouse click, menu row or
 * session call. Posted events have to run between an action and its checks, because the widgets
 * catch up with the session there. The last test checks little and mainly collects pictures, which
 * depend on stepping the work queues by hand and on switching the palette before a menu opens.
 */
#include "StudioLookFixture.h"

#include "composition/engine/StudioSeparation.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "pages/studio/NativeStudioEffectsPanel.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "platform/BackgroundFileWriter.h"
#include "studio/views/NativeStudioMotionPad.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioXYPad.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using K = StudioEffect::Kind;

// Adds the sound and the lookups that the tests share. Layer 0 is the recording with the effects
// and layer 1 is the plain one, and the tests rely on these positions when they index lanes and
// layers.
class StudioEffectsPanelPage : public StudioLookFixture {
protected:
    // Opens a sound whose first layer (a recording) carries `kinds`, the second layer plain; the first
    // layer selected.
    void openWithEffects(NativeStudioController& studio, std::initializer_list<K> kinds) {
        // The editor is first brought up on a blank sound and left to settle, so the mix built
        // below replaces a sound already open.
        studio.startBlankSound();
        drain();
        test::runPostedEvents();
        StudioMix mix = studio_session_test::soundOfLayers(2, 1);
        mix.layers[0].sound = StudioSound::recording("Voice take", 1);
        mix.layers[0].sourcePath = "/sounds/voice.wav";
        mix.layers[1].sound.name = "Room tone";
        mix.layers[1].colour = 2;
        for (K kind : kinds) {
            // The chain keeps the order of `kinds`, so a test that passes eq, filterPad finds the
            // EQ at effects[0] and the pad at effects[1].
            mix.layers[0].effects.push_back(StudioEffect::make(kind));
        }
        studio.session().openMix(mix, false);
        drain();
        test::runPostedEvents();
        // togglePlayback works both ways: called on a stopped transport it would start the sound,
        // hence the check first.
        if (studio.session().transport().isPlaying()) { // opening plays once rendered
            studio.session().togglePlayback();
        }
        studio.session().selectLayer(studio.session().mix().layers[0].id);
        test::runPostedEvents();
    }
    NativeStudioEffectsPanel& panelOf(NativeStudioController& studio) {
        NativeStudioEffectsPanel* panel = NativeStudioEffectsPanel::of(*studio.editor().effectsHolder);
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    // Looked up again at each use, so a check made after an edit reads the session's present mix
    // and not an earlier copy.
    const StudioLayer& first(NativeStudioController& studio) { return studio.session().mix().layers[0]; }
    // The row titled `title` of the open command menu's level.
    static int rowTitled(const QString& title, int level = 0) {
        NativeCommandMenu* menu = NativeCommandMenu::current();
        // No open menu, a level that is not open and a missing title give the same -1, so callers
        // assert that the row is at least 0 before they activate it.
        if (menu == nullptr || level >= menu->levelCount()) {
            return -1;
        }
        const auto& entries = menu->level(level).entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // An empty entry has no title and is passed over, but it still counts as a row: with
            // an empty entry first and "EQ" second the result is 1, the index that activate takes.
            if (entries[i] && menuItemTitle(*entries[i]) == title) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

TEST_F(StudioEffectsPanelPage, columnsFollowTheChainAndValuesUpdateTheSameControls) {
    NativeStudioController& studio = composedWithoutMotion(1300, 900);
    openWithEffects(studio, {K::eq, K::filterPad, K::motionPath, K::echo});
    StudioPageSession& session = studio.session();
    const std::string layerID = first(studio).id;
    // The mix is copied, changed and committed as a whole, so the missing path and the bypass
    // reach the panel together.
    StudioMix mix = session.mix();
    // Without a path of its own the motion effect has to fall back on the first preset, which the
    // motion pad is checked for below.
    mix.layers[0].effects[2].path.reset();
    mix.layers[0].effects[3].bypassed = true;
    session.commitMix(mix);
    session.selectLayer(layerID);
    test::runPostedEvents();

    NativeStudioEffectsPanel& panel = panelOf(studio);
    // The list starts with the layer's id and goes on with its effects: one layer and four effects
    // make 5. A changed list is thus enough to tell another layer or another chain.
    ASSERT_EQ(panel.effectsShown().size(), 5u);
    EXPECT_EQ(panel.effectsShown().front(), layerID);
    // Just the filter pad and the motion path have a pad. The EQ and the Echo get by with sliders,
    // so the map holds two of the four effects.
    ASSERT_EQ(panel.effectPads().size(), 2u);
    auto* filter = qobject_cast<NativeStudioXYPad*>(panel.effectPads().at(first(studio).effects[1].id).data());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->x(), 0.6) << "the table's defaults, not the view's 0.5";
    EXPECT_EQ(filter->y(), 0.3);
    auto* motion = qobject_cast<NativeStudioMotionPad*>(panel.effectPads().at(first(studio).effects[2].id).data());
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->path(), StudioEffect::motionPresets().front().points);
    NativeStudioPill* echoToggle = panel.effectToggles().at(first(studio).effects[3].id);
    EXPECT_EQ(echoToggle->title(), "Off");
    EXPECT_FALSE(echoToggle->isOn());
    // One term for each effect of the chain, nine sliders in all. The bypassed Echo keeps its
    // sliders, so switching an effect off does not take its controls away.
    EXPECT_EQ(studio.editor().effectsHolder->findChildren<NativeStudioSlider*>().size(), 3u + 2u + 1u + 3u);

    // A value changes in place: the same sliders, no rebuild.
    const int rebuilds = panel.rebuilds();
    // A copy of the entries, so the slider pointers from before the change can be compared with
    // those after it. A rebuild would put new sliders in the list even if the values looked right.
    const std::vector<NativeStudioEffectsPanel::SliderEntry> before = panel.effectSliders();
    // The value is given on the slider's own scale: 1 is the top of the EQ's low band, which the
    // slider then reads out as +12.0 dB.
    session.setLayerEffectParameter(layerID, first(studio).effects[0].id, "low", 1, true);
    test::runPostedEvents();
    EXPECT_EQ(panel.rebuilds(), rebuilds);
    ASSERT_EQ(panel.effectSliders().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(panel.effectSliders()[i].slider, before[i].slider);
    }
    EXPECT_EQ(before[0].slider->value(), 1.0);
    EXPECT_EQ(before[0].slider->valueText(), "+12.0 dB");

    // The on/off pill, then the remove button, each a click.
    NativeStudioPill* eqToggle = panel.effectToggles().at(first(studio).effects[0].id);
    QTest::mouseClick(eqToggle, Qt::LeftButton);
    test::runPostedEvents();
    EXPECT_TRUE(first(studio).effects[0].bypassed);
    EXPECT_EQ(eqToggle->title(), "Off");
    // The object name ends in the effect's place in the chain, so 0 is the EQ that was just
    // bypassed. Removing it leaves three effects, and four ids in the panel with the layer's own.
    auto* remove = studio.editor().effectsHolder->findChild<NativeStudioPill*>(QStringLiteral("studioEffectRemove-0"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    test::runPostedEvents();
    EXPECT_EQ(first(studio).effects.size(), 3u);
    EXPECT_EQ(panel.effectsShown().size(), 4u);

    // Another layer always rebuilds.
    session.selectLayer(session.mix().layers[1].id);
    test::runPostedEvents();
    // The second layer has no effects, so its id stands alone in the list. Equal effects on two
    // layers would still give different lists, because the layer's id comes first.
    EXPECT_EQ(panel.effectsShown(), std::vector<std::string>{session.mix().layers[1].id});
}

TEST_F(StudioEffectsPanelPage, theAddPillAndTheCleanUpPillsAct) {
    NativeStudioController& studio = composedWithoutMotion(1300, 900);
    // An empty chain still has to offer the add pill, since that is the way to the first effect.
    openWithEffects(studio, {});
    const StudioEditorWidgets& e = studio.editor();
    ASSERT_TRUE(e.addEffectPill);
    EXPECT_TRUE(e.addEffectPill->isEnabled());
    EXPECT_TRUE(e.addEffectPill->isVisible());
    QTest::mouseClick(e.addEffectPill, Qt::LeftButton);
    test::runPostedEvents();
    NativeStudioEffectsPanel& panel = panelOf(studio);
    ASSERT_NE(panel.openMenu(), nullptr);
    const int eq = rowTitled(QStringLiteral("EQ"));
    ASSERT_GE(eq, 0);
    // The row comes first and the menu level second; level 0 is also the one rowTitled searched by
    // default.
    NativeCommandMenu::current()->activate(eq, 0);
    test::runPostedEvents();
    ASSERT_EQ(first(studio).effects.size(), 1u);
    EXPECT_EQ(first(studio).effects[0].kind, K::eq);
    EXPECT_EQ(panel.effectsShown().size(), 2u);

    using P = StudioToolbarPill;
    NativeStudioPill* denoise = e.pill(P::denoise);
    EXPECT_TRUE(denoise->isEnabled()) << "a recording";
    QTest::mouseClick(denoise, Qt::LeftButton);
    test::runPostedEvents();
    // The EQ was added before, so finding the noise removal at the back shows that the pill
    // appends to the chain and leaves what is there in place.
    EXPECT_EQ(first(studio).effects.back().kind, K::denoise);
    EXPECT_TRUE(denoise->isOn());
    EXPECT_FALSE(e.pill(P::isolateVoice)->isEnabled()) << "no separation model in this build";
    EXPECT_EQ(e.pill(P::isolateVoice)->toolTip(), "Voice separation isn't available on this computer.");

    NativeStudioPill* loudness = e.pill(P::loudness);
    EXPECT_TRUE(loudness->isEnabled());
    QTest::mouseClick(loudness, Qt::LeftButton);
    test::runPostedEvents();
    // rowTitled compares whole titles, and this one is written with the minus sign U+2212. An
    // ordinary hyphen would find no row and give -1.
    const int voice = rowTitled(QStringLiteral("Voice and podcasts (\u221216 LUFS)"));
    ASSERT_GE(voice, 0);
    NativeCommandMenu::current()->activate(voice, 0);
    test::runPostedEvents();
    EXPECT_EQ(studio.session().mix().loudness, -16);
    EXPECT_EQ(loudness->title(), "Loudness: Voice");
}

TEST_F(StudioEffectsPanelPage, theLaneMenuActsOnItsLayer) {
    NativeStudioController& studio = composedWithoutMotion(1300, 900);
    openWithEffects(studio, {K::eq});
    const auto& lanes = studio.timeline().laneViews;
    ASSERT_EQ(lanes.size(), 2u);
    // The lane of the second layer, while the first is the selected one. A menu that acted on the
    // selection would move the wrong layer and fail the checks below.
    NativeStudioLane* lane = lanes[1];
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 20), lane->mapToGlobal(QPoint(300, 20)));
    // sendEvent delivers before it returns, which is why the event may live on the stack. It
    // carries the lane's own position and the same point on the screen.
    QApplication::sendEvent(lane, &event);
    test::runPostedEvents();
    ASSERT_NE(NativeCommandMenu::current(), nullptr);
    const int down = rowTitled(QStringLiteral("Move Down"));
    const int up = rowTitled(QStringLiteral("Move Up"));
    ASSERT_GE(up, 0);
    // The layer is the last of two and has nowhere further down to go, yet the row is still
    // expected in the menu.
    ASSERT_GE(down, 0);
    // Both ids are kept as copies before the move, because afterwards index 1 means the other
    // layer: the moved one goes from 1 to 0 and "Voice take" from 0 to 1.
    const std::string moved = studio.session().mix().layers[1].id;
    const std::string selected = studio.session().selectedLayer()->id;
    NativeCommandMenu::current()->activate(up, 0);
    test::runPostedEvents();
    EXPECT_EQ(studio.session().mix().layers[0].id, moved);
    EXPECT_EQ(studio.session().mix().layers[1].sound.name, "Voice take");
    EXPECT_EQ(studio.session().selectedLayer()->id, selected) << "the selection stays on its layer";
}

// The effects section with an EQ, a filter pad, a motion path with Shapes and a bypassed Echo; the add-effect
// menu; the clean-up pills on, disabled and isolating; the layer menu with its colour swatches, light and
// dark: studio-effects.png, for a person to look at.
TEST_F(StudioEffectsPanelPage, rendersThePanelTheMenusAndThePills) {
    NativeStudioController& studio = composedWithoutMotion(1440, 1100);
    // The isolation effect is in the chain so that the Isolate voice pill is on when the toolbar
    // is drawn.
    openWithEffects(studio, {K::eq, K::filterPad, K::motionPath, K::echo, K::isolateVoice});
    StudioPageSession& session = studio.session();
    StudioMix mix = session.mix();
    mix.layers[0].effects[0].values = {{"low", 4}, {"high", -3}};
    mix.layers[0].effects[1].values = {{"x", 0.3}, {"y", 0.7}};
    mix.layers[0].effects[3].bypassed = true;
    session.commitMix(mix);
    session.selectLayer(mix.layers[0].id);
    test::runPostedEvents();
    const StudioEditorWidgets& e = studio.editor();
    ASSERT_TRUE(e.effectsHolder);
    // The width is fixed before the height is worked out, so that the picture holds the whole
    // chain at the column's width.
    e.effectsHolder->setFixedWidth(272);
    e.effectsHolder->adjustSize();
    captureView(*e.effectsHolder);

    // The state saved by the edits above reports from the background writer first, so that the steps
    // below meet only the isolation's own work on the queue.
    drain();
    BackgroundFileWriter::shared().flush();
    drain();

    // The clean-up pills: Isolate voice on and isolating, Remove noise and Clean up usable.
    session.setSeparator([](const StudioRenderer::Output& input, const std::function<void(double)>& progress) {
        progress(0.37);
        return input;
    });
    const std::vector<float> samples(4800, 0.31f);
    StudioSeparation::shared().takeWanted();
    // The lookup has to miss. With a result already stored for these samples there would be
    // nothing to isolate and no progress to show.
    EXPECT_EQ(StudioSeparation::shared().lookup(samples, samples, 4800), nullptr);
    session.refreshIsolationStatus();
    // One step at a time, in this order: the main queue starts the run, the background queue
    // separates and reports, and the main queue brings the report to the pill. A drain here would
    // carry the run past the 37 % that the next check reads.
    queue.runNext();      // the run starts
    background.runNext(); // the separation reports 37 %
    queue.runNext();
    test::runPostedEvents();
    EXPECT_EQ(e.pill(StudioToolbarPill::isolateVoice)->title(), "Isolating 37%");
    ASSERT_TRUE(e.toolbar);
    captureView(*e.toolbar);
    // The isolation is run to its end before the menus open, so its remaining work does not fall
    // between their pictures.
    drain();

    // The add-effect menu, then the layer menu with its Colour submenu, each level as drawn; each menu is
    // opened in the appearance it is drawn in.
    const auto captureLevels = [&](const std::function<void()>& open) {
        std::vector<QImage> dark;
        for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
            NativePalette::setMode(mode);
            NativePalette::repaintAllWindows();
            test::runPostedEvents();
            open();
            NativeCommandMenu* menu = NativeCommandMenu::current();
            ASSERT_NE(menu, nullptr);
            test::advanceAnimations(250, 50); // the menu's fade, in a few frames
            for (int level = 0; level < menu->levelCount(); ++level) {
                if (QWidget* panel = menu->level(level).panel) {
                    // The surface is translucent: drawn over the window's own background, as on screen.
                    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
                    image.fill(NativePalette::windowBackground().resolve());
                    QPainter painter(&image);
                    // DrawChildren alone leaves out the widget's window background, which render
                    // paints by default and which would cover the colour filled in above.
                    panel->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
                    painter.end();
                    (mode == NativePalette::Mode::light ? shots_ : dark).push_back(image);
                }
            }
            // The menu is closed before the palette changes, so that current() in the next round
            // is the one opened in the new appearance.
            NativeCommandMenu::dismissCurrent(false);
            test::runPostedEvents();
        }
        // One level a row, light beside dark.
        const std::size_t light = dark.size();
        // The light pictures went to the end of shots_, behind those taken earlier. With two
        // levels the tail L0, L1 is cut off and put back with the dark ones between: L0, D0, L1,
        // D1.
        std::vector<QImage> lights(shots_.end() - static_cast<std::ptrdiff_t>(light), shots_.end());
        shots_.resize(shots_.size() - light);
        for (std::size_t i = 0; i < light && i < lights.size(); ++i) {
            shots_.push_back(lights[i]);
            shots_.push_back(dark[i]);
        }
        // The loop ends in dark, so light is set again for whatever is drawn next.
        NativePalette::setMode(NativePalette::Mode::light);
    };
    captureLevels([&] {
        QTest::mouseClick(e.addEffectPill, Qt::LeftButton);
        test::runPostedEvents();
    });
    captureLevels([&] {
        NativeStudioLane* lane = studio.timeline().laneViews[0];
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(320, 20), lane->mapToGlobal(QPoint(320, 20)));
        QApplication::sendEvent(lane, &event);
        test::runPostedEvents();
        const int colour = rowTitled(QStringLiteral("Colour"));
        ASSERT_GE(colour, 0);
        // Opening the submenu adds a second level, so this menu gives two rows of pictures where
        // the add-effect menu gives one for each level it opens with.
        NativeCommandMenu::current()->openSubmenu(colour, 0);
        test::runPostedEvents();
    });
    save(QStringLiteral("studio-effects.png"));
}

} // namespace
} // namespace zav::testing
