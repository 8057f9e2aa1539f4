/*
 * Checks the note panel in the built page, from adding an instrument layer to drawing notes,
 * playing, recording and switching the instrument. Each test adds its layer by clicking a tile,
 * which selects the layer and opens the panel under the lanes. Clicks on the panel then change the
 * session, and the tests read the result from the mix and the transport as well as from the
 * widgets. Playback runs on the fixture's queue, so time moves when a test advances it.
 */
#include "StudioPageFixture.h"

#include "composition/model/StudioTimeUnits.h"
#include "controls/menus/NativeCommandMenu.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "platform/Uuid.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"
#include "studio/views/pianoroll/NativeStudioNotePanel.h"
#include "studio/views/timeline/NativeStudioTimelineRuler.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace zav::testing {
namespace {

class StudioNotesPanelWiring : public StudioPageFixture {
protected:
    void TearDown() override {
        // One test opens the instrument menu, which belongs to a pill of the panel, so an open
        // menu is dismissed before the page goes.
        NativeCommandMenu::dismissCurrent(false);
        StudioPageFixture::TearDown();
    }
    // A blank sound with an instrument layer added from its tile in the sources column.
    NativeStudioNotePanel& addFromTile(const char* id) {
        // The page must already be shown, as the tile takes a real mouse click. The returned panel
        // belongs to the page and is good for as long as the page lives.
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
    // Ten seconds across the editor put the click at 1.0 s well inside it, whatever the new
    // layer's own length.
    editor.setTotal(10);
    // Three quarters along the switch is the middle of its second half, the drawing tool.
    QTest::mouseClick(&panel.toolSwitch(), Qt::LeftButton, {},
                      QPoint(panel.toolSwitch().width() * 3 / 4, panel.toolSwitch().height() / 2));
    EXPECT_TRUE(editor.model().drawsNotes);
    // Counted after the tool change, so the one step expected later is the note's.
    const int undoSteps = static_cast<int>(page->session().history().history.size());
    // Six pixels below the row's top edge, so rounding to whole pixels still lands in the row of
    // pitch 60.
    const double y = editor.model().rowTop(*editor.model().rowOf(60)) + 6;
    QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(static_cast<int>(editor.model().timeToX(1.0)), static_cast<int>(y)));
    drain();
    // A copy of the layer, so the note and the length compared are from the same state.
    const StudioLayer layer = page->session().mix().layers.front();
    ASSERT_EQ(layer.sound.notes().size(), 1u);
    EXPECT_EQ(layer.sound.notes().front().pitch, 60);
    EXPECT_EQ(static_cast<int>(page->session().history().history.size()), undoSteps + 1);
    const StudioNote note = layer.sound.notes().front();
    // The length follows the note's end: a note from 1.0 s lasting 0.5 s would end the layer at
    // 1.75 s. Start and length are read back, because the editor may place the note a little off
    // the click.
    EXPECT_NEAR(layer.sound.length, note.start + note.length + 0.25, 1e-9);

