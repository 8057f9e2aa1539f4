#pragma once

#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioNote.h"
#include "studio/viewcore/StudioRect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The piano roll of an instrument layer without its widget: the instrument's rows, the time axis shared
// with the timeline, note rectangles and snapping, the mouse gestures, the computer keyboard as an
// instrument with recorded takes, and what assistive technology reads. It keeps its own copy of the notes
// and never writes the layer: every edit leaves through `onChange`, sounds through `onAudition`, and the
// note limit of a recording through `onLimit`. Coordinates are the editor's own, y down, in points.
// Main thread only; the widget forwards its events and redraws after each.
class StudioNoteEditorModel {
public:
    // Modifier keys of a pointer or key event: `alt` turns snapping off; `command` (Ctrl here) and
    // `control` (the Meta key) leave keys to the host.
    struct Modifiers {
        bool shift = false;
        bool alt = false;
        bool command = false;
        bool control = false;
    };
    enum class DragKind { move, resize, create };
    struct Drag {
        DragKind kind = DragKind::move;
        std::string noteID;
        double startX = 0;
        double startY = 0;
        std::vector<StudioNote> snapshot;
        bool moved = false;
    };
    // One key press as the keyboard delivers it: its letter without modifiers (lower-cased here), the key's
    // physical code (held keys are told apart by it), whether it repeats, and whether it is Backspace or
    // Delete.
    struct Key {
        std::string letter;
        std::uint32_t code = 0;
        bool autoRepeat = false;
        bool deleteKey = false;
        Modifiers modifiers;
    };
    // One note as assistive technology reads it.
    struct AccessibleNote {
        std::string id;
        std::string label;
        bool selected = false;
        StudioRect frame;
    };
    // A line of the time grid and how strongly it is drawn (0.14 bars, 0.07 beats, 0.035 the rest).
    struct GridLine {
        double x = 0;
        double opacity = 0;
    };

    // Layout of the gutter and note area, and the edit rules.
    static constexpr double kGutterWidth = 208;
    static constexpr double kNoteAreaX = 220;
    static constexpr double kRightMargin = 16;
    static constexpr double kMelodicRowHeight = 14;
    static constexpr double kKitRowMinimum = 30;
    static constexpr double kMarkerPull = 6;
    static constexpr double kSmallestTarget = 20;
    static constexpr double kShortestNote = 0.01;
    static constexpr std::int64_t kDrawVelocity = 96;
    static constexpr std::int64_t kRecordVelocity = 100;
    static constexpr double kHeldShortest = 0.03;
    static constexpr std::size_t kMostNotes = 512;
    static constexpr std::string_view kMelodicKeyLetters = "awsedftgyhujk";
    static constexpr std::string_view kDrumKeyLetters = "asdfgh";
    static constexpr std::array<std::int64_t, 6> kDrumKeyPitches{36, 38, 42, 48, 49, 70};

    StudioNoteEditorModel();

    // ---- Host callbacks
    std::function<void(const std::vector<StudioNote>& notes, bool final)> onChange;
    std::function<void(std::int64_t pitch, bool on)> onAudition;
    std::function<void()> onLimit;
    std::function<void()> onBeep;
    // The playback time in mix seconds, none while nothing plays.
    std::function<std::optional<double>()> clock;

    // ---- What the host sets
    const StudioInstrumentInfo& info() const { return info_; }
    // A different instrument rebuilds the rows, releases held keys, resets the octave and recentres.
    void setInfo(const StudioInstrumentInfo& info);
    std::vector<StudioNote> notes;
    double layerOffset = 0;
    double layerLength = 8;
    double total = 1;
    double spanLower = 0;
    double spanUpper = 1;
    double tempo = 120;
    std::vector<double> markers;
    std::optional<double> playhead;
    std::set<std::string> selection;
    bool recording = false;
    bool drawsNotes = false;
    // The editor's size; setting it clamps the scroll offset.
    void setBounds(double width, double height);
    double width() const { return width_; }
    double height() const { return height_; }

    // ---- State
    double scrollY = 0;
    int octave = 4;
    std::map<std::uint32_t, std::int64_t> heldKeys;
    std::optional<std::int64_t> mouseKey;
    bool mousePlaysInstrument = false;
    std::map<std::int64_t, StudioNote> take;
    std::vector<StudioNote> pendingTake;
    std::optional<Drag> drag;
    std::optional<StudioRect> marqueeRect;
    bool marqueeActive() const { return marqueeBase_.has_value(); }
    const std::vector<std::int64_t>& rows() const { return rows_; }
    std::optional<std::size_t> rowOf(std::int64_t pitch) const;

