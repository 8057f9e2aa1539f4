/*
 * Reads a movie in the background and then attaches it, offers a 1080p copy or posts the failure.
 * An accepted copy runs as a cancellable task shown as an activity, and the finished file goes
 * through the same import as a movie chosen directly. Attaching a movie and moving its start meet
 * in setReferenceVideo, which changes the video, its cut markers and the sound's length in one
 * commit. The tasks hold a bare session pointer beside a weak life token, and the token must be
 * tested before the pointer is used.
 */
#include "composition/model/StudioLimits.h"
#include "composition/store/StudioFolders.h"
#include "platform/Uuid.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioSession.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>

// The sound's reference video: reading the chosen movie, attaching, replacing and removing it with its cut
// markers, moving its start, and the 1080p copy of a movie too large to show.
namespace zav {

namespace {

// What reading a movie gave: its record, the size of one too large, or the sentence of a failure.
struct VideoReading {
    // At most one of the three is filled: the task tests video, then tooLarge (width first), and
    // takes failure as what remains.
    std::optional<StudioVideo> video;
    std::optional<std::pair<int, int>> tooLarge;
    std::string failure;
};

// Start offsets closer than this are the same start.
constexpr double kSameVideoStart = 0.0001;

std::string quotedVideoName(const std::string& name) {
    return "\u201c" + name + "\u201d";
}

} // namespace

void StudioSession::importReferenceVideo(const std::filesystem::path& movie) {
    // videoWork_ is passed by value, so the background reading works on its own copy of inspect
    // and doesn't reach into the session.
    Job<void> reading = spawn(services_.mainQueue, importVideoTask(life_, this, &services_.background, movie, videoWork_));
    static_cast<void>(reading);
}

Task<void> StudioSession::importVideoTask(std::weak_ptr<const void> life, StudioSession* session, Executor* background,
                                          std::filesystem::path movie, StudioVideoWork work) {
    // Exceptions become values here, so the task has a single result to branch on. Handlers are
    // tried in order; the general one stands last and gives its fixed sentence only for what the
    // others didn't take.
    auto read = [movie, inspect = work.inspect]() {
        VideoReading reading;
        try {
            reading.video = inspect(movie);
        } catch (const StudioVideoAnalysis::TooLarge& tooLarge) {
            reading.tooLarge = std::pair(tooLarge.width(), tooLarge.height());
        } catch (const Failure& failure) {
            reading.failure = failure.message();
        } catch (const std::exception&) {
            reading.failure = "This file isn't a movie Studio can read. Choose a movie file.";
        }
        return reading;
    };
    VideoReading reading = co_await runOn(*background, std::move(read));
    if (life.expired()) {
        co_return;
    }
    if (reading.video) {
        session->setReferenceVideo(std::move(reading.video));
    } else if (reading.tooLarge) {
        session->offerVideoCopy(movie, reading.tooLarge->first, reading.tooLarge->second);
    } else {
        session->postLayerNotice(reading.failure, true);
    }
}

// An empty video removes the current one. The same path with a new start shifts the cut markers
// along; the same path and start only replaces the record; another path, or none, removes the cut
// markers.
void StudioSession::setReferenceVideo(std::optional<StudioVideo> video) {
    StudioMix changed = document_.mix;
    const std::optional<StudioVideo> old = changed.video;
    std::vector<double> cutMarkers;
    for (const double time : changed.markers) {
        // A marker without a note, or with one of another kind, doesn't belong to the video and
        // stays put. The times are gathered first because the moves and removals below change the
        // list walked here.
        const auto note = changed.markerNotes.find(StudioMix::markerKey(time));
        if (note != changed.markerNotes.end() && note->second.kind == StudioMarker::Kind::cut) {
            cutMarkers.push_back(time);
        }
    }
    const bool sameFile = old && video && old->path == video->path;
    if (sameFile && std::abs(video->offset - old->offset) > kSameVideoStart) {
        const double shift = video->offset - old->offset;
        // Latest first when moving later, so that no marker lands on one not moved yet.
        if (shift > 0) {
            // Cuts at 1 s and 2 s moved by +1 s: 2 goes to 3 first, then 1 to the freed 2.
            std::reverse(cutMarkers.begin(), cutMarkers.end());
        }
        for (const double time : cutMarkers) {
            changed.moveMarker(time, time + shift);
        }
        changed.video = video;
    } else {
        changed.video = video;
        if (!sameFile) {
            for (const double time : cutMarkers) {
                changed.removeMarker(time);
            }
        }
    }
    if (video) {
        const double end = video->offset + video->duration;
        // The length only grows to fit: 30 s with a video from 5 s lasting 60 s becomes 65 s,
        // while an end at 700 s is held at 600 s. Removing the video leaves the length as it is.
        changed.compositionDuration = std::min(std::max(changed.compositionDuration, end), kStudioLongestMix);
        if (end > kStudioLongestMix) {
            postLayerNotice("Studio shows the first 10 minutes of " + quotedVideoName(video->name) +
                            ": a Studio sound is at most 10 minutes long.");
        }
    }
    commitMix(std::move(changed));
    refreshLanes();
    publish({StudioChange::Kind::markers});
}

void StudioSession::setVideoOffset(double seconds) {
    if (!document_.mix.video || !std::isfinite(seconds)) {
        return;
    }
    StudioVideo video = *document_.mix.video;
    // Without a usable unit rate the video's own frame rate sets the grid, raised to at least 1 so
    // that the division below never meets zero.
    const double rate = document_.unitsRate && *document_.unitsRate > 0 ? *document_.unitsRate
                                                                         : std::max(video.frameRate, 1.0);
    // At 25 per second, 1.03 s is 25.75 steps, rounded to 26, so the start becomes 1.04 s. A
    // negative start becomes 0.
    video.offset = std::max(std::round(seconds * rate) / rate, 0.0);
    setReferenceVideo(std::move(video));
}

void StudioSession::offerVideoCopy(const std::filesystem::path& movie, int width, int height) {
    const std::string name = movie.stem().string();
    const std::shared_ptr<StudioLayerHost> host = layerEditing_.host;
    const auto answer =
        host ? host->presentAlert("Make a 1080p copy of this video?",
                                  quotedVideoName(name) + " is " + std::to_string(width) + " \u00d7 " +
                                      std::to_string(height) +
                                      ". Studio works with videos up to 1080p. It can make a 1080p copy for Studio "
                                      "to use; your original isn't changed.",
                                  {"Make a 1080p Copy", "Cancel"})
             : std::nullopt;
    // Only the first button goes on; Cancel, no answer and no host all end here.
    if (answer != std::optional<std::size_t>(0)) {
        return;
    }
    const std::string id = "task:" + newUuidText();
    services_.activity.begin(id, "Making a 1080p copy of " + quotedVideoName(name) + "\u2026", 100);
    // Access to the movie is opened before the task starts and moved into it, so that it lasts for
    // the whole conversion.
    FolderAccessScope access;
    if (FolderAccess::system().startAccessingFile(movie)) {
        access = FolderAccessScope(FolderAccess::system(), movie);
    }
    const Job<void> copying =
        spawn(services_.mainQueue, videoCopyTask(life_, this, services_, videoWork_, id, movie, std::move(access)));
    // Cancelling the job signals the stop token that the task hands to the converter.
    services_.activity.setStopper(id, [copying] { copying.cancel(); });
}

// The session is left alone until the copy is made, so the activity is brought to its end even
// when the session has gone meanwhile.
Task<void> StudioSession::videoCopyTask(std::weak_ptr<const void> life, StudioSession* session, Services services,
                                        StudioVideoWork work, std::string activityID, std::filesystem::path movie,
                                        FolderAccessScope access) {
    const std::stop_token stop = co_await currentStopToken();
    // Set on the main thread once the copy has ended: progress still on its way is dropped.
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    MainQueue* mainQueue = &services.mainQueue;
    NativeActivityCenter* activity = &services.activity;
    const std::function<void(double)> progress = [mainQueue, activity, ended, activityID](double value) {
        // Cut to whole percent: 0.427 is shown as 42.
        const auto done = static_cast<std::int64_t>(std::clamp(value, 0.0, 1.0) * 100);
        mainQueue->post([activity, ended, activityID, done] {
            if (!ended->load()) {
                activity->progress(activityID, done, 100);
            }
        });
    };
    const std::filesystem::path folder = work.copiesFolder.empty() ? studioVideosFolder() : work.copiesFolder;
    auto convert = [movie, folder, progress, stop, convertMovie = work.convert]() {
        return convertMovie(movie, folder, progress, stop);
    };
    std::optional<std::filesystem::path> copy;
    std::optional<std::string> failure;
    bool cancelled = false;
    // Each outcome is stored rather than acted on in its handler, so that the two closing steps
    // after the block run for success, failure and cancellation alike.
    try {
        copy = co_await runOn(services.background, std::move(convert));
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const Failure& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Must come before the activity is closed, or a late progress call could write over its final
    // state.
    ended->store(true);
    access.end();
    if (cancelled) {
        activity->cancel(activityID);
        co_return;
    }
    if (failure) {
        activity->finish(activityID, "The 1080p copy couldn't be made: " + *failure, false);
        co_return;
    }
    activity->finish(activityID, "Made a 1080p copy of the video", true);
    if (!life.expired()) {
        // copy is filled here, as the cancelled and failed ways have returned.
        const std::filesystem::path made = *copy;
        // life is tested again inside, since the session may go between posting and running.
        mainQueue->post([life, session, made] {
            if (!life.expired()) {
                session->importReferenceVideo(made);
            }
        });
    }
}

} // namespace zav
