/*
 * Drives the note editor's model without a window: the tests set its public fields, send it mouse
 * and key events in points and key codes, and then read back notes, selection, takes and reported
 * callbacks. A harness fixes the geometry at 80 points per second with time 0 at x = 220, so most
 * expected numbers follow from that scale. Gestures need their order: a press decides between
 * move, resize, marquee and drawing, drags update it, and the release ends it. Recording likewise
 * runs from key down through key up to commitTake, with times read from a clock the test sets.
 */
#include "studio/viewcore/StudioNoteEditorModel.h"

#include "TestNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace zav {
namespace {

using Model = StudioNoteEditorModel;
using test::testNote;

// The id must name a known instrument, because the result of find is dereferenced unchecked. Tests
// that need another range copy the returned info and change the copy.
const StudioInstrumentInfo& instrument(std::string_view id) {
    return *StudioInstrumentInfo::find(id);
}


// An editor 1,036 points wide (an 800-point note area) over 10 s of timeline, recording what it reports.
struct NoteEditorHarness {
    Model model;
    // Each report is kept with its final flag, so a test can tell the steps during a drag (false)
    // from the change that completes a gesture (true).
    std::vector<std::pair<std::vector<StudioNote>, bool>> changes;
    std::vector<std::pair<std::int64_t, bool>> auditions;
    int limits = 0;
    int beeps = 0;
    // What the model's clock returns. It stays empty until a test sets it, and recording tests
    // move it forward by hand between events.
    std::optional<double> now;

