#pragma once

#include "../model/ModelFixture.h"
#include "../model/PoolsFixture.h"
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

} // namespace zav::testing
