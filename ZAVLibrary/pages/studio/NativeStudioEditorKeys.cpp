// Studio's keys and the sheet that asks before layers go. The window hands the page each key it does not
// keep; the key map decides what the key does, and this file carries it out. The Edit menu's Copy and
// Paste on the Studio page copy the selected layer's pitch and loudness keys.
#include "pages/studio/NativeStudioController.h"

#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioRemovalSheet.h"
#include "studio/session/viewmodels/StudioTimelineKeys.h"
#include "studio/views/NativeStudioKeyControl.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioValueField.h"
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include <QApplication>
#include <QKeyEvent>

#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

// The key as the key map reads it: what the key is, not the text it types, so that Shift changes no
// letter and keys without text (F9, the arrows) are told apart.
StudioKeyStroke studioKeyStroke(const QKeyEvent& event) {
    using Code = StudioKeyStroke::Code;
    // Keys outside the cases below keep the code this object starts with, so the key map has only
    // their characters and modifiers to go by.
    StudioKeyStroke key;
    const int qtKey = event.key();
    switch (qtKey) {
    case Qt::Key_Return:
        key.code = Code::returnKey;
        key.characters = "\r";
        break;
    case Qt::Key_Enter:
        key.code = Code::keypadEnter;
        key.characters = "\x03";
        break;
    case Qt::Key_Space:
        key.code = Code::space;
        key.characters = " ";
        break;
    case Qt::Key_Backspace:
        key.code = Code::deleteBackward;
        break;
    case Qt::Key_Delete:
        key.code = Code::deleteForward;
        break;
    case Qt::Key_F9:
        key.code = Code::f9;
        break;
    case Qt::Key_Left:
        key.code = Code::left;
        break;
    case Qt::Key_Right:
        key.code = Code::right;
        break;
    case Qt::Key_Down:
        key.code = Code::down;
        break;
    case Qt::Key_Up:
        key.code = Code::up;
        break;
    case Qt::Key_Escape:
        key.code = Code::escape;
        key.characters = "\x1b";
        break;
    default:
        // Qt gives a letter the same key code with or without Shift, and the offset turns it into
        // lower case: Qt::Key_C is two past Qt::Key_A, so it becomes 'c'. Shift itself is reported
        // only through key.shift.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
            key.characters = std::string(1, static_cast<char>('a' + (qtKey - Qt::Key_A)));
        } else if (qtKey > Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde) {
            // Digits and punctuation land here. In this range Qt's key codes equal the ASCII
            // codes, so the cast is enough: Qt::Key_Slash is 0x2F and gives "/".
            key.characters = std::string(1, static_cast<char>(qtKey));
        }
        // A key such as F1 lies beyond the ASCII range and leaves the characters as they were.
        break;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.shift = modifiers.testFlag(Qt::ShiftModifier);
    // The names cross over because Qt on macOS reports the Command key as ControlModifier and the
    // Control key as MetaModifier. Matching them by name would swap the two in each shortcut.
    key.control = modifiers.testFlag(Qt::MetaModifier);
    key.option = modifiers.testFlag(Qt::AltModifier);
    key.command = modifiers.testFlag(Qt::ControlModifier);
    return key;
}

// Sorts the focused widget into the groups the key map knows. The first match wins, so a lane or
// studio control is reported as such even when it sits inside the note editor.
StudioKeyFocus studioKeyFocus(QWidget* focus, const NativeStudioCanvas* canvas) {
    if (focus == nullptr) {
        return StudioKeyFocus::other;
    }
    if (qobject_cast<NativeStudioLane*>(focus) != nullptr) {
        return StudioKeyFocus::lane;
    }
    if (qobject_cast<NativeStudioKeyControl*>(focus) != nullptr || qobject_cast<NativeStudioSlider*>(focus) != nullptr ||
        qobject_cast<NativeStudioSegmented*>(focus) != nullptr || qobject_cast<NativeStudioValueField*>(focus) != nullptr) {
        return StudioKeyFocus::studioControl;
    }
    // Focus may rest on a child of the note editor, so the walk starts at the widget itself and
    // climbs its parents until it finds the editor or runs out.
    for (QWidget* view = focus; view != nullptr; view = view->parentWidget()) {
        if (qobject_cast<NativeStudioNoteEditor*>(view) != nullptr) {
            return StudioKeyFocus::noteEditor;
        }
    }
    // Only the canvas itself counts, not its children. A null canvas never matches here, because
    // focus is known to be non-null by now.
    return focus == canvas ? StudioKeyFocus::canvas : StudioKeyFocus::other;
}

