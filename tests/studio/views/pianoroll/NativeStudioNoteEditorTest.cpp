/*
 * Drives the piano roll editor and its panel with real pointer, key, wheel, menu and accessibility
 * events and checks what they report. The editor does not own the notes for good: it reports each
 * change through a callback, and the host is expected to hand the result back with setNotes, which
 * the tests do by hand where a later step depends on it. Time runs across at 80 points per second
 * from x = 220, and many of the expected numbers come from that. The final tests feed in extreme
 * notes and render a sheet for viewing.
 */
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"
#include "studio/views/pianoroll/NativeStudioNotePanel.h"

#include "controls/menus/NativeCommandMenu.h"
#include "design/NativePalette.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/StudioColours.h"

#include "../StudioViewsTestSupport.h"
#include "QtTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "TestNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {


// An editor in a window with an 800-point note area over 10 s, recording what it reports.
struct EditorWindow {
    // Declared before the editor, which is created as its child and deleted with it.
    QWidget window;
    NativeStudioNoteEditor* editor = new NativeStudioNoteEditor(&window);
    // Each entry holds the full list of notes and a flag: false for a live step during a gesture,
    // true for its end.
    std::vector<std::pair<std::vector<StudioNote>, bool>> changes;
    // Pitch with true when it starts sounding and false when it stops.
    std::vector<std::pair<std::int64_t, bool>> auditions;
    // The time the editor sees through its clock. It is empty until a test sets it, so recorded
    // notes get exact times instead of real ones.
    std::optional<double> now;

