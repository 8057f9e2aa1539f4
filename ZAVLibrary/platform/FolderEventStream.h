#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// File events for a whole folder tree, from the kernel's inotify: changes anywhere below a folder are
// reported in batches, without saying what changed.
namespace zav {

// When a batch of events is handed on: the first event after a quiet period goes at once; events that
// follow within `latency` of a hand-over are held and go together when the latency has passed. Pure logic
// over the times it is given; one thread at a time.
class EventBatcher {
public:
    using Clock = std::chrono::steady_clock;

    explicit EventBatcher(Clock::duration latency)
        : latency_(latency) {}

    // An event arrived at `now`; true when the batch is handed on right away.
    bool eventArrived(Clock::time_point now);

    // When the held batch is due, or none when nothing is held.
    std::optional<Clock::time_point> dueTime() const;

    // True when a held batch is due at `now`; it is then handed on.
    bool takeDue(Clock::time_point now);

private:
    Clock::duration latency_;
    std::optional<Clock::time_point> lastHandOver_;
    bool holding_ = false;
};

// Watches `root` and every folder below it. Folders created or moved in later are watched as they
// appear, folders deleted or moved out are let go; links to folders are not followed (the root itself may
// be one). A thread of the stream's own reads the events and calls `onBatch` on that thread once per
// batch (see EventBatcher). When the kernel's queue overflows, the tree is walked again and a batch is
// reported. The destructor stops the thread and waits for it: no call of `onBatch` starts after it
// returns. A folder that cannot be watched (no rights, the user's watch limit reached) is skipped.
class FolderEventStream {
public:
    using Seconds = std::chrono::duration<double>;

    // Throws std::system_error when inotify is not available or the root cannot be watched.
    FolderEventStream(std::filesystem::path root, Seconds latency, std::function<void()> onBatch);
    ~FolderEventStream();
    FolderEventStream(const FolderEventStream&) = delete;
    FolderEventStream& operator=(const FolderEventStream&) = delete;

    // How many folders are watched right now (the root included). Any thread.
    std::size_t watchedFolderCount() const { return watchedCount_.load(); }

private:
    struct Watches;
    void run();

    std::filesystem::path root_;
    EventBatcher batcher_;
    std::function<void()> onBatch_;
    int inotifyFd_ = -1;
    int wakeFd_ = -1;
    std::unique_ptr<Watches> watches_;
    std::atomic<std::size_t> watchedCount_{0};
    std::thread thread_;
};

} // namespace zav
