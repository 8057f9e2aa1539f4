/*
 * Plays a movie's pictures with two threads: the main thread keeps the clock and shows pictures,
 * while a decoder thread owns the reader and does the slow work. Requests go to the decoder
 * through `Shared` under its mutex, followed by a notification; results return as tasks on the
 * main queue or, while playing, as frames in `ahead`, which a repeating timer takes out when due.
 * Work overtaken by a newer open or seek is recognised by its generation number and its pictures
 * are dropped. Members outside `Shared` are used on the main thread alone.
 */
#include "platform/FfmpegVideoPlayback.h"

#include "platform/MainQueue.h"
#include "platform/VideoReader.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace zav {

namespace {

// Frames decoded ahead of the clock while playing.
constexpr std::size_t kPlaybackFramesAhead = 4;
// The main thread looks for a due frame this often while playing.
constexpr double kPlaybackShowInterval = 1.0 / 60;
// Bounds the pictures in both directions until `setPictureSize` is first called.
constexpr int kPlaybackFirstBox = 960;

} // namespace

// What the main thread and the decoder thread share, under `mutex`.
struct FfmpegVideoPlayback::Shared {
    std::mutex mutex;
    // Only the decoder thread waits on this; its condition covers quitting, a new file, a seek and
    // room in `ahead`.
    std::condition_variable wake;
    bool quit = false;

    std::uint64_t generation = 0; // bumped by open, seek, play and pause: older work is dropped
    bool fileChanged = false;
    // Kept apart from `generation`, which a seek may raise while the file is still being opened.
    std::uint64_t openGeneration = 0; // the open that set `file`
    std::optional<std::filesystem::path> file;
    struct SeekRequest {
        double time = 0;
        std::uint64_t id = 0;
    };
    // Holds one request at most: a newer seek replaces one the decoder has not yet taken.
    std::optional<SeekRequest> seek;
    bool playing = false;
    double clockTime = 0;  // the player's time as the main thread last saw it
    // The time of the newest frame decoded, from which the next one is worked out; -1 lies before
    // any frame.
    double lastDecoded = -1;
    // Stops decoding ahead until a seek or another file clears it; otherwise the decoder would ask
    // for a frame past the end over and over.
    bool atEnd = false;
    // In order of time, as the decoder appends only frames later than the last.
    std::deque<VideoPlayback::Picture> ahead;
    int boxWidth = kPlaybackFirstBox;
    int boxHeight = kPlaybackFirstBox;

    std::thread thread;
};

namespace {

VideoPlayback::Picture playbackPictureOf(VideoReader::Picture&& picture) {
    return {picture.time, picture.width, picture.height, std::move(picture.rgba)};
}

} // namespace

