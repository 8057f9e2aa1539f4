// The sound canvas's routines on the editor page: the selected layer's clip and cuts, the other layers'
// faint waves behind it, the cross-fade when the selection switches, the Add menu a timeline action asks
// for, the units the session switched to, and the timeline area's height in the workspace.
#include "pages/studio/NativeStudioController.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioCanvasRoutines.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/StudioColours.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zav {

namespace {

constexpr int kCanvasFadeMilliseconds = 160;

} // namespace

void NativeStudioController::applyCanvasEditChange(const StudioChange& change) {
    if (!editor_ || !canvas_) {
        return;
    }
    using K = StudioChange::Kind;
    switch (change.kind) {
    case K::selection:
        fadeCanvas(); // before the canvas takes the other layer
        break;
    case K::canvasOthers:
        updateCanvasOthers();
        break;
    case K::addLayerMenu:
        showAddLayerMenu();
        break;
    case K::units: {
        // The session switched the units itself (the composition settings): the bar follows.
        const std::optional<double> rate = session_->document().unitsRate;
        const StudioTimeUnits units = rate ? StudioTimeUnits::frames(*rate) : StudioTimeUnits::seconds();
        if (!(editor_->units == units)) {
            setTimeUnits(units);
        }
        break;
    }
    default:
        break;
    }
    if (change.kind == K::opened || change.kind == K::selection || change.kind == K::inspector ||
        change.kind == K::history) {
        if (const auto layer = session_->selectedLayer()) {
            canvas_->setClipIn(layer->clipIn);
            canvas_->setClipOut(layer->clipOut);
            std::vector<std::pair<double, double>> cuts;
            for (const std::vector<double>& cut : layer->cuts) {
                if (cut.size() == 2) {
                    cuts.emplace_back(cut[0], cut[1]);
                }
            }
            canvas_->setCuts(std::move(cuts));
        }
        if (change.kind != K::inspector) {
            updateCanvasOthers();
        }
    }
}

void NativeStudioController::fadeCanvas() {
    if (!canvas_ || (services_.reduceMotion && services_.reduceMotion()) || !isOnScreen(canvas_) ||
        canvas_->parentWidget() == nullptr) {
        return;
    }
    // Selections in quick succession fade once: a fade still running already shows what was there, and a
    // picture costs a full drawing of the canvas.
    const MainQueue::Clock::time_point now = services_.mainQueue.now();
    if (editor_->canvasFadeStarted && now - *editor_->canvasFadeStarted < std::chrono::milliseconds(kCanvasFadeMilliseconds)) {
        return;
    }
    editor_->canvasFadeStarted = now;
    // A picture of the canvas as it is fades out over the canvas that follows.
    auto* picture = new QLabel(canvas_->parentWidget());
    picture->setObjectName(QStringLiteral("studioCanvasFade"));
    picture->setPixmap(canvas_->grab());
    picture->setGeometry(canvas_->QWidget::geometry());
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* opacity = new QGraphicsOpacityEffect(picture);
    picture->setGraphicsEffect(opacity);
    picture->show();
    picture->raise();
    auto* fade = new QPropertyAnimation(opacity, "opacity", picture);
    fade->setDuration(kCanvasFadeMilliseconds);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QAbstractAnimation::finished, picture, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void NativeStudioController::updateCanvasOthers() {
    if (!canvas_ || !editor_) {
        return;
    }
    std::vector<StudioSession::OtherLayerWave> waves = studioCanvasOthers(*session_, editor_->soloView);
    if (waves.empty() && canvas_->others().empty()) {
        return;
    }
    std::vector<NativeStudioCanvas::Other> others;
    others.reserve(waves.size());
    for (StudioSession::OtherLayerWave& wave : waves) {
        others.push_back({std::move(wave.samples), wave.offset, layerColour(wave.colour)});
    }
    canvas_->setOthers(std::move(others));
}

int NativeStudioController::timelineAreaHeight() const {
    const StudioEditorWidgets& e = *editor_;
    const StudioTimelineWidgets& t = *timeline_;
    const bool notesOpen = t.noteEditorPanel && !t.noteEditorPanel->isHidden();
    std::optional<double> workspace;
    if (e.workspaceSplit && e.workspaceSplit->height() > 0) {
        workspace = e.workspaceSplit->height();
    }
    const double height = studioTimelineAreaHeight(session_->mix().layers.size(), notesOpen, workspace);
    return static_cast<int>(std::lround(height));
}

void NativeStudioController::fitTimelineHeight() {
    // The workspace split gives the timeline its preferred height together with what the preview needs,
    // and leaves a divider the user dragged where it is.
    fitWorkspaceSplit();
}

} // namespace zav
