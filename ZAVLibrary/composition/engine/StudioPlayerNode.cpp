/*
 * Passes buffers from the main thread to the audio thread through a ring of slots, with indices
 * that only count up. Scheduling fills a slot and advances the write index; `render` copies frames
 * out and advances the head index. The main thread compares that head with its pending list to
 * release buffers and run completions. `stop` never touches the head itself: it publishes a flush
 * position that the next `render` jumps to.
 */
#include "composition/engine/StudioPlayerNode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zav {
namespace {

// Sequence numbers wrap; `a` is before `b` when the distance from `a` to `b` is positive.
bool before(std::uint32_t a, std::uint32_t b) {
    // The unsigned difference survives the wrap: from 4294967295 to 1 it is 2, so the first still
    // counts as before the second.
    return static_cast<std::int32_t>(b - a) > 0;
}

} // namespace

std::shared_ptr<StudioPlayerNode> StudioPlayerNode::create(MainQueue& queue) {
    auto node = std::shared_ptr<StudioPlayerNode>(new StudioPlayerNode(queue));
    // The relay starts here and not in the constructor, because `weak_from_this` is empty until a
    // shared_ptr owns the node.
    node->startRelay();
    return node;
}

StudioPlayerNode::StudioPlayerNode(MainQueue& queue)
    : queue_(queue) {
    sem_init(&wake_, 0, 0);
}

StudioPlayerNode::~StudioPlayerNode() {
    // The flag is set before the post, so the woken relay sees it and returns. The join must come
    // before the semaphore and the other members it uses go away.
    relayStopping_.store(true, std::memory_order_release);
    sem_post(&wake_);
    if (relay_.joinable()) {
        relay_.join();
    }
    sem_destroy(&wake_);
}

void StudioPlayerNode::startRelay() {
    // The relay only carries wake-ups from the audio thread to the main queue; it never owns the node.
    std::weak_ptr<StudioPlayerNode> weak = weak_from_this();
    relay_ = std::thread([this, weak] {
        while (true) {
            while (sem_wait(&wake_) != 0 && errno == EINTR) {
            }
            if (relayStopping_.load(std::memory_order_acquire)) {
                return;
            }
            queue_.post([weak] {
                if (auto node = weak.lock()) {
                    node->drainCompletions();
                }
            });
        }
    });
}

bool StudioPlayerNode::scheduleBuffer(std::shared_ptr<const Buffer> buffer, bool loops,
                                      std::function<void()> completion) {
    // Draining first frees finished places, and it may run earlier completions inside this call.
    drainCompletions();
    // The pending list counts a buffer until the head has passed it, so a slot the audio thread
    // may still read is never overwritten.
    if (!buffer || pending_.size() >= kQueueLength) {
        return false;
    }
    const std::uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    Slot& slot = slots_[w % kQueueLength];
    slot.left = buffer->left.data();
    slot.right = buffer->right.size() >= buffer->left.size() ? buffer->right.data() : buffer->left.data();
    slot.frames = static_cast<std::uint32_t>(buffer->left.size());
    slot.loops = loops;
    pending_.push_back(Pending{w, std::move(buffer), std::move(completion)});
    // The release store comes after the slot is filled, so the audio thread sees a complete slot
    // once it sees the new index.
    writeIndex_.store(w + 1, std::memory_order_release);
    return true;
}

void StudioPlayerNode::play() {
    playing_.store(true, std::memory_order_release);
}

void StudioPlayerNode::stop() {
    playing_.store(false, std::memory_order_release);
    const std::uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    // Set before the drain below, so even buffers already played but not yet drained lose their
    // completion.
    dropBoundary_ = w;
    flushTo_.store(w, std::memory_order_release);
    drainCompletions();
}

void StudioPlayerNode::drainCompletions() {
    const std::uint32_t head = headIndex_.load(std::memory_order_acquire);
    std::vector<std::function<void()>> completions;
    while (!pending_.empty() && before(pending_.front().sequence, head)) {
        Pending done = std::move(pending_.front());
        pending_.pop_front();
        if (!before(done.sequence, dropBoundary_) && done.completion) {
            completions.push_back(std::move(done.completion));
        }
    }
    // Completions run only after the loop has finished with `pending_`, so one that schedules
    // another buffer does not disturb it.
    for (auto& completion : completions) {
        completion();
    }
}

int StudioPlayerNode::render(std::span<float* const> channels, std::uint32_t frames, bool& silence) noexcept {
    if (channels.size() < 2 || channels[0] == nullptr || channels[1] == nullptr) {
        return kAudioParameterError;
    }
    float* const left = channels[0];
    float* const right = channels[1];
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);

    std::uint32_t head = headIndex_.load(std::memory_order_relaxed);
    const std::uint32_t flush = flushTo_.load(std::memory_order_acquire);
    if (before(head, flush)) {
        head = flush;
        position_ = 0;
    }
    // Read after the flush position: `stop` publishes that after the write index, so `end` cannot
    // lie behind the flushed head.
    const std::uint32_t end = writeIndex_.load(std::memory_order_acquire);
    bool finished = false;
    bool any = false;
    if (playing_.load(std::memory_order_acquire)) {
        std::uint32_t k = 0;
        while (k < frames && head != end) {
            const Slot& slot = slots_[head % kQueueLength];
            if (slot.frames == 0) {
                ++head;
                position_ = 0;
                finished = true;
                continue;
            }
            // One call can span buffers without a gap: with 512 frames wanted and 200 left in the
            // head buffer, the next one supplies 312.
            const std::uint32_t count = std::min(frames - k, slot.frames - position_);
            std::copy(slot.left + position_, slot.left + position_ + count, left + k);
            std::copy(slot.right + position_, slot.right + position_ + count, right + k);
            any = true;
            k += count;
            position_ += count;
            if (position_ >= slot.frames) {
                position_ = 0;
                if (!slot.loops) {
                    ++head;
                    finished = true;
                }
            }
        }
    }
    // Published even while paused, so a flush still takes effect. The release store follows the
    // last copy, after which the main thread may free the passed buffers.
    headIndex_.store(head, std::memory_order_release);
    if (finished) {
        // sem_post is async-signal-safe: no lock, no allocation.
        sem_post(&wake_);
    }
    silence = !any;
    return 0;
}

} // namespace zav
