#include "StudioPreviewFixture.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioPreviewLook : public StudioPreviewFixture {};

// A 16:9 test pattern right of the sound, left, above (a narrow page) and below; the video hidden; the AI
// dock open; and a narrow page with the sources in place of the inspector, light and dark side by side:
// studio-preview.png, for a person to look at.
TEST_F(StudioPreviewLook, rendersTheVideoInEachPlaceTheDockAndTheNarrowColumns) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    NativeStudioController& studio = composedWithoutMotion(1440, 900);
    openSound();
    attachVideo();
    capture(); // right

    studio.chooseVideoPlacement(StudioVideoPlace::left);
    settle();
    capture();

    window->resize(900, 900);
    settle();
    studio.chooseVideoPlacement(StudioVideoPlace::right); // does not fit: above
    settle();
    capture();

    window->resize(1440, 900);
    settle();
    studio.chooseVideoPlacement(StudioVideoPlace::below);
    settle();
    capture();

    studio.toggleVideoPreview();
    settle();
    capture(); // the pane hidden

    studio.toggleVideoPreview();
    studio.chooseVideoPlacement(StudioVideoPlace::right);
    studio.showAIDock(true);
    auto* panel = new QLabel(QStringLiteral("AI panel"));
    panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panel->setContentsMargins(16, 16, 16, 16);
    studio.dockAIPanel(*panel);
    settle();
    capture(); // the AI dock

    studio.showAIDock(false);
    settle();
    window->resize(900, 900);
    settle();
    ASSERT_LT(editor().columnsSplit->width(), 914);
    editor().pill(StudioToolbarPill::sources)->performPress();
    settle();
    capture(); // the sources in place of the inspector

    save(QStringLiteral("studio-preview.png"));
}

} // namespace
} // namespace zav::testing