    explicit EditorWindow(double height = 300) {
        window.resize(1036, static_cast<int>(height));
        editor->setGeometry(0, 0, 1036, static_cast<int>(height));
        // 800 points over 10 s make 80 points per second, so a drag of 80 points moves a note by
        // one second.
        editor->setTotal(10);
        editor->onChange = [this](const std::vector<StudioNote>& notes, bool final) { changes.emplace_back(notes, final); };
        editor->onAudition = [this](std::int64_t pitch, bool on) { auditions.emplace_back(pitch, on); };
        editor->clock = [this] { return now; };
        // Keyboard focus works only in an active window, and several tests depend on it.
        test::showActive(window);
    }
    // The note must have a rectangle, as the optional is read without a check. A note at 1 s
    // lasting 0.5 s spans x 300 to 340, which puts its centre at 320.
    QPoint centre(const StudioNote& note) const {
        const StudioRect r = *editor->model().noteRect(note);
        return QPoint(static_cast<int>(r.midX()), static_cast<int>(r.midY()));
    }
    // Sends the event straight to the editor whatever has the focus, and can mark it as an
    // auto-repeat.
    void key(QEvent::Type type, Qt::Key key, bool repeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(type, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(editor, &event);
    }
};

TEST(NativeStudioNoteEditor, PointerDrawsMovesAndDeletesNotes) {
    EditorWindow w;
    w.editor->setNotes({test::testNote(60, 1, 0.5)});
    // Scrolls the pitch's row into view; otherwise the computed centre could lie outside the
    // widget.
    w.editor->centreOnNotes();
    const StudioNote note = w.editor->model().notes.front();
    const QPoint start = w.centre(note);

    // Drag one second right: live steps, then one final change.
    QTest::mousePress(w.editor, Qt::LeftButton, {}, start);
    QTest::mouseMove(w.editor, start + QPoint(80, 0));
    QTest::mouseRelease(w.editor, Qt::LeftButton, {}, start + QPoint(80, 0));
    // At least one live step and the final change. How many live steps there are is left open.
    ASSERT_GE(w.changes.size(), 2u);
    EXPECT_TRUE(w.changes.back().second);
    // Started at 1 s and dragged 80 points right, so 1 + 80 / 80 = 2 s.
    EXPECT_DOUBLE_EQ(w.changes.back().first.front().start, 2.0);
    // Taking hold of a note sounds it and letting go silences it. A purely sideways drag keeps the
    // pitch at 60.
    EXPECT_EQ(w.auditions.front(), (std::pair<std::int64_t, bool>{60, true}));
    EXPECT_EQ(w.auditions.back(), (std::pair<std::int64_t, bool>{60, false}));

    // The host writes the notes back; the Delete key removes the selected note.
    w.editor->setNotes(w.changes.back().first);
    w.changes.clear();
    QTest::keyClick(w.editor, Qt::Key_Delete);
    ASSERT_EQ(w.changes.size(), 1u);
    EXPECT_TRUE(w.changes.front().first.empty());

    // The draw tool adds a note where the grid is clicked.
    w.editor->setNotes({});
    w.editor->setDrawsNotes(true);
    w.changes.clear();
    // x is 240 points into the note area, 240 / 80 = 3 s. y is the row of the earlier note and the
    // view has not scrolled, so the pitch is 60 again.
    QTest::mouseClick(w.editor, Qt::LeftButton, {}, QPoint(220 + 240, start.y()));
    // One change for the press that adds the note and one for the release that ends the gesture.
    ASSERT_EQ(w.changes.size(), 2u);
    EXPECT_DOUBLE_EQ(w.changes.back().first.front().start, 3.0);
    EXPECT_EQ(w.changes.back().first.front().pitch, 60);
    EXPECT_TRUE(w.editor->hasFocus());
}

TEST(NativeStudioNoteEditor, KeysPlayAndRecordHeldNotes) {
    EditorWindow w;
    // Notes are stored relative to their layer, while the clock runs on the whole timeline: a key
    // pressed at 2.0 with offset 1.0 starts at 1.0.
    w.editor->setLayerOffset(1.0);
    w.editor->setRecording(true);
    w.now = 2.0;
    w.key(QEvent::KeyPress, Qt::Key_A);
    // Auto-repeat sends release and press pairs while the key stays down.
    w.now = 2.2;
    // Were this release taken as real, the note would end at 2.2 and be 0.2 s long instead of the
    // 0.5 s expected below.
    w.key(QEvent::KeyRelease, Qt::Key_A, true);
    w.key(QEvent::KeyPress, Qt::Key_A, true);
    EXPECT_EQ(w.auditions.size(), 1u) << "auto-repeat neither restarts nor ends the note";
    w.now = 2.5;
    w.key(QEvent::KeyRelease, Qt::Key_A);
    // Recorded notes are held back until the take is committed, which then reports them in one
    // change.
    w.editor->commitTake();
    ASSERT_EQ(w.changes.size(), 1u);
    EXPECT_DOUBLE_EQ(w.changes.front().first.front().start, 1.0);
    EXPECT_DOUBLE_EQ(w.changes.front().first.front().length, 0.5);

    // Ctrl+A sounds nothing and leaves the key to the window.
    w.auditions.clear();
    w.key(QEvent::KeyPress, Qt::Key_A, false, Qt::ControlModifier);
    EXPECT_TRUE(w.auditions.empty());

    // Losing the focus ends every held key.
    w.key(QEvent::KeyPress, Qt::Key_S);
    // Something else must be able to take the focus. It is declared after the window struct, so it
    // is gone before its parent window is.
    QWidget other(&w.window);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    QCoreApplication::processEvents();
    // The physical release will go to another widget from now on, so the editor has to end the
    // note itself or it would sound on.
    EXPECT_TRUE(w.editor->model().heldKeys.empty());
    EXPECT_EQ(w.auditions.back(), (std::pair<std::int64_t, bool>{62, false}));
}

TEST(NativeStudioNoteEditor, WheelScrollsRowsOrGoesToTheHost) {
    EditorWindow w;
    int offered = 0;
    // Returning true tells the editor that the host has dealt with the wheel event.
    w.editor->onScroll = [&](QWheelEvent&) {
        ++offered;
        return true;
    };
    // Starts away from the top so that scrolling up by a row is possible and not cut short.
    w.editor->model().scrollY = 500;
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        // The pixel delta is left empty, so the editor has to work from the angle, where 120 is
        // one notch of an ordinary wheel.
        QWheelEvent event(QPointF(400, 100), w.editor->mapToGlobal(QPointF(400, 100)), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.editor, &event);
    };
    wheel(QPoint(0, 120), Qt::NoModifier);
    EXPECT_DOUBLE_EQ(w.editor->model().scrollY, 500 - 14) << "one notch scrolls one row up";
    wheel(QPoint(0, 120), Qt::AltModifier);
    wheel(QPoint(0, 120), Qt::ControlModifier);
    // Mostly sideways, 120 against 10, so it belongs to the host's timeline even without a
    // modifier.
    wheel(QPoint(120, 10), Qt::NoModifier);
    // Three calls for four wheel events: the plain vertical one was not offered to the host.
    EXPECT_EQ(offered, 3);
    EXPECT_DOUBLE_EQ(w.editor->model().scrollY, 500 - 14);
}

