/*
 * Turns widget events and host calls into calls on the note model, then schedules the repaint each
 * one needs. Changes to notes, selection or playhead repaint just the note layer, while changes to
 * the time axis, tempo or row scroll repaint the grid too. The model reports back through
 * callbacks wired in the constructor, which pass on to what the host has stored by then. Held keys
 * link the key, focus and hide events: losing focus or being hidden releases them.
 */
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"

#include "controls/menus/NativeCommandMenu.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/StudioViewUtilities.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace zav {

namespace {

// The braces fill the struct by position, so the order Shift, Alt, Ctrl, Meta has to match its
// fields.
StudioNoteEditorModel::Modifiers noteModifiers(Qt::KeyboardModifiers modifiers) {
    // Ctrl stands for the Mac's Command, Alt for Option, the Meta key for Control.
    return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::AltModifier),
            modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::MetaModifier)};
}

// A held key is told apart by its physical key; a synthetic event without one by its key code.
std::uint32_t heldKeyCode(const QKeyEvent& event) {
    // Press and release must yield the same code. The scan code does so even if Shift or the
    // keyboard layout changes the key code in between.
    return event.nativeScanCode() != 0 ? event.nativeScanCode() : static_cast<std::uint32_t>(event.key());
}

} // namespace

NativeStudioNoteLayer::NativeStudioNoteLayer(NativeStudioNoteEditor& editor)
    : QWidget(&editor)
    , editor_(editor) {
    // The layer covers the whole editor, so clicks have to pass through it to reach the editor's
    // handlers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Leaves the pixels below alone, so the rows and grid show between the notes.
    setAttribute(Qt::WA_NoSystemBackground);
}

void NativeStudioNoteLayer::paintEvent(QPaintEvent* event) {
    for (const QRect& part : event->region()) {
        repainted_.push_back(part);
    }
    QPainter painter(this);
    // The region may hold several rectangles; drawing gets the one that bounds them, and Qt's clip
    // keeps the output within the region.
    editor_.drawNotes(painter, event->rect());
}

