// The inspector refresh: every control of the editor page that shows the open sound or its selected layer
// is brought up to date from one view model (no layers, the whole sound, or the selected layer in its
// colour), and the two macro sliders are joined to the session.
#include "pages/studio/NativeStudioController.h"

#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioInspectorModel.h"
#include "studio/views/NativeStudioLegendKey.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/StudioColours.h"
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include <initializer_list>

namespace zav {
namespace {

// A control whose work is missing from the build stays disabled whatever the sound allows.
void studioEnableLayerAction(QWidget* control, bool enabled) {
    if (control != nullptr && control->toolTip().indexOf(QStringLiteral("not part of this build")) < 0) {
        control->setEnabled(enabled);
    }
}

void studioSetVisible(QWidget* view, bool visible) {
    if (view != nullptr && view->isHidden() == visible) {
        view->setVisible(visible);
    }
}

// Writes a slider's value only when it moved (a drag keeps the pointer's value), and tints it.
void studioShowSlider(NativeStudioSlider* slider, double value, const DynamicColour& tint) {
    if (slider == nullptr) {
        return;
    }
    if (!slider->dragging() && studioSliderNeedsValue(slider->value(), value)) {
        slider->setValue(value);
    }
    slider->setTint(tint);
}

} // namespace

void NativeStudioController::refreshInspector(bool updateCanvas) {
    if (!canvas_ || !editor_->controlsCard) {
        return; // the editor page is not built yet
    }
    // One canvas-bar refit on the next turn, however many refreshes come first.
    requestCanvasBarRefit();
    StudioInspectorInputs inputs;
    inputs.updateCanvas = updateCanvas;
    inputs.showsSpectrogram = canvas_->showsSpectrogram();
    inputs.laneCount = timeline_->laneViews.size();
    inputs.sourcesOpen = session_->choices().blocksOpen();
    applyInspectorModel(studioInspectorModel(*session_, inputs));
}

void NativeStudioController::applyInspectorModel(const StudioInspectorModel& model) {
    StudioEditorWidgets& e = *editor_;
    using P = StudioToolbarPill;
    // What shows with and without layers.
    canvas_->setIsEmpty(model.canvasEmpty);
    if (QWidget* actions = canvas_->emptyActions()) {
        studioSetVisible(actions, model.canvasEmpty);
    }
    for (QWidget* view : std::initializer_list<QWidget*>{e.canvasBar.data(), e.controlsCard.data(), e.inspectorBar.data()}) {
        studioSetVisible(view, model.controlsShown);
    }
    studioSetVisible(e.inspectorEmpty, model.emptyShown);
    if (e.inspectorEmpty && model.emptyText) {
        e.inspectorEmpty->setText(QString::fromUtf8(model.emptyText->c_str()));
    }
    // The layer's clean-up pills (noise, isolation) follow their own states, which know the layer's effects
    // and whether separation is available.
    for (P which : {P::variations, P::exportSound, P::loudness}) {
        studioEnableLayerAction(e.pill(which), model.layerActionsEnabled);
    }
    if (e.playButton) {
        e.playButton->setEnabled(model.layerActionsEnabled);
    }
    studioEnableLayerAction(e.removeLayerPill, model.layer.has_value());
    for (const auto& [which, enabled] : {std::pair{P::undo, model.undoEnabled}, std::pair{P::redo, model.redoEnabled}}) {
        if (NativeStudioPill* pill = e.pill(which)) {
            pill->setEnabled(enabled);
        }
    }
    refreshNameField();

    switch (model.state) {
    case StudioInspectorModel::State::noLayers:
        // No layers: no variations, the sources column to add from, nothing to act on.
        studioSetVisible(e.variationStrip, false);
        if (model.openSources) {
            setSourcesShown(true);
        }
        studioEnableLayerAction(e.pill(P::tryAnother), false);
        studioEnableLayerAction(e.pill(P::cleanUp), false);
        applyPlayhead();
        return;
    case StudioInspectorModel::State::wholeSound:
        // Layers, none selected: the whole sound's header.
        refreshInspectorHeader();
        return;
    case StudioInspectorModel::State::layer:
        break;
    }
    const StudioInspectorLayer& v = *model.layer;
    const DynamicColour& tint = layerColour(v.colour);
    using S = StudioInspectorSlider;

    // The canvas and its bar.
    canvas_->setOverview(false);
    studioSetVisible(e.inspectorEmpty, false);
    for (QWidget* row : e.legendRows) {
        studioSetVisible(row, true);
    }
    studioSetVisible(e.barPill(StudioBarPill::soloView), v.soloViewShown);
    canvas_->setClipIn(v.clipIn);
    canvas_->setClipOut(v.clipOut);
    canvas_->setCuts(v.cuts);
    canvas_->setTint(tint);
    if (v.canvasSound) {
        canvas_->setSound(*v.canvasSound);
        canvas_->updateAccessibility();
    }
    canvas_->setStartTime(v.startTime);
    canvas_->setUnits(e.units);
    if (canvas_->cue() != v.cue) {
        canvas_->setCue(v.cue);
    }
    if (e.pitchKey) {
        e.pitchKey->setColour(tint);
    }

    // The sound section.
    if (e.beatPill) {
        e.beatPill->setOn(v.beatOn);
        e.beatPill->setTint(tint);
    }
    studioSetVisible(e.tempoRow, v.tempoRowShown);
    studioShowSlider(e.slider(S::tempo), v.tempo, tint);
    studioShowSlider(e.slider(S::bars), v.bars, tint);
    if (NativeStudioSlider* length = e.slider(S::length)) {
        length->setTicks(lengthSliderTicks());
        studioShowSlider(length, v.length, tint);
    }
    for (std::size_t i = 0; i < e.detailSliders.size() && i < v.details.size(); ++i) {
        studioShowSlider(e.detailSliders[i].first, v.details[i], tint);
    }
    for (const auto& [which, value] : {std::pair{S::size, v.size}, std::pair{S::brightness, v.brightness}}) {
        studioShowSlider(e.slider(which), value, tint);
        studioSetVisible(e.slider(which), v.macrosShown);
    }
    for (QWidget* synthOnly : std::initializer_list<QWidget*>{e.textureLabel.data(), e.texture.data()}) {
        studioSetVisible(synthOnly, !v.recording);
    }
    QWidget* lookRow = e.lookLabel ? e.lookLabel->parentWidget() : nullptr;
    for (QWidget* recordingOnly : std::initializer_list<QWidget*>{e.lookLabel.data(), e.lookPopup.data(), lookRow,
                                                                e.slider(S::startAt), e.slider(S::pitch)}) {
        studioSetVisible(recordingOnly, v.recording);
    }
    if (v.voicePitch) {
        studioShowSlider(e.slider(S::pitch), *v.voicePitch, tint);
    }
    if (v.recording) {
        if (v.trim) {
            studioShowSlider(e.slider(S::startAt), *v.trim, tint);
        }
        if (e.lookPopup) {
            e.lookPopup->setTitle(QString::fromStdString(v.lookTitle));
        }
    } else if (e.texture) {
        e.texture->setSelectedIndex(v.textureIndex);
    }
    if (e.reversePill) {
        e.reversePill->setOn(v.reverseOn);
        e.reversePill->setTint(tint);
    }
    if (NativeStudioPill* loop = e.pill(P::loop)) {
        loop->setTint(tint);
    }
    studioSetVisible(e.soundSection, v.soundSectionShown);

    // The title over the inspector.
    if (e.layerTitle) {
        e.layerTitle->setText(QString::fromStdString(v.title));
        e.layerTitle->setToolTip(QString::fromStdString(v.titleTip));
    }

    // Volume, Left ↔ Right, the fades and Lower under.
    studioShowSlider(e.slider(S::volume), v.values.volume, tint);
    studioShowSlider(e.slider(S::pan), v.values.pan, tint);
    studioShowSlider(e.slider(S::fadeIn), v.values.fadeIn, tint);
    studioShowSlider(e.slider(S::fadeOut), v.values.fadeOut, tint);
    if (NativeStudioSlider* duck = e.slider(S::duck)) {
        studioSetVisible(duck, v.values.duckShown);
        if (v.values.duckShown) {
            duck->setName(QString::fromStdString(v.values.duckName));
            duck->setAccessibleName(QString::fromStdString(v.values.duckName));
            studioShowSlider(duck, v.values.duck, tint);
        }
    }

    // The layer's effects panel refreshes here, in the layer's colour (one call into its own file), then
    // the detail rows.
    refreshDetailRows();

    // The markers.
    canvas_->setMarkers(session_->mix().markers);

    // Try another: a catalogue kind can be made anew; otherwise it follows Variations.
    if (NativeStudioPill* shuffle = e.pill(P::tryAnother)) {
        const NativeStudioPill* variations = e.pill(P::variations);
        studioEnableLayerAction(shuffle, v.shuffleEnabled || (variations != nullptr && variations->isEnabled()));
    }

    // The lanes take their layers in place while there is one lane per layer.
    if (v.lanesInPlace) {
        const auto& layers = session_->mix().layers;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            NativeStudioLane* lane = timeline_->laneViews[i];
            if (lane != nullptr && !(lane->item() == layers[i])) {
                lane->setItem(layers[i]);
            }
        }
    }

