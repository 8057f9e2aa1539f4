/*
 * Turns pointer and key events into edits of a list of notes and reports them through callbacks.
 * Rows tie pitches to y and the visible span ties time to x; drawing, hit testing and dragging
 * share these mappings. A press starts a gutter key, a note drag or a marquee, which later drag
 * events continue and the release ends. Played notes take another path: they open in `take`, close
 * into `pendingTake` and reach `notes` when the take is committed. Note starts count from
 * `layerOffset`, while markers, the grid and the clock use absolute time, so the offset is added
 * or removed wherever the two meet.
 */
#include "studio/viewcore/StudioNoteEditorModel.h"

#include "platform/Uuid.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace zav {

namespace {

double noteEnd(const StudioNote& note) {
    return note.start + note.length;
}

// A rectangle grown to answer on at least 20 × 20 points; `sideFloor` keeps at least that much on the
// left and right (the hit test keeps one point, the accessibility frame none).
StudioRect growToTarget(const StudioRect& r, double sideFloor) {
    // With a side floor of 1, a 4 × 16 note grows by 8 at the sides and 2 above and below; one 40
    // wide grows by just the 1 at each side.
    const double dx = std::max(sideFloor, (StudioNoteEditorModel::kSmallestTarget - r.width) / 2);
    const double dy = std::max(0.0, (StudioNoteEditorModel::kSmallestTarget - r.height) / 2);
    return r.insetBy(-dx, -dy);
}

// Touching edges count as meeting, so a marquee with no width or height yet still picks up the
// notes it lies on.
bool rectsMeet(const StudioRect& a, const StudioRect& b) {
    return a.x <= b.maxX() && b.x <= a.maxX() && a.y <= b.maxY() && b.y <= a.maxY();
}

std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

StudioNoteEditorModel::StudioNoteEditorModel()
    : info_(StudioInstrumentInfo::all().front()) {
    rebuildRows();
}

// The same instrument again changes nothing, which keeps the scroll, the octave and the held keys.
// Otherwise the rows are rebuilt before centring, which looks pitches up in them. Held keys carry
// their own pitches, so releasing them after the rows have changed still ends the right ones.
void StudioNoteEditorModel::setInfo(const StudioInstrumentInfo& info) {
    if (info.id == info_.id) {
        return;
    }
    info_ = info;
    rebuildRows();
    releaseHeldKeys();
    octave = info_.isKit() ? 0 : 4;
    centreOnNotes();
}

// `rows_` maps row to pitch and `rowOf_` maps back, so both must change together. If a pitch
// occurs twice, emplace keeps its first row.
void StudioNoteEditorModel::rebuildRows() {
    rows_ = info_.pitches();
    rowOf_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rowOf_.emplace(rows_[i], i);
    }
}

void StudioNoteEditorModel::setBounds(double width, double height) {
    width_ = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    height_ = std::isfinite(height) ? std::max(0.0, height) : 0.0;
    // The furthest scroll depends on the height, so a resize can leave the old position out of
    // range.
    clampScroll();
}

std::optional<std::size_t> StudioNoteEditorModel::rowOf(std::int64_t pitch) const {
    const auto found = rowOf_.find(pitch);
    return found == rowOf_.end() ? std::nullopt : std::optional(found->second);
}

// ---- Geometry

double StudioNoteEditorModel::rowHeight() const {
    if (!info_.isKit()) {
        return kMelodicRowHeight;
    }
    // Kit rows share the view's height in whole points: 8 rows in 300 give 37, unless the minimum
    // is larger. The floor of one row avoids a division by zero when there are none.
    const double rows = std::max(1.0, static_cast<double>(rows_.size()));
    return std::max(kKitRowMinimum, std::floor(height_ / rows));
}

