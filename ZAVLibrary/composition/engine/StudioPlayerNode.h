#pragma once

#include "platform/AudioDevice.h"
#include "platform/MainQueue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace zav {

// A render source that plays stereo buffers one after another, for previews and timeline playback.
// The main thread schedules buffers and starts or stops the node; the audio thread plays them and tells
// when a buffer has been consumed; the completion given with the buffer then runs on the main thread.
// A stopped node drops every scheduled buffer without calling its completion.
// Contract: everything but `render` on the main thread; `render` allocates nothing, takes no lock and never
// blocks (it wakes a relay thread with a semaphore post, which is safe there).
class StudioPlayerNode final : public AudioRenderSource, public std::enable_shared_from_this<StudioPlayerNode> {
public:
    struct Buffer {
        std::vector<float> left;
        std::vector<float> right; // as long as `left`
    };

    static constexpr std::uint32_t kQueueLength = 64;

    static std::shared_ptr<StudioPlayerNode> create(MainQueue& queue);
    ~StudioPlayerNode() override;
    StudioPlayerNode(const StudioPlayerNode&) = delete;
    StudioPlayerNode& operator=(const StudioPlayerNode&) = delete;

    // Queues `buffer` behind what is scheduled. A looping buffer repeats until the node stops and never
    // completes. False (and nothing scheduled) when 64 buffers are already waiting.
    bool scheduleBuffer(std::shared_ptr<const Buffer> buffer, bool loops, std::function<void()> completion);
    void play();
    // Stops playing and drops every scheduled buffer.
    void stop();
    bool isPlaying() const { return playing_.load(std::memory_order_acquire); }
    // Buffers scheduled and not yet consumed or dropped.
    std::size_t scheduledCount() const { return pending_.size(); }

    int render(std::span<float* const> channels, std::uint32_t frames, bool& silence) noexcept override;

private:
    explicit StudioPlayerNode(MainQueue& queue);
    void startRelay();
    // Main thread: runs the completions of buffers the audio thread has finished.
    void drainCompletions();

    struct Slot {
        const float* left = nullptr;
        const float* right = nullptr;
        std::uint32_t frames = 0;
        bool loops = false;
    };
    struct Pending {
        std::uint32_t sequence = 0;
        std::shared_ptr<const Buffer> buffer;
        std::function<void()> completion;
    };

    MainQueue& queue_;
    Slot slots_[kQueueLength];
    alignas(64) std::atomic<std::uint32_t> writeIndex_{0}; // main thread
    alignas(64) std::atomic<std::uint32_t> flushTo_{0};    // main thread: buffers before it are dropped
    alignas(64) std::atomic<std::uint32_t> headIndex_{0};  // audio thread: buffers before it are done
    std::atomic<bool> playing_{false};
    std::uint32_t position_ = 0; // audio thread: frames of the head buffer already played
    std::uint32_t dropBoundary_ = 0; // main thread: buffers before it were dropped by `stop`
    std::deque<Pending> pending_;    // main thread
    sem_t wake_;
    std::atomic<bool> relayStopping_{false};
    std::thread relay_;
};

} // namespace zav
