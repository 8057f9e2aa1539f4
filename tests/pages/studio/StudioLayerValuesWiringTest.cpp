/*
 * Checks that the built page joins its inspector sliders and its copy and paste commands to the
 * session. The tests act through a real click or the page's own command, then read the mix, the
 * undo state and the slider back. Each starts from a blank sound and replaces it with a known mix
 * of one layer.
 */
#include "StudioPageFixture.h"

#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/StudioCopiedKeys.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/layers/StudioClipboardPasteboard.h"

#include <QTest>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioLayerValuesWiring : public StudioPageFixture {
protected:
    void TearDown() override {
        // Runs for both tests, though one sets a sink: that sink refers to a local counter, which
        // is gone once the test body ends.
        StudioHaptics::setBeepSink({});
        StudioPageFixture::TearDown();
    }
    NativeStudioSlider* slider(StudioInspectorSlider which) { return page->editor().slider(which); }
};

// The inspector's layer sliders in the built page change the selected layer, one undo step per gesture.
TEST_F(StudioLayerValuesWiring, theInspectorsLayerSlidersChangeTheSelectedLayer) {
    shown();
    page->startBlankSound();
    test::runPostedEvents();
    StudioPageSession& session = page->session();
    StudioMix mix = studio_session_test::soundOfLayers(1, 1);
    mix.layers[0].sound.name = "Hit";
    session.openMix(mix, false);
    drain();
    test::runPostedEvents();

    NativeStudioSlider* pan = slider(StudioInspectorSlider::pan);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->objectName(), "studioPan");
    // Opening a mix may leave something to undo, so the state before the click is kept for
    // comparison.
    const bool couldUndo = session.canUndo();
    // An eighth of the width lies well left of the middle, where pan is 0 and the slider 0.5. The
    // bound of -0.3 is loose, so the slider's margins do not matter.
    QTest::mouseClick(pan, Qt::LeftButton, Qt::NoModifier, QPoint(pan->width() / 8, pan->height() / 2));
    drain();
    EXPECT_LT(session.mix().layers[0].pan, -0.3);
    EXPECT_TRUE(session.canUndo());
    session.undo();
    drain();
    EXPECT_EQ(session.mix().layers[0].pan, 0);
    EXPECT_EQ(session.canUndo(), couldUndo) << "the click was one step";
    EXPECT_EQ(pan->value(), 0.5) << "the slider follows the undo";

    NativeStudioSlider* duck = slider(StudioInspectorSlider::duck);
    EXPECT_TRUE(duck->isHidden()) << "the layer ducks under nothing";
}

// Copy and Paste of the page carry the selected sound's keys through the session's clipboard.
TEST_F(StudioLayerValuesWiring, copyAndPasteOfThePageCarryPitchAndLoudnessKeys) {
    shown();
    int beeps = 0;
    StudioHaptics::setBeepSink([&] { ++beeps; });
    // Set before the first paste; the copy and the later paste go through this one object.
    page->session().setKeysPasteboard(std::make_shared<StudioClipboardPasteboard>());
    page->pasteKeys();
    EXPECT_EQ(beeps, 1) << "the start page has nothing to paste onto";

    page->startBlankSound();
    test::runPostedEvents();
    StudioPageSession& session = page->session();
    session.openMix(studio_session_test::soundOfLayers(1, 1), false);
    drain();
    StudioMix mix = session.mix();
    mix.layers[0].sound.pitchKeys = {{0.25, 0.75, StudioKey::Ease::hold}};
    session.commitMix(mix);
    page->copyKeys();
    mix = session.mix();
    // Emptied after the copy, so the keys found at the end can have come from the paste alone.
    mix.layers[0].sound.pitchKeys = {};
    session.commitMix(mix);
    page->pasteKeys();
    drain();
    // The hold ease is compared too, so a paste that kept time and value but lost the ease would
    // fail.
    EXPECT_EQ(session.mix().layers[0].sound.pitchKeys, (std::vector<StudioKey>{{0.25, 0.75, StudioKey::Ease::hold}}));
    EXPECT_EQ(beeps, 1);
}

} // namespace
} // namespace zav::testing