    // The playhead, the technical line and the zoom readout.
    applyPlayhead();
    refreshOutputSummary();
    canvasZoomed();
}

void NativeStudioController::refreshNameField() {
    QLineEdit* name = editor_->nameField;
    if (name == nullptr) {
        return;
    }
    // Never while the person types in it.
    const QString text = QString::fromStdString(session_->mix().name);
    if (!name->hasFocus() && name->text() != text) {
        name->setText(text);
        name->setCursorPosition(0);
    }
    // The field is as wide as its text, within 60 … 320.
    const double width = QFontMetricsF(name->font()).horizontalAdvance(name->text());
    name->setFixedWidth(static_cast<int>(studioNameFieldWidth(width)));
}

void NativeStudioController::wireMacroSliders() {
    QPointer<NativeStudioController> self(this);
    for (const auto& [which, macro] : {std::pair{StudioInspectorSlider::size, StudioMacro::size},
                                       std::pair{StudioInspectorSlider::brightness, StudioMacro::brightness}}) {
        NativeStudioSlider* slider = editor_->slider(which);
        if (slider == nullptr) {
            continue;
        }
        slider->setOnChange([self, macro = macro](double value, bool final) {
            if (self) {
                self->session_->macroChanged(final, macro, value);
            }
        });
    }
}

} // namespace zav
