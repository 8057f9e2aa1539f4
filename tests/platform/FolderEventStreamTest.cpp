/*
 * Checks how changes in a folder tree are gathered into batches and which folders are watched as
 * the tree changes. EventBatcher is tested alone with made-up times, so its rules are checked to
 * the millisecond without waiting. FolderEventStream is tested on real folders: it calls back on
 * its own thread, where a BatchCounter counts the calls and wakes the waiting test. Before a
 * change, a test lets the count settle, so that a later batch can be put down to that change.
 */
#include "platform/FolderEventStream.h"

#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace zav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(EventBatcher, handsOnTheFirstEventAtOnceAndHoldsTheRestForTheLatency) {
    using Clock = EventBatcher::Clock;
    struct Step {
        bool isEvent; // else a look at the clock
        int at;       // milliseconds
        bool handedOn;
        // When the held events must go out, in milliseconds; empty when nothing is waiting.
        std::optional<int> due;
    };
    struct Case {
        const char* story;
        std::vector<Step> steps;
    };
    // The latency runs from the last hand-over, not from the last event. In the burst, the events
    // at 10 and 200 are both due at 250. In the third story the hand-over comes late, at 260, so
    // the event at 300 is due at 510.
    const Case cases[] = {
        {"one lonely event", {{true, 0, true, std::nullopt}, {false, 1000, false, std::nullopt}}},
        {"a burst: the first goes, the rest wait for the latency",
         {{true, 0, true, std::nullopt},
          {true, 10, false, 250},
          {true, 200, false, 250},
          {false, 249, false, 250},
          {false, 250, true, std::nullopt},
          {false, 600, false, std::nullopt}}},
        {"events right after a hand-over wait a latency from it",
         {{true, 0, true, std::nullopt},
          {true, 100, false, 250},
          {false, 260, true, std::nullopt},
          {true, 300, false, 510},
          {false, 510, true, std::nullopt}}},
        {"after a quiet latency the next event goes at once again",
         {{true, 0, true, std::nullopt}, {true, 250, true, std::nullopt}, {true, 900, true, std::nullopt}}},
    };
    for (const auto& item : cases) {
        // A new batcher for each story, since the time of the last hand-over would carry over into
        // the next.
        EventBatcher batcher(250ms);
        const Clock::time_point origin{};
        for (const auto& step : item.steps) {
            const auto now = origin + std::chrono::milliseconds(step.at);
            // An event may be handed on at once, while a look at the clock only releases held
            // events whose time has come.
            const bool handedOn = step.isEvent ? batcher.eventArrived(now) : batcher.takeDue(now);
            EXPECT_EQ(handedOn, step.handedOn) << item.story << " at " << step.at;
            const auto due = batcher.dueTime();
            EXPECT_EQ(due.has_value(), step.due.has_value()) << item.story << " at " << step.at;
            // The check above does not end the test when it fails, so both values must be present
            // before they are read.
            if (due && step.due) {
                EXPECT_EQ(*due, origin + std::chrono::milliseconds(*step.due))
                    << item.story << " at " << step.at;
            }
        }
    }
}