    explicit NoteEditorHarness(double height = 400) {
        model.setBounds(1036, height);
        model.total = 10;
        // The callbacks capture this harness by address, so it must stay where it was built: a
        // copy's model would still report into the original's vectors.
        model.onChange = [this](const std::vector<StudioNote>& notes, bool final) { changes.emplace_back(notes, final); };
        model.onAudition = [this](std::int64_t pitch, bool on) { auditions.emplace_back(pitch, on); };
        model.onLimit = [this] { ++limits; };
        model.onBeep = [this] { ++beeps; };
        model.clock = [this] { return now; };
    }
    // The centre of a note's rectangle.
    std::pair<double, double> centre(const StudioNote& note) const {
        // Works only for a note that has a rectangle, meaning a pitch with a row and a finite
        // time, since the optional is dereferenced unchecked.
        const StudioRect r = *model.noteRect(note);
        return {r.midX(), r.midY()};
    }
    // The letter chooses the pitch, while the code identifies the key when it is released: keyUp
    // receives only the code, so a test must pass the same one to both.
    Model::Key key(std::string letter, std::uint32_t code, bool repeat = false) const {
        Model::Key k;
        k.letter = std::move(letter);
        k.code = code;
        k.autoRepeat = repeat;
        return k;
    }
};

TEST(StudioNoteEditorModel, DegenerateAxesNeverDivideByZero) {
    NoteEditorHarness h;
    h.model.total = 0;
    h.model.spanLower = 0.5;
    h.model.spanUpper = 0.5;
    // total counts as 0.001 and the empty span as 0.0001: 0.0005 s lies at the span's start, 0.0006 s a
    // whole note area width (800 pt) further on.
    EXPECT_DOUBLE_EQ(h.model.timeToX(0.0005), 220);
    // 0.0006 s is 0.6 of the total, 0.1 past the span's start. Divided by 0.0001 that is 1,000
    // note area widths, or 800,000 points, hence the looser tolerance.
    EXPECT_NEAR(h.model.timeToX(0.0006), 220 + 800 * (0.1 / 0.0001), 1e-3);
    h.model.setBounds(1, 1);
    EXPECT_DOUBLE_EQ(h.model.noteArea().width, 1) << "a note area narrower than 1 pt counts as 1 pt";
    EXPECT_TRUE(std::isfinite(h.model.xToTime(500)));
}

TEST(StudioNoteEditorModel, NoteRectanglesAndRows) {
    NoteEditorHarness h;
    // Melodic: 14-pt rows, 12-pt notes one point below the row's top, at least 4 pt wide.
    const StudioNote shortNote = test::testNote(108, 1.0, 0.001);
    const StudioRect r = *h.model.noteRect(shortNote);
    EXPECT_DOUBLE_EQ(r.width, 4);
    EXPECT_DOUBLE_EQ(r.y, 1);
    EXPECT_DOUBLE_EQ(r.height, 12);
    EXPECT_DOUBLE_EQ(r.x, 220 + 80);
    EXPECT_FALSE(h.model.noteRect(test::testNote(200, 0, 1))) << "pitch 200 has no row";
    EXPECT_FALSE(h.model.noteRect(test::testNote(60, std::numeric_limits<double>::quiet_NaN(), 1)));

    // Kits: six lanes share the height, at least 30 pt each; a kit note is rowHeight − 9 high.
    const std::pair<double, double> cases[] = {{120, 30}, {600, 100}, {1, 30}};
    for (const auto& [height, row] : cases) {
        NoteEditorHarness kit(height);
        kit.model.setInfo(instrument("drums"));
        EXPECT_DOUBLE_EQ(kit.model.rowHeight(), row) << height;
        EXPECT_DOUBLE_EQ(kit.model.noteRect(test::testNote(36, 0, 1))->height, row - 9) << height;
    }
}

TEST(StudioNoteEditorModel, SnapTimeFollowsTheMixGridAndMarkers) {
    NoteEditorHarness h;
    h.model.tempo = 10; // counts as 30: sixteenths of 0.5 s
    EXPECT_DOUBLE_EQ(h.model.sixteenth(), 0.5);
    h.model.tempo = 120;
    h.model.layerOffset = 1.1;
    // Layer time 0.3 is mix time 1.4, or 11.2 sixteenths of 0.125 s. It rounds to 11, mix time
    // 1.375, which is 0.275 after the layer's start. Snapping in layer time would give 0.25
    // instead.
    EXPECT_NEAR(h.model.snapTime(false, 0.3), 0.275, 1e-12) << "the grid belongs to the mix";
    EXPECT_DOUBLE_EQ(h.model.snapTime(true, 0.3), 0.3) << "Alt only clamps";
    EXPECT_DOUBLE_EQ(h.model.snapTime(true, 50), 10 - 1.1);
    EXPECT_DOUBLE_EQ(h.model.snapTime(true, -2), 0);

    // Markers attract within 6 pt (80 pt per second here: 0.075 s), only after the layer start; the first
    // of two equally near ones wins.
    h.model.layerOffset = 1.0;
    h.model.markers = {2.05, 1.95};
    // Layer time 1.0 is mix time 2.0, and both markers lie 0.05 s away, 4 points and so within
    // reach. The result is turned back into layer time: 2.05 − 1.0.
    EXPECT_DOUBLE_EQ(h.model.snapTime(false, 1.0), 1.05);
    h.model.markers = {2.2};
    EXPECT_DOUBLE_EQ(h.model.snapTime(false, 1.0), 1.0) << "16 pt away: the grid";
    // This marker is only 3.2 points from the layer's start, well within reach, but snapping to it
    // would give the negative layer time −0.04.
    h.model.markers = {0.96};
    EXPECT_DOUBLE_EQ(h.model.snapTime(false, 0.0), 0.0) << "a marker before the layer does not attract";
}

TEST(StudioNoteEditorModel, CentreOnNotesTakesTheUpperMedian) {
    NoteEditorHarness h(100);
    h.model.notes = {test::testNote(40, 0, 1), test::testNote(50, 1, 1)};
    h.model.centreOnNotes();
    // With two notes the upper one, pitch 50, is the median. Its row is 108 − 50 = 58, and
    // subtracting half of the 100-point height puts that row's top at the middle: 812 − 50 = 762.
    EXPECT_DOUBLE_EQ(h.model.scrollY, 14.0 * static_cast<double>(*h.model.rowOf(50)) - 50);

    Model narrow;
    StudioInstrumentInfo low = instrument("piano");
    low.id = "low";
    low.low = 28;
    low.high = 59;
    narrow.setBounds(500, 100);
    // The scroll starts far beyond the content so that the clamp shows. Pitches 28 to 59 make 32
    // rows, 448 points, of which 100 are visible, leaving 348 as the largest scroll.
    narrow.scrollY = 5000;
    narrow.setInfo(low);
    EXPECT_DOUBLE_EQ(narrow.scrollY, 32 * 14 - 100) << "60 has no row: only the clamp";

    // The same instrument again keeps octave and scroll.
    h.model.octave = 6;
    h.model.scrollY = 33;
    h.model.setInfo(instrument("piano"));
    EXPECT_EQ(h.model.octave, 6);
    EXPECT_DOUBLE_EQ(h.model.scrollY, 33);
}

TEST(StudioNoteEditorModel, ShiftClickTogglesWithoutDragOrSound) {
    NoteEditorHarness h;
    // Many tests use pitch 100 because its row 8 starts at y = 112 and so lies inside the
    // 400-point view without scrolling.
    h.model.notes = {test::testNote(100, 1, 1), test::testNote(100, 3, 1)};
    const auto [x, y] = h.centre(h.model.notes[0]);
    h.model.mouseDown(x, y, {.shift = true});
    EXPECT_EQ(h.model.selection, std::set<std::string>{h.model.notes[0].id});
    // With no drag begun, the release has nothing to finish, which is why neither a change nor a
    // sound is reported below.
    EXPECT_FALSE(h.model.drag);
    h.model.mouseUp();
    h.model.mouseDown(x, y, {.shift = true});
    EXPECT_TRUE(h.model.selection.empty());
    EXPECT_TRUE(h.auditions.empty());
    EXPECT_TRUE(h.changes.empty());
}

TEST(StudioNoteEditorModel, MarqueeAddsToAShiftBaseAndDraggingBackUnselects) {
    NoteEditorHarness h;
    h.model.notes = {test::testNote(100, 1, 0.5), test::testNote(100, 3, 0.5), test::testNote(100, 5, 0.5)};
    h.model.selection = {h.model.notes[2].id};
    const double y = h.centre(h.model.notes[0]).second;
    // x = 230 is 0.125 s, empty ground left of the first note. Shift at the press keeps the third
    // note as the base; the drags that follow carry no modifiers and still keep it.
    h.model.mouseDown(230, y, {.shift = true});
    h.model.mouseDragged(h.model.timeToX(3.2), y + 2, {});
    EXPECT_EQ(h.model.selection.size(), 3u);
    // The selection is worked out afresh from the base and the current rectangle. The second note
    // leaves it once the rectangle ends at 1.2 s, while the third stays although the rectangle
    // never reached it.
    h.model.mouseDragged(h.model.timeToX(1.2), y + 2, {});
    EXPECT_EQ(h.model.selection, (std::set<std::string>{h.model.notes[0].id, h.model.notes[2].id}));
    h.model.mouseUp();
    EXPECT_FALSE(h.model.marqueeRect);

    h.model.mouseDown(230, y, {});
    EXPECT_TRUE(h.model.selection.empty()) << "a plain marquee replaces the selection";
    h.model.mouseUp();
}

TEST(StudioNoteEditorModel, HitTargetsAndResizeZones) {
    NoteEditorHarness h;
    // A note 2 pt wide (its rectangle is 4 pt) and 12 high answers in the 20 × 20 box around it.
    h.model.notes = {test::testNote(100, 1, 0.025)};
    const StudioRect r = *h.model.noteRect(h.model.notes[0]);
    ASSERT_DOUBLE_EQ(r.width, 4);
    // The box reaches 10 points from the centre in each direction, so 9.9 hits even diagonally and
    // 10.5 misses.
    EXPECT_TRUE(h.model.noteAt(r.midX() + 9.9, r.midY() + 9.9));
    EXPECT_FALSE(h.model.noteAt(r.midX() + 10.5, r.midY()));

    // A 100-pt note: one point beyond each end, four above and below.
    h.model.notes = {test::testNote(100, 1, 1.25)};
    const StudioRect wide = *h.model.noteRect(h.model.notes[0]);
    // The corner itself still counts: 12 points of height plus 4 on both sides make the 20-point
    // target, while sideways a wide note gains just one point.
    EXPECT_TRUE(h.model.noteAt(wide.maxX() + 1, wide.y - 4));
    EXPECT_FALSE(h.model.noteAt(wide.maxX() + 1.5, wide.midY()));

    // Resize zones: 8 pt on a 60-pt note, 4 pt on a 12-pt one.
    const std::pair<double, double> zones[] = {{0.75, 8}, {0.15, 4}};
    for (const auto& [length, zone] : zones) {
        h.model.notes = {test::testNote(100, 1, length)};
        const StudioRect n = *h.model.noteRect(h.model.notes[0]);
        h.model.mouseDown(n.maxX() - zone - 0.5, n.midY(), {});
        EXPECT_EQ(h.model.drag->kind, Model::DragKind::move) << length;
        h.model.mouseUp();
        h.model.mouseDown(n.maxX() - zone + 0.5, n.midY(), {});
        EXPECT_EQ(h.model.drag->kind, Model::DragKind::resize) << length;
        h.model.mouseUp();
    }
}

TEST(StudioNoteEditorModel, MovesStopAtTheLayerStartTheMixEndAndRowZero) {
    NoteEditorHarness h;
    h.model.notes = {test::testNote(100, 0.5, 0.25), test::testNote(98, 1.0, 0.25)};
    // Both notes are selected before the press on the second, so the press moves the group rather
    // than that note alone.
    h.model.selection = {h.model.notes[0].id, h.model.notes[1].id};
    const auto [x, y] = h.centre(h.model.notes[1]);
    h.model.mouseDown(x, y, {});
    // The pointer asks for −2 s, but the first note starts at 0.5 s. The limit applies to the
    // group's shift and not to each note, otherwise the distance between the two would shrink.
    h.model.mouseDragged(x - 2 * 80, y, {});
    EXPECT_DOUBLE_EQ(h.model.notes[0].start, 0.0) << "the group moves by −0.5 s, not −2 s";
    EXPECT_DOUBLE_EQ(h.model.notes[1].start, 0.5);
    h.model.mouseDragged(x + 100 * 80, y, {});
    // The later end sets the limit on this side: the second note stops with its end at the mix
    // end, 10 s.
    EXPECT_DOUBLE_EQ(h.model.notes[1].start + h.model.notes[1].length, 10);

    // Dragging up past row 0: the top note (108 is row 0) stops there; the other keeps its distance.
    h.model.mouseDragged(x, y - 1000, {});
    EXPECT_EQ(h.model.notes[0].pitch, 108);
    EXPECT_EQ(h.model.notes[1].pitch, 106);
    h.model.mouseUp();
    ASSERT_FALSE(h.changes.empty());
    EXPECT_TRUE(h.changes.back().second);
    EXPECT_FALSE(h.changes.front().second);
}

TEST(StudioNoteEditorModel, ClickWithoutMovingReportsNothing) {
    NoteEditorHarness h;
    h.model.notes = {test::testNote(100, 1, 0.5)};
    const auto [x, y] = h.centre(h.model.notes[0]);
    h.model.mouseDown(x, y, {});
    h.model.mouseUp();
    EXPECT_TRUE(h.changes.empty());
    // The press sounds the pitch and the release silences it, even though the notes did not
    // change.
    EXPECT_EQ(h.auditions, (std::vector<std::pair<std::int64_t, bool>>{{100, true}, {100, false}}));
}

TEST(StudioNoteEditorModel, DrawnNotesTakeTheDefaultLengthAndTheMixEnd) {
    struct Case {
        const char* instrument;
        double clickTime;
        double length; // none made: 0
    };
    // At an eighth of a second per sixteenth, a melodic note gets two sixteenths and a drum one.
    // At 9.875 s only 0.125 s of the mix is left and the note is cut to it; at 9.995 s the
    // remaining 0.005 s is below the 0.01 s minimum, so no note is made.
    const Case cases[] = {{"piano", 2.0, 0.25}, {"drums", 2.0, 0.125}, {"piano", 9.875, 0.125}, {"piano", 9.995, 0}};
    for (const Case& c : cases) {
        NoteEditorHarness h(600);
        h.model.setInfo(instrument(c.instrument));
        h.model.drawsNotes = true;
        const double y = h.model.rowTop(0) + 5;
        // Alt switches the grid off, so the click time is used as it stands, 9.995 s included.
        h.model.mouseDown(h.model.timeToX(c.clickTime), y, {.alt = true});
        if (c.length == 0) {
            EXPECT_TRUE(h.model.notes.empty()) << c.clickTime;
            continue;
        }
        ASSERT_EQ(h.model.notes.size(), 1u) << c.instrument;
        EXPECT_NEAR(h.model.notes[0].length, c.length, 1e-9) << c.instrument << c.clickTime;
        EXPECT_EQ(h.model.notes[0].velocity, 96);
        h.model.mouseUp();
        // Press and release give one report each way of the gesture's ends: two in all, the last
        // one final.
        ASSERT_EQ(h.changes.size(), 2u);
        EXPECT_TRUE(h.changes.back().second) << "a drawn note is a final change even without dragging";
    }

    // Dragging left shortens a drawn note to 0.01 s, no less.
    NoteEditorHarness h;
    h.model.drawsNotes = true;
    const double y = h.model.rowTop(0) + 5;
    h.model.mouseDown(h.model.timeToX(2), y, {});
    // The pointer is now a second before the note's start, so the length would be negative without
    // the minimum. Alt keeps the grid out of the result.
    h.model.mouseDragged(h.model.timeToX(1), y, {.alt = true});
    EXPECT_DOUBLE_EQ(h.model.notes[0].length, 0.01);

    // 512 notes: the draw tool only beeps.
    NoteEditorHarness full;
    full.model.drawsNotes = true;
    // assign copies one note, so all 512 share an id. That does no harm here, where only their
    // number counts.
    full.model.notes.assign(512, test::testNote(30, 0, 0.1));
    full.model.mouseDown(full.model.timeToX(5), full.model.rowTop(0) + 5, {});
    EXPECT_EQ(full.beeps, 1);
    EXPECT_EQ(full.model.notes.size(), 512u);
}

TEST(StudioNoteEditorModel, ContextMenuDeleteAndSnap) {
    NoteEditorHarness h;
    h.model.notes = {test::testNote(100, 1, 0.02), test::testNote(100, 2, 0.5), test::testNote(100, 3, 0.5), test::testNote(100, 4, 0.5)};
    h.model.selection = {h.model.notes[1].id, h.model.notes[2].id, h.model.notes[3].id};
    // A click on empty ground keeps the selection, so the menu speaks of all three selected notes.
    EXPECT_EQ(h.model.prepareContextMenu(230, 500), "Delete 3 Notes");
    const auto [x, y] = h.centre(h.model.notes[0]);
    EXPECT_EQ(h.model.prepareContextMenu(x, y), "Delete Note") << "an unselected note is selected alone";
    h.model.snapNotesToGrid(true);
    // The argument true snaps lengths as well. 0.02 s is nearest to zero sixteenths, and without
    // the minimum the note would lose its length entirely.
    EXPECT_DOUBLE_EQ(h.model.notes[0].length, 0.125) << "one sixteenth at least";
    EXPECT_DOUBLE_EQ(h.model.notes[1].length, 0.5);
    h.model.deleteSelectedNotes();
    EXPECT_EQ(h.model.notes.size(), 3u);
    EXPECT_TRUE(h.model.selection.empty());
    EXPECT_TRUE(h.changes.back().second);
    h.model.selection.clear();
    EXPECT_FALSE(h.model.prepareContextMenu(230, 500));
}

TEST(StudioNoteEditorModel, KeyTablesAndOctaves) {
    NoteEditorHarness h;
    EXPECT_EQ(h.model.keyPitch(h.key("a", 1)), 60);
    EXPECT_EQ(h.model.keyPitch(h.key("w", 1)), 61);
    EXPECT_EQ(h.model.keyPitch(h.key("K", 1)), 72);
    // From the starting octave 4, where A is 60, three steps lead to octave 7, where A is 96. J
    // adds 11 semitones and K adds 12, which reaches 108.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(h.model.keyDown(h.key("x", 9)));
    }
    EXPECT_EQ(h.model.keyPitch(h.key("j", 1)), 107);
    EXPECT_EQ(h.model.keyPitch(h.key("k", 1)), 108);
    EXPECT_TRUE(h.model.keyDown(h.key("x", 9)));
    EXPECT_EQ(h.model.octave, 7) << "x at octave 7 keeps the octave";

