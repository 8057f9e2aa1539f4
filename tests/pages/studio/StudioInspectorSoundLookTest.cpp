#include "StudioLookFixture.h"

#include "pages/studio/StudioEditorWidgets.h"
#include "studio/views/NativeStudioPill.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using StudioInspectorSoundLook = StudioLookFixture;

// The inspector's sound section of a synthesized layer with "More" open and the summary line shown, a
// recording's controls, and the preview with its strip of six variations, light and dark:
// studio-inspector-sound.png, for a person to look at.
TEST_F(StudioInspectorSoundLook, rendersTheSoundSectionARecordingAndTheVariationStrip) {
    SystemAccessibility::shared().setReduceMotion(true);
    reduceMotion = true;
    NativeStudioController& studio = make();
    showWithHeader(studio, 1440, 1100);
    queue.runPending();
    queue.advance(0.2);
    drain();

    openFirstKind();
    studio.setTimeUnits(StudioTimeUnits::seconds());
    const StudioEditorWidgets& e = studio.editor();
    studio.toggleMoreSliders();
    studio.toggleDetails();
    test::runPostedEvents();
    // The inspector's whole content, as it scrolls, from its sections down to the summary line.
    ASSERT_TRUE(e.inspectorBody);
    e.inspectorBody->adjustSize();
    captureView(*e.inspectorBody); // a synthesized sound, every detail open, the summary at the foot

    StudioMix mix;
    mix.name = "Take";
    StudioLayer layer;
    layer.sound = StudioSound::recording("Take", 2);
    layer.sound.pitchKeys = {{0, 0.5}, {1, 0.45}};
    layer.sound.trimStart = 0.4;
    layer.sound.length = 1.6;
    StudioSource source;
    source.samples.assign(96000, 0.05f);
    mix.layers = {layer};
    studio.session().openMix(std::move(mix), false, StudioSources{{layer.id, source}});
    drain();
    test::runPostedEvents();
    e.inspectorBody->adjustSize();
    captureView(*e.inspectorBody); // a recording: look, voice pitch and Start at

    openFirstKind();
    studio.toggleVariationStrip();
    test::runPostedEvents();
    ASSERT_TRUE(e.previewArea);
    ASSERT_EQ(e.variationTiles.size(), 6u);
    captureView(*e.previewArea); // the strip of six tiles under the canvas

    save(QStringLiteral("studio-inspector-sound.png"));
}

} // namespace
} // namespace zav::testing