TEST(NativeStudioNoteEditor, ContextMenuNamesTheSelection) {
    EditorWindow w;
    w.editor->setNotes({test::testNote(60, 1, 0.5), test::testNote(62, 2, 0.5), test::testNote(64, 3, 0.5)});
    w.editor->centreOnNotes();
    std::set<std::string> all;
    for (const StudioNote& note : w.editor->model().notes) {
        all.insert(note.id);
    }
    w.editor->setSelection(all);
    // x = 230 is 0.125 s, ahead of the first note at 1 s, so the menu is about the selection and
    // not about a note under the pointer.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(230, 5), w.editor->mapToGlobal(QPoint(230, 5)));
    QCoreApplication::sendEvent(w.editor, &event);
    ASSERT_NE(w.editor->contextMenu(), nullptr);
    const auto actions = w.editor->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Delete 3 Notes");
    EXPECT_EQ(actions[1]->text(), "Snap to Grid");
    // Triggered directly, without a click on the menu. Having reported the deletion is enough; the
    // notes are not written back here.
    actions[0]->trigger();
    ASSERT_FALSE(w.changes.empty());
    EXPECT_TRUE(w.changes.back().first.empty());
    // Closes the menu so that it does not stay open into the next test.
    NativeCommandMenu::dismissCurrent(false);
}

TEST(NativeStudioNoteEditor, ScreenReadersReachEveryNote) {
    EditorWindow w;
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(w.editor);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Piano notes");
    EXPECT_EQ(group->text(QAccessible::Value), "0 notes");
    EXPECT_EQ(group->childCount(), 0);

    // Given out of order on purpose. The elements come by start time: G4 and C4 at 0 s, then D4 at
    // 0.5 s.
    w.editor->setNotes({test::testNote(62, 0.5, 1.0), test::testNote(67, 0, 0.25), test::testNote(60, 0, 0.25)});
    ASSERT_EQ(group->childCount(), 3);
    EXPECT_EQ(group->child(0)->text(QAccessible::Name), "G4, at 0.00 s, 0.25 s long");
    EXPECT_EQ(group->child(2)->text(QAccessible::Name), "D4, at 0.50 s, 1.00 s long");
    // Kept as a pointer to compare identity later, since a screen reader holds on to the element
    // it is at.
    QAccessibleInterface* kept = group->child(2);

    // Deleting through an element removes exactly that note; the others keep their elements.
    QAccessibleInterface* doomed = group->child(0);
    auto* actions = doomed->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains("Delete note"));
    actions->doAction("Delete note");
    ASSERT_FALSE(w.changes.empty());
    // The element reports the deletion like any other edit, so it disappears from the tree once
    // the host writes the notes back.
    w.editor->setNotes(w.changes.back().first);
    ASSERT_EQ(group->childCount(), 2);
    // D4 moved from index 2 to 1 but must be the same object; recreating the elements would make a
    // screen reader lose its place.
    EXPECT_EQ(group->child(1), kept) << "an element keeps its identity while its note lives";
    EXPECT_EQ(group->child(0)->text(QAccessible::Name), "C4, at 0.00 s, 0.25 s long");

    // Pressing selects the note alone.
    group->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.editor->model().selection.size(), 1u);
    EXPECT_TRUE(group->child(1)->state().selected);
}

TEST(NativeStudioNoteEditor, APlayheadMoveRepaintsOnlyItsStrips) {
    EditorWindow w;
    w.editor->setPlayhead(2.0);
    // Lets the first paint happen, so the record cleared next cannot pick it up later.
    QCoreApplication::processEvents();
    w.editor->noteLayer().resetRepainted();
    w.editor->setPlayhead(2.5);
    QCoreApplication::processEvents();
    ASSERT_FALSE(w.editor->noteLayer().repaintedRegions().empty());
    int width = 0;
    for (const QRect& r : w.editor->noteLayer().repaintedRegions()) {
        width += r.width();
    }
    // The playhead moves 0.5 s, 40 points, so the old and new strips lie apart and add up to 16;
    // the limit of 20 leaves a little room. One rectangle around both would be about 48 wide and
    // fail.
    EXPECT_LE(width, 2 * 10) << "two 8-point strips, not the whole view";
}