// Counts batches from the stream's thread and lets the test wait for them.
class BatchCounter {
public:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // True once the count exceeds the given one, even if that batch came before the call; false
    // when the time runs out. Take the count before making the change, or its batch may be missed.
    bool waitForMoreThan(int seen, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return count_ > seen; });
    }
    // Waits until no batch came for a while, and answers the count.
    int settle() {
        int seen = count();
        // 600 ms is more than twice the 250 ms latency of these streams, which gives a held batch
        // time to come in.
        while (waitForMoreThan(seen, 600ms)) {
            seen = count();
        }
        return seen;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Looks every 10 ms for about three seconds, because the stream follows changes on its own thread.
// When the count never matches, the whole time is spent.
bool waitForWatchCount(const FolderEventStream& stream, std::size_t expected) {
    for (int round = 0; round < 300; ++round) {
        if (stream.watchedFolderCount() == expected) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class FolderEventStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The number keeps the tests' folders apart, and anything left at that path is cleared
        // first.
        base_ = testRunFolder() / ("folder-events-" + std::to_string(counter_++));
        fs::remove_all(base_);
        root_ = base_ / "root";
        fs::create_directories(root_ / "a" / "b");
        fs::create_directories(base_ / "outside" / "x" / "y");
    }
    void TearDown() override {
        // Failing to clean up is ignored, so it cannot throw and fail a test that passed.
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    // Static, because GoogleTest builds a new fixture object for each test.
    static inline int counter_ = 0;
    fs::path base_;
    fs::path root_;
};

TEST_F(FolderEventStreamTest, followsTheTreeAsFoldersComeAndGo) {
    BatchCounter batches;
    FolderEventStream stream(root_, 0.25s, [&] { batches.add(); });
    // Root, a and b. This is checked without waiting, so the existing tree must be watched by the
    // time the constructor returns.
    EXPECT_EQ(stream.watchedFolderCount(), 3u);

    // A file deep in the tree.
    int seen = batches.settle();
    writeFileAtomically(root_ / "a" / "b" / "deep.wav", "x");
    EXPECT_TRUE(batches.waitForMoreThan(seen));

    // A new folder is watched, and so are the folders made inside it at once.
    fs::create_directories(root_ / "c" / "d" / "e");
    // Three folders and the new c, d and e make six. The inner ones can exist before c is watched,
    // so waiting for news of them would not be enough.
    EXPECT_TRUE(waitForWatchCount(stream, 6u)) << stream.watchedFolderCount();
    seen = batches.settle();
    writeFileAtomically(root_ / "c" / "d" / "e" / "new.wav", "x");
    EXPECT_TRUE(batches.waitForMoreThan(seen));

    // A deleted folder is let go.
    fs::remove_all(root_ / "c" / "d");
    // e goes together with d, which leaves root, a, b and c.
    EXPECT_TRUE(waitForWatchCount(stream, 4u)) << stream.watchedFolderCount();

    // A folder moved out is let go, and what happens in it afterwards is none of ours.
    fs::rename(root_ / "a", base_ / "moved out");
    // b leaves with a, so only root and c remain.
    EXPECT_TRUE(waitForWatchCount(stream, 2u)) << stream.watchedFolderCount();
    seen = batches.settle();
    writeFileAtomically(base_ / "moved out" / "b" / "later.wav", "x");
    EXPECT_EQ(batches.settle(), seen);

    // A folder moved in is watched with everything below it; a renamed one keeps being watched.
    fs::rename(base_ / "outside", root_ / "inside");
    // The moved folder brings x and y along: 2 + 3 = 5.
    EXPECT_TRUE(waitForWatchCount(stream, 5u)) << stream.watchedFolderCount();
    fs::rename(root_ / "inside", root_ / "renamed");
    seen = batches.settle();
    // Made after the rename and deep below it, so it is only noticed if the watches underneath
    // survived.
    fs::create_directory(root_ / "renamed" / "x" / "y" / "z");
    EXPECT_TRUE(waitForWatchCount(stream, 6u)) << stream.watchedFolderCount();
    EXPECT_TRUE(batches.waitForMoreThan(seen));
    seen = batches.settle();
    writeFileAtomically(root_ / "renamed" / "x" / "y" / "z" / "moved.wav", "x");
    EXPECT_TRUE(batches.waitForMoreThan(seen));

    // A link to a folder is an entry like a file; the folder it points to is not watched.
    fs::create_directories(base_ / "elsewhere" / "deeper");
    fs::create_directory_symlink(base_ / "elsewhere", root_ / "link");
    // Meant to fail: it waits the full three seconds to show that no seventh folder turns up.
    EXPECT_FALSE(waitForWatchCount(stream, 7u));
    EXPECT_EQ(stream.watchedFolderCount(), 6u);
}

TEST_F(FolderEventStreamTest, aBurstOfChangesBecomesAFewBatches) {
    BatchCounter batches;
    FolderEventStream stream(root_, 0.25s, [&] { batches.add(); });
    const auto start = std::chrono::steady_clock::now();
    for (int index = 0; index < 300; ++index) {
        // Each pass creates, writes and closes a file, so there are far more events than files.
        std::ofstream(root_ / "a" / ("burst " + std::to_string(index) + ".wav")) << "x";
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const int count = batches.settle();
    // One at once, then at most one per latency while the burst lasts, and one for its tail.
    EXPECT_GE(count, 1);
    // A burst of 0.5 s may give at most 2 + 2 = 4 batches; the bound grows with the time measured,
    // so a slow machine does not break it.
    EXPECT_LE(count, 2 + static_cast<int>(took.count() / 0.25)) << "the burst took " << took.count() << " s";
    EXPECT_LT(count, 100) << "300 files with several events each";
}

TEST_F(FolderEventStreamTest, aRootThatCannotBeWatchedThrowsAndTheDestructorEndsTheThread) {
    // Both failures must come from the constructor: a missing path and a path that is a file.
    EXPECT_THROW(FolderEventStream(base_ / "missing", 0.25s, [] {}), std::system_error);
    writeFileAtomically(base_ / "file", "x");
    EXPECT_THROW(FolderEventStream(base_ / "file", 0.25s, [] {}), std::system_error);

    // Declared outside the block so that they outlive the stream, and atomic because its thread
    // uses them as well.
    std::atomic<bool> destroyed{false};
    std::atomic<bool> calledAfterDestruction{false};
    {
        FolderEventStream stream(root_, 0.25s, [&] {
            // Makes each call last, so the destructor is likely to meet one that is still running
            // and has to wait for it.
            std::this_thread::sleep_for(20ms);
            if (destroyed) {
                calledAfterDestruction = true;
            }
        });
        for (int index = 0; index < 50; ++index) {
            writeFileAtomically(root_ / ("f" + std::to_string(index)), "x");
        }
    }
    // Set only after the destructor has returned, so a call that sees it has outlived the stream.
    destroyed = true;
    // Longer than the latency and the callback's pause together, 250 + 20 ms, so a batch still
    // held would show itself.
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(calledAfterDestruction);
}

} // namespace
} // namespace zav
