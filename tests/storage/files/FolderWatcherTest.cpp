/*
 * Changes real files and folders below a test folder and counts how often the watcher's handler
 * runs on the main queue. The system reports changes in its own time, so a test waits for a call
 * beyond a known count, lets the calls settle, and takes the settled count as the base for its
 * next change. The last test uses a queue that merely stores work, which lets it destroy or
 * restart a watcher after a call was posted but before it runs.
 */
#include "storage/files/FolderWatcher.h"

#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>

namespace zav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter grows through the whole process, so no two tests watch the same path.
        root_ = testRunFolder() / ("folder-watcher-" + std::to_string(counter_++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Sounds");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Runs the main queue until a call arrives beyond `seen`.
    bool waitForCallAfter(int seen) {
        // Answers false when five seconds pass without a further call.
        return main_.runUntil([&] { return calls_ > seen; }, 5s);
    }
    // Runs the main queue until no call came for a while; answers the number of calls.
    int settle() {
        int seen = calls_;
        // Each call starts the 600 ms anew, so a burst is waited out to its end. With no call at
        // all the old count comes back, which is how the tests show silence.
        while (main_.runUntil([&] { return calls_ > seen; }, 600ms)) {
            seen = calls_;
        }
        return calls_;
    }
    std::function<void()> counting() {
        return [this] {
            ++calls_;
            EXPECT_TRUE(main_.isMainThread());
        };
    }

    static inline int counter_ = 0;
    ManualMainQueue main_;
    fs::path root_;
    int calls_ = 0;
};

TEST_F(FolderWatcherTest, createRenameAndDeleteBelowTheFolderEachCallTheHandlerOnTheMainThread) {
    FolderWatcher watcher(main_, root_, counting());
    EXPECT_FALSE(watcher.isWatching());
    watcher.start();
    EXPECT_TRUE(watcher.isWatching());
    EXPECT_EQ(watcher.root(), root_);

    writeFileAtomically(root_ / "Sounds" / "door.wav", "RIFF");
    EXPECT_TRUE(waitForCallAfter(0)) << "created";
    // One change may bring several calls. Without settling, a late one could pass for the answer
    // to the next change.
    int seen = settle();
    fs::rename(root_ / "Sounds" / "door.wav", root_ / "Sounds" / "door slam.wav");
    EXPECT_TRUE(waitForCallAfter(seen)) << "renamed";
    seen = settle();
    fs::create_directory(root_ / "Sounds" / "New");
    EXPECT_TRUE(waitForCallAfter(seen)) << "folder created";
    seen = settle();
    // This folder was made after the start, so the watcher has to take in folders that appear
    // later.
    writeFileAtomically(root_ / "Sounds" / "New" / "inside.wav", "RIFF");
    EXPECT_TRUE(waitForCallAfter(seen)) << "created in the new folder";
    seen = settle();
    fs::remove(root_ / "Sounds" / "door slam.wav");
    EXPECT_TRUE(waitForCallAfter(seen)) << "deleted";
}

TEST_F(FolderWatcherTest, changesBeforeStartAreNotReportedAndARestartReportsEachChangeOnce) {
    FolderWatcher watcher(main_, root_, counting());
    fs::create_directory(root_ / "before");
    main_.runUntil([] { return false; }, 100ms);
    watcher.start();
    EXPECT_EQ(settle(), 0);

    watcher.start();
    watcher.start();
    // Making a folder is a single event: one stream gives one call, more streams would give more.
    fs::create_directory(root_ / "after");
    EXPECT_TRUE(waitForCallAfter(0));
    EXPECT_EQ(settle(), 1);

    watcher.stop();
    EXPECT_FALSE(watcher.isWatching());
    fs::create_directory(root_ / "while stopped");
    EXPECT_EQ(settle(), 1);
}

TEST_F(FolderWatcherTest, aFolderThatCannotBeWatchedLeavesTheWatcherSilent) {
    FolderWatcher watcher(main_, root_ / "missing", counting());
    watcher.start();
    EXPECT_FALSE(watcher.isWatching());
    // The folder appearing later changes nothing: a start that failed is not tried again by
    // itself.
    fs::create_directory(root_ / "missing");
    EXPECT_EQ(settle(), 0);
}

TEST_F(FolderWatcherTest, theHandlerMayDestroyItsWatcher) {
    std::unique_ptr<FolderWatcher> watcher;
    watcher = std::make_unique<FolderWatcher>(main_, root_, [&] {
        ++calls_;
        // Destroys the watcher while its own handler is running, so whatever called the handler
        // must not rely on the watcher afterwards. Of the twenty files' events only the first may
        // get through.
        watcher.reset();
    });
    watcher->start();
    for (int index = 0; index < 20; ++index) {
        writeFileAtomically(root_ / ("f" + std::to_string(index)), "x");
    }
    EXPECT_TRUE(waitForCallAfter(0));
    EXPECT_EQ(watcher, nullptr);
    EXPECT_EQ(settle(), 1);
}

// A main queue that only collects what is posted, so the test decides when it runs.
class CollectingMainQueue final : public MainQueue {
public:
    void post(Work work) override {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        posted_.notify_all();
    }
    // Timers never fire here: the work handed over is dropped and the handle is empty.
    TimerHandle after(Seconds, Work) override { return {}; }
    TimerHandle every(Seconds, Work) override { return {}; }
    Clock::time_point now() const override { return Clock::now(); }
    std::chrono::system_clock::time_point date() const override { return std::chrono::system_clock::now(); }
    bool isMainThread() const override { return true; }

    bool waitForWork() {
        std::unique_lock lock(mutex_);
        // The condition also covers work posted before the wait began, and wake-ups without cause.
        return posted_.wait_for(lock, 5s, [&] { return !work_.empty(); });
    }
    void runAll() {
        std::deque<Work> work;
        {
            std::lock_guard lock(mutex_);
            // The work is taken out under the lock but run without it, so an item may post again
            // without a deadlock. What it posts waits for the next call.
            work.swap(work_);
        }
        for (auto& item : work) {
            item();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Work> work_;
};

TEST_F(FolderWatcherTest, noCallReachesTheHandlerAfterStopOrDestruction) {
    CollectingMainQueue queue;
    int calls = 0;
    {
        FolderWatcher watcher(queue, root_, [&] { ++calls; });
        watcher.start();
        writeFileAtomically(root_ / "a.wav", "x");
        ASSERT_TRUE(queue.waitForWork()) << "the event is on its way to the main thread";
    }
    // The stored call runs after its watcher is gone and has to notice that without touching it.
    queue.runAll();
    EXPECT_EQ(calls, 0);

    FolderWatcher watcher(queue, root_, [&] { ++calls; });
    watcher.start();
    writeFileAtomically(root_ / "b.wav", "x");
    ASSERT_TRUE(queue.waitForWork());
    watcher.start(); // a restart drops what the old stream had sent
    queue.runAll();
    EXPECT_EQ(calls, 0);
    writeFileAtomically(root_ / "c.wav", "x");
    ASSERT_TRUE(queue.waitForWork());
    queue.runAll();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace zav
