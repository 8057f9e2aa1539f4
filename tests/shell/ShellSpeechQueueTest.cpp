/*
 * Tests how quitting treats the speech work queue: finish() closes it to new requests, and
 * isDrained() tells whether earlier ones have ended. One test holds a request open to see the
 * waiting state, the other closes an idle queue.
 */
#include "shell/ShellSpeechQueue.h"
#include "platform/SerialQueue.h"
#include "voice/SpeechWorkQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zav {
namespace {

TEST(ShellSpeechQueue, quitClosesTheSpeechQueueAndWaitsForWhatWasQueued) {
    SpeechWorkQueue speech(std::make_shared<SerialQueue>("speech-quit-test"));
    ShellSpeechQueue quit(speech);
    EXPECT_TRUE(quit.isDrained()) << "nothing to wait for before quitting";

    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // The request blocks the worker until `open` is set, so the checks after finish() surely meet
    // a running request.
    ASSERT_TRUE(speech.submit([&] {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
    }));
    quit.finish();
    EXPECT_FALSE(speech.submit([] {})) << "requests after quit are refused";
    EXPECT_FALSE(quit.isDrained()) << "a request still runs";
    {
        // Changed under the mutex so that the worker cannot miss the wake-up between testing
        // `open` and going to sleep.
        std::lock_guard lock(mutex);
        open = true;
    }
    opened.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!quit.isDrained() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(quit.isDrained());
}

TEST(ShellSpeechQueue, anIdleQueueIsDrainedAsSoonAsItCloses) {
    SpeechWorkQueue speech(std::make_shared<SerialQueue>("speech-quit-test"));
    ShellSpeechQueue quit(speech);
    quit.finish();
    EXPECT_TRUE(quit.isDrained()) << "quitting does not wait for the worker to reach the closing item";
}

} // namespace
} // namespace zav
