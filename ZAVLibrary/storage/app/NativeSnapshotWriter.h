#pragma once

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/Task.h"
#include "storage/app/NativeJSONSnapshot.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zav {

// Stores encoded bytes at a path; throws on failure (the error's text is what the caller is told).
using SnapshotWrite = std::function<void(const std::string& bytes, const std::filesystem::path& path)>;

// The outcome of a save: the failure text, or none when the file was written.
using SnapshotCompletion = std::function<void(const std::optional<std::string>& failure)>;

// The standard write: creates the parent folder with all missing parents, then replaces the file
// atomically, so a failed write leaves the earlier file as it was.
void writeSnapshotFile(const std::string& bytes, const std::filesystem::path& path);

// The background side of one writer: the one job waiting to be written, on the program's background writer.
class NativeJSONIO {
public:
    struct Completion {
        int revision = 0;
        std::optional<std::string> failure;
    };
    struct Job {
        int revision = 0;
        NativeJSONSnapshot snapshot;
        SnapshotWrite write;
        std::function<void(const Completion&)> completion;
    };

    explicit NativeJSONIO(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // Replaces any job still waiting (its completion is never called) and makes sure a drain is queued.
    static void enqueue(const std::shared_ptr<NativeJSONIO>& io, Job job);

    // Writes waiting jobs until none is left. Runs on the queue.
    void drain();

    // Runs a drain on the queue and waits for it, after any drain already running or queued there.
    void drainNow();

    std::optional<Completion> completed() const;

private:
    const std::filesystem::path path_;
    // The program's one background writer of its files (BackgroundFileWriter), shared by every document.
    SerialQueue& queue_;
    mutable std::mutex mutex_;
    std::optional<Job> pending_;
    bool scheduled_ = false;
    std::optional<Completion> completed_;
};

// One coalescing writer per JSON file, fed from the main thread with the complete state each time it
// changes. The state is copied into an immutable snapshot on the main thread in slices of about 1 ms,
// serialized and written atomically on the writer's own queue, and the outcome of the newest request is
// reported once on the main thread. A burst of requests costs one write of the newest state.
//
// Main thread only. Create writers with `shared`; whoever holds the returned pointer owns the writer.
// The main queue must outlive the writer, not the jobs it leaves behind: once the writer is gone, its
// queue finishes writing them without reporting to the main thread.
class NativeSnapshotWriter : public std::enable_shared_from_this<NativeSnapshotWriter> {
public:
    // The one writer for the file at `path` (compared after making it absolute and removing "." and
    // ".." components), made when no live writer for it exists. The registry never keeps a writer alive.
    static std::shared_ptr<NativeSnapshotWriter> shared(MainQueue& mainQueue,
                                                        const std::filesystem::path& path);

    // Saves `values` (the whole dictionary, a JSON object): cancels the copy in progress, drops an older
    // request that has not been copied, and replaces the completion to call (an older one is never called).
    void schedule(std::shared_ptr<const nlohmann::json> values, SnapshotWrite write,
                  SnapshotCompletion completion);
    void schedule(nlohmann::json values, SnapshotWrite write, SnapshotCompletion completion);
    // The same for a state its owner has already made immutable: nothing is copied on the main thread,
    // the snapshot goes straight to the writer's queue.
    void scheduleSnapshot(NativeJSONSnapshot snapshot, SnapshotWrite write, SnapshotCompletion completion);

    // Returns when every requested state has been written or has failed, with the outcome reported.
    // Blocks the main thread until the writer's queue is empty.
    void flush();

    const std::filesystem::path& path() const { return io_->path(); }
    const std::optional<std::string>& failure() const { return failure_; }
    bool preparing() const { return preparing_; }
    int revision() const { return revision_; }
    // The longest main-thread slice of the last finished copy, in seconds.
    double preparationMaximumSlice() const { return preparationMaximumSlice_; }

    ~NativeSnapshotWriter();
    NativeSnapshotWriter(const NativeSnapshotWriter&) = delete;
    NativeSnapshotWriter& operator=(const NativeSnapshotWriter&) = delete;

private:
    struct Request {
        std::shared_ptr<const nlohmann::json> values;
        SnapshotWrite write;
    };
    // The way from the writer's queue back to the main thread, shared with the jobs handed to it.
    struct ReportPath;

    NativeSnapshotWriter(MainQueue& mainQueue, std::filesystem::path path);

    static Task<void> prepare(std::weak_ptr<NativeSnapshotWriter> writer, int revision,
                              std::shared_ptr<const nlohmann::json> values, SnapshotWrite write);
    void enqueue(NativeJSONSnapshot snapshot, int revision, SnapshotWrite write);
    void deliver(int revision, const std::optional<std::string>& failure);
    void endPreparation();

    MainQueue& mainQueue_;
    std::shared_ptr<ReportPath> reportPath_;
    std::shared_ptr<NativeJSONIO> io_;
    std::optional<Request> pending_;
    Job<void> preparationTask_;
    int revision_ = 0;
    int delivered_ = 0;
    SnapshotCompletion completion_;
    bool preparing_ = false;
    double preparationMaximumSlice_ = 0;
    std::optional<std::string> failure_;
};

} // namespace zav