    // ---- Geometry
    double rowHeight() const;
    double contentHeight() const { return rowHeight() * static_cast<double>(rows_.size()); }
    double rowTop(std::size_t row) const { return rowHeight() * static_cast<double>(row) - scrollY; }
    std::optional<std::int64_t> pitchAt(double y) const;
    StudioRect noteArea() const;
    double timeToX(double time) const;
    double xToTime(double x) const;
    std::optional<StudioRect> noteRect(const StudioNote& note) const;
    // A time relative to the layer, snapped to a near marker or the mix's sixteenth grid (Alt only
    // clamps), within 0 … the end of the mix.
    double snapTime(bool alt, double time) const;
    double sixteenth() const;
    double beat() const { return 4 * sixteenth(); }
    double bar() const { return 4 * beat(); }
    // The grid step for the current zoom, and the lines that fall between x0 and x1.
    double gridStep() const;
    std::vector<GridLine> gridLines(double x0, double x1) const;
    void clampScroll();
    // Scrolls so that the notes (or the middle of the instrument) are in view.
    void centreOnNotes();

    // ---- Mouse
    std::optional<std::string> noteAt(double x, double y) const;
    void mouseDown(double x, double y, Modifiers modifiers);
    void mouseDragged(double x, double y, Modifiers modifiers);
    void mouseUp();
    // Vertical scrolling of the rows: `precise` deltas are points, others are rows.
    void scrollRows(double deltaY, bool precise);
    // The context menu's items for a right click at (x, y): none with nothing selected; otherwise the
    // title of the delete item ("Delete Note", "Delete 3 Notes"). A click on an unselected note selects it.
    std::optional<std::string> prepareContextMenu(double x, double y);
    void deleteSelectedNotes();
    void snapNotesToGrid(bool selectedOnly);

    // ---- Keys
    std::optional<std::int64_t> keyPitch(const Key& key) const;
    // True when the editor took the key; false passes it on.
    bool keyDown(const Key& key);
    bool keyUp(std::uint32_t code);
    void noteStarted(std::int64_t pitch);
    void noteEnded(std::int64_t pitch);
    void releaseHeldKeys();
    void advanceRecording();
    void commitTake();
    // Whether `pitch` shows as held in the gutter.
    bool isHeld(std::int64_t pitch) const;

    // ---- Accessibility
    std::string accessibleLabel() const { return info_.name + " notes"; }
    std::string accessibleValue() const;
    std::string accessibleHelp() const;
    // The notes with a row, by start, simultaneous ones higher first, each with its frame grown to 20 × 20.
    std::vector<AccessibleNote> accessibleNotes() const;
    // Selects one note alone (an element's press); false when no such note exists.
    bool selectOnly(const std::string& id);
    // Deletes one note (an element's "Delete note" action); false when no such note exists.
    bool deleteNote(const std::string& id);

    // ---- Drawing helpers
    // The share of the layer colour in a note's fill: velocity × 0.5 / 127 + 0.45.
    static double fillFraction(std::int64_t velocity);
    // The drum key letter of a kit row's pitch (upper case), or none.
    static std::optional<char> drumLetter(std::int64_t pitch);
    // The melodic key letter that plays `pitch` at the current octave (upper case), or none.
    std::optional<char> melodicLetter(std::int64_t pitch) const;
    double defaultNoteLength() const { return (info_.isKit() ? 1 : 2) * sixteenth(); }
    std::size_t recordedCount() const { return notes.size() + pendingTake.size() + take.size(); }

private:
    void rebuildRows();
    void report(bool final);
    void endMouseKey();
    const StudioNote* findNote(const std::string& id) const;
    double mixEnd() const { return total - layerOffset; }

    StudioInstrumentInfo info_;
    std::vector<std::int64_t> rows_;
    std::map<std::int64_t, std::size_t> rowOf_;
    double width_ = 0;
    double height_ = 0;
    double marqueeStartX_ = 0;
    double marqueeStartY_ = 0;
    std::optional<std::set<std::string>> marqueeBase_;
};

} // namespace zav