TEST(NativeStudioNoteEditor, TheRecordingPlayheadIsRed) {
    EditorWindow w;
    w.editor->setPlayhead(5.0);
    // Draws the editor into an image and reads the pixel on the playhead: x = 220 + 5 * 80 = 620,
    // halfway down the 300-point height. There are no notes that could cover it.
    const auto probe = [&] {
        QImage image(w.editor->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        w.editor->drawNotes(painter, w.editor->rect());
        painter.end();
        return image.pixelColor(static_cast<int>(std::round(w.editor->model().timeToX(5.0))), 150);
    };
    // Both the drawn and the expected colour depend on the palette mode, so it is fixed before
    // either is resolved.
    NativePalette::setMode(NativePalette::Mode::light);
    EXPECT_EQ(probe().name(), studio_tokens::accentColour().resolve().name());
    w.editor->setRecording(true);
    EXPECT_EQ(probe().name(), studio_tokens::dangerColour().resolve().name());
}

TEST(NativeStudioNoteEditor, ThePanelFollowsItsState) {
    NativeStudioNotePanel panel;
    panel.resize(1100, 300);
    bool closed = false;
    // An optional keeps "never asked" apart from "asked to stop".
    std::optional<bool> recordAsked;
    panel.onClose = [&] { closed = true; };
    panel.onRecordNotes = [&](bool on) { recordAsked = on; };
    StudioNotePanelState state;
    state.info = *StudioInstrumentInfo::find("drums");
    state.title = "Groove";
    state.instrumentTitle = "Drum kit";
    state.kit = true;
    state.total = 10;
    state.layerLength = 4;
    panel.apply(state);
    panel.show();
    EXPECT_EQ(panel.editor().model().info().id, "drums");
    EXPECT_EQ(panel.title().text(), "Groove");
    // Of the two tips, the one for drums replaces the one for keys when the state describes a kit.
    // isVisibleTo asks about the panel alone, whether or not the panel itself is on screen.
    EXPECT_FALSE(panel.keysTip().isVisibleTo(&panel));
    EXPECT_TRUE(panel.drumsTip().isVisibleTo(&panel));
    EXPECT_TRUE(panel.instrumentPill().isVisibleTo(&panel));
    QTest::mouseClick(&panel.closePill(), Qt::LeftButton);
    EXPECT_TRUE(closed);
    QTest::mouseClick(&panel.recordPill(), Qt::LeftButton);
    // The panel asks its host to start recording; the click passes on the wanted state.
    EXPECT_EQ(recordAsked, true);
    // The second choice of the switch is the draw tool, and choosing it reaches the editor's model
    // directly.
    panel.toolSwitch().select(1);
    EXPECT_TRUE(panel.editor().model().drawsNotes);
}

// Notes at NaN or 1e9 s, pitch 200, velocity −5 and 600 of them, in a 1-point editor and a normal one:
// drawing, hit tests and screen readers stay calm.
TEST(NativeStudioNoteEditor, HostileNotesAndATinyEditorDrawCalmly) {
    std::vector<StudioNote> notes{test::testNote(60, std::numeric_limits<double>::quiet_NaN(), 1), test::testNote(60, 1e9, 1),
                                  test::testNote(200, 1, 1), test::testNote(60, 1, 1, -5)};
    for (int i = 0; i < 600; ++i) {
        // Pitches cycle through 21 to 108, so the 600 notes spread over 88 rows, starting 0.01 s
        // apart.
        notes.push_back(test::testNote(21 + i % 88, i * 0.01, 0.05));
    }
    for (const QSize size : {QSize(1, 1), QSize(1036, 300)}) {
        NativeStudioNoteEditor editor;
        editor.resize(size);
        editor.setTotal(10);
        editor.setNotes(notes);
        // NaN compares false with everything, so a range check written the usual way can let it
        // through; drawing has to cope with it.
        editor.setPlayhead(std::numeric_limits<double>::quiet_NaN());
        editor.centreOnNotes();
        QImage image(QSize(std::max(size.width(), 1), std::max(size.height(), 1)), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        editor.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&editor);
        // 4 + 600 notes minus two: the one at NaN and pitch 200, which has no row. Those at 1e9 s
        // and with velocity -5 still count.
        EXPECT_EQ(group->childCount(), 602) << "every note but the one without a row and the one at NaN";
        QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(size.width() / 2, size.height() / 2));
        // Centring on these notes, even in a height of one point, must not leave NaN or infinity
        // in the scroll position, as that would carry into later drawing.
        EXPECT_TRUE(std::isfinite(editor.model().scrollY));
    }
}

