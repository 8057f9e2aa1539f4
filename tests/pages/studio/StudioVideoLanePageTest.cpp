/*
 * Drives the studio page with a reference video attached and checks the timeline lane, the preview
 * pane and the menus that act on them. Menu items are found by their visible title and triggered,
 * and settle() runs before the session or the widgets are read. The lane menu is built afresh for
 * a new state because its titles follow that state, while the Add menu is read from the timeline
 * that holds it. The tests that attach a clip need FFmpeg and skip without it.
 */
#include "StudioPreviewFixture.h"

#include "composition/model/StudioCatalog.h"
#include "composition/model/StudioLimits.h"
#include "controls/menus/NativeCommandMenu.h"
#include "pages/studio/NativeStudioVideoPreview.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/views/timeline/NativeStudioVideoLane.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioVideoLanePage : public StudioPreviewFixture {
protected:
    // Asks the page at every call: the lane is null before a video is attached, and may be null or
    // merely hidden after it is removed, so a kept pointer would not do.
    NativeStudioVideoLane* lane() { return page->timeline().videoLane; }
};

// The titles of a menu's actions ("-" for a separator, "!" before a disabled one).
QStringList titlesOf(const QMenu& menu) {
    QStringList titles;
    for (const QAction* action : menu.actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-")
                                         : (action->isEnabled() ? QString() : QStringLiteral("!")) + action->text());
    }
    return titles;
}

// Compares the whole text, ellipsis included, and looks at the top level only; items of a submenu
// are found by passing that submenu. Null when no title matches.
QAction* actionTitled(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

TEST_F(StudioVideoLanePage, anAttachedVideoGetsItsLaneWithAFilmStripAndItsMenu) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    shown(1440, 900);
    openSound();
    EXPECT_EQ(lane(), nullptr) << "no video, no lane";
    attachVideo();
    ASSERT_NE(lane(), nullptr);
    EXPECT_TRUE(lane()->isVisible());
    EXPECT_EQ(lane()->height(), 52);
    EXPECT_EQ(page->timeline().pinnedVideo->height(), 52);
    EXPECT_EQ(lane()->accessibleName(), QStringLiteral("Video Harbour"));
    EXPECT_EQ(lane()->frames.size(), 40U) << "the film strip of a 2 s clip";
    // Forty frames over 2 s are 0.05 s apart, so a first time of 0.025 s is the middle of its
    // slot, not the edge.
    EXPECT_NEAR(lane()->frames.front().time, 0.025, 0.001);
    EXPECT_FALSE(lane()->frames.front().image.isNull());
    EXPECT_EQ(lane()->total, page->session().videoLane().total);

    std::unique_ptr<QMenu> menu = page->makeVideoLaneMenu();
    ASSERT_NE(menu, nullptr);
    // The list covers order, separators and enabled state at once. "Hide Video" stands at index 4,
    // the place read again below once the pane is hidden.
    EXPECT_EQ(titlesOf(*menu), (QStringList{"Add", "-", "Replace Reference Video\u2026", "Start Video at Playhead",
                                            "Hide Video", "Layout", "Hear Video Sound", "-",
                                            "Remove Reference Video"}));
    // The video's sound is muted at first; the item switches it on and the menu then offers to mute it.
    const NativeStudioVideoPreview* preview = page->previewWidgets().videoPreview;
    ASSERT_TRUE(preview != nullptr && preview->sound() != nullptr);
    EXPECT_TRUE(preview->muted());
    actionTitled(*menu, QStringLiteral("Hear Video Sound"))->trigger();
    settle();
    EXPECT_FALSE(preview->muted());
    EXPECT_FALSE(preview->sound()->muted());
    ASSERT_NE(actionTitled(*page->makeVideoLaneMenu(), QStringLiteral("Mute Video Sound")), nullptr);
    // The temporary menu lives until the end of this statement, long enough for trigger(); an
    // action kept for a later statement would dangle.
    actionTitled(*page->makeVideoLaneMenu(), QStringLiteral("Mute Video Sound"))->trigger();
    settle();
    EXPECT_TRUE(preview->muted());

    // Hide Video hides the pane; a click on the lane brings it back.
    actionTitled(*menu, QStringLiteral("Hide Video"))->trigger();
    settle();
    EXPECT_TRUE(pane().isHidden());
    EXPECT_EQ(titlesOf(*page->makeVideoLaneMenu())[4], QStringLiteral("Show Video"));
    QTest::mouseClick(lane(), Qt::LeftButton, {}, QPoint(100, 20));
    settle();
    EXPECT_FALSE(pane().isHidden());

    // The start moves to the playhead; then the menu offers the beginning.
    page->session().setCue(0.5);
    actionTitled(*page->makeVideoLaneMenu(), QStringLiteral("Start Video at Playhead"))->trigger();
    settle();
    EXPECT_DOUBLE_EQ(page->session().mix().video->offset, 0.5);
    std::unique_ptr<QMenu> moved = page->makeVideoLaneMenu();
    ASSERT_NE(actionTitled(*moved, QStringLiteral("Start Video at the Beginning")), nullptr);

    // Remove takes the lane away.
    actionTitled(*moved, QStringLiteral("Remove Reference Video"))->trigger();
    settle();
    EXPECT_FALSE(page->session().mix().video);
    // Either outcome will do for the lane itself, but the pinned area must fall back to height 0
    // so that it takes no room.
    EXPECT_TRUE(lane() == nullptr || lane()->isHidden());
    EXPECT_EQ(page->timeline().pinnedVideo->height(), 0);
}