std::optional<std::int64_t> StudioNoteEditorModel::pitchAt(double y) const {
    const double row = std::floor((y + scrollY) / rowHeight());
    // The range is tested while the row is still a double, because converting a NaN or negative
    // value to an index is undefined.
    if (!std::isfinite(row) || row < 0 || row >= static_cast<double>(rows_.size())) {
        return std::nullopt;
    }
    return rows_[static_cast<std::size_t>(row)];
}

StudioRect StudioNoteEditorModel::noteArea() const {
    return {kNoteAreaX, 0, std::max(1.0, width_ - kGutterWidth - 12 - kRightMargin), height_};
}

// Takes absolute time. `spanLower` and `spanUpper` are the visible part as fractions of `total`:
// with a total of 8 s and a span of 0.25 to 0.75, 4 s falls in the middle of the area. The small
// minimums keep the divisors above zero.
double StudioNoteEditorModel::timeToX(double time) const {
    const StudioRect area = noteArea();
    const double fraction = time / std::max(total, 0.001);
    return area.x + area.width * ((fraction - spanLower) / std::max(spanUpper - spanLower, 0.0001));
}

// The inverse of `timeToX`, without clamping: an x outside the area gives a time outside the
// visible span, and the editing code limits it later.
double StudioNoteEditorModel::xToTime(double x) const {
    const StudioRect area = noteArea();
    return std::max(total, 0.001) *
           (spanLower + (spanUpper - spanLower) * ((x - area.x) / std::max(area.width, 1.0)));
}

// A note whose pitch has no row gets no rectangle, so hit testing, the marquee and the
// accessibility list pass over it.
std::optional<StudioRect> StudioNoteEditorModel::noteRect(const StudioNote& note) const {
    const auto row = rowOf(note.pitch);
    if (!row) {
        return std::nullopt;
    }
    const double x0 = timeToX(layerOffset + note.start);
    const double x1 = timeToX(layerOffset + note.start + note.length);
    if (!std::isfinite(x0) || !std::isfinite(x1)) {
        return std::nullopt;
    }
    const bool kit = info_.isKit();
    const double pad = kit ? 4 : 1;
    const double height = rowHeight() - 2 * pad - (kit ? 1 : 0);
    // The width is at least 4 so that a very short note stays visible. In a kit row of 37 points
    // the height is 37 − 8 − 1 = 28.
    return StudioRect{x0, rowTop(*row) + pad, std::max(4.0, x1 - x0), height};
}

double StudioNoteEditorModel::sixteenth() const {
    // A tempo of 120 gives 0.125 s; tempos below 30 count as 30, which also keeps zero out of the
    // division.
    return 60.0 / std::max(tempo, 30.0) / 4.0;
}

// Takes and returns a time relative to the layer, but snaps in absolute time, so layers with
// different offsets share one grid. At tempo 120 and offset 0.3, a time of 0.3 is 0.6 absolute,
// snaps to 0.625 and returns 0.325. With Alt the time is only clamped.
double StudioNoteEditorModel::snapTime(bool alt, double time) const {
    const double limit = std::max(0.0, mixEnd());
    if (alt) {
        return std::clamp(time, 0.0, limit);
    }
    const double a = time + layerOffset;
    if (!markers.empty()) {
        const double* nearest = &markers.front();
        for (const double& marker : markers) {
            if (std::abs(marker - a) < std::abs(*nearest - a)) {
                nearest = &marker;
            }
        }
        // The pull is measured on screen, so zooming in shortens its reach in seconds. A marker
        // before the layer's start would give a negative time, so the grid decides instead.
        if (std::abs(timeToX(*nearest) - timeToX(a)) <= kMarkerPull && *nearest >= layerOffset) {
            return std::min(limit, *nearest - layerOffset);
        }
    }
    const double step = sixteenth();
    return std::min(limit, std::max(0.0, step * std::round(a / step) - layerOffset));
}