// What the piano roll looks like, light beside dark: a melodic roll with notes, a selection, a marquee,
// held keys and the red recording playhead, and a drum kit with its letters. studio-piano-roll.png.
TEST(NativeStudioNoteEditorLook, rendersTheRollAndTheKit) {
    QWidget sheet;
    sheet.resize(1000, 560);
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* melodic = new NativeStudioNotePanel;
    auto* kit = new NativeStudioNotePanel;
    column->addWidget(melodic, 3);
    column->addWidget(kit, 2);
    sheet.show();

    StudioNotePanelState piano;
    piano.info = *StudioInstrumentInfo::find("piano");
    piano.title = "Melody";
    piano.instrumentTitle = "Piano";
    piano.total = 8;
    piano.layerOffset = 0.5;
    piano.layerLength = 5;
    piano.colour = 3;
    // Velocities run from 127 down to 10, so the sheet shows how loudness changes a note's look;
    // the last note uses the helper's default.
    piano.notes = {test::testNote(60, 0, 0.5, 127), test::testNote(64, 0.5, 0.5, 96), test::testNote(67, 1.0, 1.0, 60),
                   test::testNote(72, 2.0, 0.25, 10), test::testNote(62, 2.5, 1.5, 110), test::testNote(65, 4.0, 0.125)};
    melodic->apply(piano);
    StudioNotePanelState drums;
    drums.info = *StudioInstrumentInfo::find("drums");
    drums.title = "Drum kit";
    drums.instrumentTitle = "Drum kit";
    drums.instrumentPillHidden = true;
    drums.kit = true;
    drums.total = 8;
    drums.layerLength = 4;
    for (int i = 0; i < 8; ++i) {
        // The two drums alternate on the half seconds with a third sound between them: 36 at 0, 42
        // at 0.25, 38 at 0.5, 42 at 0.75. The last note ends at 3.875 s, inside the 4 s layer.
        drums.notes.push_back(test::testNote(i % 2 == 0 ? 36 : 38, i * 0.5, 0.125));
        drums.notes.push_back(test::testNote(42, i * 0.5 + 0.25, 0.125));
    }
    kit->apply(drums);
    test::runPostedEvents();
    // Centring depends on the editor's height, so the layout has to settle first.
    sheet.layout()->activate();
    melodic->editor().centreOnNotes();
    kit->editor().centreOnNotes();

    NativeStudioNoteEditor& roll = melodic->editor();
    // The ids are those of the notes handed to apply, so the local state can still name the second
    // and fifth note.
    roll.setSelection({piano.notes[1].id, piano.notes[4].id});
    // The marquee and the held keys are written into the model directly, as a still picture has no
    // gesture in progress to produce them.
    roll.model().marqueeRect = StudioRect{roll.model().timeToX(2.2), roll.model().rowTop(*roll.model().rowOf(66)), 140, 40};
    roll.model().heldKeys = {{1, 60}, {2, 63}};
    melodic->setRecording(true);
    roll.setPlayhead(3.2);
    kit->editor().model().heldKeys = {{3, 38}};
    kit->editor().setPlayhead(1.6);

    EXPECT_TRUE(test::saveLookSheet(sheet, "studio-piano-roll"));
    // No key was really pressed, so no release will come to clear these; they are removed before
    // the panels are destroyed.
    roll.model().heldKeys.clear();
    kit->editor().model().heldKeys.clear();
}

} // namespace
} // namespace zav
