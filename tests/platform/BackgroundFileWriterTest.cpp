#include "platform/BackgroundFileWriter.h"

#include "platform/AtomicFile.h"
#include "platform/SerialQueue.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

fs::path backgroundWritesFolder(const std::string& name) {
    const fs::path folder = testRunFolder() / "background-writes" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// What the disk holds, whatever a writer still has waiting.
std::string bytesOnDisk(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds a writer's queue until released, so that the writes asked meanwhile all wait.
class HeldWriterQueue {
public:
    explicit HeldWriterQueue(SerialQueue& queue) {
        queue.execute([released = release_.get_future().share()] { released.wait(); });
    }
    HeldWriterQueue(const HeldWriterQueue&) = delete;
    HeldWriterQueue& operator=(const HeldWriterQueue&) = delete;
    ~HeldWriterQueue() { release(); }

    void release() {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }

private:
    std::promise<void> release_;
    bool released_ = false;
};

// The writes a writer did, in order, as (file name, bytes).
struct RecordedWrites {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> writes;

    BackgroundFileWriter::Write writer() {
        return [this](const fs::path& path, std::string_view bytes, FileAccess) {
            const std::lock_guard lock(mutex);
            writes.emplace_back(path.filename().string(), std::string(bytes));
        };
    }
};

// A burst of writes while the writer is busy costs one write per file, of its newest bytes, and the writes
// land in the order they were asked: a file written again goes after everything asked before it. Every
// caller hears the outcome of the one write that took its bytes.
TEST(BackgroundFileWriter, writesOfOneFileAreCoalescedAndTheOrderIsKept) {
    RecordedWrites recorded;
    BackgroundFileWriter writer(recorded.writer());
    const fs::path folder = backgroundWritesFolder("order");
    std::vector<std::string> heard;
    std::mutex heardMutex;
    const auto hear = [&](const std::string& who) {
        return [&heard, &heardMutex, who](const std::optional<std::string>& failure) {
            const std::lock_guard lock(heardMutex);
            heard.push_back(who + (failure ? " failed" : " written"));
        };
    };
    {
        HeldWriterQueue held(writer.queue());
        writer.write(folder / "state.json", "state 1", FileAccess::ownerOnly, hear("state 1"));
        writer.write(folder / "defaults.json", "defaults 1", FileAccess::ownerOnly, hear("defaults 1"));
        writer.write(folder / "state.json", "state 2", FileAccess::ownerOnly, hear("state 2"));
        writer.write(folder / "records.json", "records 1");
        writer.write(folder / "." / "state.json", "state 3", FileAccess::ownerOnly, hear("state 3"));
        EXPECT_EQ(writer.pending(folder / "state.json"), "state 3");
        EXPECT_EQ(writer.pending(folder / "other.json"), std::nullopt);
        EXPECT_EQ(writer.writesDone(), 0u);
    }
    writer.flush();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"defaults.json", "defaults 1"}, {"records.json", "records 1"}, {"state.json", "state 3"}};
    EXPECT_EQ(recorded.writes, expected);
    EXPECT_EQ(writer.writesDone(), 3u);
    EXPECT_EQ(heard, (std::vector<std::string>{"defaults 1 written", "state 1 written", "state 2 written",
                                               "state 3 written"}));
    EXPECT_EQ(writer.pending(folder / "state.json"), std::nullopt) << "nothing waits once it is written";
}

// Other serial work on the writer's queue (a snapshot writer's drain) runs in turn with the writes.
TEST(BackgroundFileWriter, workOnItsQueueRunsInTurnWithTheWrites) {
    RecordedWrites recorded;
    BackgroundFileWriter writer(recorded.writer());
    const fs::path folder = backgroundWritesFolder("turns");
    {
        HeldWriterQueue held(writer.queue());
        writer.write(folder / "a.json", "a");
        writer.queue().execute([&recorded] {
            const std::lock_guard lock(recorded.mutex);
            recorded.writes.emplace_back("snapshot", "drained");
        });
        writer.write(folder / "b.json", "b");
    }
    writer.flush();
    EXPECT_EQ(recorded.writes, (std::vector<std::pair<std::string, std::string>>{
                                   {"a.json", "a"}, {"snapshot", "drained"}, {"b.json", "b"}}));
}

// A failed write is told to its callers; the next write of the file is made as usual.
TEST(BackgroundFileWriter, aFailureIsToldAndTheNextWriteIsMade) {
    const fs::path folder = backgroundWritesFolder("failure");
    writeFileAtomically(folder / "not a folder", "a file");
    BackgroundFileWriter writer([](const fs::path& path, std::string_view bytes, FileAccess access) {
        writeFileAtomically(path, bytes, access);
    });
    std::optional<std::string> failure;
    writer.write(folder / "not a folder" / "state.json", "lost", FileAccess::ownerOnly,
                 [&failure](const std::optional<std::string>& outcome) { failure = outcome; });
    writer.write(folder / "state.json", "kept");
    writer.flush();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("not a folder"), std::string::npos) << *failure;
    EXPECT_EQ(bytesOnDisk(folder / "state.json"), "kept");
}

// Everything asked before the quit is on disk once flush returns, and when a writer ends; the files are
// written as writeFileAtomically writes them (owner-only here).
TEST(BackgroundFileWriter, everythingAskedBeforeTheQuitIsOnDiskWhenItReturns) {
    const fs::path folder = backgroundWritesFolder("quit");
    const auto atomically = [](const fs::path& path, std::string_view bytes, FileAccess access) {
        writeFileAtomically(path, bytes, access);
    };
    {
        BackgroundFileWriter writer(atomically);
        for (int round = 0; round < 50; ++round) {
            writer.write(folder / ("file " + std::to_string(round % 7) + ".json"), "round " + std::to_string(round));
        }
        writer.flush();
        for (int file = 0; file < 7; ++file) {
            const int last = 49 - ((49 - file) % 7);
            EXPECT_EQ(bytesOnDisk(folder / ("file " + std::to_string(file) + ".json")), "round " + std::to_string(last));
        }
        writer.write(folder / "last.json", "asked just before the end");
    }
    EXPECT_EQ(bytesOnDisk(folder / "last.json"), "asked just before the end") << "a writer that ends writes first";
    EXPECT_EQ(fs::status(folder / "last.json").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

// The program's writer: a read of a file whose write waits gets the newest bytes, before they are on disk.
TEST(BackgroundFileWriter, aReadAfterAWriteSeesTheNewestState) {
    const fs::path folder = backgroundWritesFolder("read after write");
    const fs::path file = folder / "sent-audio.json";
    writeFileAtomically(file, "old", FileAccess::ownerOnly);
    BackgroundFileWriter& writer = BackgroundFileWriter::shared();
    {
        HeldWriterQueue held(writer.queue());
        writer.write(file, "newer");
        writer.write(file, "newest");
        EXPECT_EQ(readFile(file), "newest");
        EXPECT_EQ(readFile(folder / "." / "sent-audio.json"), "newest");
        EXPECT_EQ(bytesOnDisk(file), "old") << "not yet written";
    }
    writer.flush();
    EXPECT_EQ(bytesOnDisk(file), "newest");
    EXPECT_EQ(readFile(file), "newest");
}

} // namespace
} // namespace zav