// Translates the actions that the timeline carries out. An empty result tells performKeyAction to
// look in its own switch instead.
std::optional<StudioTimelineCommand> studioTimelineCommandOf(StudioKeyAction action) {
    using A = StudioKeyAction;
    switch (action) {
    case A::nextMoment:
        return StudioTimelineCommand::nextMoment;
    case A::previousMoment:
        return StudioTimelineCommand::previousMoment;
    case A::nextTake:
        return StudioTimelineCommand::nextVersion;
    case A::previousTake:
        return StudioTimelineCommand::previousVersion;
    case A::clipStart:
        return StudioTimelineCommand::clipStart;
    case A::clipEnd:
        return StudioTimelineCommand::clipEnd;
    case A::compare:
        return StudioTimelineCommand::compare;
    case A::addMarker:
        return StudioTimelineCommand::marker;
    default:
        return std::nullopt;
    }
}

} // namespace

// Gathers the page's state, asks the key map for an action and carries it out. Returns true when
// the key was used, and false when it should travel on.
bool NativeStudioController::handleEditorKey(QKeyEvent& event) {
    const StudioKeyStroke key = studioKeyStroke(event);
    QWidget* focus = QApplication::focusWidget();
    StudioKeyContext context;
    // Both widgets must exist as well as the flag, since the page can be asked about a key before
    // it is built.
    context.composed = composed_ && editPage_ && canvas_;
    // isHidden() is true only for a page that was itself hidden, so a page inside a hidden parent
    // still counts as shown here.
    context.editorShown = editPage_ && !editPage_->isHidden();
    context.focus = studioKeyFocus(focus, canvas_);
    context.hasLayers = !session_->mix().layers.empty();
    context.hasSelectedLayer = session_->selectedLayer().has_value();
    context.playing = session_->transport().isPlaying();
    context.canvasHasSelection = canvas_ && (canvas_->selection() || canvas_->selected());
    StudioKeyAction action = studioKeyAction(key, context);
    // The canvas gets the real event first. If it has no use for the key, the map is asked again
    // with canvasDeclined set, so the key can fall back to a page shortcut.
    if (action == StudioKeyAction::toCanvas) {
        if (canvas_->handleKeyDown(event)) {
            return true;
        }
        context.canvasDeclined = true;
        // There is no third round: if the map still answers toCanvas, performKeyAction returns
        // false and the key passes on.
        action = studioKeyAction(key, context);
    }
    return performKeyAction(action, event);
}

