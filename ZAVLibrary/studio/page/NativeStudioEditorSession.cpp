// What the editor page shows of the session's playback, recording, takes and timeline changes, and the
// page's handlers that call those operations: adding files, removing layers, versions, the hit field
// and the editor's keys.
#include "studio/page/NativeStudioController.h"

#include "controls/NativeAlert.h"
#include "controls/NativeLabel.h"
#include "design/NativePalette.h"
#include "studio/page/StudioEditorWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioHitField.h"
#include "studio/session/viewmodels/StudioPlayheadView.h"
#include "studio/session/viewmodels/StudioRecordPills.h"
#include "studio/session/viewmodels/StudioTimelineKeys.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioValueField.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/layers/StudioAddSourcePills.h"
#include "studio/views/layers/StudioInspectorFolding.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QKeyEvent>
#include <QLabel>

#include <string>
#include <vector>

namespace zav {
namespace {

// The key as the timeline commands read it: an arrow, or the characters typed, lower-cased.
StudioKeyPress studioKeyPress(const QKeyEvent& event) {
    // One half of the press is filled, never both: an arrow key sets arrow and leaves characters
    // as it began, and other keys set characters, which is empty for a key that types no text.
    StudioKeyPress key;
    if (event.key() == Qt::Key_Left) {
        key.arrow = StudioKeyPress::Arrow::left;
    } else if (event.key() == Qt::Key_Right) {
        key.arrow = StudioKeyPress::Arrow::right;
    } else {
        key.characters = event.text().toLower().toStdString();
    }
    // Qt on macOS reports Command as ControlModifier and Control as MetaModifier, so the two are
    // crossed below: Command with D sets command, not control.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.shift = modifiers.testFlag(Qt::ShiftModifier);
    key.control = modifiers.testFlag(Qt::MetaModifier);
    key.option = modifiers.testFlag(Qt::AltModifier);
    key.command = modifiers.testFlag(Qt::ControlModifier);
    return key;
}

} // namespace

// ---- Changes

void NativeStudioController::applySessionChange(const StudioChange& change) {
    StudioEditorWidgets& e = *editor_;
    // The timeline takes the change first. When a sound opens, its span is reset and its lanes
    // rebuilt before the parts below are brought up to date. It returns early without lanes, and
    // this switch still runs.
    applyTimelineChange(change);
    using K = StudioChange::Kind;
    switch (change.kind) {
    case K::recording:
        applyRecordPills();
        break;
    case K::canvasStart:
        applyCanvasStart();
        break;
    case K::playhead:
    case K::playback:
    case K::playheadStopped:
        applyPlayhead();
        break;
    case K::compare:
        if (e.compareLabel) {
            e.compareLabel->setVisible(session_->comparing());
        }
        break;
    case K::beep:
        StudioHaptics::beep();
        break;
    case K::isolation:
        applyIsolation();
        break;
    case K::markers:
        applyMarkers();
        break;
    case K::keySelection:
        if (canvas_) {
            canvas_->setSelected(std::nullopt);
        }
        break;
    // A finished mix can give the sound its hit, so it refreshes the field just as a moved hit
    // does.
    case K::hitField:
    case K::mixed:
        applyHitField();
        break;
    // Falls through on purpose, so that opening also brings the markers and the canvas start up to
    // date.
    case K::opened:
        applyHitField();
        applyPlayhead();
        [[fallthrough]];
    case K::selection:
    case K::inspector:
        applyMarkers();
        applyCanvasStart();
        break;
    default:
        break;
    }
}

// The start page's pill is described with false, the editor's with true. The editor's is taken to
// be the first of addSourcePills, so that list must keep its recording pill in front.
void NativeStudioController::applyRecordPills() {
    StudioEditorWidgets& e = *editor_;
    if (recordPill_) {
        applyRecordPill(*recordPill_, studioRecordPill(*session_, false));
    }
    if (!e.addSourcePills.empty() && e.addSourcePills.front()) {
        applyRecordPill(*e.addSourcePills.front(), studioRecordPill(*session_, true));
    }
    if (recordLabel_) {
        applyRecordLabel(*recordLabel_, studioRecordLabel(*session_));
    }
}

// The label, its colour and the canvas come from one view taken at the top, so they agree on the
// moment shown. Each widget is optional, because this can run before the editor has been built.
void NativeStudioController::applyPlayhead() {
    StudioEditorWidgets& e = *editor_;
    const StudioPlayheadView view = studioPlayheadView(*session_);
    if (e.timeLabel) {
        e.timeLabel->setText(QString::fromStdString(view.time.text));
        e.timeLabel->setTextColour(view.time.tint == StudioTimeDisplay::Tint::accent ? NativePalette::accent()
                                                                                      : NativePalette::textPrimary());
    }
    if (canvas_) {
        canvas_->setPlayhead(view.canvasFraction);
    }
    if (e.playButton) {
        e.playButton->setPlaying(session_->transport().isPlaying());
    }
}

void NativeStudioController::applyHitField() {
    StudioEditorWidgets& e = *editor_;
    if (!e.hitField) {
        return;
    }
    const StudioHitFieldState state = studioHitFieldState(*session_);
    e.hitField->setEnabled(state.enabled);
    e.hitField->setToolTip(state.enabled ? QString::fromUtf8(StudioEditorTexts::hitTip)
                                         : QString::fromUtf8(StudioEditorTexts::hitTip) +
                                               QStringLiteral(" (The sound has no hit until it is mixed.)"));
    // Without a value the field keeps the number it last showed, while its enabled state, tip and
    // description still change.
    if (state.value) {
        e.hitField->setValue(*state.value);
    }
    e.hitField->setAccessibleDescription(QString::fromStdString(state.accessibilityValue));
}

void NativeStudioController::applyIsolation() {
    // The clean-up pills show that a separation runs; their own actions come with the separation controls.
    const bool running = session_->renderWork().isolating.has_value();
    for (StudioToolbarPill which : {StudioToolbarPill::isolateVoice, StudioToolbarPill::isolateSounds,
                                    StudioToolbarPill::cleanUp}) {
        if (NativeStudioPill* pill = editor_->pill(which)) {
            pill->setOn(running);
        }
    }
}

void NativeStudioController::applyMarkers() {
    if (canvas_) {
        canvas_->setMarkers(session_->mix().markers);
    }
}

// Tells the canvas when the untrimmed sound would begin. clipIn is a share of the sound's length:
// an offset of 2.0, a clipIn of 0.25 and a length of 4 give 2.0 - 1.0 = 1.0. The result may be
// negative, and with no layer selected the former start stays.
void NativeStudioController::applyCanvasStart() {
    if (!canvas_) {
        return;
    }
    if (const auto layer = session_->selectedLayer()) {
        canvas_->setStartTime(layer->offset - layer->clipIn * layer->sound.length);
    }
}

// ---- Handlers

void NativeStudioController::addFilesFromComputer() {
    if (!services_.chooseFiles) {
        return;
    }
    // The cue is read after the chooser returns, so the files go to where it stands then, not
    // where it stood when the chooser opened.
    std::vector<std::filesystem::path> files = services_.chooseFiles(root_ ? root_->window() : nullptr);
    if (files.empty()) {
        return;
    }
    // The job finishes on its own; the session drops its result once the sound is gone.
    Job<void> adding = session_->addFiles(std::move(files), session_->document().cue);
    static_cast<void>(adding);
}

void NativeStudioController::removeSelectedLayers() {
    if (const auto layer = session_->selectedLayer()) {
        removeLayersOf(layer->id);
    }
}

// One id, or none, removes the given layer without asking. With more, the person confirms first,
// and the ids counted in the question are the same ones handed to the session with the answer.
void NativeStudioController::removeLayersOf(const std::string& layerID) {
    const std::vector<std::string> ids = session_->layersToActOn(layerID);
    if (ids.size() <= 1) {
        session_->removeLayer(layerID);
        return;
    }
    NativeAlert alert;
    alert.messageText = QStringLiteral("Remove %1 layers?").arg(ids.size());
    alert.informativeText = QStringLiteral("Undo brings them back.");
    alert.addButton(QStringLiteral("Remove"));
    alert.addButton(QStringLiteral("Cancel"));
    const int response = services_.present ? services_.present(alert) : presentAlert(alert);
    session_->confirmRemoveLayers(response, session_->mix().id, ids);
}

// Values reported while the edit goes on are dropped, so the hit moves when the edit ends and not
// at each step on the way.
void NativeStudioController::hitFieldChanged(double seconds, bool final) {
    if (final) {
        session_->moveHit(seconds);
    }
}

// Returns true when the key was used. A hidden or unfinished editor page refuses it, so keys
// pressed on the start page cannot change the open sound.
bool NativeStudioController::handleEditorKey(QKeyEvent& event) {
    if (!composed_ || !editPage_ || editPage_->isHidden()) {
        return false;
    }
    // The canvas has the first turn at the arrows and the delete keys while it has the focus.
    if (canvas_ && canvas_->hasFocus() && canvas_->handleKeyDown(event)) {
        return true;
    }
    // A key that means nothing to the timeline gives no command, and false leaves it for others to
    // handle.
    const std::optional<StudioTimelineCommand> command = studioTimelineCommand(studioKeyPress(event));
    if (!command) {
        return false;
    }
    performTimelineCommand(*session_, *command);
    return true;
}

} // namespace zav
