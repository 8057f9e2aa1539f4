/*
 * Turns states into files without holding up the main thread. A scheduled state gets a revision
 * number, is converted in slices on the main queue, then serialized and written on the file queue,
 * and the outcome is posted back to the main queue for the completion. A newer state replaces an
 * older one that still waits for conversion or writing. Comparing revisions drops results that
 * arrive late, and flush runs the remaining stages at once.
 */
#include "storage/app/NativeSnapshotWriter.h"

#include "platform/AtomicFile.h"
#include "platform/BackgroundFileWriter.h"
#include "platform/Failure.h"

#include <exception>
#include <map>

namespace zav {

void writeSnapshotFile(const std::string& bytes, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    writeFileAtomically(path, bytes, FileAccess::ownerOnly);
}

// ---- NativeJSONIO ----

NativeJSONIO::NativeJSONIO(std::filesystem::path path)
    : path_(std::move(path))
    , queue_(BackgroundFileWriter::shared().queue()) {}

// The slot holds one job: if 4 and then 5 arrive while revision 3 is being written, 5 replaces 4,
// and 4 is neither written nor reported. `scheduled_` keeps a second drain from being queued while
// one is due or running.
void NativeJSONIO::enqueue(const std::shared_ptr<NativeJSONIO>& io, Job job) {
    bool wasScheduled = false;
    {
        std::lock_guard lock(io->mutex_);
        io->pending_ = std::move(job);
        wasScheduled = std::exchange(io->scheduled_, true);
    }
    if (!wasScheduled) {
        // The closure keeps the IO alive, so a job still waiting when its writer goes away is written.
        io->queue_.execute([io] { io->drain(); });
    }
}

void NativeJSONIO::drain() {
    std::unique_lock lock(mutex_);
    std::optional<Job> job = std::exchange(pending_, std::nullopt);
    while (job) {
        lock.unlock();
        Completion outcome{job->revision, std::nullopt};
        try {
            const std::string bytes = job->snapshot.serialized();
            job->write(bytes, path_);
        } catch (const std::exception& error) {
            outcome.failure = error.what();
        } catch (...) {
            outcome.failure = "The file could not be written.";
        }
        lock.lock();
        // Stored before the completion is called, so that flush can read the outcome right after
        // drainNow without waiting for the posted report.
        completed_ = outcome;
        lock.unlock();
        if (job->completion) {
            job->completion(outcome);
        }
        lock.lock();
        job = std::exchange(pending_, std::nullopt);
    }
    // Cleared under the same lock that found the slot empty. With a gap between the two, a job put
    // in there would see a drain still scheduled and be left waiting.
    scheduled_ = false;
}

void NativeJSONIO::drainNow() {
    queue_.sync([this] { drain(); });
}

std::optional<NativeJSONIO::Completion> NativeJSONIO::completed() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

// ---- NativeSnapshotWriter ----

namespace {

// The registry of writers by file, touched only on the main thread.
std::map<std::filesystem::path, std::weak_ptr<NativeSnapshotWriter>>& registry() {
    static std::map<std::filesystem::path, std::weak_ptr<NativeSnapshotWriter>> writers;
    return writers;
}

// "/data/./a/../state.json" and "/data/state.json" give the same key. The work is on the text
// alone; symbolic links are not resolved.
std::filesystem::path standardized(const std::filesystem::path& path) {
    return std::filesystem::absolute(path).lexically_normal();
}

} // namespace

// Jobs may still be written after their writer has gone away, and the main queue may be gone by then
// too. The writer closes this path when it ends; the lock makes sure that no report is being posted
// at that moment and that none is posted afterwards.
struct NativeSnapshotWriter::ReportPath {
    std::mutex mutex;
    MainQueue* mainQueue = nullptr;
};

NativeSnapshotWriter::NativeSnapshotWriter(MainQueue& mainQueue, std::filesystem::path path)
    : mainQueue_(mainQueue)
    , reportPath_(std::make_shared<ReportPath>())
    , io_(std::make_shared<NativeJSONIO>(std::move(path))) {
    reportPath_->mainQueue = &mainQueue;
}

NativeSnapshotWriter::~NativeSnapshotWriter() {
    preparationTask_.cancel();
    std::lock_guard lock(reportPath_->mutex);
    reportPath_->mainQueue = nullptr;
}

// One live writer per file means one revision count and one job slot for it. The registry holds
// weak pointers, so callers must keep the writer alive. A writer found alive keeps the main queue
// it was made with.
std::shared_ptr<NativeSnapshotWriter> NativeSnapshotWriter::shared(MainQueue& mainQueue,
                                                                   const std::filesystem::path& path) {
    const std::filesystem::path key = standardized(path);
    auto& writers = registry();
    if (auto found = writers.find(key); found != writers.end()) {
        if (auto live = found->second.lock()) {
            return live;
        }
    }
    if (writers.size() > 128) {
        std::erase_if(writers, [](const auto& entry) { return entry.second.expired(); });
    }
    std::shared_ptr<NativeSnapshotWriter> writer(new NativeSnapshotWriter(mainQueue, key));
    writers[key] = writer;
    return writer;
}

void NativeSnapshotWriter::schedule(nlohmann::json values, SnapshotWrite write,
                                    SnapshotCompletion completion) {
    schedule(std::make_shared<const nlohmann::json>(std::move(values)), std::move(write),
             std::move(completion));
}

void NativeSnapshotWriter::schedule(std::shared_ptr<const nlohmann::json> values, SnapshotWrite write,
                                    SnapshotCompletion completion) {
    // The new revision outdates all work in flight, and the earlier completion is replaced without
    // being called. `pending_` keeps the values and the write function so that flush can convert
    // from the start if the task has not finished.
    const int revision = ++revision_;
    preparationTask_.cancel();
    pending_ = Request{values, write};
    completion_ = std::move(completion);
    preparing_ = true;
    failure_.reset();
    preparationTask_ =
        spawn(mainQueue_, prepare(weak_from_this(), revision, std::move(values), std::move(write)));
}

void NativeSnapshotWriter::scheduleSnapshot(NativeJSONSnapshot snapshot, SnapshotWrite write,
                                            SnapshotCompletion completion) {
    const int revision = ++revision_;
    preparationTask_.cancel();
    // Drops an older request still in preparation; flush would otherwise convert it and write it
    // under the newest revision.
    endPreparation();
    completion_ = std::move(completion);
    failure_.reset();
    enqueue(std::move(snapshot), revision, std::move(write));
}

Task<void> NativeSnapshotWriter::prepare(std::weak_ptr<NativeSnapshotWriter> writer, int revision,
                                         std::shared_ptr<const nlohmann::json> values, SnapshotWrite write) {
    if (writer.expired()) {
        co_return;
    }
    NativeJSONPreparation preparation;
    std::optional<NativeJSONSnapshot> snapshot;
    std::optional<std::string> failure;
    try {
        snapshot = co_await makeSnapshotInSlices(values, preparation);
    } catch (const CancellationError&) {
        co_return;
    } catch (const Failure& error) {
        failure = error.message();
    }
    // flush cancels without a new revision, and a cancellation can come after the conversion's
    // last checkpoint. Without this test the state would be handed over a second time.
    const bool cancelled = (co_await currentStopToken()).stop_requested();
    auto self = writer.lock();
    if (!self || cancelled || revision != self->revision_) {
        co_return; // superseded or flushed meanwhile: a failure of an older revision is dropped too
    }
    if (snapshot) {
        // The conversion records only slices that used up the budget. A state done in 0.3 ms
        // leaves maximumSlice at 0, and this last slice supplies the 0.0003 s.
        const auto lastSlice = NativeJSONPreparation::Clock::now() - preparation.sliceStart;
        self->preparationMaximumSlice_ =
            std::chrono::duration<double>(std::max(preparation.maximumSlice, lastSlice)).count();
        self->endPreparation();
        self->enqueue(std::move(*snapshot), revision, std::move(write));
    } else {
        // Comes before deliver because the completion may schedule another state, whose request
        // this would clear.
        self->endPreparation();
        self->deliver(revision, failure);
    }
}

void NativeSnapshotWriter::endPreparation() {
    pending_.reset();
    preparing_ = false;
    preparationTask_ = Job<void>();
}

void NativeSnapshotWriter::enqueue(NativeJSONSnapshot snapshot, int revision, SnapshotWrite write) {
    std::weak_ptr<NativeSnapshotWriter> weak = weak_from_this();
    // Runs on the file queue. The weak pointer is locked only in the posted block, so the writer's
    // last reference cannot be released on the file queue.
    auto completion = [weak, reportPath = reportPath_](const NativeJSONIO::Completion& outcome) {
        std::lock_guard lock(reportPath->mutex);
        if (reportPath->mainQueue == nullptr) {
            return; // the writer is gone: nobody is waiting for the outcome
        }
        reportPath->mainQueue->post([weak, outcome] {
            if (auto writer = weak.lock()) {
                writer->deliver(outcome.revision, outcome.failure);
            }
        });
    };
    NativeJSONIO::enqueue(io_,
                          NativeJSONIO::Job{revision, std::move(snapshot), std::move(write), completion});
}

// After flush has delivered revision 7, the posted report of 7 still arrives and is dropped here.
void NativeSnapshotWriter::deliver(int revision, const std::optional<std::string>& failure) {
    if (revision != revision_ || revision == delivered_) {
        return;
    }
    delivered_ = revision;
    failure_ = failure;
    // Taken out before the call, since the completion may schedule again and set a new one.
    if (auto completion = std::exchange(completion_, nullptr)) {
        completion(failure);
    }
}

// Finishes whatever stage the newest state is in: unconverted values are converted at once, a
// waiting job is written by drainNow, and an outcome not yet reported is delivered before
// returning.
void NativeSnapshotWriter::flush() {
    preparationTask_.cancel();
    preparationTask_ = Job<void>();
    if (pending_) {
        preparing_ = false;
        Request request = std::move(*pending_);
        pending_.reset();
        try {
            enqueue(makeSnapshotNow(*request.values), revision_, std::move(request.write));
        } catch (const Failure& error) {
            deliver(revision_, error.message());
        }
    }
    io_->drainNow();
    // After a failed conversion this is the outcome of an older revision, or none, and deliver
    // ignores it.
    if (auto completed = io_->completed()) {
        deliver(completed->revision, completed->failure);
    }
}

} // namespace zav
