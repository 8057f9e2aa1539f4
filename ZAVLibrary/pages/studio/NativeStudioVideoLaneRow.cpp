// The reference video's lane on the editor page: its view over the lanes, kept in step with the session,
// its context menu (shared with the preview) and the files dropped on it.
#include "pages/studio/NativeStudioController.h"

#include "pages/studio/StudioPageViews.h"
#include "pages/studio/StudioTimelineViews.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioVideoLaneMenu.h"
#include "studio/views/timeline/NativeStudioVideoLane.h"

#include <QBoxLayout>
#include <QMenu>

namespace zav {

// Safe to call repeatedly: the lane widget is built the first time there is something to show,
// then reused. When the lane is not shown or there is no video it is only hidden, so its frames
// and callbacks survive until the next show.
void NativeStudioController::applyVideoLaneView() {
    StudioTimelineWidgets& t = *timeline_;
    const StudioVideoLane& state = session_->videoLane();
    const std::optional<StudioVideo>& video = session_->mix().video;
    if (!t.pinnedVideo) {
        return;
    }
    if (!state.laneShown || !video) {
        if (t.videoLane) {
            t.videoLane->hide();
        }
        return;
    }
    if (!t.videoLane) {
        auto* lane = new NativeStudioVideoLane(*video);
        // A layout already on the pinned area is reused, because a QWidget accepts only one; a new
        // QVBoxLayout given the widget as parent installs itself. Adding the lane to it makes the
        // pinned area the lane's parent and owner.
        auto* rows = t.pinnedVideo->layout() != nullptr ? t.pinnedVideo->layout() : new QVBoxLayout(t.pinnedVideo);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rows->addWidget(lane);
        // The callbacks hold a QPointer, which turns null when the controller is destroyed, so a
        // lane that outlives it gets no menu and ignores clicks and drops.
        QPointer<NativeStudioController> self(this);
        lane->onMenu = [self]() -> std::unique_ptr<QMenu> { return self ? self->makeVideoLaneMenu() : nullptr; };
        lane->onClick = [self] {
            if (self) {
                self->session_->clickVideoLane();
            }
        };
        lane->onDropFiles = [self](const QList<QUrl>& urls) {
            if (self) {
                self->dropFilesOnVideo(urls);
            }
        };
        t.videoLane = lane;
        // A new lane holds no frames, so the shown generation goes back to 0 and any other
        // generation in the session fills it below.
        t.videoFramesShown = 0;
    }
    NativeStudioVideoLane& lane = *t.videoLane;
    lane.video = *video;
    lane.total = state.total;
    lane.span = session_->document().timelineSpan;
    lane.missing = state.missing;
    // Frames are converted only when the generation differs: with 3 shown and 3 in the session the
    // list stays, with 4 it is cleared and rebuilt.
    if (t.videoFramesShown != state.framesGeneration) {
        t.videoFramesShown = state.framesGeneration;
        lane.frames.clear();
        for (const VideoReader::Picture& picture : state.frames) {
            // This QImage only borrows the picture's bytes, at four per pixel and width * 4 per
            // row; copy() gives the lane pixels of its own that stay valid when the session
            // replaces its frames.
            QImage image(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                         QImage::Format_RGBA8888);
            lane.frames.push_back({picture.time, image.copy()});
        }
    }
    lane.refreshAccessibility();
    lane.show();
    lane.update();
}

// Returns null when the mix has no video. Otherwise the menu is built afresh from the current cue,
// placement, preview and mute state, and the caller owns it.
std::unique_ptr<QMenu> NativeStudioController::makeVideoLaneMenu() {
    const std::optional<StudioVideo>& video = session_->mix().video;
    if (!video) {
        return nullptr;
    }
    using Page = NativeStudioController;
    StudioVideoLaneMenuActions actions;
    actions.replace = weakly(this, &NativeStudioController::chooseReferenceVideo);
    actions.setStart = whilePageLives(this, [](Page& page, double seconds) { page.session_->setVideoOffset(seconds); });
    actions.togglePreview = weakly(this, &NativeStudioController::toggleVideoPreview);
    actions.place = whilePageLives(this, [](Page& page, StudioVideoPlace place) { page.chooseVideoPlacement(place); });
    actions.toggleSound = whilePageLives(this, [](Page& page) { page.session_->toggleVideoSound(); });
    actions.remove = whilePageLives(this, [](Page& page) { page.session_->setReferenceVideo(std::nullopt); });
    const StudioVideoLane& state = session_->videoLane();
    std::unique_ptr<QMenu> menu =
        withAddMenu(studioVideoLaneMenu(*video, session_->document().cue, state.previewHidden, videoPlacement(),
                                        state.preview->muted(), actions));
    menu->setObjectName(QStringLiteral("studioVideoLaneMenu"));
    return menu;
}

// Files dropped on the lane or the preview land at the cue, not at the pointer's position.
void NativeStudioController::dropFilesOnVideo(const QList<QUrl>& urls) {
    dropFilesOnTimeline(urls, session_->document().cue);
}

} // namespace zav