// Picks the finest step whose lines lie at least 8 points apart. At tempo 120, sixteenths need 64
// points per second. Only the drawn lines change; `snapTime` keeps to sixteenths at every zoom.
double StudioNoteEditorModel::gridStep() const {
    const double pps = noteArea().width / (std::max(spanUpper - spanLower, 0.0001) * std::max(total, 0.001));
    if (sixteenth() * pps >= 8) {
        return sixteenth();
    }
    if (beat() * pps >= 8) {
        return beat();
    }
    return bar();
}

std::vector<StudioNoteEditorModel::GridLine> StudioNoteEditorModel::gridLines(double x0, double x1) const {
    std::vector<GridLine> lines;
    const StudioRect area = noteArea();
    const double step = gridStep();
    const double t0 = xToTime(std::max(area.x, x0 - 1));
    const double t1 = xToTime(std::min(x1 + 1, area.maxX()));
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(step > 0)) {
        return lines;
    }
    // Dividing one multiple by another can land just beside a whole number, so bar and beat lines
    // are recognised within 0.001.
    const auto whole = [](double value) { return std::abs(value - std::round(value)) <= 0.001; };
    // Counted by index from the first step, so that a long span adds no error and never loops forever.
    const double first = std::floor(t0 / step);
    for (double i = first; i * step <= t1 && lines.size() < 100'000; i += 1) {
        const double t = i * step;
        const double x = timeToX(t);
        // The first step is rounded down and may therefore start left of the note area.
        if (x < area.x) {
            continue;
        }
        const double opacity = whole(t / bar()) ? 0.14 : whole(t / beat()) ? 0.07 : 0.035;
        lines.push_back({std::round(x), opacity});
    }
    return lines;
}

void StudioNoteEditorModel::clampScroll() {
    // Content shorter than the view makes the upper limit 0, which pins the scroll to the top.
    scrollY = std::min(std::max(std::isfinite(scrollY) ? scrollY : 0.0, 0.0), std::max(0.0, contentHeight() - height_));
}

void StudioNoteEditorModel::centreOnNotes() {
    std::optional<std::int64_t> target;
    if (!notes.empty()) {
        std::vector<std::int64_t> pitches;
        pitches.reserve(notes.size());
        for (const StudioNote& note : notes) {
            pitches.push_back(note.pitch);
        }
        std::sort(pitches.begin(), pitches.end());
        // The middle pitch is used, not the average, so one stray note does not pull the view
        // away. For 60, 62, 64 and 72 it is 64, the upper of the middle two.
        target = pitches[pitches.size() / 2];
    } else if (info_.isKit()) {
        if (!rows_.empty()) {
            target = rows_[rows_.size() / 2];
        }
    } else {
        target = 60;
    }
    if (target) {
        if (const auto row = rowOf(*target)) {
            scrollY = rowHeight() * static_cast<double>(*row) - height_ / 2;
        }
    }
    clampScroll();
}

// ---- Mouse

std::optional<std::string> StudioNoteEditorModel::noteAt(double x, double y) const {
    // Searches from the end because drawn and recorded notes are appended there: where grown
    // targets overlap, the later note wins.
    for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
        const auto rect = noteRect(*note);
        if (rect && growToTarget(*rect, 1).contains(x, y)) {
            return note->id;
        }
    }
    return std::nullopt;
}

const StudioNote* StudioNoteEditorModel::findNote(const std::string& id) const {
    const auto found = std::find_if(notes.begin(), notes.end(), [&](const StudioNote& n) { return n.id == id; });
    return found == notes.end() ? nullptr : &*found;
}

void StudioNoteEditorModel::report(bool final) {
    if (onChange) {
        onChange(notes, final);
    }
}

