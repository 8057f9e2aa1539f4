#pragma once

#include "platform/Executor.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zav {

// How urgent background work is: work the user waits for runs before utility work.
enum class TaskPriority { userInitiated, utility };

// A pool of worker threads for background work and parallel chunks. Work of `userInitiated` priority
// is always taken before `utility` work. Posting is safe from any thread. The destructor lets running
// work finish and drops work that has not started.
class ThreadPool {
public:
    explicit ThreadPool(std::size_t threadCount);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The process-wide pool, one thread per processor (at least two).
    static ThreadPool& shared();

    // Drops `work` once the pool is closed.
    void post(TaskPriority priority, Work work);

    // From now on work posted is dropped; what runs or waits still runs. The process's last step before
    // its static objects go, so that no work a chain of posts starts runs into their destruction.
    void close();

    // An executor that posts at the given priority; lives as long as the pool.
    Executor& executor(TaskPriority priority) {
        return priority == TaskPriority::utility ? utility_ : userInitiated_;
    }

    std::size_t threadCount() const { return threads_.size(); }

    // How many threads run a parallelFor called from the calling thread: the pool's, and the caller when
    // it is not one of them.
    std::size_t parallelism() const;

    // Returns once no work is waiting or running. Work posted meanwhile is waited for too. Used before
    // the executors that running work resumes on (a main queue) go away; never call it from the pool.
    void waitUntilIdle();

    // Runs body(i) for every i in [0, count) on the pool and the calling thread, and returns when all have
    // run. The first exception thrown by a body is rethrown here (the remaining indices still run).
    void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body,
                     TaskPriority priority = TaskPriority::userInitiated);

    // The time the calling thread has spent inside parallelFor (from the call to its return; a loop run
    // from inside another counts once), in nanoseconds since the thread started. What a thread does
    // outside the loops, less than this, is the work no other thread can share.
    static std::uint64_t parallelForThreadNanoseconds();

private:
    class PriorityExecutor final : public Executor {
    public:
        PriorityExecutor(ThreadPool& pool, TaskPriority priority)
            : pool_(pool)
            , priority_(priority) {}
        void execute(Work work) override { pool_.post(priority_, std::move(work)); }

    private:
        ThreadPool& pool_;
        TaskPriority priority_;
    };

    void run();
    // Queues `copies` copies of `work` under one lock and wakes as many threads.
    void postCopies(TaskPriority priority, const Work& work, std::size_t copies);
    // Watches for queued work a short while without sleeping; returns when some is queued or the while
    // is over.
    void spinForWork() const;

    std::mutex mutex_;
    // The work waiting in both queues, changed under `mutex_` and read without it by spinning threads.
    std::atomic<std::size_t> queued_{0};
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::size_t running_ = 0;
    std::deque<Work> urgent_;
    std::deque<Work> utilityWork_;
    bool stopping_ = false;
    bool closed_ = false;
    PriorityExecutor userInitiated_{*this, TaskPriority::userInitiated};
    PriorityExecutor utility_{*this, TaskPriority::utility};
    std::vector<std::thread> threads_;
};

} // namespace zav
