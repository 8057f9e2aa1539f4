#pragma once

#include "LibraryModelFakes.h"
#include "ModelTestSupport.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"
#include "storage/app/NativeFeedback.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zav::testing {

// A sound of the library at `rel`, as a scan gives it.
inline LibrarySnapshot::Item itemAt(const std::string& rel, std::int64_t sizeKb = 1) {
    LibrarySnapshot::Item item;
    item.id = NativeLibraryModel::Link::fromRelativePath(rel).id;
    item.rel = rel;
    item.file = std::filesystem::path(rel).filename().string();
    item.name = std::filesystem::path(rel).stem().string();
    item.pack = rel.substr(0, rel.find('/'));
    item.category = item.pack;
    item.sizeKb = sizeKb;
    return item;
}

// A sound of the library at `rel` with only what the model's link makes of the path: the link's id and
// path, the file name and the name without its extension (no pack, category or size).
inline LibrarySnapshot::Item linkedItemAt(const std::string& rel) {
    LibrarySnapshot::Item item;
    const auto link = NativeLibraryModel::Link::fromRelativePath(rel);
    item.id = link.id;
    item.rel = link.rel;
    item.file = rel.substr(rel.rfind('/') + 1);
    item.name = item.file.substr(0, item.file.rfind('.'));
    return item;
}

// The state file writes of a model, recorded (and done) on the writer's queue. The first write can be
// held until the test releases it, and writes can be made to fail.
class RecordingWrites {
public:
    SnapshotWrite function(const std::shared_ptr<RecordingWrites>& self) {
        return
            [self](const std::string& bytes, const std::filesystem::path& path) { self->write(bytes, path); };
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return writes_.size();
    }
    std::string last() const {
        std::lock_guard lock(mutex_);
        return writes_.empty() ? std::string() : writes_.back();
    }
    void holdFirstWrite() { holding_ = true; }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        released_.notify_all();
    }
    void failWith(std::optional<std::string> text) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(text);
    }

private:
    void write(const std::string& bytes, const std::filesystem::path& path) {
        std::unique_lock lock(mutex_);
        writes_.push_back(bytes);
        if (failure_) {
            throw std::runtime_error(*failure_);
        }
        if (writes_.size() == 1) {
            released_.wait(lock, [this] { return !holding_; });
        }
        lock.unlock();
        writeSnapshotFile(bytes, path);
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::string> writes_;
    std::optional<std::string> failure_;
    bool holding_ = false;
};

// A private model over a fresh folder, driven by a manual main queue, with fake services.
class ModelFixture : public ::testing::Test {
protected:
    void TearDown() override {
        if (model) {
            model->shutDown();
            // The library store's background work comes back through the queue: let it end first.
            EXPECT_TRUE(queue.runUntil([this] { return backgroundWorkEnded(); }));
            model.reset();
        }
        // Work left on the shared pool resumes on this fixture's queue: let it end while the queue lives.
        do {
            ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
        // Idle releases of the search indexes wait on the virtual clock: let them end.
        queue.advance(2 * NativeLibraryModel::kSearchIdleRelease);
        queue.runPending();
        NativeFeedback::enabled = feedbackBefore;
    }

    NativeLibraryModel::Services services() {
        fakes.queue = &queue;
        auto result = fakes.services();
        result.stateFileWrite = writes->function(writes);
        return result;
    }

    // A private model keeping its files in `folder`.
    std::shared_ptr<NativeLibraryModel>& open() {
        model = NativeLibraryModel::make(queue, services(), folder);
        model->onChange = [this] { ++changes; };
        return model;
    }

    // Whether the model's scan and file action have ended (or never started).
    bool backgroundWorkEnded() const {
        const LibraryLoading& loading = model->loading();
        return (!loading.scanTask().isValid() || loading.scanTask().isDone()) &&
               (!loading.fileActionTask().isValid() || loading.fileActionTask().isDone());
    }

    std::filesystem::path stateFile() const { return folder / "native-state.json"; }
    void writeState(const nlohmann::json& state) const { writeFileAtomically(stateFile(), state.dump()); }
    nlohmann::json savedState() const { return readJSONFile(stateFile()); }

    // Runs the main queue until at least `count` state writes were made and their outcome arrived.
    void waitForWrites(std::size_t count) {
        ASSERT_TRUE(queue.runUntil([&] { return writes->count() >= count; })) << writes->count() << " writes";
        model->flushStateSaves();
        queue.runPending();
    }

    ManualMainQueue queue;
    fakes::FakeServices fakes;
    std::filesystem::path folder = makeTemporaryFolder("model");
    std::shared_ptr<RecordingWrites> writes = std::make_shared<RecordingWrites>();
    std::shared_ptr<NativeLibraryModel> model;
    int changes = 0;
    const bool feedbackBefore = NativeFeedback::enabled;
};

} // namespace zav::testing