// The cases run from left to right and then by what lies under the pointer: gutter key, inert
// strip, existing note, empty space. A press starts at most one gesture.
void StudioNoteEditorModel::mouseDown(double x, double y, Modifiers modifiers) {
    if (x < kGutterWidth) {
        if (const auto pitch = pitchAt(y)) {
            mouseKey = *pitch;
            mousePlaysInstrument = true;
            noteStarted(*pitch);
        }
        return;
    }
    if (x < kNoteAreaX) {
        return;
    }
    const auto pitch = pitchAt(y);
    if (!pitch) {
        return;
    }
    if (const auto hit = noteAt(x, y)) {
        if (modifiers.shift) {
            // erase returns how many ids it removed, so 0 means the note was not selected and is
            // added. A Shift press starts no drag.
            if (!selection.erase(*hit)) {
                selection.insert(*hit);
            }
            return;
        }
        // Pressing a note that is already selected keeps the whole selection, so that a group can
        // be dragged by one of its notes.
        if (!selection.contains(*hit)) {
            selection = {*hit};
        }
        // Both dereferences hold because `noteAt` returns only ids from `notes` whose rectangle
        // exists.
        const StudioNote& note = *findNote(*hit);
        const StudioRect r = *noteRect(note);
        // The last third of a note, at most 8 points, resizes it: 4 points of a 12-point note, 8
        // of a 40-point one. The grown target beyond the right edge resizes too.
        const DragKind kind = x > r.maxX() - std::min(r.width / 3, 8.0) ? DragKind::resize : DragKind::move;
        drag = Drag{kind, *hit, x, y, notes, false};
        if (onAudition) {
            onAudition(note.pitch, true);
        }
        // `mousePlaysInstrument` stays false here, so the release only stops the sound and records
        // nothing.
        mouseKey = note.pitch;
        return;
    }
    if (drawsNotes) {
        if (notes.size() >= kMostNotes) {
            if (onBeep) {
                onBeep();
            }
            return;
        }
        const double start = snapTime(modifiers.alt, xToTime(x) - layerOffset);
        const double length = std::min(mixEnd() - start, defaultNoteLength());
        // Too little room before the end of the mix draws nothing. The negated comparison also
        // stops a NaN length.
        if (!(length >= kShortestNote)) {
            return;
        }
        // Copied before the new note is added: the drag's snapshot must lack it, since
        // `mouseDragged` adds it to the snapshot's notes itself.
        std::vector<StudioNote> before = notes;
        StudioNote note;
        note.pitch = *pitch;
        note.start = start;
        note.length = length;
        note.velocity = kDrawVelocity;
        notes.push_back(note);
        selection = {note.id};
        // `moved` starts true so that a plain click which draws a note still ends in a final
        // report.
        drag = Drag{DragKind::create, note.id, x, y, std::move(before), true};
        if (onAudition) {
            onAudition(note.pitch, true);
        }
        mouseKey = note.pitch;
        report(false);
        return;
    }
    marqueeStartX_ = x;
    marqueeStartY_ = y;
    // An engaged `marqueeBase_`, even an empty set, is what marks a marquee in progress. With
    // Shift it carries the earlier selection.
    marqueeBase_ = modifiers.shift ? selection : std::set<std::string>{};
    selection = *marqueeBase_;
}