// The thread uses a plain pointer to `Shared`, which is valid because the destructor joins it.
// Tasks posted to the main queue can outlive this object, so they hold a weak pointer to `alive_`
// and check it before touching `self`.
FfmpegVideoPlayback::FfmpegVideoPlayback(MainQueue& mainQueue)
    : mainQueue_(mainQueue)
    , shared_(std::make_shared<Shared>()) {
    std::weak_ptr<bool> alive = alive_;
    MainQueue* queue = &mainQueue_;
    shared_->thread = std::thread([shared = shared_.get(), alive, queue, self = this] {
        std::optional<VideoReader> reader;
        double frameStep = 1.0 / 30;
        std::unique_lock lock(shared->mutex);
        while (true) {
            // Decoding ahead needs an open reader and room in `ahead`, so a full queue puts the
            // thread to sleep until the timer takes a frame out and notifies.
            shared->wake.wait(lock, [&] {
                return shared->quit || shared->fileChanged || shared->seek ||
                       (shared->playing && reader && !shared->atEnd && shared->ahead.size() < kPlaybackFramesAhead);
            });
            if (shared->quit) {
                return;
            }
            // Copied before the lock is released, to tell afterwards whether a request arrived
            // during the decoding.
            const std::uint64_t generation = shared->generation;
            const int boxWidth = shared->boxWidth;
            const int boxHeight = shared->boxHeight;
            // Handled before a seek, so that the seek to 0 which `open` leaves behind runs on the
            // new file and not on the previous one.
            if (shared->fileChanged) {
                shared->fileChanged = false;
                const std::optional<std::filesystem::path> file = shared->file;
                const std::uint64_t opened = shared->openGeneration;
                // Opening and decoding run unlocked, so the main thread does not wait for them
                // when it takes the mutex.
                lock.unlock();
                reader.reset();
                if (file) {
                    reader = VideoReader::open(*file);
                }
                const double duration = reader ? reader->facts().duration : 0;
                if (reader && reader->facts().frameRate > 0) {
                    frameStep = 1 / reader->facts().frameRate;
                }
                queue->post([alive, self, opened, duration] {
                    if (!alive.expired()) {
                        self->setDuration(opened, duration);
                    }
                });
                lock.lock();
                continue;
            }
            if (shared->seek) {
                const Shared::SeekRequest request = *shared->seek;
                shared->seek.reset();
                lock.unlock();
                std::optional<VideoReader::Picture> found =
                    reader ? reader->pictureNear(request.time, boxWidth, boxHeight) : std::nullopt;
                lock.lock();
                // When the generation has moved on, `open` or `seek` has already set this state
                // for its own request, and the older result must not overwrite it.
                if (shared->generation == generation) {
                    shared->ahead.clear();
                    shared->atEnd = false;
                    shared->lastDecoded = found ? found->time : request.time;
                }
                std::optional<Picture> picture;
                if (found) {
                    picture = playbackPictureOf(std::move(*found));
                }
                // Posted even when overtaken: `showPicture` and `finishSeek` each compare their
                // number on the main thread and ignore what is stale. The picture is shown before
                // the seek is reported as done.
                queue->post([alive, self, id = request.id, generation, picture = std::move(picture)]() mutable {
                    if (alive.expired()) {
                        return;
                    }
                    if (picture) {
                        self->showPicture(generation, std::move(*picture));
                    }
                    self->finishSeek(id, true);
                });
                continue;
            }
            // Playing: the next frame after the last one decoded, or the clock's when decoding fell behind.
            const double next = std::max(shared->lastDecoded + frameStep * 0.75, shared->clockTime);
            const double last = shared->lastDecoded;
            lock.unlock();
            std::optional<VideoReader::Picture> found = reader->pictureNear(next, boxWidth, boxHeight);
            lock.lock();
            if (shared->generation != generation) {
                continue;
            }
            // No frame, or none later than the last, means the movie has run out.
            if (!found || found->time <= last) {
                shared->atEnd = true;
                continue;
            }
            shared->lastDecoded = found->time;
            shared->ahead.push_back(playbackPictureOf(std::move(*found)));
        }
    });
}

// The lock is released before the join, since the thread needs the mutex to see `quit`. The join
// waits for a decoding in progress to finish.
FfmpegVideoPlayback::~FfmpegVideoPlayback() {
    alive_.reset();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->wake.notify_all();
    shared_->thread.join();
}

double FfmpegVideoPlayback::clockSeconds() const {
    return std::chrono::duration<double>(mainQueue_.now().time_since_epoch()).count();
}

// A pending seek is reported as unfinished first. The duration stays 0, meaning unknown, until the
// decoder has opened the file.
void FfmpegVideoPlayback::open(std::optional<std::filesystem::path> file) {
    if (seekDone_) {
        finishSeek(seekID_, false);
    }
    playing_ = false;
    position_ = 0;
    duration_ = 0;
    hasFile_ = file.has_value();
    ++generation_;
    openGeneration_ = generation_;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->generation = generation_;
        shared_->openGeneration = generation_;
        shared_->file = std::move(file);
        shared_->fileChanged = true;
        shared_->seek.reset();
        shared_->playing = false;
        shared_->ahead.clear();
        shared_->lastDecoded = -1;
        shared_->atEnd = false;
        if (hasFile_) {
            // Shows the first picture without playing; no callback belongs to this seek.
            shared_->seek = Shared::SeekRequest{0, ++seekID_};
        }
    }
    shared_->wake.notify_all();
}

// While playing, the position at the anchor plus the time passed since: position 2.0 anchored at
// 100.0 gives 2.5 when the clock reads 100.5. An unknown duration sets no upper limit.
double FfmpegVideoPlayback::currentTime() const {
    if (!playing_) {
        return position_;
    }
    const double time = position_ + (clockSeconds() - anchorClock_);
    return duration_ > 0 ? std::min(time, duration_) : time;
}

