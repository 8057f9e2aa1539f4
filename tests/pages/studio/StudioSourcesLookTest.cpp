/*
 * Renders the sources column in four states and saves the pictures as one image for a person to
 * judge, while a few expectations make sure each state was really reached. Each state is set up
 * through the column or the session, settled, and then captured in light and dark, so the order of
 * the steps decides the order of the shots. The recordings are real files in the shared folder and
 * are removed after the test.
 */
#include "StudioLookFixture.h"

#include "TestSounds.h"
#include "composition/store/StudioFolders.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeSearchField.h"
#include "pages/studio/NativeStudioSourcesColumn.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioTile.h"

#include <QMenu>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace zav::testing {
namespace {

class StudioSourcesLook : public StudioLookFixture {
protected:
    void TearDown() override {
        StudioLookFixture::TearDown();
        for (const auto& file : made_) {
            std::filesystem::remove(file);
        }
    }
    // The column and the strip of window right of it, where its menu opens, light and dark.
    void captureColumn(QWidget& column) {
        // The 240 extra pixels on the right leave room for the tile menu, which opens beyond the
        // column's edge. Every state uses the same area, so the shots match in size.
        const QRect area(column.mapTo(window.get(), QPoint()), QSize(column.width() + 240, column.height()));
        for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
            NativePalette::setMode(mode);
            NativePalette::repaintAllWindows();
            test::runPostedEvents();
            shots_.push_back(window->grab(area).toImage());
        }
        // The palette mode is global, so light is restored for the next state and for tests that
        // follow.
        NativePalette::setMode(NativePalette::Mode::light);
        NativePalette::repaintAllWindows();
        test::runPostedEvents();
    }
    // Writes 36000 samples at 48000 a second, three quarters of a second. The pitch differs per
    // file and secondsAgo sets its place in the list, newest first.
    void record(const std::string& name, double hz, int secondsAgo) {
        const std::filesystem::path folder = studioRecordingsFolder();
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / name;
        ASSERT_TRUE(test_sounds::writeSound(file, test_sounds::sine(1, 36000, 48000, hz, 0.6F), 48000,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(secondsAgo));
        made_.push_back(file);
    }
    // Rounds are repeated until none of the three queues ran anything, because a job on one may
    // post to another. Posted events come last, so the widgets take in the results before a
    // capture.
    void settle() {
        while (background.runPending() + utility.runPending() + queue.runPending() > 0) {
        }
        test::runPostedEvents();
    }

    std::vector<std::filesystem::path> made_;
};

// Blocks with a folded and an expanded group and "Show all" pills; a search with its matches; the
// recordings tab; a tile menu open over a previewing tile. studio-sources.png, for a person to look at.
TEST_F(StudioSourcesLook, rendersBlocksASearchTheRecordingsAndATileMenu) {
    NativeStudioController& studio = composedWithoutMotion(1400, 900);
    studio.startBlankSound();
    settle();
    NativeStudioSourcesColumn* sources = studio.sourcesColumn();
    ASSERT_NE(sources, nullptr);
    ASSERT_GE(sources->groups().size(), 4u);

    // Group 1 is folded and group 2 expanded, so one picture shows both states.
    sources->toggleBlockGroup(sources->groups()[1].title);
    sources->toggleGroupExpanded(sources->groups()[2].title);
    settle();
    EXPECT_TRUE(sources->heading(1)->folded());
    captureColumn(*sources);

    sources->search()->setText(QStringLiteral("rise"));
    settle();
    captureColumn(*sources);

    // Cleared before the tab is changed, since a search belongs to "Blocks" and moves the column
    // there.
    sources->search()->clear();
    record("Door slam.wav", 120, 10);
    record("Footsteps on gravel.wav", 220, 20);
    record("Room tone.wav", 60, 30);
    sources->tabs()->select(1);
    settle();
    ASSERT_EQ(sources->recordingTiles().size(), 3u);
    captureColumn(*sources);

    sources->tabs()->select(0);
    sources->toggleBlockGroup(sources->groups()[1].title); // unfolded again for the next shot
    settle();
    const StudioKind& block = StudioKind::blocks().front();
    NativeStudioTile* tile = sources->tile(block.id);
    ASSERT_NE(tile, nullptr);
    // The preview starts before the menu opens, so the last picture shows the tile's mark beneath
    // it.
    studio.session().toggleKindPreview(block);
    settle();
    EXPECT_TRUE(tile->previewing());
    std::unique_ptr<QMenu> menu = sources->makeTileMenu(block, tile);
    presentActionsMenu(*menu, *tile, tile->mapTo(tile->window(), tile->rect().center()), false,
                       NativeInputOrigin::pointer);
    test::runPostedEvents();
    // Moves the menu's opening animation on, so that it is not caught halfway.
    test::advanceAnimations(400);
    test::runPostedEvents();
    captureColumn(*sources);
    NativeCommandMenu::dismissCurrent(false);
    studio.session().stopKindPreview();

    save(QStringLiteral("studio-sources.png"));
}

} // namespace
} // namespace zav::testing