void StudioNoteEditorModel::mouseDragged(double x, double y, Modifiers modifiers) {
    if (marqueeBase_) {
        const StudioRect rect{std::min(marqueeStartX_, x), std::min(marqueeStartY_, y), std::abs(x - marqueeStartX_),
                              std::abs(y - marqueeStartY_)};
        marqueeRect = rect;
        // Rebuilt from the base on each event, so notes the rectangle no longer touches drop out
        // again.
        selection = *marqueeBase_;
        for (const StudioNote& note : notes) {
            const auto r = noteRect(note);
            if (r && rectsMeet(*r, rect)) {
                selection.insert(note.id);
            }
        }
        return;
    }
    if (mousePlaysInstrument && mouseKey) {
        // Sliding along the gutter plays key after key; outside the gutter the last key goes on
        // sounding until the release.
        if (x < kGutterWidth) {
            const auto pitch = pitchAt(y);
            if (pitch && *pitch != *mouseKey) {
                noteEnded(*mouseKey);
                mouseKey = *pitch;
                noteStarted(*pitch);
            }
        }
        return;
    }
    if (!drag) {
        return;
    }
    const double dt = xToTime(x) - xToTime(drag->startX);
    const auto grabbedIn = [&](const std::vector<StudioNote>& list) -> const StudioNote* {
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const StudioNote& n) { return n.id == drag->noteID; });
        return found == list.end() ? nullptr : &*found;
    };
    if (drag->kind == DragKind::move) {
        // Moves are worked out from the snapshot on each event, so snapping errors do not add up.
        // The pointers stay valid when `notes` is replaced below, because they point into the
        // snapshot.
        std::vector<const StudioNote*> moving;
        for (const StudioNote& note : drag->snapshot) {
            if (selection.contains(note.id)) {
                moving.push_back(&note);
            }
        }
        const StudioNote* grabbed = grabbedIn(drag->snapshot);
        if (moving.empty() || grabbed == nullptr || !selection.contains(grabbed->id)) {
            return;
        }
        double minStart = moving.front()->start;
        double maxEnd = noteEnd(*moving.front());
        for (const StudioNote* note : moving) {
            minStart = std::min(minStart, note->start);
            maxEnd = std::max(maxEnd, noteEnd(*note));
        }
        // Only the grabbed note snaps; the others take the same shift and keep their spacing. The
        // limits come from the group's earliest start and latest end: with the earliest at 0.25, a
        // shift of −0.5 becomes −0.25.
        double shift = snapTime(modifiers.alt, grabbed->start + dt) - grabbed->start;
        shift = std::max(shift, -minStart);
        shift = std::min(shift, mixEnd() - maxEnd);
        double rowDelta = std::round((y - drag->startY) / rowHeight());
        std::optional<std::size_t> smallest;
        std::optional<std::size_t> largest;
        for (const StudioNote* note : moving) {
            if (const auto row = rowOf(note->pitch)) {
                smallest = std::min(smallest.value_or(*row), *row);
                largest = std::max(largest.value_or(*row), *row);
            }
        }
        // The whole group stops when its outermost row reaches an edge, so a chord keeps its
        // shape. Notes in rows 2 and 5 of 12 can move from −2 to 6 rows.
        if (smallest) {
            rowDelta = std::max(rowDelta, -static_cast<double>(*smallest));
            rowDelta = std::min(rowDelta, static_cast<double>(rows_.size()) - 1 - static_cast<double>(*largest));
        } else {
            rowDelta = 0;
        }
        const auto delta = static_cast<std::int64_t>(rowDelta);
        notes = drag->snapshot;
        for (StudioNote& note : notes) {
            if (!selection.contains(note.id)) {
                continue;
            }
            note.start += shift;
            if (const auto row = rowOf(note.pitch)) {
                // Moves by rows, not semitones, since neighbouring rows need not hold neighbouring
                // pitches.
                note.pitch = rows_[static_cast<std::size_t>(static_cast<std::int64_t>(*row) + delta)];
            }
        }
        const StudioNote* moved = findNote(drag->noteID);
        // The sound changes only when the grabbed note reaches another pitch, so dragging along
        // one row does not strike it again.
        if (moved != nullptr && moved->pitch != mouseKey) {
            if (mouseKey && onAudition) {
                onAudition(*mouseKey, false);
            }
            mouseKey = moved->pitch;
            if (onAudition) {
                onAudition(moved->pitch, true);
            }
        }
    } else {
        std::vector<StudioNote> working = drag->snapshot;
        if (drag->kind == DragKind::create) {
            if (const StudioNote* created = findNote(drag->noteID)) {
                StudioNote fresh = *created;
                // `dt` counts from the press, so the length restarts from the default each time;
                // taking the length already dragged would add the movement twice.
                fresh.length = defaultNoteLength();
                working.push_back(fresh);
            }
        }
        const auto grabbed =
            std::find_if(working.begin(), working.end(), [&](const StudioNote& n) { return n.id == drag->noteID; });
        if (grabbed != working.end()) {
            const double end = snapTime(modifiers.alt, noteEnd(*grabbed) + dt);
            double length = std::max(kShortestNote, end - grabbed->start);
            length = std::min(length, mixEnd() - grabbed->start);
            grabbed->length = length;
        }
        notes = std::move(working);
    }
    drag->moved = true;
    report(false);
}

