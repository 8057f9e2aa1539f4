/*
 * Keeps the lane state, the preview and the mix's video data in step. refreshVideoLane is the
 * centre: it compares the open video's path with shownPath, and a changed path reloads the
 * preview, drops the old thumbnails and starts the film strip and, for a video not yet analysed,
 * the analysis. That read runs on another executor; finishVideoAnalysis then stores its moments by
 * path and applies them if the same mix and video are still open. Otherwise a later refresh picks
 * them up from the stored results. Changes to the mix go through a copy and replaceMix.
 */
#include "composition/model/StudioMarker.h"
#include "platform/Uuid.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioSession.h"

#include <algorithm>
#include <cmath>

// The editor's side of the reference video: the lane and the preview after every lane rebuild, Hide and
// Show Video, the placement choice, the analysis of a video not yet analysed and its cut markers.
namespace zav {

namespace {

// The singular is used for exactly 1, so a count of 0 reads "0 cuts".
std::string videoLaneCount(std::size_t count, const char* one, const char* many) {
    return count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
}

} // namespace

void StudioSession::setVideoPreview(std::shared_ptr<StudioVideoPreviewPort> preview) {
    // A null argument is swapped for a StudioResolvedVideo, because the other methods dereference
    // the pointer without a check.
    videoLane_.preview = preview ? std::move(preview) : std::make_shared<StudioResolvedVideo>();
    // With the path forgotten, the next refresh loads the video into the new preview even though
    // the mix still names the same file.
    videoLane_.shownPath.reset();
}

void StudioSession::refreshVideoLane() {
    StudioVideoLane& lane = videoLane_;
    StudioVideoPreviewPort& preview = *lane.preview;

    // An analysis finished earlier in this run applies at once, without an undo step.
    if (const auto& video = document_.mix.video; video && !video->analysed) {
        if (const auto found = lane.analyses.find(video->path); found != lane.analyses.end()) {
            StudioMix changed = document_.mix;
            changed.video->cuts = found->second.cuts;
            changed.video->hits = found->second.hits;
            changed.video->analysed = true;
            replaceMix(std::move(changed));
            // Must follow replaceMix: addCutMarkers reads the cuts and the analysed flag from
            // document_.mix, not from the local copy.
            addCutMarkers();
        }
    }

    if (!document_.mix.video) {
        lane.laneShown = false;
        lane.total = 0;
        // The preview is emptied once, when the video goes; later refreshes of a mix without video
        // find no path here and leave it alone.
        if (lane.shownPath) {
            preview.load(std::nullopt);
            lane.shownPath.reset();
        }
        lane.missing = false;
        lane.paneShown = false;
        settleVideoAnalysis();
        lane.filmStripTask.cancel();
        if (!lane.frames.empty()) {
            lane.frames.clear();
            // The generation moves together with the frames, so a change of the pictures can be
            // told from the number alone.
            lane.framesGeneration += 1;
        }
        publish({StudioChange::Kind::videoLane});
        return;
    }

    // A copy rather than a reference: replaceMix further down may change the mix while the path,
    // name and duration are still needed.
    const StudioVideo video = *document_.mix.video;
    lane.laneShown = true;
    lane.total = document_.mix.playLength();
    // Sent on every refresh, before the early return, so moving the lane reaches the preview
    // without reloading the file.
    preview.setOffset(video.offset);
    // The same path means the preview, the thumbnails and a running analysis all stay as they are.
    if (lane.shownPath == video.path) {
        publish({StudioChange::Kind::videoLane});
        return;
    }

    lane.shownPath = video.path;
    preview.load(video);
    // Read only after load, since the answer depends on whether the preview could resolve the new
    // video. It decides the pane, the missing flag, and whether the reads start or a notice is
    // posted.
    const bool found = preview.file().has_value();
    lane.paneShown = !lane.previewHidden && found;
    lane.missing = !found;
    if (const auto fresh = preview.freshBookmark()) {
        // A renewed bookmark is not an edit: the committed step takes it too.
        StudioMix changed = document_.mix;
        changed.video->bookmark = fresh;
        replaceMix(std::move(changed));
        if (history_.committed) {
            StudioMix committed = history_.committed->mix();
            if (committed.video) {
                committed.video->bookmark = fresh;
                history_.committed = StudioSnapshot(committed, &*history_.committed);
            }
        }
        scheduleAutosave();
    }
    preview.seek(document_.cue);

    // Has to come before the new analysis starts, because analysisActivity and analysisMixID hold
    // one run at a time and are overwritten below.
    settleVideoAnalysis();
    lane.filmStripTask.cancel();
    if (!lane.frames.empty()) {
        lane.frames.clear();
        lane.framesGeneration += 1;
    }
    if (found) {
        loadVideoFilmStrip(*preview.file(), document_.mix.id, video.duration);
        if (!video.analysed) {
            // The ID travels with the task, so its end can be matched to the activity it began
            // even if another analysis has started since.
            const std::string id = "task:" + newUuidText();
            services_.activity.begin(id, "Reading the video\u2019s cuts and hits\u2026", 0);
            lane.analysisActivity = id;
            lane.analysisMixID = document_.mix.id;
            runVideoAnalysis(video, document_.mix.id, id);
        }
    } else {
        services_.activity.postNotice("\u201c" + video.name +
                                          "\u201d can't be opened. It may have moved: right-click its lane and "
                                          "choose Replace Reference Video.",
                                      NativeActivityCenter::LogEntry::Outcome::failed);
    }
    publish({StudioChange::Kind::videoLane});
}

// Lets go of the current analysis before the lane moves on. The mix ID stored at its start tells
// the cases apart: with the same mix open, the video was removed or replaced, so the task is
// stopped.
void StudioSession::settleVideoAnalysis() {
    StudioVideoLane& lane = videoLane_;
    if (lane.analysisMixID != document_.mix.id) {
        // Another sound is open: the analysis runs on, its result kept for the file and applied to none.
        lane.analysisTask = {};
        lane.analysisActivity.reset();
        lane.analysisMixID.clear();
        return;
    }
    lane.analysisTask.cancel();
    // Empty once finishVideoAnalysis has closed the activity, so a finished one is not cancelled
    // here. A stopped task cancels its own ID as well, so the same ID can arrive twice.
    if (lane.analysisActivity) {
        services_.activity.cancel(*lane.analysisActivity);
        lane.analysisActivity.reset();
    }
}

void StudioSession::toggleVideoPreview() {
    StudioVideoLane& lane = videoLane_;
    lane.previewHidden = !lane.previewHidden;
    // previewHidden holds the user's choice and paneShown the outcome: the pane also needs a video
    // whose file was found.
    lane.paneShown = !lane.previewHidden && document_.mix.video && lane.preview->file().has_value();
    publish({StudioChange::Kind::videoLane});
}

void StudioSession::chooseVideoPlace(StudioChoices::VideoPlace place) {
    choices_.storeVideoPlace(place);
    StudioVideoLane& lane = videoLane_;
    // Choosing a place also undoes Hide Video, so the choice is seen at once.
    lane.previewHidden = false;
    lane.paneShown = document_.mix.video && lane.preview->file().has_value();
    publish({StudioChange::Kind::videoLane});
}

void StudioSession::addCutMarkers() {
    const auto& video = document_.mix.video;
    if (!video || !video->analysed) {
        return;
    }
    // One existing cut marker is enough to stop. Calling again therefore adds nothing twice, and
    // cuts whose markers were deleted do not come back while another cut marker remains.
    for (const auto& [key, note] : document_.mix.markerNotes) {
        if (note.kind == StudioMarker::Kind::cut) {
            return;
        }
    }
    // The tolerance is one frame, 0.04 s at 25 frames per second. Holding the rate to at least 1
    // avoids dividing by zero and keeps the tolerance at 1 s or less.
    const double frame = 1 / std::max(video->frameRate, 1.0);
    StudioMix changed = document_.mix;
    bool added = false;
    for (const double cut : video->cuts) {
        // Cuts count from the start of the video, markers from the start of the mix: with an
        // offset of 2 s, a cut at 3.5 s belongs at 5.5 s.
        const double time = video->offset + cut;
        // Searches the growing copy, so markers added in this loop count too. At 25 frames per
        // second a marker at 5.52 s keeps a cut at 5.5 s out, while one at 5.56 s does not.
        const bool near = std::any_of(changed.markers.begin(), changed.markers.end(),
                                      [&](double marker) { return std::abs(marker - time) < frame; });
        if (!near) {
            changed.addMarker(time, StudioMarker{"Cut", "", StudioMarker::Kind::cut});
            added = true;
        }
    }
    if (added) {
        replaceMix(std::move(changed));
        publish({StudioChange::Kind::markers});
    }
}

void StudioSession::runVideoAnalysis(StudioVideo video, std::string mixID, std::string activityID) {
    videoLane_.analysisTask = spawn(services_.mainQueue,
                                    videoAnalysisTask(life_, this, services_.utility ? services_.utility : &services_.background,
                                                      videoWork_, std::move(video), std::move(mixID), std::move(activityID)));
}

// The strings and the video are taken by value because they must outlive the caller across the
// suspension. The session is a bare pointer and may be gone when the read ends, so life is checked
// before it is touched.
Task<void> StudioSession::videoAnalysisTask(std::weak_ptr<const void> life, StudioSession* session, Executor* background,
                                            StudioVideoWork work, StudioVideo video, std::string mixID,
                                            std::string activityID) {
    const std::stop_token stop = co_await currentStopToken();
    const std::filesystem::path file = video.path;
    // The closure holds copies of what it needs and never reaches into the session from the
    // background.
    auto read = [analyse = work.analyse, file, duration = video.duration, rate = video.frameRate, stop] {
        const StudioVideoAnalysis::Moments found = analyse(file, duration, rate, stop);
        return StudioVideoLane::Moments{found.cuts, found.hits};
    };
    StudioVideoLane::Moments moments = co_await runOn(*background, std::move(read));
    if (life.expired()) {
        co_return;
    }
    // A stopped run may have read only part of the file, so its moments are neither stored nor
    // applied.
    if (stop.stop_requested()) {
        session->services_.activity.cancel(activityID);
        co_return;
    }
    session->finishVideoAnalysis(video, mixID, activityID, std::move(moments));
}

void StudioSession::finishVideoAnalysis(const StudioVideo& video, const std::string& mixID,
                                        const std::string& activityID, StudioVideoLane::Moments moments) {
    const std::string cuts = videoLaneCount(moments.cuts.size(), "cut", "cuts");
    const std::string message =
        video.hasAudio ? "Found " + cuts + " and " + videoLaneCount(moments.hits.size(), "hit", "hits") + " in \u201c" +
                             video.name + "\u201d"
                       : "Found " + cuts + " in \u201c" + video.name + "\u201d. It has no sound, so there are no hits.";
    services_.activity.finish(activityID, message, true);
    // A newer analysis may have put its own ID here; that one is left in place.
    if (videoLane_.analysisActivity == activityID) {
        videoLane_.analysisActivity.reset();
    }
    // Stored before the check below, so a result that arrives while another mix is open is kept
    // for refreshVideoLane.
    videoLane_.analyses[video.path] = moments;
    const auto& open = document_.mix.video;
    if (document_.mix.id != mixID || !open || open->path != video.path) {
        return;
    }
    StudioMix changed = document_.mix;
    changed.video->cuts = std::move(moments.cuts);
    changed.video->hits = std::move(moments.hits);
    changed.video->analysed = true;
    replaceMix(std::move(changed));
    addCutMarkers();
    // The committed step takes the result too, which keeps the analysis from showing up as an edit
    // to undo. Just the video, markers and notes are copied, so other uncommitted changes stay out
    // of it.
    if (history_.committed) {
        StudioMix committed = history_.committed->mix();
        if (committed.id == mixID) {
            committed.video = document_.mix.video;
            committed.markers = document_.mix.markers;
            committed.markerNotes = document_.mix.markerNotes;
            history_.committed = StudioSnapshot(committed, &*history_.committed);
        }
    }
    scheduleAutosave();
    refreshLanes();
}

} // namespace zav