NativeStudioNoteEditor::NativeStudioNoteEditor(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("studioNoteGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setCursor(Qt::ArrowCursor);
    noteLayer_ = new NativeStudioNoteLayer(*this);
    // These lambdas read the public callbacks when they fire, so the host may set or replace them
    // after construction.
    model_.onChange = [this](const std::vector<StudioNote>& notes, bool final) {
        callStored(onChange, notes, final);
    };
    model_.onAudition = [this](std::int64_t pitch, bool on) {
        callStored(onAudition, pitch, on);
    };
    model_.onLimit = [this] {
        callStored(onLimit);
    };
    model_.onBeep = [] { StudioHaptics::beep(); };
    model_.clock = [this]() -> std::optional<double> { return clock ? clock() : std::nullopt; };
    installAccessible();
}

NativeStudioNoteEditor::~NativeStudioNoteEditor() {
    // Registered elements sit in Qt's accessibility cache and are not children of this widget, so
    // they are removed by id. The lookup skips ids that Qt no longer knows.
    for (const auto& [id, element] : elements_) {
        if (QAccessible::accessibleInterface(element) != nullptr) {
            QAccessible::deleteAccessibleInterface(element);
        }
    }
}

void NativeStudioNoteEditor::redrawAll() {
    update();
    noteLayer_->update();
}

void NativeStudioNoteEditor::notesChanged() {
    noteLayer_->update();
}

// ---- What the host sets

void NativeStudioNoteEditor::setInstrument(const StudioInstrumentInfo& info) {
    // Only the id is compared, so info with the id already shown is ignored, whatever else it
    // holds.
    if (info.id == model_.info().id) {
        return;
    }
    model_.setInfo(info);
    redrawAll();
}

void NativeStudioNoteEditor::setNotes(const std::vector<StudioNote>& notes) {
    if (notes == model_.notes) {
        return;
    }
    model_.notes = notes;
    notesChanged();
}

void NativeStudioNoteEditor::setLayerOffset(double seconds) {
    if (seconds != model_.layerOffset) {
        model_.layerOffset = seconds;
        redrawAll();
    }
}

void NativeStudioNoteEditor::setLayerLength(double seconds) {
    if (seconds != model_.layerLength) {
        model_.layerLength = seconds;
        redrawAll();
    }
}

void NativeStudioNoteEditor::setTotal(double seconds) {
    if (seconds != model_.total) {
        model_.total = seconds;
        redrawAll();
    }
}

void NativeStudioNoteEditor::setSpan(double lower, double upper) {
    if (lower != model_.spanLower || upper != model_.spanUpper) {
        model_.spanLower = lower;
        model_.spanUpper = upper;
        redrawAll();
    }
}

void NativeStudioNoteEditor::setTempo(double tempo) {
    if (tempo != model_.tempo) {
        model_.tempo = tempo;
        redrawAll();
    }
}

void NativeStudioNoteEditor::setColourIndex(std::optional<std::int64_t> index) {
    colourIndex_ = index;
    // The grid below doesn't use the layer's colour, so the note layer alone is repainted.
    noteLayer_->update();
}

void NativeStudioNoteEditor::setPlayhead(std::optional<double> seconds) {
    // The old place is kept because its line has to be wiped as the new one is drawn. Both times
    // go through the present time axis, and an absent playhead gives no position.
    const std::optional<double> old = model_.playhead;
    model_.playhead = seconds;
    if (old == seconds) {
        return;
    }
    const auto x = [this](std::optional<double> t) -> std::optional<double> {
        return t ? std::optional(model_.timeToX(*t)) : std::nullopt;
    };
    redrawPlayheadStrips(*noteLayer_, x(old), x(seconds));
}

void NativeStudioNoteEditor::setRecording(bool recording) {
    if (recording != model_.recording) {
        model_.recording = recording;
        // Recording changes the playhead's colour, which is drawn on the note layer.
        noteLayer_->update();
    }
}

void NativeStudioNoteEditor::setSelection(std::set<std::string> ids) {
    model_.selection = std::move(ids);
    noteLayer_->update();
}

// ---- Operations of the host

void NativeStudioNoteEditor::centreOnNotes() {
    model_.centreOnNotes();
    // Centring scrolls the rows, so the grid has to move along with the notes.
    redrawAll();
}

void NativeStudioNoteEditor::snapNotesToGrid(bool selectedOnly) {
    model_.snapNotesToGrid(selectedOnly);
    notesChanged();
}

void NativeStudioNoteEditor::deleteSelectedNotes() {
    model_.deleteSelectedNotes();
    notesChanged();
}

void NativeStudioNoteEditor::releaseHeldKeys() {
    model_.releaseHeldKeys();
    notesChanged();
}

void NativeStudioNoteEditor::advanceRecording() {
    model_.advanceRecording();
    // A tick repaints only while the take holds notes; an empty take costs no drawing.
    if (model_.recording && !model_.take.empty()) {
        notesChanged();
    }
}

void NativeStudioNoteEditor::commitTake() {
    model_.commitTake();
    notesChanged();
}

// ---- Events

void NativeStudioNoteEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The model needs the size to turn times and rows into coordinates. The layer is in no layout,
    // so it is fitted by hand.
    model_.setBounds(width(), height());
    noteLayer_->setGeometry(rect());
}

void NativeStudioNoteEditor::mousePressEvent(QMouseEvent* event) {
    // Any button takes the focus, so the keyboard plays and edits here after a right click too.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = event->position();
    model_.mouseDown(p.x(), p.y(), noteModifiers(event->modifiers()));
    notesChanged();
    event->accept();
}

void NativeStudioNoteEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        return;
    }
    const QPointF p = event->position();
    model_.mouseDragged(p.x(), p.y(), noteModifiers(event->modifiers()));
    notesChanged();
}

void NativeStudioNoteEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    model_.mouseUp();
    notesChanged();
}

void NativeStudioNoteEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    // The panel's help promises that a double-click removes a note.
    const QPointF p = event->position();
    // Qt sends a double-click in place of the second press. Unless a note is removed, it is
    // handled as a press, or the second of two quick clicks would be lost, for instance while
    // drawing notes.
    if (event->button() == Qt::LeftButton && p.x() >= StudioNoteEditorModel::kNoteAreaX && !model_.drawsNotes) {
        if (const auto hit = model_.noteAt(p.x(), p.y())) {
            model_.deleteNote(*hit);
            notesChanged();
            return;
        }
    }
    mousePressEvent(event);
}

void NativeStudioNoteEditor::wheelEvent(QWheelEvent* event) {
    const StudioWheelDeltas deltas = studioWheelDeltas(*event);
    // A tie goes to the host: deltas of x 3, y 10 scroll the rows, while x 10, y 3 or x 5, y 5
    // don't.
    const bool toHost = std::abs(deltas.y) <= std::abs(deltas.x) ||
                        event->modifiers().testAnyFlags(Qt::AltModifier | Qt::ControlModifier);
    if (toHost) {
        if (onScroll && onScroll(*event)) {
            event->accept();
            return;
        }
        // An ignored wheel event travels on to the parent widget.
        event->ignore();
        return;
    }
    model_.scrollRows(deltas.y, deltas.precise);
    redrawAll();
    event->accept();
}

void NativeStudioNoteEditor::contextMenuEvent(QContextMenuEvent* event) {
    const auto title = model_.prepareContextMenu(event->pos().x(), event->pos().y());
    // Redrawn before the title is checked, so a selection the model makes for the menu shows even
    // if no menu follows.
    notesChanged();
    if (!title) {
        return;
    }
    // The menu entries run after this handler has returned, so they hold the editor weakly and do
    // nothing once it is gone.
    QPointer<NativeStudioNoteEditor> self(this);
    StudioMenuModel entries{StudioMenuEntry::item(*title,
                                                  [self] {
                                                      if (self) {
                                                          self->deleteSelectedNotes();
                                                      }
                                                  }),
                            StudioMenuEntry::item("Snap to Grid", [self] {
                                if (self) {
                                    self->snapNotesToGrid(true);
                                }
                            })};
    if (contextMenu_ == nullptr) {
        contextMenu_ = new QMenu(this);
        contextMenu_->setFont(systemFont(13));
        contextMenu_->setTitle(QStringLiteral("Notes"));
    }
    // One menu is reused for each request; without clearing, the entries of earlier requests would
    // pile up.
    contextMenu_->clear();
    appendStudioMenu(*contextMenu_, entries);
    presentActionsMenu(*contextMenu_, *this, mapTo(window(), event->pos()), false, NativeInputOrigin::pointer);
    event->accept();
}

void NativeStudioNoteEditor::keyPressEvent(QKeyEvent* event) {
    StudioNoteEditorModel::Key key;
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        // Counts from Key_A, so Key_C gives 'c' with or without Shift. Other keys leave the letter
        // unset.
        key.letter = std::string(1, static_cast<char>('a' + (event->key() - Qt::Key_A)));
    }
    key.code = heldKeyCode(*event);
    key.autoRepeat = event->isAutoRepeat();
    key.deleteKey = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    key.modifiers = noteModifiers(event->modifiers());
    // A key the model doesn't take goes to the base class, which lets it reach the parents.
    if (model_.keyDown(key)) {
        notesChanged();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NativeStudioNoteEditor::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat sends a release before each repeated press: the key is still down.
    if (event->isAutoRepeat() && model_.heldKeys.contains(heldKeyCode(*event))) {
        event->accept();
        return;
    }
    if (model_.keyUp(heldKeyCode(*event))) {
        notesChanged();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void NativeStudioNoteEditor::focusInEvent(QFocusEvent* event) {
    // Remembers whether Tab brought the focus, as the focus ring is drawn only then and not after
    // a click.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void NativeStudioNoteEditor::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    // The release of a key still down will go to another widget, so it has to be ended here or it
    // would stay held.
    releaseHeldKeys();
    update();
    QWidget::focusOutEvent(event);
}

void NativeStudioNoteEditor::hideEvent(QHideEvent* event) {
    // A hidden editor gets no key releases either.
    releaseHeldKeys();
    QWidget::hideEvent(event);
}

} // namespace zav