void StudioNoteEditorModel::mouseUp() {
    marqueeBase_.reset();
    marqueeRect.reset();
    endMouseKey();
    if (drag) {
        const Drag finished = std::move(*drag);
        // Moving out of an optional leaves it engaged, so it is reset. This comes before the
        // report, so the callback finds no drag in progress.
        drag.reset();
        if (finished.moved || finished.snapshot != notes) {
            report(true);
        }
    }
}

void StudioNoteEditorModel::scrollRows(double deltaY, bool precise) {
    if (!std::isfinite(deltaY)) {
        return;
    }
    // Precise deltas are points; the others count rows.
    scrollY -= precise ? deltaY : deltaY * rowHeight();
    clampScroll();
}

std::optional<std::string> StudioNoteEditorModel::prepareContextMenu(double x, double y) {
    if (const auto hit = noteAt(x, y); hit && !selection.contains(*hit)) {
        selection = {*hit};
    }
    if (selection.empty()) {
        return std::nullopt;
    }
    return selection.size() == 1 ? std::string("Delete Note")
                                 : "Delete " + std::to_string(selection.size()) + " Notes";
}

void StudioNoteEditorModel::deleteSelectedNotes() {
    if (selection.empty()) {
        return;
    }
    // Removes all selected notes under one final report.
    std::erase_if(notes, [&](const StudioNote& note) { return selection.contains(note.id); });
    selection.clear();
    report(true);
}

void StudioNoteEditorModel::snapNotesToGrid(bool selectedOnly) {
    if (notes.empty()) {
        return;
    }
    const double step = sixteenth();
    for (StudioNote& note : notes) {
        if (selectedOnly && !selection.contains(note.id)) {
            continue;
        }
        note.start = snapTime(false, note.start);
        // At tempo 120, a length of 0.3 becomes 0.25, and 0.04, which would round to 0, becomes
        // 0.125.
        note.length = std::max(step, step * std::round(note.length / step));
    }
    report(true);
}

// ---- Keys

std::optional<std::int64_t> StudioNoteEditorModel::keyPitch(const Key& key) const {
    if (key.letter.size() != 1) {
        return std::nullopt;
    }
    const char letter =
        static_cast<char>(std::tolower(static_cast<unsigned char>(key.letter.front())));
    if (info_.isKit()) {
        const auto index = kDrumKeyLetters.find(letter);
        return index == std::string_view::npos ? std::nullopt : std::optional(kDrumKeyPitches[index]);
    }
    const auto index = kMelodicKeyLetters.find(letter);
    if (index == std::string_view::npos) {
        return std::nullopt;
    }
    // A letter's position in the list is its distance in semitones from C: in octave 4 the first
    // gives 60 and the thirteenth 72.
    const std::int64_t pitch = (octave + 1) * 12 + static_cast<std::int64_t>(index);
    if (pitch < info_.low || pitch > info_.high) {
        return std::nullopt;
    }
    return pitch;
}

bool StudioNoteEditorModel::keyDown(const Key& key) {
    // Returning false leaves the key to the caller, so shortcuts with these modifiers are not
    // swallowed as notes.
    if (key.modifiers.control || key.modifiers.alt || key.modifiers.command) {
        return false;
    }
    if (key.deleteKey) {
        deleteSelectedNotes();
        return true;
    }
    const std::string letter = key.letter.size() == 1
                                   ? std::string(1, static_cast<char>(std::tolower(
                                                        static_cast<unsigned char>(key.letter.front()))))
                                   : key.letter;
    if (!info_.isKit() && (letter == "z" || letter == "x")) {
        if (key.autoRepeat) {
            return true;
        }
        releaseHeldKeys();
        octave = std::min(7, std::max(0, octave + (letter == "z" ? -1 : 1)));
        return true;
    }
    const auto pitch = keyPitch(key);
    if (!pitch) {
        return false;
    }
    // A repeated or already held key is consumed without striking the note again.
    if (key.autoRepeat || heldKeys.contains(key.code)) {
        return true;
    }
    // The pitch is stored under the key code, so the release ends the pitch that was started
    // rather than one worked out anew.
    heldKeys[key.code] = *pitch;
    noteStarted(*pitch);
    return true;
}

