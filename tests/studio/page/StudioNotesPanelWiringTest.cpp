#include "StudioPageFixture.h"

#include "controls/menus/NativeCommandMenu.h"
#include "studio/page/StudioEditorWidgets.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"
#include "studio/views/pianoroll/NativeStudioNotePanel.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioNotesPanelWiring : public StudioPageFixture {
protected:
    void TearDown() override {
        NativeCommandMenu::dismissCurrent(false);
        StudioPageFixture::TearDown();
    }
    // A blank sound with an instrument layer added from its tile in the sources column.
    NativeStudioNotePanel& addFromTile(const char* id) {
        page->startBlankSound();
        test::runPostedEvents();
        auto* tile = page->view().findChild<NativeStudioTile*>(QStringLiteral("studioInstrument-") + id);
        EXPECT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        drain();
        test::runPostedEvents();
        return *page->notePanel();
    }
};

// A click on an instrument tile adds a layer whose piano roll opens under the lanes; notes drawn there
// land in the layer as one undo step and the layer ends a quarter second after them.
TEST_F(StudioNotesPanelWiring, aTileAddsAnInstrumentLayerWhoseNotesAreEdited) {
    shown(1300, 860);
    NativeStudioNotePanel& panel = addFromTile("piano");
    ASSERT_EQ(page->session().mix().layers.size(), 1u);
    EXPECT_TRUE(page->session().mix().layers.front().sound.isInstrument());
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.title().text(), "Piano");
    EXPECT_FALSE(panel.instrumentPill().isVisible()) << "the title already names the instrument";

    NativeStudioNoteEditor& editor = panel.editor();
    ASSERT_GT(editor.height(), 100);
    editor.setTotal(10);
    QTest::mouseClick(&panel.toolSwitch(), Qt::LeftButton, {},
                      QPoint(panel.toolSwitch().width() * 3 / 4, panel.toolSwitch().height() / 2));
    EXPECT_TRUE(editor.model().drawsNotes);
    const int undoSteps = static_cast<int>(page->session().history().history.size());
    const double y = editor.model().rowTop(*editor.model().rowOf(60)) + 6;
    QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(static_cast<int>(editor.model().timeToX(1.0)), static_cast<int>(y)));
    drain();
    const StudioLayer layer = page->session().mix().layers.front();
    ASSERT_EQ(layer.sound.notes().size(), 1u);
    EXPECT_EQ(layer.sound.notes().front().pitch, 60);
    EXPECT_EQ(static_cast<int>(page->session().history().history.size()), undoSteps + 1);
    const StudioNote note = layer.sound.notes().front();
    EXPECT_NEAR(layer.sound.length, note.start + note.length + 0.25, 1e-9);

    // Close hides the panel for this layer only; choosing its instrument again reopens it.
    QTest::mouseClick(&panel.closePill(), Qt::LeftButton);
    test::runPostedEvents();
    EXPECT_FALSE(panel.isVisible());
    auto* tile = page->view().findChild<NativeStudioTile*>(QStringLiteral("studioInstrument-piano"));
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    test::runPostedEvents();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(page->session().mix().layers.size(), 1u) << "the same instrument adds nothing";
}

// Record notes starts playback with recording on; clicking it again stops both. The instrument pill opens
// the instrument menu with the layer's instrument checked, and switching there is one undo step.
TEST_F(StudioNotesPanelWiring, recordNotesAndTheInstrumentMenu) {
    shown(1300, 860);
    NativeStudioNotePanel& panel = addFromTile("guitar");
    StudioSound renamed = page->session().mix().layers.front().sound;
    renamed.name = "Riff";
    page->session().updateSelectedLayer(renamed, true, false);
    test::runPostedEvents();
    ASSERT_TRUE(panel.instrumentPill().isVisible());
    EXPECT_EQ(panel.instrumentPill().title(), "Guitar");

    QTest::mouseClick(&panel.recordPill(), Qt::LeftButton);
    EXPECT_TRUE(page->session().transport().noteRecording);
    EXPECT_TRUE(panel.recordPill().isOn());
    EXPECT_TRUE(panel.editor().model().recording);
    QTest::mouseClick(&panel.recordPill(), Qt::LeftButton);
    EXPECT_FALSE(page->session().transport().noteRecording);
    EXPECT_FALSE(panel.editor().model().recording);

    QTest::mouseClick(&panel.instrumentPill(), Qt::LeftButton);
    auto* menu = panel.instrumentPill().findChild<QMenu*>(QStringLiteral("studioInstrumentMenu"));
    ASSERT_NE(menu, nullptr);
    QAction* checked = nullptr;
    QAction* violin = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isChecked()) {
            checked = action;
        }
        if (action->text() == "Violin") {
            violin = action;
        }
    }
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text(), "Guitar");
    ASSERT_NE(violin, nullptr);
    violin->trigger();
    drain();
    test::runPostedEvents();
    EXPECT_EQ(page->session().mix().layers.front().sound.instrument->instrument, "violin");
    EXPECT_EQ(page->session().mix().layers.front().sound.name, "Riff");
    EXPECT_EQ(panel.instrumentPill().title(), "Violin");
}

} // namespace
} // namespace zav::testing