    // A 60–96 instrument at octave 2: note keys pass on.
    StudioInstrumentInfo narrow = instrument("piano");
    narrow.id = "narrow";
    narrow.low = 60;
    narrow.high = 96;
    h.model.setInfo(narrow);
    // Set after setInfo, because switching the instrument can change the octave. At octave 2 the
    // keys span 36 to 48, all below this instrument's lowest pitch of 60.
    h.model.octave = 2;
    EXPECT_FALSE(h.model.keyDown(h.key("a", 1)));

    // On a kit z and x pass on and A…H play the six drums.
    h.model.setInfo(instrument("drums"));
    EXPECT_FALSE(h.model.keyDown(h.key("z", 2)));
    EXPECT_FALSE(h.model.keyDown(h.key("x", 2)));
    EXPECT_EQ(h.model.keyPitch(h.key("h", 1)), 70);

    // Ctrl (Command) passes on and sounds nothing; auto-repeat is swallowed without restarting the note.
    h.auditions.clear();
    Model::Key commandA = h.key("a", 1);
    commandA.modifiers.command = true;
    EXPECT_FALSE(h.model.keyDown(commandA));
    EXPECT_TRUE(h.model.keyDown(h.key("a", 1)));
    EXPECT_TRUE(h.model.keyDown(h.key("a", 1, true)));
    // One entry for three key events: the Command press is refused, the first plain press sounds,
    // and the repeat is accepted silently. The release then succeeds once, as the key is no longer
    // held the second time.
    EXPECT_EQ(h.auditions, (std::vector<std::pair<std::int64_t, bool>>{{36, true}}));
    EXPECT_TRUE(h.model.keyUp(1));
    EXPECT_FALSE(h.model.keyUp(1));
}