bool StudioNoteEditorModel::keyUp(std::uint32_t code) {
    const auto found = heldKeys.find(code);
    if (found == heldKeys.end()) {
        return false;
    }
    const std::int64_t pitch = found->second;
    heldKeys.erase(found);
    noteEnded(pitch);
    return true;
}

// The sound comes first and does not depend on recording; each later check only decides whether a
// note is also written to the take.
void StudioNoteEditorModel::noteStarted(std::int64_t pitch) {
    if (onAudition) {
        onAudition(pitch, true);
    }
    if (!recording) {
        return;
    }
    if (recordedCount() >= kMostNotes) {
        if (onLimit) {
            onLimit();
        } else {
            recording = false;
            commitTake();
        }
        return;
    }
    // A pitch without a row would become a note that is neither drawn nor reachable: it sounds only.
    if (!rowOf(pitch)) {
        return;
    }
    const std::optional<double> now = clock ? clock() : std::nullopt;
    if (!now || !std::isfinite(*now) || *now >= total) {
        return;
    }
    StudioNote note;
    note.pitch = pitch;
    // A key struck before the layer begins is recorded at the layer's start.
    note.start = std::max(0.0, *now - layerOffset);
    note.length = kShortestNote;
    note.velocity = kRecordVelocity;
    take[pitch] = note;
}

// Does not ask whether recording is still on, so `commitTake` can close open notes after it has
// stopped. Without a clock time the note keeps the length it last had. What runs past the end of
// the mix is cut, and a note with nothing left is dropped.
void StudioNoteEditorModel::noteEnded(std::int64_t pitch) {
    if (onAudition) {
        onAudition(pitch, false);
    }
    const auto found = take.find(pitch);
    if (found == take.end()) {
        return;
    }
    StudioNote note = found->second;
    take.erase(found);
    if (const std::optional<double> now = clock ? clock() : std::nullopt; now && std::isfinite(*now)) {
        note.length = std::max(kShortestNote, *now - layerOffset - note.start);
    }
    note.length = std::min(note.length, mixEnd() - note.start);
    if (note.length > 0) {
        pendingTake.push_back(note);
    }
}

void StudioNoteEditorModel::releaseHeldKeys() {
    // Iterates over a copy, because `noteEnded` calls out through `onAudition` while the loop
    // runs.
    const auto held = heldKeys;
    for (const auto& [code, pitch] : held) {
        noteEnded(pitch);
    }
    heldKeys.clear();
    endMouseKey();
}

void StudioNoteEditorModel::endMouseKey() {
    if (mouseKey) {
        // A gutter key ends as a played note (and a recorded one); a grabbed note only stops sounding.
        if (mousePlaysInstrument) {
            noteEnded(*mouseKey);
        } else if (onAudition) {
            onAudition(*mouseKey, false);
        }
    }
    mousePlaysInstrument = false;
    mouseKey.reset();
}

void StudioNoteEditorModel::advanceRecording() {
    if (!recording) {
        return;
    }
    const std::optional<double> now = clock ? clock() : std::nullopt;
    if (!now || !std::isfinite(*now)) {
        return;
    }
    // Open notes grow with the clock while held; `noteEnded` sets the final length if it still
    // gets a time.
    for (auto& [pitch, note] : take) {
        note.length = std::max(kHeldShortest, *now - layerOffset - note.start);
    }
}

