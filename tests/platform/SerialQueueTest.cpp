/*
 * Runs the serial queue and the thread pool on real threads and checks order, exceptions, nested
 * loops, priorities and what becomes of waiting work when the owner lets go. Results reach the
 * test's thread through flush, sync, futures, atomics or the end of a loop before they are
 * compared. Where time matters, sleeps give the lower bound and the measured time the upper one,
 * so a slow machine does not upset the result.
 */
#include "platform/SerialQueue.h"
#include "TemporaryFolder.h"
#include "platform/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace zav {
namespace {

TEST(SerialQueue, runsWorkInOrderOnOneThread) {
    SerialQueue queue("com.zavlib.test");
    std::vector<int> order;
    std::thread::id worker;
    bool oneThread = true;
    for (int i = 0; i < 100; ++i) {
        // The closures share order, worker and oneThread without a lock. That works only as long
        // as the queue runs them one after another; i is copied because the loop goes on
        // meanwhile.
        queue.execute([&, i] {
            if (i == 0) {
                worker = std::this_thread::get_id();
            }
            oneThread = oneThread && worker == std::this_thread::get_id();
            order.push_back(i);
        });
    }
    // Without this wait the vector would be read while the worker may still be appending to it.
    queue.flush();
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(oneThread);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, syncPassesExceptionsOnAndRefusesItsOwnThread) {
    SerialQueue queue("com.zavlib.test");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    bool refused = false;
    // Waiting on the queue from its own thread could not end, since the inner work would come
    // after the work that waits for it. The refusal is caught inside, so the outer sync returns
    // normally.
    queue.sync([&] {
        try {
            queue.sync([] {});
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
}

TEST(SerialQueue, destructionRunsEverythingAlreadyPosted) {
    std::atomic<int> ran{0};
    {
        // The inner scope ends the queue before the count is read, and ran, declared outside,
        // outlives the closures that refer to it.
        SerialQueue queue("com.zavlib.test");
        for (int i = 0; i < 50; ++i) {
            queue.execute([&] { ++ran; });
        }
    }
    EXPECT_EQ(ran.load(), 50);
}

TEST(ThreadPool, parallelForVisitsEveryIndexOnceAndRethrows) {
    ThreadPool pool(4);
    std::vector<std::atomic<int>> visits(1000);
    pool.parallelFor(visits.size(), [&](std::size_t i) { ++visits[i]; });
    for (const auto& count : visits) {
        ASSERT_EQ(count.load(), 1);
    }
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.parallelFor(10,
                                  [&](std::size_t i) {
                                      // Counted before the throw, so index 3 is one of the ten
                                      // expected below.
                                      ++ran;
                                      if (i == 3) {
                                          throw std::runtime_error("chunk failed");
                                      }
                                  }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 10) << "the other indices still run";
}

TEST(ThreadPool, parallelismCountsTheCallerOnlyWhenItIsNotOneOfThePoolsThreads) {
    ThreadPool pool(3);
    ThreadPool other(2);
    EXPECT_EQ(pool.parallelism(), 4u) << "a thread outside the pool works beside its three";
    std::promise<std::pair<std::size_t, std::size_t>> seen;
    // The answer depends on the asking thread, so both are taken on a worker. They are 3 for
    // different reasons: the pool's own three threads, and the other pool's two plus this caller.
    pool.post(TaskPriority::userInitiated, [&] {
        seen.set_value({pool.parallelism(), other.parallelism()});
    });
    const auto [own, others] = seen.get_future().get();
    EXPECT_EQ(own, 3u) << "one of the pool's threads is one of the three";
    EXPECT_EQ(others, 3u) << "to another pool, the pool's thread is an outside caller";
}

TEST(ThreadPool, parallelForCountsItsCallersTimeInsideLoopsOnceEvenWhenNested) {
    using namespace std::chrono;
    ThreadPool pool(2);
    // The counter may already hold time from earlier loops, so the test works with differences.
    const std::uint64_t before = ThreadPool::parallelForThreadNanoseconds();
    const auto startedAt = steady_clock::now();
    pool.parallelFor(1, [&](std::size_t) {
        std::this_thread::sleep_for(milliseconds(20));
        pool.parallelFor(2, [](std::size_t) { std::this_thread::sleep_for(milliseconds(30)); });
    });
    const auto elapsed =
        static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now() - startedAt).count());
    const std::uint64_t counted = ThreadPool::parallelForThreadNanoseconds() - before;
    // The outer loop lasts at least 20 + 30 = 50 ms, with the two inner sleeps side by side.
    // Adding the inner loop a second time would give about 80 ms for some 50 ms elapsed and break
    // the upper bound.
    EXPECT_GE(counted, static_cast<std::uint64_t>(duration_cast<nanoseconds>(milliseconds(50)).count()));
    EXPECT_LE(counted, elapsed) << "the inner loop's time is inside the outer loop's, counted once";

    // Time outside any loop is not counted.
    const std::uint64_t after = ThreadPool::parallelForThreadNanoseconds();
    std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(ThreadPool::parallelForThreadNanoseconds(), after);
}

TEST(ThreadPool, userInitiatedWorkIsTakenBeforeUtilityWork) {
    ThreadPool pool(1);
    std::mutex mutex;
    std::vector<std::string> order;
    std::atomic<bool> release{false};
    // Hold the only worker so that both kinds of work wait in the queues.
    pool.post(TaskPriority::utility, [&] {
        while (!release.load()) {
            std::this_thread::yield();
        }
    });
    std::atomic<int> finished{0};
    // Posted before the other one, so plain posting order would give "utility" first; only the
    // priority can turn it round.
    pool.post(TaskPriority::utility, [&] {
        std::lock_guard lock(mutex);
        order.push_back("utility");
        ++finished;
    });
    pool.executor(TaskPriority::userInitiated).execute([&] {
        std::lock_guard lock(mutex);
        order.push_back("user");
        ++finished;
    });
    // Set only once both are queued; a worker let go earlier could take the utility work before
    // the other was posted.
    release = true;
    while (finished.load() < 2) {
        std::this_thread::yield();
    }
    // Read without the lock: both closures have appended before their increments brought the count
    // to 2.
    EXPECT_EQ(order, (std::vector<std::string>{"user", "utility"}));
}

} // namespace
} // namespace zav