TEST(StudioNoteEditorModel, RecordingATakeWithTheClock) {
    struct Case {
        double down;
        double up;
        double start;
        double length;
    };
    // Layer at 1.0 s in a 10 s mix: a held key, a tap, and a key held past the end of the mix.
    const Case cases[] = {{2.0, 2.5, 1.0, 0.5}, {2.0, 2.001, 1.0, 0.01}, {9.5, 12, 8.5, 0.5}};
    for (const Case& c : cases) {
        NoteEditorHarness h;
        h.model.layerOffset = 1.0;
        h.model.recording = true;
        h.now = c.down;
        h.model.keyDown(h.key("a", 30));
        h.now = c.down + 0.001;
        h.model.advanceRecording();
        // The take is keyed by pitch. The 0.03 s applies only while the key is down, so the tap
        // can still end up shorter, at 0.01 s.
        EXPECT_DOUBLE_EQ(h.model.take.at(60).length, 0.03) << "held notes are at least 0.03 s while held";
        h.now = c.up;
        h.model.keyUp(30);
        h.model.commitTake();
        ASSERT_EQ(h.model.notes.size(), 1u);
        EXPECT_NEAR(h.model.notes[0].start, c.start, 1e-9);
        EXPECT_NEAR(h.model.notes[0].length, c.length, 1e-9);
        EXPECT_EQ(h.model.notes[0].velocity, 100);
        EXPECT_TRUE(h.changes.back().second);
    }
}

