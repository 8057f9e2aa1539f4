#include "StudioLookFixture.h"
#include "StudioTimelineFixture.h"

#include "controls/menus/NativeCommandMenu.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/timeline/NativeStudioLanesBackground.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioTimelineLook : public StudioLookFixture {};

// Six layers (the second soloed, the third muted, the fourth with its details open), named markers and a
// zoomed ruler, then the timeline's context menu open over the lanes, light and dark side by side:
// studio-timeline-page.png, for a person to look at.
TEST_F(StudioTimelineLook, rendersSixLanesMarkersAZoomedRulerAndTheMenu) {
    NativeStudioController& studio = composedWithoutMotion(1440, 900);

    studio.session().openMix(sixLayerMix(), false);
    studio.showEditorPage(nullptr);
    drain();
    StudioPageSession& session = studio.session();
    session.toggleSolo(session.mix().layers[1].id);
    session.toggleLayerDetails(session.mix().layers[3].id);
    session.selectLayer(session.mix().layers[0].id);
    drain();
    if (NativeStudioSplitView* workspace = studio.editor().workspaceSplit) {
        workspace->setSizes({480, 360});
    }
    test::runPostedEvents();
    capture(); // the whole timeline
    studio.setTimelineSpan(0.05, 0.45);
    test::runPostedEvents();
    const StudioTimelineWidgets& t = studio.timeline();
    ASSERT_NE(t.background, nullptr);
    std::unique_ptr<QMenu> menu = studio.timelineMenuAt(2.5);
    ASSERT_NE(menu, nullptr);
    presentActionsMenu(*menu, *t.background, t.background->mapTo(t.background->window(), QPoint(600, 20)), false,
                       NativeInputOrigin::pointer);
    test::runPostedEvents();
    test::advanceAnimations(400); // the menu's fade
    test::runPostedEvents();
    capture(); // zoomed in, the menu open near a marker

    NativeCommandMenu::dismissCurrent(false);
    save(QStringLiteral("studio-timeline-page.png"));
}

} // namespace
} // namespace zav::testing