// Returns whether the key is used up, which is not the same as whether something changed. An
// action that finds no selected layer does nothing, yet still returns true so that the key goes
// nowhere else.
bool NativeStudioController::performKeyAction(StudioKeyAction action, QKeyEvent& event) {
    using A = StudioKeyAction;
    (void)event;
    const auto selected = session_->selectedLayer();
    // Timeline commands are tried first and leave at once, so the switch below needs no cases for
    // them.
    if (const auto command = studioTimelineCommandOf(action)) {
        performTimelineCommand(*session_, *command);
        return true;
    }
    switch (action) {
    case A::pass:
    case A::toCanvas:
        return false;
    case A::swallow:
        return true;
    case A::showShortcuts:
        showShortcuts();
        return true;
    case A::removeLaneLayers:
        // The layer comes from the lane that has focus, which need not be the session's selected
        // layer.
        if (auto* lane = qobject_cast<NativeStudioLane*>(QApplication::focusWidget())) {
            removeLayersOf(lane->item().id);
        }
        return true;
    case A::removeSelectedLayers:
        removeSelectedLayers();
        return true;
    case A::easeSmooth:
        // The easing and clear-selection cases use canvas_ without a test, so the key map must
        // choose them only while a canvas exists.
        canvas_->applyEase(StudioKey::Ease::smooth);
        return true;
    case A::easeLinear:
        canvas_->applyEase(StudioKey::Ease::linear);
        return true;
    case A::easeHold:
        canvas_->applyEase(StudioKey::Ease::hold);
        return true;
    case A::startPlayback:
    case A::stopPlayback:
        // The toggle runs only when the state is the opposite of the one wanted. While playing,
        // stopPlayback compares true with true and toggles; startPlayback compares true with false
        // and leaves playback running.
        if (session_->transport().isPlaying() == (action == A::stopPlayback)) {
            togglePlayback();
        }
        return true;
    case A::toggleLoop:
        toggleLoop();
        return true;
    case A::toggleDetails:
        if (selected) {
            session_->toggleLayerDetails(selected->id);
        }
        return true;
    case A::toggleSoloView:
        toggleSoloView();
        return true;
    case A::toggleSolo:
        if (selected) {
            session_->toggleSolo(selected->id);
        }
        return true;
    case A::rename:
        if (selected) {
            session_->renameLayer(selected->id);
        }
        return true;
    case A::clearCanvasSelection:
        canvas_->setSelected(std::nullopt);
        canvas_->setSelection(std::nullopt);
        canvas_->update();
        return true;
    case A::selectNoLayer:
        selectNoLayer();
        return true;
    // An action without a case here is still used up, so a new action needs its own case before it
    // has an effect.
    default:
        return true;
    }
}

// ---- Removing layers

void NativeStudioController::removeSelectedLayers() {
    if (const auto layer = session_->selectedLayer()) {
        removeLayersOf(layer->id);
    }
}

// The session turns the one layer into the list to act on, so the lane key and the selected-layer
// key follow the same rule.
void NativeStudioController::removeLayersOf(const std::string& layerID) {
    confirmRemoveLayers(session_->layersToActOn(layerID));
}

// Asks before removing and passes the answer to the session. Nothing is removed here, and the call
// returns quietly when the question can't be put.
void NativeStudioController::confirmRemoveLayers(const std::vector<std::string>& layerIDs) {
    const std::optional<StudioRemovalSheet> sheet = studioRemovalSheet(session_->mix(), layerIDs);
    // A root without a parent is its own window, which means the page has not been placed in one,
    // so there is nowhere to show the alert.
    const bool inWindow = root_ && root_->window() != root_.get() && root_->isVisible();
    // askingRemoval_ stops a second request from opening another alert while the first waits for
    // its answer, and an inline dialog that is already up also blocks the question.
    if (!sheet || !inWindow || askingRemoval_ || NativeInlineDialog::current() != nullptr) {
        return;
    }
    // Copied before the alert opens, because the session's mix may be a different one by the time
    // the answer arrives.
    const std::string asked = session_->mix().id;
    NativeAlert alert;
    alert.messageText = QString::fromStdString(sheet->message);
    alert.informativeText = QString::fromStdString(sheet->informative);
    // Buttons keep the sheet's order, and the response goes to the session unread, so their
    // meaning is settled there.
    for (const std::string& title : sheet->buttons) {
        alert.addButton(QString::fromStdString(title));
    }
    alert.returnCancels = true;
    QPointer<NativeStudioController> self(this);
    askingRemoval_ = true;
    // A present function supplied in the services takes the place of the built-in alert.
    const int response = services_.present ? services_.present(alert) : presentAlert(alert);
    // The controller may be destroyed while the alert is up. The QPointer is null then, and no
    // member may be touched, not even askingRemoval_.
    if (!self) {
        return;
    }
    askingRemoval_ = false;
    // Applied only to the sound that was asked about; the session checks it is still open.
    session_->confirmRemoveLayers(response, asked, layerIDs);
}

// ---- Copy and Paste of keys

void NativeStudioController::copyKeys() { session_->copyKeys(); }

void NativeStudioController::pasteKeys() { session_->pasteKeys(); }

} // namespace zav
