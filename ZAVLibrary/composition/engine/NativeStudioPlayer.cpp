/*
 * Plays audio through one engine and node, made on the first start that needs sound and kept until
 * `shutdown`. A single sound goes to the node as one buffer, while a timeline goes in chunks whose
 * completions schedule the chunks that follow. Starting and stopping advance `generation_` before
 * the node is stopped, so a completion from earlier playback finds a different number and does
 * nothing. The play position is worked out from the queue's clock and the start offset, not from
 * the audio device.
 */
#include "composition/engine/NativeStudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zav {

std::shared_ptr<NativeStudioPlayer> NativeStudioPlayer::create(MainQueue& queue, AudioDevice& device) {
    return std::shared_ptr<NativeStudioPlayer>(new NativeStudioPlayer(queue, device));
}

NativeStudioPlayer::NativeStudioPlayer(MainQueue& queue, AudioDevice& device)
    : queue_(queue)
    , device_(device) {}

NativeStudioPlayer::~NativeStudioPlayer() {
    shutdown();
}

// The value has no meaning alone; `position` uses the difference between two readings.
double NativeStudioPlayer::mediaNow() const {
    return std::chrono::duration<double>(queue_.now().time_since_epoch()).count();
}

// Sets `failure_` on both outcomes: the engine's own reason or the general sentence when it does
// not run, none when it does.
bool NativeStudioPlayer::prepareEngine() {
    if (engine_ && node_) {
        if (!engine_->isRunning()) {
            engine_->start();
        }
        if (!engine_->isRunning()) {
            failure_ = engine_->lastFailure().value_or(kNoOutputDeviceMessage);
            return false;
        }
        failure_.reset();
        return true;
    }
    auto node = StudioPlayerNode::create(queue_);
    auto engine = std::make_unique<AudioEngine>(device_, node);
    if (!engine->start()) {
        failure_ = engine->lastFailure().value_or(kNoOutputDeviceMessage);
        return false;
    }
    // The members are set only after the new engine has started, so a failed first attempt leaves
    // both empty and the next call builds a fresh pair.
    failure_.reset();
    engine_ = std::move(engine);
    node_ = std::move(node);
    return true;
}