namespace zav {
namespace {

TEST(SerialQueue, theLastOwnerMayLetGoFromInsideTheQueue) {
    std::atomic<int> ran{0};
    std::atomic<bool> finished{false};
    auto queue = std::make_shared<SerialQueue>("com.zavlib.test");
    std::weak_ptr<SerialQueue> weak = queue;
    queue->execute([&ran] { ++ran; });
    // The closure holds the last reference; dropping it on the worker must neither deadlock nor lose work.
    queue->execute([&, keep = queue]() mutable {
        ++ran;
        // The test's own reset below may come before or after this one, so the last reference can
        // go on either thread. Both orders must run the third closure.
        keep.reset();
    });
    queue->execute([&] {
        ++ran;
        finished = true;
    });
    queue.reset();
    while (!finished.load()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(ran.load(), 3);
    // Both references are gone by now: the closure dropped its own before the third one could set
    // finished.
    EXPECT_TRUE(weak.expired());
}

// A queue let go from inside its own work runs the rest by itself. A process that exits meanwhile waits
// for that rest instead of cutting it off (a document still being written) or tearing down what it uses.
TEST(SerialQueueDeathTest, anExitingProcessWaitsForTheWorkOfAQueueLetGoFromInside) {
    // Forked, so that the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const testing::TemporaryFolder folder("serial-queue");
    const std::filesystem::path written = folder.path() / "written";
    EXPECT_EXIT(
        {
            auto queue = std::make_shared<SerialQueue>("com.zavlib.test");
            std::promise<void> letGo;
            queue->execute([keep = queue, &letGo]() mutable {
                keep.reset();
                // Comes after the reset, so the child starts to exit with the closure's reference
                // gone and, as a rule, the 300 ms closure still to finish.
                letGo.set_value();
            });
            queue->execute([written] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::ofstream(written) << "all of it";
            });
            queue.reset();
            letGo.get_future().wait();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Read by the parent after the child has ended. If the child left no file, text stays empty
    // and the comparison fails.
    std::ifstream file(written);
    std::string text;
    std::getline(file, text);
    EXPECT_EQ(text, "all of it");
}

TEST(ThreadPool, waitUntilIdleReturnsOnlyAfterRunningWorkAndWhatItPostedEnd) {
    ThreadPool pool(2);
    std::atomic<int> finished{0};
    for (int i = 0; i < 4; ++i) {
        // Each of the four posts its follow-up before it ends, so the pool is not idle in between,
        // and the count comes to 4 + 4 = 8.
        pool.post(TaskPriority::utility, [&pool, &finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Work posted by running work is waited for too.
            pool.post(TaskPriority::userInitiated, [&finished] {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ++finished;
            });
            ++finished;
        });
    }
    // finished is declared after the pool and destroyed before it, so the closures that refer to
    // it must have ended by the time the test returns.
    pool.waitUntilIdle();
    EXPECT_EQ(finished.load(), 8);
    pool.waitUntilIdle(); // idle already: returns at once
}

} // namespace
} // namespace zav