    // Close hides the panel for this layer only; choosing its instrument again reopens it.
    QTest::mouseClick(&panel.closePill(), Qt::LeftButton);
    test::runPostedEvents();
    EXPECT_FALSE(panel.isVisible());
    // The same tile as before: for the instrument the selected layer already has, it shows the
    // panel again and adds no layer.
    auto* tile = page->view().findChild<NativeStudioTile*>(QStringLiteral("studioInstrument-piano"));
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    test::runPostedEvents();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(page->session().mix().layers.size(), 1u) << "the same instrument adds nothing";
}

// One play length on the page, the larger of the content's end and the composition, at most 600 s: the
// time label's length, the ruler's and the note editor's totals, the cue's limit and how long playback
// runs before it stops or comes round. The piano plays 0.5 s; a muted layer places the rest of the content.
TEST_F(StudioNotesPanelWiring, theTimeLabelTimelineNoteEditorCueAndPlaybackShareOnePlayLength) {
    reduceMotion = true;
    shown(1300, 860);
    addFromTile("piano");
    ASSERT_EQ(page->session().mix().layers.size(), 1u);
    // The layer made by the tile serves as a pattern; it is changed as a copy and put into each
    // mix built below.
    StudioLayer piano = page->session().mix().layers.front();
    piano.offset = 0;
    piano.sound.length = 0.5;
    // `length` is the play length expected. Content ending at 40 + 5 = 45 s outlasts a composition
    // of 30 s and gives 45; content ending at 705 s and a composition of 900 s are both cut to
    // 600.
    struct Case {
        const char* name;
        double placedSeconds; // the muted layer; 0: none
        double placedAt;
        double composition;
        double length;
    };
    const Case cases[] = {
        {"content shorter than the composition", 0, 0, 30, 30},
        {"a composition as short as its content", 0.6, 0, 0.6, 0.6},
        {"content longer than the composition", 5, 40, 30, 45},
        {"content past 600 s", 10, 695, 30, 600},
        {"a composition past 600 s", 0, 0, 900, 600},
    };
    const StudioEditorWidgets& e = page->editor();
    for (const Case& c : cases) {
        for (const bool looping : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (looping ? ", looping" : ""));
            StudioMix mix;
            mix.name = c.name;
            mix.compositionDuration = c.composition;
            StudioLayer instrument = piano;
            // A new id makes this a new layer to the page, so nothing kept for the last pass's
            // layer applies to it.
            instrument.id = newUuidText();
            mix.layers.push_back(instrument);
            if (c.placedSeconds > 0) {
                StudioLayer placed;
                placed.sound.kind = "custom";
                placed.sound.length = c.placedSeconds;
                placed.offset = c.placedAt;
                // Muted, so it adds no sound, yet its end still counts towards the play length.
                placed.muted = true;
                mix.layers.push_back(placed);
            }
            page->session().openMix(std::move(mix), false);
            page->showEditorPage(nullptr);
            drain();
            test::runPostedEvents();
            // The play button toggles, so it is clicked here just when something is playing; each
            // pass has to begin stopped.
            if (page->session().transport().isPlaying()) {
                QTest::mouseClick(e.playButton.data(), Qt::LeftButton, {}, e.playButton->rect().center());
            }
            ASSERT_NEAR(page->session().playLength(), c.length, 1e-9);
            // The loop choice can carry over from the pass before, and the pill toggles it, so it
            // is pressed when it differs.
            if (page->session().transport().looping != looping) {
                QTest::mouseClick(e.pill(StudioToolbarPill::loop), Qt::LeftButton);
            }
            ASSERT_EQ(page->session().transport().looping, looping);
            page->showNoteEditor();
            test::runPostedEvents();
            ASSERT_TRUE(page->notePanel() != nullptr && page->notePanel()->isVisible());

            const auto rate = page->session().document().unitsRate;
            // The expected text is made with the document's own units, so it matches whether the
            // page counts frames or seconds.
            const QString lengthText = QString::fromStdString(StudioTimeUnits::formatTime(true, rate, c.length));
            EXPECT_TRUE(e.timeLabel->text().endsWith(QStringLiteral(" / ") + lengthText)) << e.timeLabel->text().toStdString();
            EXPECT_DOUBLE_EQ(page->timeline().ruler->total(), c.length);
            EXPECT_DOUBLE_EQ(page->notePanel()->editor().model().total, c.length);
            // Far past the end on purpose: for a length of 30 s a cue of 80 comes back as 30.
            page->session().setCue(c.length + 50);
            EXPECT_DOUBLE_EQ(page->session().document().cue, c.length) << "the cue is held to the play length";

            // Played from half a second before the end: the clock runs on past the content to the end.
            page->session().setCue(c.length - 0.5);
            QTest::mouseClick(e.playButton.data(), Qt::LeftButton, {}, e.playButton->rect().center());
            ASSERT_TRUE(page->session().transport().isPlaying());
            EXPECT_DOUBLE_EQ(page->session().transport().player->duration(), c.length);
            // With a length of 30 s, playback starts at 29.5 and stands at 29.9 after this, still
            // 0.1 s short of the end.
            queue.advance(0.4);
            EXPECT_TRUE(page->session().transport().isPlaying());
            EXPECT_NEAR(page->session().playheadTime(), c.length - 0.1, 0.02);
            // Now 0.55 s have passed, 0.05 s beyond the end. Looping, the playhead is about 0.05 s
            // into the next round; otherwise playback has stopped.
            queue.advance(0.15);
            EXPECT_EQ(page->session().transport().isPlaying(), looping);
            EXPECT_EQ(e.playButton->playing(), looping);
            if (looping) {
                EXPECT_LT(page->session().playheadTime(), 0.1) << "come round to the start";
                // A loop does not end by itself, so it is stopped here before the next mix is
                // opened.
                QTest::mouseClick(e.playButton.data(), Qt::LeftButton, {}, e.playButton->rect().center());
                EXPECT_FALSE(page->session().transport().isPlaying());
            } else {
                EXPECT_NEAR(page->session().document().cue, c.length, 0.02) << "the playhead rests at the end";
            }
        }
    }
}

// Record notes starts playback with recording on; clicking it again stops both. The instrument pill opens
// the instrument menu with the layer's instrument checked, and switching there is one undo step.
TEST_F(StudioNotesPanelWiring, recordNotesAndTheInstrumentMenu) {
    shown(1300, 860);
    NativeStudioNotePanel& panel = addFromTile("guitar");
    StudioSound renamed = page->session().mix().layers.front().sound;
    // While the layer is called after its instrument the pill is hidden; another name brings it
    // out, and the menu can then be opened from it.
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
    // One pass finds both the checked entry and the one to choose; either stays null if absent,
    // and is asserted before use.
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
    // The instrument changes but the name given by hand stays, so the pill remains the place that
    // names the instrument.
    EXPECT_EQ(page->session().mix().layers.front().sound.name, "Riff");
    EXPECT_EQ(panel.instrumentPill().title(), "Violin");
}

} // namespace
} // namespace zav::testing
