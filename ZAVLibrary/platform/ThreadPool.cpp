#include "platform/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <openssl/crypto.h>

namespace zav {
namespace {

// The calling thread's time inside parallel loops, and how deep in them it is.
thread_local std::uint64_t parallelNanoseconds = 0;
thread_local int parallelDepth = 0;

} // namespace

ThreadPool::ThreadPool(std::size_t threadCount) {
    threadCount = std::max<std::size_t>(threadCount, 1);
    threads_.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) {
        threads_.emplace_back([this] { run(); });
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        urgent_.clear();
        utilityWork_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

ThreadPool& ThreadPool::shared() {
    // libcrypto keeps per-thread state that a thread frees when it ends, but only while libcrypto itself
    // has not been cleaned up at exit. Starting libcrypto before the pool makes its exit cleanup run after
    // the pool's threads have ended, so their state is freed rather than left behind.
    static const bool cryptoStarted = OPENSSL_init_crypto(0, nullptr) == 1;
    (void)cryptoStarted;
    static ThreadPool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

void ThreadPool::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void ThreadPool::post(TaskPriority priority, Work work) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        (priority == TaskPriority::utility ? utilityWork_ : urgent_).push_back(std::move(work));
    }
    wake_.notify_one();
}

void ThreadPool::postCopies(TaskPriority priority, const Work& work, std::size_t copies) {
    if (copies == 0) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        auto& queue = priority == TaskPriority::utility ? utilityWork_ : urgent_;
        for (std::size_t copy = 0; copy < copies; ++copy) {
            queue.push_back(work);
        }
    }
    if (copies >= threads_.size()) {
        wake_.notify_all();
    } else {
        for (std::size_t copy = 0; copy < copies; ++copy) {
            wake_.notify_one();
        }
    }
}

std::uint64_t ThreadPool::parallelForThreadNanoseconds() {
    return parallelNanoseconds;
}

void ThreadPool::run() {
    while (true) {
        Work next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !urgent_.empty() || !utilityWork_.empty(); });
            if (stopping_) {
                return;
            }
            auto& source = urgent_.empty() ? utilityWork_ : urgent_;
            next = std::move(source.front());
            source.pop_front();
            ++running_;
        }
        next();
        next = nullptr; // what the work holds goes before it counts as done
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

void ThreadPool::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock,
               [this] { return stopping_ || (running_ == 0 && urgent_.empty() && utilityWork_.empty()); });
}

void ThreadPool::parallelFor(std::size_t count, const std::function<void(std::size_t)>& body,
                             TaskPriority priority) {
    if (count == 0) {
        return;
    }
    const auto startedAt = std::chrono::steady_clock::now();
    ++parallelDepth;
    struct Counted {
        std::chrono::steady_clock::time_point startedAt;
        ~Counted() {
            if (--parallelDepth == 0) {
                parallelNanoseconds +=
                    static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   std::chrono::steady_clock::now() - startedAt)
                                                   .count());
            }
        }
    } counted{startedAt};
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> finished{0};
        std::mutex mutex;
        std::condition_variable allDone;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    // Every participant takes indices until none are left; the body is only touched while the caller waits.
    auto work = [shared, count, &body] {
        while (true) {
            const std::size_t index = shared->next.fetch_add(1);
            if (index >= count) {
                return;
            }
            try {
                body(index);
            } catch (...) {
                std::lock_guard lock(shared->mutex);
                if (!shared->error) {
                    shared->error = std::current_exception();
                }
            }
            if (shared->finished.fetch_add(1) + 1 == count) {
                std::lock_guard lock(shared->mutex);
                shared->allDone.notify_all();
            }
        }
    };
    // The helpers are queued together and their threads woken at once, not one lock and wake-up each.
    postCopies(priority, work, std::min(count - 1, threads_.size()));
    work();
    std::unique_lock lock(shared->mutex);
    shared->allDone.wait(lock, [&] { return shared->finished.load() == count; });
    if (shared->error) {
        std::rethrow_exception(shared->error);
    }
}

} // namespace zav