TEST(StudioNoteEditorModel, TheNoteLimitAndUnrecordableDrums) {
    NoteEditorHarness h;
    h.model.recording = true;
    h.now = 1;
    h.model.notes.assign(511, test::testNote(60, 0, 0.1));
    h.model.keyDown(h.key("a", 1));
    EXPECT_EQ(h.model.take.size(), 1u) << "the 512th note records";
    // The limit counts stored notes and the take together: 511 + 1 is already 512. The refused key
    // calls onLimit, and this handler merely counts, so recording stays on.
    h.model.keyDown(h.key("s", 2));
    EXPECT_EQ(h.limits, 1);
    EXPECT_EQ(h.model.take.size(), 1u);

    // Without onLimit the editor ends the recording itself and keeps the take.
    h.model.onLimit = nullptr;
    h.model.keyDown(h.key("d", 3));
    EXPECT_FALSE(h.model.recording);
    // Ending the recording moves the single take note into the notes, 511 + 1, while the key that
    // hit the limit adds nothing.
    EXPECT_EQ(h.model.notes.size(), 512u);

    // A drum key whose pitch has no lane on the percussion kit sounds but records nothing.
    NoteEditorHarness kit;
    kit.model.setInfo(instrument("percussion"));
    kit.model.recording = true;
    kit.now = 1;
    kit.model.keyDown(kit.key("a", 1));
    EXPECT_TRUE(kit.model.take.empty());
    EXPECT_EQ(kit.auditions.front(), (std::pair<std::int64_t, bool>{36, true}));
}