void NativeStudioPlayer::play(const std::vector<float>& left, const std::vector<float>& right, bool looping,
                              double start) {
    const auto n = static_cast<std::int64_t>(left.size());
    std::int64_t startFrame = 0;
    if (!looping && n >= 2) {
        // The clamp happens before the cast because converting an out-of-range double to an
        // integer is undefined. At least the last frame is left to play: with 96,000 frames, 0.5 s
        // gives frame 24,000 and 10 s gives 95,999. Infinity also gives the last frame, and NaN
        // gives 0.
        const double frame = std::trunc(start * kSampleRate);
        startFrame = std::isfinite(frame)
                         ? static_cast<std::int64_t>(std::clamp(frame, 0.0, static_cast<double>(n - 1)))
                         : (frame > 0 ? n - 1 : 0);
    }
    const std::int64_t count = n - startFrame;
    // An empty sound returns here, before the engine or the current playback is touched.
    if (count < 1 || count > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    if (!prepareEngine()) {
        return;
    }
    auto buffer = std::make_shared<StudioPlayerNode::Buffer>();
    buffer->left.assign(left.begin() + startFrame, left.end());
    buffer->right.resize(static_cast<std::size_t>(count), 0.0f);
    // A shorter right channel ends in silence. With 48,000 left and 30,000 right frames from frame
    // 12,000, `count` is 36,000, 18,000 frames are copied and the other 18,000 stay 0.
    const auto rightCount = std::min<std::int64_t>(count, static_cast<std::int64_t>(right.size()) - startFrame);
    if (rightCount > 0) {
        std::copy(right.begin() + startFrame, right.begin() + startFrame + rightCount, buffer->right.begin());
    }

    generation_ += 1;
    node_->stop();
    const std::int64_t captured = generation_;
    // The player owns the node, which receives this completion, so a strong pointer here could
    // keep both alive in a cycle.
    std::weak_ptr<NativeStudioPlayer> weak = weak_from_this();
    node_->scheduleBuffer(std::move(buffer), looping, [weak, captured] {
        auto self = weak.lock();
        if (!self || self->generation_ != captured || self->looping_) {
            return;
        }
        if (self->engine_) {
            self->engine_->pause();
        }
        // The clock is cleared before the handler runs, so `position` gives none inside
        // `onFinish`, and a new play started there is not overwritten afterwards.
        self->started_.reset();
        if (self->onFinish) {
            self->onFinish();
        }
    });
    node_->play();
    startOffset_ = static_cast<double>(startFrame) / kSampleRate;
    // The length is that of the whole sound, not of the part left after the offset, so that
    // `position` counts on the sound's own time scale.
    duration_ = static_cast<double>(n) / kSampleRate;
    looping_ = looping;
    started_ = mediaNow();
}

void NativeStudioPlayer::playTimeline(std::shared_ptr<const StudioRenderer::Output> mix, double duration,
                                      double start) {
    // This also clears `looping_`, without which `position` would wrap around the timeline.
    stop();
    // The negated comparisons also send a NaN start to 0.
    if (!(start >= 0) || !(start < duration)) {
        start = 0;
    }
    if (mix) {
        const auto n = static_cast<std::int64_t>(mix->left.size());
        // A start beyond the rendered audio skips the engine, and only the clock runs.
        if (start < static_cast<double>(n) / kSampleRate) {
            // Without a device nothing would be heard: no clock runs over silence, and `failure` says why.
            if (!prepareEngine()) {
                return;
            }
            const auto a = static_cast<std::int64_t>(start * kSampleRate);
            const double e = std::trunc(duration * kSampleRate);
            // Audio stops at the shorter of mix and timeline: a 3 s mix on a 2.5 s timeline ends
            // at frame 120,000, not 144,000.
            const std::int64_t end =
                std::isfinite(e) && e < static_cast<double>(n) ? std::max<std::int64_t>(static_cast<std::int64_t>(e), 0)
                                                               : n;
            if (a < end) {
                // One chunk stays queued behind the playing one, so the hop to the main thread that
                // schedules the next never leaves a gap.
                scheduleChunk(a, end, generation_, mix);
                if (scheduledTo_ < end) {
                    scheduleChunk(scheduledTo_, end, generation_, mix);
                }
                node_->play();
            }
        }
    }
    startOffset_ = start;
    duration_ = duration;
    started_ = mediaNow();
}

void NativeStudioPlayer::scheduleChunk(std::int64_t from, std::int64_t end, std::int64_t generation,
                                       std::shared_ptr<const StudioRenderer::Output> mix) {
    if (end - from < 1 || !node_) {
        return;
    }
    const std::int64_t length = std::min(end - from, kChunkFrames);
    auto buffer = std::make_shared<StudioPlayerNode::Buffer>();
    const auto first = static_cast<std::size_t>(from);
    const auto last = static_cast<std::size_t>(from + length);
    buffer->left.assign(mix->left.begin() + first, mix->left.begin() + last);
    buffer->right.assign(static_cast<std::size_t>(length), 0.0f);
    if (mix->right.size() > first) {
        std::copy(mix->right.begin() + first, mix->right.begin() + std::min(last, mix->right.size()),
                  buffer->right.begin());
    }
    const std::int64_t chunkEnd = from + length;
    // Set before the chunk is handed over, since `playTimeline` and the completions read it to
    // find where the next chunk begins.
    scheduledTo_ = chunkEnd;
    std::weak_ptr<NativeStudioPlayer> weak = weak_from_this();
    node_->scheduleBuffer(std::move(buffer), false, [weak, generation, chunkEnd, end, mix] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) {
            return;
        }
        // For 120,000 frames from 0, two chunks are queued at first. The end of the first
        // schedules 96,000 to 120,000, the end of the second does nothing, and the end of the
        // third pauses the engine. The clock keeps its start time, so `position` can run on to the
        // timeline's length, and `onFinish` is not called.
        if (self->scheduledTo_ < end) {
            self->scheduleChunk(self->scheduledTo_, end, generation, mix);
        } else if (chunkEnd >= end && self->engine_) {
            self->engine_->pause();
        }
    });
}

// The engine is only paused, so the next start can reuse it. `duration_` keeps its value.
void NativeStudioPlayer::stop() {
    generation_ += 1;
    if (node_) {
        node_->stop();
    }
    if (engine_) {
        engine_->pause();
    }
    started_.reset();
    looping_ = false;
}

// May be called repeatedly; a later start builds a new engine and node.
void NativeStudioPlayer::shutdown() {
    stop();
    if (engine_) {
        engine_->stop();
    }
    engine_.reset();
    node_.reset();
}

std::optional<double> NativeStudioPlayer::position() const {
    if (!started_ || !(duration_ > 0)) {
        return std::nullopt;
    }
    const double p = mediaNow() - *started_ + startOffset_;
    // A looping 2 s sound reads 1 after 5 s. A single play from 0.5 s reads 1.5 after one second
    // and stays at 2 from then on.
    if (looping_) {
        return std::fmod(p, duration_);
    }
    return std::min(p, duration_);
}

} // namespace zav
