#include "platform/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <openssl/crypto.h>
#include <sched.h>

namespace zav {
namespace {

// The calling thread's time inside parallel loops, and how deep in them it is.
thread_local std::uint64_t parallelNanoseconds = 0;
thread_local int parallelDepth = 0;
// The pool whose worker the calling thread is, if any.
thread_local const ThreadPool* workerOf = nullptr;

// How long a thread that ran out of work, or waits for a loop's last indices, watches before it sleeps.
// One computation runs its parallel loops one after another with a little serial work between them;
// a sleeping thread takes tens of microseconds to wake (more on a virtual machine), which a short watch
// saves at a small cost in processor time.
constexpr auto kSpinTime = std::chrono::microseconds(100);

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Calls done() until it is true or kSpinTime has passed; returns its last answer. The processor is
// offered to other threads now and then, so that on a busy machine the watch takes no turn from work.
template <typename Done>
bool spinUntil(const Done& done) {
    constexpr int kChecksPerYield = 64;
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    while (true) {
        for (int check = 0; check < kChecksPerYield; ++check) {
            if (done()) {
                return true;
            }
            spinPause();
        }
        std::this_thread::yield();
        if (std::chrono::steady_clock::now() >= until) {
            return done();
        }
    }
}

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
        queued_.store(0, std::memory_order_relaxed);
    }
    wake_.notify_all();
    idle_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

namespace {

// The processors this process may run on (fewer than the machine's when it is pinned to some of them, as
// `taskset` does): a thread more than that only takes turns with the others.
std::size_t usableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    }
    return std::thread::hardware_concurrency();
}

} // namespace

ThreadPool& ThreadPool::shared() {
    // libcrypto keeps per-thread state that a thread frees when it ends, but only while libcrypto itself
    // has not been cleaned up at exit. Starting libcrypto before the pool makes its exit cleanup run after
    // the pool's threads have ended, so their state is freed rather than left behind. Its configuration is
    // read here too, on this thread: read by the first digest of a pool thread, it left that thread an
    // error state that nothing freed.
    static const bool cryptoStarted = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;
    (void)cryptoStarted;
    static ThreadPool pool(std::max<std::size_t>(2, usableProcessors()));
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
        queued_.fetch_add(1, std::memory_order_release);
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
        queued_.fetch_add(copies, std::memory_order_release);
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

void ThreadPool::spinForWork() const {
    spinUntil([this] { return queued_.load(std::memory_order_acquire) != 0; });
}

std::size_t ThreadPool::parallelism() const {
    return threads_.size() + (workerOf == this ? 0 : 1);
}

void ThreadPool::run() {
    workerOf = this;
    while (true) {
        spinForWork();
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
            queued_.fetch_sub(1, std::memory_order_relaxed);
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
        // Taken and finished indices on lines of their own: every participant takes from the first, and
        // adds to the second once, when no index is left.
        alignas(64) std::atomic<std::size_t> next{0};
        alignas(64) std::atomic<std::size_t> finished{0};
        std::mutex mutex;
        std::condition_variable allDone;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    // Every participant takes indices until none are left; the body is only touched while the caller waits.
    auto work = [shared, count, &body] {
        std::size_t done = 0;
        while (true) {
            const std::size_t index = shared->next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count) {
                break;
            }
            try {
                body(index);
            } catch (...) {
                std::lock_guard lock(shared->mutex);
                if (!shared->error) {
                    shared->error = std::current_exception();
                }
            }
            ++done;
        }
        if (done != 0 && shared->finished.fetch_add(done, std::memory_order_acq_rel) + done == count) {
            std::lock_guard lock(shared->mutex);
            shared->allDone.notify_all();
        }
    };
    // The helpers are queued together and their threads woken at once, not one lock and wake-up each.
    postCopies(priority, work, std::min(count - 1, threads_.size()));
    work();
    // The helpers' last indices are usually a moment away: watched for before sleeping.
    const auto allFinished = [&] { return shared->finished.load(std::memory_order_acquire) == count; };
    if (!spinUntil(allFinished)) {
        std::unique_lock lock(shared->mutex);
        shared->allDone.wait(lock, allFinished);
    }
    std::lock_guard lock(shared->mutex); // the error is written under it
    if (shared->error) {
        std::rethrow_exception(shared->error);
    }
}

} // namespace zav