TEST(StudioNoteEditorModel, ReleasingHeldKeysFinishesTheirNotes) {
    NoteEditorHarness h;
    h.model.recording = true;
    h.now = 1;
    h.model.keyDown(h.key("a", 1));
    h.model.keyDown(h.key("e", 2));
    EXPECT_TRUE(h.model.isHeld(63)) << "e is D♯ in the key table";
    h.now = 1.5;
    h.model.releaseHeldKeys();
    EXPECT_TRUE(h.model.heldKeys.empty());
    // Releasing moves both notes from the running take to pendingTake, where finished notes wait
    // until the take is committed.
    EXPECT_EQ(h.model.pendingTake.size(), 2u);
    EXPECT_FALSE(h.model.isHeld(63));
    // Switching the instrument releases too.
    h.model.keyDown(h.key("a", 1));
    h.model.setInfo(instrument("drums"));
    EXPECT_TRUE(h.model.take.empty());
    EXPECT_EQ(h.model.octave, 0);
}

TEST(StudioNoteEditorModel, AccessibleNotes) {
    NoteEditorHarness h;
    EXPECT_EQ(h.model.accessibleLabel(), "Piano notes");
    EXPECT_EQ(h.model.accessibleValue(), "0 notes");
    EXPECT_TRUE(h.model.accessibleNotes().empty());
    // Pitch 60 is row 48, 672 points down and outside the 400-point view, yet it gets an element
    // below: having a row matters, not being visible.
    h.model.notes = {test::testNote(60, 0.5, 0.05), test::testNote(62, 0.5, 1.0), test::testNote(200, 0, 1)};
    EXPECT_EQ(h.model.accessibleValue(), "3 notes");
    const auto elements = h.model.accessibleNotes();
    ASSERT_EQ(elements.size(), 2u) << "a note without a row has no element";
    EXPECT_EQ(elements[0].label, "D4, at 0.50 s, 1.00 s long") << "the higher of simultaneous notes first";
    EXPECT_EQ(elements[1].label, "C4, at 0.50 s, 0.05 s long");
    // The note's own rectangle is 4 by 12 points; the element grows to 20 by 20 around the same
    // centre.
    EXPECT_DOUBLE_EQ(elements[1].frame.width, 20);
    EXPECT_DOUBLE_EQ(elements[1].frame.height, 20);
    EXPECT_DOUBLE_EQ(elements[1].frame.midX(), h.model.noteRect(h.model.notes[0])->midX());

    h.model.selection = {h.model.notes[0].id, h.model.notes[1].id};
    // A copy, since deleteNote removes the note that holds this id and the id is needed again for
    // the second call, which must find nothing.
    const std::string target = h.model.notes[0].id;
    EXPECT_TRUE(h.model.deleteNote(target));
    // Both notes were selected, but only the one named by the id is deleted.
    EXPECT_EQ(h.model.notes.size(), 2u);
    EXPECT_FALSE(h.model.deleteNote(target));
    EXPECT_EQ(h.model.accessibleNotes().size(), 1u);

    h.model.setInfo(instrument("drums"));
    h.model.notes = {test::testNote(36, 0, 0.1)};
    EXPECT_EQ(h.model.accessibleNotes().front().label.rfind("Kick", 0), 0u);
    EXPECT_EQ(h.model.accessibleHelp(), "Keys A S D F G H play the drums");
}