TEST_F(StudioVideoLanePage, theAddMenuPutsABlockAtTheCueAndNamesTheVideoItemByTheVideo) {
    shown(1440, 900);
    openSound();
    page->session().setCue(3.5);
    page->showAddLayerMenu();
    QMenu* menu = page->timeline().addLayerMenu.get();
    ASSERT_NE(menu, nullptr);
    // Only the popup is dismissed: the timeline still holds the menu, so its actions can be read
    // and triggered afterwards.
    NativeCommandMenu::dismissCurrent(false);
    EXPECT_EQ(titlesOf(*menu).back(), QStringLiteral("Reference Video\u2026"));
    QAction* block = actionTitled(*menu, QStringLiteral("Block"));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->menu(), nullptr);
    const QString group = QString::fromStdString(StudioCatalog::shared().blockGroups.front().title);
    QAction* tones = actionTitled(*block->menu(), group);
    ASSERT_NE(tones, nullptr);
    ASSERT_NE(tones->menu(), nullptr);
    ASSERT_FALSE(tones->menu()->actions().isEmpty());
    const std::size_t before = page->session().mix().layers.size();
    tones->menu()->actions().front()->trigger();
    settle();
    ASSERT_EQ(page->session().mix().layers.size(), before + 1);
    // The new layer is the last one, and it starts at the cue set before the menu was shown.
    EXPECT_DOUBLE_EQ(page->session().mix().layers.back().offset, 3.5);

    QAction* instrument = actionTitled(*menu, QStringLiteral("Instrument"));
    ASSERT_NE(instrument, nullptr);
    ASSERT_EQ(instrument->menu()->actions().size(), 21);
}

// The editor with a reference video, its lane over the timeline and the preview; then the Add menu of a
// sound at the 256-layer cap, light and dark side by side: studio-video-lane-page.png, for a person to look at.
TEST_F(StudioVideoLanePage, rendersTheLaneThePreviewAndTheAddMenuAtTheCap) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    NativeStudioController& studio = composedWithoutMotion(1440, 900);
    openSound();
    attachVideo();
    capture();

    StudioMix full = studio.session().mix();
    // Fills up with copies of the first layer, so the opened sound must have one. Each id takes
    // the size before the push: with one layer present the copy is "layer-1", the next "layer-2",
    // so no two copies share an id.
    while (full.layers.size() < kStudioMaxLayers) {
        StudioLayer layer = full.layers.front();
        layer.id = "layer-" + std::to_string(full.layers.size());
        full.layers.push_back(layer);
    }
    studio.session().replaceMix(full);
    settle();
    studio.showAddLayerMenu();
    QMenu* menu = studio.timeline().addLayerMenu.get();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titlesOf(*menu).front(), QStringLiteral("!This sound has all 256 layers. Remove one to add another."));
    // Events run before and after the animation step, so that what showing the menu queued and
    // what the animation queued are both done before the capture. The menu is dismissed only after
    // that, or it would be absent from the picture.
    test::runPostedEvents();
    test::advanceAnimations(400);
    test::runPostedEvents();
    capture();
    NativeCommandMenu::dismissCurrent(false);
    save(QStringLiteral("studio-video-lane-page.png"));
}

} // namespace
} // namespace zav::testing