bool FfmpegVideoPlayback::playing() const {
    return playing_;
}

void FfmpegVideoPlayback::seek(double seconds, double tolerance, std::function<void(bool)> done) {
    static_cast<void>(tolerance); // the reader lands on the nearest frame: well within any tolerance
    if (seekDone_) {
        finishSeek(seekID_, false);
    }
    // NaN and infinite times become 0, as do negative ones.
    const double target = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    position_ = duration_ > 0 ? std::min(target, duration_) : target;
    anchorClock_ = clockSeconds();
    if (!hasFile_) {
        if (done) {
            // Posted, not called directly, so the callback runs after `seek` has returned.
            mainQueue_.post([done] { done(false); });
        }
        return;
    }
    seekDone_ = std::move(done);
    ++generation_;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->generation = generation_;
        shared_->seek = Shared::SeekRequest{position_, ++seekID_};
        shared_->clockTime = position_;
        shared_->ahead.clear();
    }
    shared_->wake.notify_all();
}

void FfmpegVideoPlayback::play() {
    if (!hasFile_ || playing_) {
        return;
    }
    if (duration_ > 0 && position_ >= duration_) {
        return; // at the end, as a player that paused there
    }
    playing_ = true;
    anchorClock_ = clockSeconds();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->playing = true;
        shared_->clockTime = position_;
    }
    shared_->wake.notify_all();
    restart();
}

// Schedules a single tick, which schedules the next one at its end. The chain ends when playing
// stops, the generation changes or the object is gone.
void FfmpegVideoPlayback::restart() {
    std::weak_ptr<bool> alive = alive_;
    const std::uint64_t generation = generation_;
    mainQueue_.after(MainQueue::Seconds(kPlaybackShowInterval), [alive, this, generation] {
        if (alive.expired() || !playing_ || generation != generation_) {
            return;
        }
        const double now = currentTime();
        if (duration_ > 0 && now >= duration_) {
            // Pauses at the end of the item.
            pause();
            position_ = duration_;
            return;
        }
        std::optional<Picture> due;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->clockTime = now;
            // Takes out every frame that is due and keeps the latest: at 1.05 with 1.000, 1.033
            // and 1.067 waiting, 1.033 is shown, 1.000 is skipped and 1.067 stays.
            while (!shared_->ahead.empty() && shared_->ahead.front().time <= now) {
                due = std::move(shared_->ahead.front());
                shared_->ahead.pop_front();
            }
        }
        shared_->wake.notify_all();
        // Called without the lock, so the callback may call back into this player.
        if (due && onPicture) {
            onPicture(*due);
        }
        restart();
    });
}

void FfmpegVideoPlayback::pause() {
    if (!playing_) {
        return;
    }
    // Has to come before `playing_` is cleared, because `currentTime` then returns the old
    // `position_` without the time played since.
    position_ = currentTime();
    playing_ = false;
    std::lock_guard lock(shared_->mutex);
    shared_->playing = false;
}

void FfmpegVideoPlayback::setPictureSize(int width, int height) {
    std::lock_guard lock(shared_->mutex);
    // At least 1, so the box is never empty. Frames already decoded keep their size.
    shared_->boxWidth = std::max(width, 1);
    shared_->boxHeight = std::max(height, 1);
}

void FfmpegVideoPlayback::finishSeek(std::uint64_t seekID, bool finished) {
    if (seekID != seekID_ || !seekDone_) {
        return;
    }
    // Emptied before the call, so the callback runs once and may itself start a new seek.
    std::function<void(bool)> done = std::exchange(seekDone_, nullptr);
    done(finished);
}

void FfmpegVideoPlayback::showPicture(std::uint64_t generation, Picture picture) {
    if (generation != generation_) {
        return;
    }
    if (onPicture) {
        onPicture(picture);
    }
}

void FfmpegVideoPlayback::setDuration(std::uint64_t generation, double seconds) {
    // Compared with the number of the open, not the latest generation: a seek made while the file
    // was opening must not discard its duration.
    if (generation == openGeneration_) {
        duration_ = seconds;
    }
}

} // namespace zav