TEST(StudioNoteEditorModel, GridStepsAndDrawingRules) {
    struct Case {
        double total;
        double step;
    };
    // 120 bpm, an 800-pt note area.
    const Case cases[] = {{10, 0.125}, {40, 0.5}, {100, 2.0}};
    for (const Case& c : cases) {
        NoteEditorHarness h;
        h.model.total = c.total;
        EXPECT_DOUBLE_EQ(h.model.gridStep(), c.step) << c.total;
        const auto lines = h.model.gridLines(220, 1020);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_NEAR(lines[1].x - lines[0].x, c.step * 800 / c.total, 1) << c.total;
        EXPECT_DOUBLE_EQ(lines[0].opacity, 0.14) << "mix time 0 is a bar";
    }
    EXPECT_DOUBLE_EQ(Model::fillFraction(0), 0.45);
    // Velocity 0 to 127 maps onto 0.45 to 0.95, and the line below shows that negative values
    // count as 0.
    EXPECT_NEAR(Model::fillFraction(127), 0.95, 1e-12);
    EXPECT_DOUBLE_EQ(Model::fillFraction(-5), 0.45);
    EXPECT_EQ(Model::drumLetter(36), 'A');
    EXPECT_EQ(Model::drumLetter(70), 'H');
    EXPECT_FALSE(Model::drumLetter(76));
    Model m;
    EXPECT_EQ(m.melodicLetter(60), 'A');
    EXPECT_EQ(m.melodicLetter(72), 'K');
    EXPECT_FALSE(m.melodicLetter(73));
}

