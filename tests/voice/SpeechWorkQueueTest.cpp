/*
 * Checks that speech requests pass in order through a serial worker queue and that their answers
 * come back on the test's main queue. Tests submit plain items or start engine tasks, then run
 * ManualMainQueue by hand until the job is done. A gate item can hold the worker, which makes it
 * visible that later requests and finish() really wait. Once finish() has begun, the queue refuses
 * new items but still runs those it had taken.
 */
#include "voice/SpeechWorkQueue.h"
#include "FakeSpeechBackend.h"
#include "platform/ManualMainQueue.h"
#include "platform/SerialQueue.h"
#include "voice/SpeechEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zav {
namespace {

// A gate the queue's worker waits at until the test opens it.
class SpeechGate {
public:
    // The condition is checked before sleeping, so a gate opened before the worker arrives lets it
    // straight through, and a spurious wake-up does not.
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        // The gate is not closed again, so later waits return at once.
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Starts the task on the main queue and runs that queue on the calling thread until the job is
// done. It uses EXPECT because ASSERT returns without a value and so cannot stand in a function
// that returns one.
template <class T>
T awaitSpeech(ManualMainQueue& main, Task<T> task) {
    Job<T> job = spawn(main, std::move(task));
    EXPECT_TRUE(main.runUntil([&] { return job.isDone(); }));
    return job.result();
}

// Returns a marker text when the request succeeded, so a wrong outcome shows up as a failed
// comparison and not as an exception from the variant.
std::string problemOf(const SpeechResult<std::vector<SpeechVoice>>& result) {
    const auto* problem = std::get_if<SpeechProblem>(&result);
    return problem != nullptr ? problem->message : std::string("(voices)");
}

TEST(SpeechWorkQueue, prepareFailsOnlyAfterItsItemPassedThroughTheQueue) {
    ManualMainQueue main;
    auto serial = std::make_shared<SerialQueue>("speech-test");
    auto queue = std::make_shared<SpeechWorkQueue>(serial);
    // There is no backend here, and that is what makes prepare() fail.
    SpeechEngine engine(nullptr, queue);

    SpeechGate gate;
    // Occupies the worker, so the engine's item has to queue behind it.
    ASSERT_TRUE(queue->submit([&gate] { gate.wait(); }));
    Job<SpeechResult<std::vector<SpeechVoice>>> job = spawn(main, engine.prepare());
    // The condition is never true, so the main queue runs for the whole 0.05 s and an answer that
    // came too early would have time to arrive.
    main.runUntil([] { return false; }, MainQueue::Seconds(0.05));
    EXPECT_FALSE(job.isDone()) << "the answer waits for the item ahead of it";
    gate.open();
    ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }));
    EXPECT_EQ(problemOf(job.result()), "AI voice is not part of this build.");
}

TEST(SpeechWorkQueue, afterFinishEveryRequestIsRefusedAtOnce) {
    ManualMainQueue main;
    auto queue = std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("speech-test"));
    auto backend = std::make_shared<testing::FakeSpeechBackend>();
    SpeechEngine engine(backend, queue);

    awaitSpeech(main, queue->finish());
    EXPECT_TRUE(queue->isClosing());
    bool ran = false;
    EXPECT_FALSE(queue->submit([&ran] { ran = true; }));
    EXPECT_EQ(problemOf(awaitSpeech(main, engine.prepare())), "The app is closing.");
    // The path is not used: the request is refused before the backend is asked, which the render
    // count below confirms.
    const auto render = awaitSpeech(main, engine.render("Hello", 3, 1.0F, "/nonexistent/take.wav"));
    ASSERT_TRUE(std::holds_alternative<SpeechProblem>(render));
    EXPECT_EQ(std::get<SpeechProblem>(render).message, "The app is closing.");
    // A second finish must also resume although the queue is closed. Waiting for it also gives a
    // wrongly accepted item time to run before the flag is checked.
    awaitSpeech(main, queue->finish());
    EXPECT_FALSE(ran) << "a refused item is dropped unrun";
    EXPECT_EQ(backend->renders.load(), 0);
}

