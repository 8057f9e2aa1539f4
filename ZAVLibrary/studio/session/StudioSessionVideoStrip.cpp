/*
 * Reads the lane's thumbnails away from the main queue and handles the sound switch and the click
 * on the lane. loadVideoFilmStrip replaces any running strip task; filmStripTask then reads the
 * pictures on an executor, returns, and stores them only if the same mix and file are still shown.
 * Each stored set raises framesGeneration and publishes a lane change.
 */
#include "studio/session/StudioSession.h"
#include "studio/viewcore/StudioVideoLaneRules.h"

#include <algorithm>
#include <cmath>

// The video lane's own commands and its film strip: the video's sound switch, a click on the lane, and
// the 40 thumbnails read in the background for the lane to draw.
namespace zav {

// Gives back whatever could be read: nothing when there are no times or the movie does not open,
// and the pictures so far when a stop is requested.
std::vector<VideoReader::Picture> studioFilmStripFrames(const std::filesystem::path& movie, double duration,
                                                        std::stop_token stop) {
    std::vector<VideoReader::Picture> frames;
    const std::vector<double> times = studioFilmStripTimes(duration);
    if (times.empty()) {
        return frames;
    }
    std::optional<VideoReader> reader = VideoReader::open(movie);
    if (!reader) {
        return frames;
    }
    for (const double time : times) {
        if (stop.stop_requested()) {
            break;
        }
        if (auto picture = reader->pictureNear(time, kStudioFilmStripWidth, kStudioFilmStripHeight)) {
            // The picture found may lie beside the time asked for. It is labelled with the
            // requested time, so the strip keeps the spacing of studioFilmStripTimes; a time
            // without a picture leaves a gap.
            picture->time = time;
            frames.push_back(std::move(*picture));
        }
    }
    return frames;
}

void StudioSession::toggleVideoSound() {
    StudioVideoPreviewPort& preview = *videoLane_.preview;
    preview.setMuted(!preview.muted());
    publish({StudioChange::Kind::videoLane});
}

void StudioSession::clickVideoLane() {
    StudioVideoLane& lane = videoLane_;
    // A click counts only while the preview is hidden; otherwise nothing changes and nothing is
    // published.
    if (!lane.previewHidden) {
        return;
    }
    lane.previewHidden = false;
    lane.paneShown = document_.mix.video && lane.preview->file().has_value();
    publish({StudioChange::Kind::videoLane});
}

void StudioSession::loadVideoFilmStrip(std::filesystem::path file, std::string mixID, double duration) {
    // The stop token reaches the reading loop, so the old strip need not run to its end beside the
    // new one.
    videoLane_.filmStripTask.cancel();
    videoLane_.filmStripTask =
        spawn(services_.mainQueue, filmStripTask(life_, this, services_.utility ? services_.utility : &services_.background,
                                                 videoWork_, std::move(file), std::move(mixID), duration));
}

Task<void> StudioSession::filmStripTask(std::weak_ptr<const void> life, StudioSession* session, Executor* utility,
                                        StudioVideoWork work, std::filesystem::path file, std::string mixID,
                                        double duration) {
    const std::stop_token stop = co_await currentStopToken();
    auto read = [strip = work.filmStrip, file, duration, stop] {
        std::vector<VideoReader::Picture> frames;
        try {
            frames = strip(file, duration, stop);
        } catch (const std::exception&) {
            frames.clear(); // an unreadable movie leaves the lane without thumbnails
        }
        return frames;
    };
    std::vector<VideoReader::Picture> frames = co_await runOn(*utility, std::move(read));
    // life comes first because everything after this line uses the session.
    if (life.expired() || stop.stop_requested()) {
        co_return;
    }
    StudioVideoLane& lane = session->videoLane_;
    // Cancelling is not the only guard: the mix, the lane or the preview's file may have changed
    // during the read, and pictures of another movie must not land in this lane.
    if (session->document_.mix.id != mixID || !lane.laneShown || lane.preview->file() != file) {
        co_return;
    }
    // Pictures that do not hold what their size says are left out rather than drawn from.
    std::erase_if(frames, [](const VideoReader::Picture& picture) {
        // Four bytes per pixel: 160 × 90 needs 57,600 bytes, so a buffer of 57,596 is dropped. The
        // signs are tested before the casts, since a negative size would turn into a huge unsigned
        // one.
        return picture.width <= 0 || picture.height <= 0 ||
               picture.rgba.size() < std::size_t(picture.width) * std::size_t(picture.height) * 4 ||
               !std::isfinite(picture.time);
    });
    lane.frames = std::move(frames);
    lane.framesGeneration += 1;
    session->publish({StudioChange::Kind::videoLane});
}

} // namespace zav
