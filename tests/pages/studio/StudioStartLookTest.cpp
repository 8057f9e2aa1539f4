#include "StudioLookFixture.h"

#include "controls/dialogs/NativeInlineDialog.h"
#include "studio/views/NativeStudioWrap.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioStartLook : public StudioLookFixture {};

// The skeleton, Templates with the chips folded and unfolded and one group shown in full, and the close
// sheet, light and dark side by side: studio-start.png, for a person to look at.
TEST_F(StudioStartLook, rendersTheStartPageInItsStates) {
    SystemAccessibility::shared().setReduceMotion(true);
    reduceMotion = true;
    model->setStateValue("native:studio-start-section", "templates");
    NativeStudioController& studio = make();
    showWithHeader(studio, 980, 620);
    ASSERT_FALSE(studio.composed());
    capture(); // the placeholder

    queue.runPending();
    queue.advance(0.2);
    ASSERT_EQ(studio.skeleton(), nullptr);
    capture(); // Templates, chips folded

    studio.toggleMoreGroups();
    studio.toggleTemplateGroup(StudioKind::Section::interface);
    test::runPostedEvents();
    capture(); // chips unfolded, Interface in full

    studio.showStartSection(StudioChoices::StartSection::home);
    test::runPostedEvents();
    capture(); // Home, with the ways to start

    studio.openKindAsNewSound(StudioKind::all().front(), nullptr);
    StudioMix changed = studio.session().mix();
    changed.name = "Boom";
    changed.layers[0].level = 0.3;
    studio.session().replaceMix(changed);
    studio.confirmCloseStudio([](bool) {});
    ASSERT_NE(NativeInlineDialog::current(), nullptr);
    test::advanceAnimations(400);
    capture(); // the close sheet
    NativeInlineDialog::current()->finish(2);
    test::runPostedEvents();

    save(QStringLiteral("studio-start.png"));
}

// Home's sidebar while a take runs: the clock line under the Record pill, light and dark, for a person to
// look at (studio-start-recording.png).
TEST_F(StudioStartLook, rendersTheRecordClockUnderTheRecordPill) {
    NativeStudioController& studio = composedWithoutMotion(1600, 1000);
    studio.showStartSection(StudioChoices::StartSection::home);
    test::runPostedEvents();
    QWidget* record = studio.view().findChild<QWidget*>(QStringLiteral("studioRecord"));
    ASSERT_NE(record, nullptr);
    test::clickAt(*record, record->rect().center());
    queue.runPending();
    test::runPostedEvents();
    QWidget* sidebar = studio.view().findChild<QWidget*>(QStringLiteral("studioStartSidebar"));
    ASSERT_NE(sidebar, nullptr);
    captureView(*sidebar);
    save(QStringLiteral("studio-start-recording.png"));
    studio.session().toggleRecording(false); // nothing came in: nothing is kept
}

} // namespace
} // namespace zav::testing
