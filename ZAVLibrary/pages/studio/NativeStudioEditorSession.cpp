// What the editor page shows of the session's playback, recording, takes and timeline changes, and the
// page's handlers that call those operations: adding files, versions and the hit field.
#include "pages/studio/NativeStudioController.h"

#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioHitField.h"
#include "studio/session/viewmodels/StudioPlayheadView.h"
#include "studio/session/viewmodels/StudioRecordPills.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioValueField.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "studio/views/layers/StudioAddSourcePills.h"
#include "studio/views/layers/StudioInspectorFolding.h"

#include <QLabel>

#include <string>
#include <vector>

namespace zav {

// ---- Changes

void NativeStudioController::applySessionChange(const StudioChange& change) {
    // The editor's widgets must exist by now, though the single widgets in it may still be
    // missing, which is why the helpers test them one by one.
    StudioEditorWidgets& e = *editor_;
    // The timeline sees each change first, whatever its kind, so the cases below cover only the
    // other parts of the page.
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
        // The label follows the session's comparing state instead of flipping, so a repeated
        // change does no harm.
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
    // The canvas drops its own selected key when the session's key selection changes.
    case K::keySelection:
        if (canvas_) {
            canvas_->setSelected(std::nullopt);
        }
        break;
    case K::hitField:
    case K::mixed:
        applyHitField();
        break;
    // A newly opened sound needs the most: hit field and playhead here, then markers and canvas
    // start through the fall-through. Selection and inspector changes need only the last two.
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

// Two record pills can exist, one held by the page and one at the front of the add-source pills.
// The flag passed to studioRecordPill tells them apart, so each gets its own state.
void NativeStudioController::applyRecordPills() {
    StudioEditorWidgets& e = *editor_;
    if (recordPill_) {
        applyRecordPill(*recordPill_, studioRecordPill(*session_, false));
    }
    // The list is tested for being empty before front() is called, which is not allowed on an
    // empty vector.
    if (!e.addSourcePills.empty() && e.addSourcePills.front()) {
        applyRecordPill(*e.addSourcePills.front(), studioRecordPill(*session_, true));
    }
    if (recordLabel_) {
        applyRecordLabel(*recordLabel_, studioRecordLabel(*session_));
    }
}

// Works out the view once and shares it out, so the time text and the canvas's playhead agree on
// the same moment.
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

// Shows the session's hit in its field. A disabled field gets an extra sentence in its tip that
// says why.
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
    // Without a value the field keeps the number it showed before.
    if (state.value) {
        e.hitField->setValue(*state.value);
    }
    e.hitField->setAccessibleDescription(QString::fromStdString(state.accessibilityValue));
}

void NativeStudioController::applyIsolation() {
    // The clean-up pills show that a separation runs; their own actions come with the separation controls.
    const bool running = session_->renderWork().isolating.has_value();
    // All three pills light up together, whichever kind of separation is running.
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

void NativeStudioController::applyCanvasStart() {
    if (!canvas_) {
        return;
    }
    // With no layer selected the canvas keeps its last start time.
    if (const auto layer = session_->selectedLayer()) {
        // clipIn is a fraction of the sound, so multiplying by the length gives the seconds cut
        // from the front. With an offset of 2.0, a clipIn of 0.25 and a length of 4.0 the result
        // is 1.0, where the uncut sound would begin. It can fall below zero when the layer sits
        // near the start.
        canvas_->setStartTime(layer->offset - layer->clipIn * layer->sound.length);
    }
}

// ---- Handlers

void NativeStudioController::addFilesFromComputer() {
    // The file chooser is an optional service, and without it the action does nothing.
    if (!services_.chooseFiles) {
        return;
    }
    std::vector<std::filesystem::path> files = services_.chooseFiles(root_ ? root_->window() : nullptr);
    // An empty list means no file was picked, so no job is started.
    if (files.empty()) {
        return;
    }
    // The job finishes on its own; the session drops its result once the sound is gone.
    Job<void> adding = session_->addFiles(std::move(files), session_->document().cue);
    static_cast<void>(adding);
}

// Values that are not final are ignored, so a drag that passes 0.4 and 0.5 and ends at 0.6 moves
// the hit once, to 0.6.
void NativeStudioController::hitFieldChanged(double seconds, bool final) {
    if (final) {
        session_->moveHit(seconds);
    }
}

} // namespace zav