TEST(SpeechWorkQueue, finishWaitsForEveryQueuedItemAndASecondFinishToo) {
    ManualMainQueue main;
    auto queue = std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("speech-test"));
    SpeechGate gate;
    std::vector<int> order;
    std::mutex orderLock;
    ASSERT_TRUE(queue->submit([&] { gate.wait(); }));
    for (int i = 1; i <= 3; ++i) {
        // The loop variable is copied because the item runs only after the gate opens, when the
        // loop is long over.
        ASSERT_TRUE(queue->submit([&, i] {
            std::lock_guard lock(orderLock);
            order.push_back(i);
        }));
    }
    // Both finishes start while the gate is shut, so neither can pass merely because the queue is
    // empty.
    Job<> first = spawn(main, queue->finish());
    Job<> second = spawn(main, queue->finish());
    main.runUntil([] { return false; }, MainQueue::Seconds(0.05));
    EXPECT_FALSE(first.isDone());
    EXPECT_FALSE(second.isDone()) << "the second finish waits as well";
    gate.open();
    ASSERT_TRUE(main.runUntil([&] { return first.isDone() && second.isDone(); }));
    std::lock_guard lock(orderLock);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "items ran in submit order before finish resumed";
}

TEST(SpeechWorkQueue, finishOnAnIdleQueueResumesAfterItsOwnItem) {
    ManualMainQueue main;
    SpeechWorkQueue queue(std::make_shared<SerialQueue>("speech-test"));
    awaitSpeech(main, queue.finish());
    awaitSpeech(main, queue.finish());
    EXPECT_TRUE(queue.isClosing());
}

TEST(SpeechWorkQueue, requestsFromSeveralThreadsRunInTheOrderSubmitTookThem) {
    SpeechWorkQueue queue(std::make_shared<SerialQueue>("speech-test"));
    std::mutex lock;
    std::vector<int> submitted;
    std::vector<int> ran;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // With i below 100 the values of different threads do not overlap: thread 2 uses
                // 200 to 249. Equal lists therefore mean the same items in the same order.
                const int value = t * 100 + i;
                // The record of submission order is taken under the same lock as the run order's
                // writer, so both see one order.
                std::lock_guard guard(lock);
                submitted.push_back(value);
                // submit() is called with the lock held and the item takes the same lock, so the
                // item must run on the worker. Run inside submit(), it would block on a mutex its
                // own thread holds.
                queue.submit([&, value] {
                    std::lock_guard inner(lock);
                    ran.push_back(value);
                });
            }
        });
    }
    // The threads must end before finish() is called, or some of their items would be refused and
    // recorded as submitted without running.
    for (auto& thread : threads) {
        thread.join();
    }
    ManualMainQueue main;
    awaitSpeech(main, queue.finish());
    std::lock_guard guard(lock);
    EXPECT_EQ(ran, submitted);
}

TEST(SpeechWorkQueue, aCompletionReportsASecondCompletion) {
    SpeechCompletion<int> completion;
    completion.complete(1);
    EXPECT_THROW(completion.complete(2), std::logic_error);
    // The refused second value leaves the first one in place.
    EXPECT_EQ(completion.job().result(), 1);
}

TEST(SpeechEngine, aBackendAnswersThroughTheQueue) {
    ManualMainQueue main;
    auto backend = std::make_shared<testing::FakeSpeechBackend>();
    SpeechEngine engine(backend,
                        std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("speech-test")));
    const auto voices = awaitSpeech(main, engine.prepare());
    ASSERT_TRUE(std::holds_alternative<std::vector<SpeechVoice>>(voices));
    EXPECT_EQ(std::get<0>(voices).size(), 3U);
    // The failure is set after one successful prepare(), so this also shows that the engine asks
    // the backend again and does not reuse the earlier voices.
    backend->failWith = "The voice model is missing.";
    EXPECT_EQ(problemOf(awaitSpeech(main, engine.prepare())), "The voice model is missing.");
}

TEST(SpeechVoice, aMissingGenderAndAnEmptyOneAreDifferentVoices) {
    const SpeechVoice none{1, "A", "English", "en-US", std::nullopt};
    SpeechVoice empty = none;
    empty.gender = "";
    EXPECT_NE(none, empty);
}

} // namespace
} // namespace zav
