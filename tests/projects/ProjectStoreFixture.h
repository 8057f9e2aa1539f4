#pragma once

#include "../model/ModelFixture.h"
#include "../model/PoolsFixture.h"
#include "../TestSounds.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "platform/AtomicFile.h"
#include "projects/ProjectStore.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

// Project writes as a test sees them: recorded on the writer's queue, the first one held until released,
// any of them made to fail; otherwise written as the store writes them.
class ProjectWrites {
public:
    SnapshotWrite function(const std::shared_ptr<ProjectWrites>& self) {
        return
            [self](const std::string& bytes, const std::filesystem::path& file) { self->write(bytes, file); };
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    void holdFirst() { holding_ = true; }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        released_.notify_all();
    }
    // The failure of the next writes (none: they succeed).
    void failWith(std::optional<std::string> text) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(text);
    }
    // Whether the first write has started (and is held).
    bool firstStarted() const {
        std::lock_guard lock(mutex_);
        return count_ >= 1;
    }

private:
    void write(const std::string& bytes, const std::filesystem::path& file) {
        std::unique_lock lock(mutex_);
        ++count_;
        if (count_ == 1) {
            released_.wait(lock, [this] { return !holding_; });
        }
        if (failure_) {
            throw std::runtime_error(*failure_);
        }
        lock.unlock();
        ProjectStore::persist(bytes, file);
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::size_t count_ = 0;
    std::optional<std::string> failure_;
    bool holding_ = false;
};

// A private model with the real project services over a fresh folder.
class ProjectStoreFixture : public PoolsFixture {
protected:
    std::shared_ptr<NativeLibraryModel>& openModel(const nlohmann::json& catalog = smallCatalog()) {
        const auto catalogFile = folder / "catalog.json";
        writeFileAtomically(catalogFile, catalog.dump());
        auto services = ModelFixture::services();
        services.catalogFile = catalogFile;
        services.projects = makeProjectServices(queue);
        model = NativeLibraryModel::make(queue, services, folder);
        model->onChange = [this] { ++changes; };
        return model;
    }

    ProjectStore& store() { return dynamic_cast<ProjectStore&>(model->projects()); }

    // Runs the main queue until the store's latest write has reported.
    void settle() {
        ASSERT_TRUE(queue.runUntil([&] { return !store().saving(); }));
        queue.runPending();
    }

    std::filesystem::path projectsFile() const { return folder / "projects.json"; }
    nlohmann::json savedDocument() const { return readJSONFile(projectsFile()); }
    void writeProjects(const nlohmann::json& document) const {
        writeFileAtomically(projectsFile(), document.dump());
    }

    // A project record with the given id, name and cues.
    static nlohmann::json projectRecord(const std::string& id, const std::string& name,
                                        nlohmann::json cues = nlohmann::json::array()) {
        return nlohmann::json{{"id", id}, {"name", name}, {"cues", std::move(cues)}};
    }
};

// A model over a real library folder of generated sounds, scanned on a pool of its own, with the real
// project services and the formatting locale "en_US".
class LibraryProjectsFixture : public ProjectStoreFixture {
protected:
    // Writes a tone at each of `rels` in the library and scans it.
    void openLibrary(const std::vector<std::string>& rels) {
        setFormattingLocale("en_US");
        auto withPool = ModelFixture::services();
        withPool.store.pool = &pool;
        withPool.projects = makeProjectServices(queue);
        model = NativeLibraryModel::make(queue, std::move(withPool), folder);
        model->onChange = [this] { ++changes; };
        model->library().rootURLOverride = library;
        model->library().indexFileURLOverride = folder / "index.json";
        for (const std::string& rel : rels) {
            writeTone(library / rel);
        }
        runScan();
    }
    void TearDown() override {
        ProjectStoreFixture::TearDown();
        setFormattingLocale("");
    }

    static void writeTone(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(test_sounds::writeSound(file, test_sounds::sine(1, 4410, 44100, 440, 0.5F), 44100,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }

    void runScan() {
        auto job = spawn(queue, model->library().scanLibrary(false, {}, {}));
        ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }));
        model->applyLibrarySnapshot(std::move(*job.result()));
    }

    ThreadPool pool{2};
    std::filesystem::path library = makeTemporaryFolder("library");
};

} // namespace zav::testing
