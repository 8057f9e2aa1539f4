#include "platform/BackgroundFileWriter.h"

#include "platform/SerialQueue.h"
#include "platform/SystemLog.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <pthread.h>
#include <system_error>
#include <utility>

namespace zav {
namespace {

// The shared writer once it was asked to write (readFile looks at it only then), none once it ended.
std::atomic<BackgroundFileWriter*> sharedInUse{nullptr};

void writeAtomically(const std::filesystem::path& path, std::string_view bytes, FileAccess access) {
    writeFileAtomically(path, bytes, access);
}

} // namespace

BackgroundFileWriter& BackgroundFileWriter::shared() {
    // Never destroyed: other objects that end at exit (the user defaults) may still hand it their last
    // write. What is waiting is written at exit, while the queue's worker still runs.
    static BackgroundFileWriter* const writer = [] {
        auto* made = new BackgroundFileWriter(writeAtomically);
        std::atexit([] { BackgroundFileWriter::shared().flush(); });
        // A child has no writer thread: it forgets what its parent had waiting and writes on its own.
        ::pthread_atfork([] { BackgroundFileWriter::shared().mutex_.lock(); },
                         [] { BackgroundFileWriter::shared().mutex_.unlock(); },
                         [] {
                             BackgroundFileWriter& inChild = BackgroundFileWriter::shared();
                             inChild.mutex_.unlock();
                             inChild.forgetAfterFork();
                         });
        return made;
    }();
    return *writer;
}

BackgroundFileWriter::BackgroundFileWriter(Write write)
    : write_(std::move(write))
    , queue_(std::make_unique<SerialQueue>("com.zavlib.state-files")) {}

BackgroundFileWriter::~BackgroundFileWriter() {
    BackgroundFileWriter* self = this;
    sharedInUse.compare_exchange_strong(self, nullptr);
    flush();
    if (forked_) {
        // A child's copy of the queue has no worker to wait for: it is left as it is.
        (void)queue_.release();
    }
}

std::string BackgroundFileWriter::keyOf(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal().string();
}

void BackgroundFileWriter::write(const std::filesystem::path& path, std::string bytes, FileAccess access,
                                 Done done) {
    std::string key = keyOf(path);
    bool queued = false;
    {
        std::unique_lock lock(mutex_);
        if (forked_) {
            lock.unlock();
            std::optional<std::string> failure;
            try {
                write_(key, bytes, access);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            if (done) {
                done(failure);
            }
            return;
        }
        if (const auto found = waiting_.find(key); found != waiting_.end()) {
            // The newest bytes go in the older write's stead, at the end of the line.
            found->second.bytes = std::move(bytes);
            found->second.access = access;
            found->second.done.push_back(std::move(done));
            line_.erase(std::find(line_.begin(), line_.end(), key));
            line_.push_back(std::move(key));
        } else {
            Waiting waiting{std::move(bytes), access, {}};
            waiting.done.push_back(std::move(done));
            waiting_.emplace(key, std::move(waiting));
            line_.push_back(std::move(key));
            queued = true;
        }
    }
    if (this == &shared()) {
        sharedInUse.store(this);
    }
    if (queued) {
        // One turn on the queue for every write in the line: each takes the oldest.
        queue_->execute([this] { writeNext(); });
    }
}

void BackgroundFileWriter::writeNext() {
    std::string key;
    Waiting job;
    {
        const std::lock_guard lock(mutex_);
        if (line_.empty()) {
            return;
        }
        key = std::move(line_.front());
        line_.pop_front();
        auto node = waiting_.extract(key);
        job = std::move(node.mapped());
        underWay_ = key;
    }
    std::optional<std::string> failure;
    try {
        write_(key, job.bytes, job.access);
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "The file could not be written.";
    }
    {
        const std::lock_guard lock(mutex_);
        underWay_.clear();
        ++writesDone_;
    }
    settled_.notify_all();
    bool told = false;
    for (const Done& done : job.done) {
        if (done) {
            done(failure);
            told = true;
        }
    }
    if (failure && !told) {
        systemLog(LogCategory::diagnostics, LogLevel::error, "a file could not be saved: " + *failure);
    }
}

std::optional<std::string> BackgroundFileWriter::pending(const std::filesystem::path& path) {
    const std::string key = keyOf(path);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (const auto found = waiting_.find(key); found != waiting_.end()) {
            return found->second.bytes;
        }
        if (underWay_ != key || queue_->isCurrent()) {
            return std::nullopt;
        }
        settled_.wait(lock);
    }
}

void BackgroundFileWriter::flush() {
    {
        const std::lock_guard lock(mutex_);
        if (forked_) {
            return;
        }
    }
    if (!queue_->isCurrent()) {
        queue_->flush();
    }
}

std::size_t BackgroundFileWriter::writesDone() const {
    const std::lock_guard lock(mutex_);
    return writesDone_;
}

std::optional<std::string> BackgroundFileWriter::sharedPending(const std::filesystem::path& path) {
    BackgroundFileWriter* writer = sharedInUse.load();
    return writer == nullptr ? std::nullopt : writer->pending(path);
}

void BackgroundFileWriter::forgetAfterFork() {
    // The queue's worker did not come along: nothing is posted to it any more.
    line_.clear();
    waiting_.clear();
    underWay_.clear();
    forked_ = true;
}

} // namespace zav