void StudioNoteEditorModel::commitTake() {
    // The pitches are collected first because `noteEnded` erases from `take`, which would
    // invalidate the loop's iterator. Keys still held afterwards only stop sounding on release, as
    // their entries are gone.
    std::vector<std::int64_t> pitches;
    for (const auto& [pitch, note] : take) {
        pitches.push_back(pitch);
    }
    for (const std::int64_t pitch : pitches) {
        noteEnded(pitch);
    }
    if (pendingTake.empty()) {
        return;
    }
    notes.insert(notes.end(), pendingTake.begin(), pendingTake.end());
    pendingTake.clear();
    report(true);
}

bool StudioNoteEditorModel::isHeld(std::int64_t pitch) const {
    if (mouseKey == pitch) {
        return true;
    }
    return std::any_of(heldKeys.begin(), heldKeys.end(), [&](const auto& entry) { return entry.second == pitch; });
}

// ---- Accessibility

std::string StudioNoteEditorModel::accessibleValue() const {
    return notes.size() == 1 ? std::string("1 note") : std::to_string(notes.size()) + " notes";
}

std::string StudioNoteEditorModel::accessibleHelp() const {
    return info_.isKit() ? "Keys A S D F G H play the drums"
                         : "Keys A W S E D F T G Y H U J K play notes; Z and X change octave";
}

std::vector<StudioNoteEditorModel::AccessibleNote> StudioNoteEditorModel::accessibleNotes() const {
    std::vector<const StudioNote*> order;
    order.reserve(notes.size());
    for (const StudioNote& note : notes) {
        order.push_back(&note);
    }
    // Reads by start time, with the higher pitch first in a chord; the stable sort leaves full
    // ties in list order.
    std::stable_sort(order.begin(), order.end(), [](const StudioNote* a, const StudioNote* b) {
        return a->start != b->start ? a->start < b->start : a->pitch > b->pitch;
    });
    std::vector<AccessibleNote> elements;
    for (const StudioNote* note : order) {
        const auto rect = noteRect(*note);
        if (!rect) {
            continue;
        }
        const std::string name = info_.rowName(note->pitch).value_or(std::string());
        elements.push_back({note->id, name + ", at " + twoDecimals(note->start) + " s, " + twoDecimals(note->length) +
                                          " s long",
                            selection.contains(note->id), growToTarget(*rect, 0)});
    }
    return elements;
}

bool StudioNoteEditorModel::selectOnly(const std::string& id) {
    if (findNote(id) == nullptr) {
        return false;
    }
    selection = {id};
    return true;
}

// Works through the selection, so a successful delete leaves nothing selected, while an unknown id
// changes neither notes nor selection.
bool StudioNoteEditorModel::deleteNote(const std::string& id) {
    if (!selectOnly(id)) {
        return false;
    }
    deleteSelectedNotes();
    return true;
}

// ---- Drawing helpers

double StudioNoteEditorModel::fillFraction(std::int64_t velocity) {
    // Maps velocity 0 to 0.45 and 127 to 0.95, so even the quietest note keeps a visible fill.
    return static_cast<double>(std::clamp<std::int64_t>(velocity, 0, 127)) * 0.5 / 127 + 0.45;
}

std::optional<char> StudioNoteEditorModel::drumLetter(std::int64_t pitch) {
    for (std::size_t i = 0; i < kDrumKeyPitches.size(); ++i) {
        if (kDrumKeyPitches[i] == pitch) {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(kDrumKeyLetters[i])));
        }
    }
    return std::nullopt;
}

std::optional<char> StudioNoteEditorModel::melodicLetter(std::int64_t pitch) const {
    // The reverse of `keyPitch` for the current octave: octave 4 labels 60 to 72.
    const std::int64_t j = pitch - (octave + 1) * 12;
    if (j < 0 || j > 12) {
        return std::nullopt;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(kMelodicKeyLetters[static_cast<std::size_t>(j)])));
}

} // namespace zav
