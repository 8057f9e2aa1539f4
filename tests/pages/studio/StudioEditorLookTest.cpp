#include "StudioLookFixture.h"

#include "pages/studio/StudioEditorWidgets.h"
#include "studio/views/NativeStudioPill.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioEditorLook : public StudioLookFixture {};

// The editor with a sound open: wide with the stored folding, wide with every section and the detail
// sliders open, then at 1,000 × 700 (the toolbar squeezed, the canvas bar given way) open and folded,
// then a blank sound's empty canvas, light and dark side by side: studio-editor.png, for a person to look at.
TEST_F(StudioEditorLook, rendersTheEditorWideAndNarrowWithSectionsFoldedAndOpen) {
    NativeStudioController& studio = composedWithoutMotion(1440, 900);

    // A sound with a wave and both lines to draw: the first catalogue kind that is not a recipe.
    const auto& kinds = StudioKind::all();
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [](const StudioKind& each) { return !each.recipe; });
    ASSERT_NE(kind, kinds.end());
    studio.openKindAsNewSound(*kind, nullptr);
    drain();
    test::runPostedEvents();
    capture(); // wide, Transitions folded as by default

    const StudioEditorWidgets& e = studio.editor();
    for (const auto& [title, section] : e.sections) {
        if (e.foldedSections.contains(title)) {
            studio.toggleInspectorSection(title);
        }
    }
    studio.toggleMoreSliders();
    test::runPostedEvents();
    capture(); // wide, every section and the detail sliders open

    window->resize(1000, 700);
    test::runPostedEvents();
    EXPECT_FALSE(e.canvasDropped.hidden.empty()) << "the narrow bar gives way";
    capture(); // narrow, open

    for (const auto& [title, section] : e.sections) {
        studio.toggleInspectorSection(title);
    }
    test::runPostedEvents();
    capture(); // narrow, every section folded

    studio.startBlankSound();
    drain();
    test::runPostedEvents();
    capture(); // narrow, a blank sound: the empty canvas offers the ways to add a layer

    save(QStringLiteral("studio-editor.png"));
}

} // namespace
} // namespace zav::testing