TEST(StudioNoteEditorModel, HostileNotesStayHarmless) {
    NoteEditorHarness h;
    h.model.notes = {test::testNote(60, std::numeric_limits<double>::quiet_NaN(), 1), test::testNote(60, 1e9, 1),
                     test::testNote(200, 1, 1), test::testNote(60, 1, 1, -5)};
    h.model.centreOnNotes();
    EXPECT_TRUE(std::isfinite(h.model.scrollY));
    // The note with a NaN start and the one at pitch 200 have no rectangle and so no element; the
    // one at 1e9 s and the one with negative velocity keep theirs.
    EXPECT_EQ(h.model.accessibleNotes().size(), 2u);
    h.model.selection = {h.model.notes[0].id, h.model.notes[1].id, h.model.notes[2].id, h.model.notes[3].id};
    // The press hits the last note, which lasts from 1 to 2 s, and thereby drags all four. The
    // row's place is asked for here because centreOnNotes has just changed the scroll.
    h.model.mouseDown(h.model.timeToX(1.5), h.model.rowTop(*h.model.rowOf(60)) + 5, {});
    h.model.mouseDragged(h.model.timeToX(2.5), h.model.rowTop(*h.model.rowOf(60)) + 5, {});
    h.model.mouseUp();
    for (const StudioNote& note : h.model.notes) {
        // Written as a negated comparison because the NaN note must pass too: a comparison with
        // NaN is false, so EXPECT_LE would fail on it.
        EXPECT_FALSE(note.start > 1e10);
    }
    h.model.snapNotesToGrid(false);
    EXPECT_EQ(h.model.notes.size(), 4u) << "reported back, never dropped";
}

} // namespace
} // namespace zav
