#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace zav {

class FolderEventStream;
class MainQueue;

// Notices that something changed anywhere below the source folder (a file added, renamed, deleted or
// rewritten by another program) and calls `onChange` on the main thread, without saying what changed: the
// owner re-reads what it needs. The first change after a quiet period is reported at once; later ones are
// gathered over a quarter of a second and reported together.
//
// Lives on the main thread: create, start, stop and destroy it there. Once stopped or destroyed, no call of
// `onChange` follows, not even for events that were already on their way. A folder that cannot be watched
// leaves the watcher silent.
class FolderWatcher {
public:
    static constexpr double kLatencySeconds = 0.25;

    FolderWatcher(MainQueue& mainQueue, std::filesystem::path root, std::function<void()> onChange);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Starts watching from now on; when already watching, the old stream is stopped first, so every
    // change is reported once.
    void start();

    // Stops watching; harmless when not watching.
    void stop();

    bool isWatching() const { return stream_ != nullptr; }
    const std::filesystem::path& root() const { return root_; }

private:
    struct Delivery;

    MainQueue& mainQueue_;
    const std::filesystem::path root_;
    std::function<void()> onChange_;
    std::shared_ptr<Delivery> delivery_;
    std::unique_ptr<FolderEventStream> stream_;
};

} // namespace zav
