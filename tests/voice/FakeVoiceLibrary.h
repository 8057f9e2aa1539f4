#pragma once

#include "TemporaryFolder.h"
#include "platform/AtomicFile.h"
#include "platform/MainQueue.h"
#include "voice/SpeechWorkQueue.h"
#include "voice/VoiceSaving.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

// A library for saving takes: imports copy into "Imports/<folder>/" of a private root under free names
// (" 2", " 3"…); a copy is listed `listingDelay` seconds of the main queue's clock after the import.
class FakeVoiceLibrary final : public VoiceLibrary {
public:
    explicit FakeVoiceLibrary(MainQueue& queue)
        : queue_(queue) {}

    TemporaryFolder root{"voice-library"};
    double listingDelay = 0;
    bool importNothing = false;
    // When set, imports wait until the test completes it.
    std::optional<SpeechCompletion<bool>> importGate;
    int scans = 0;
    mutable int lookups = 0;
    // The main queue's time of the last import: waits after it are measured from here, not from the
    // start of a save whose rendering takes real time.
    std::optional<MainQueue::Clock::time_point> importedAt;
    std::vector<std::filesystem::path> keptFolders;
    std::vector<std::pair<std::filesystem::path, std::string>> played;

    Task<std::vector<std::string>> importFiles(std::vector<std::filesystem::path> files,
                                               std::string folderName) override {
        std::vector<std::string> paths;
        if (importGate) {
            const Job<bool> gate = importGate->job();
            co_await gate;
        }
        if (importNothing) {
            co_return paths;
        }
        importedAt = queue_.now();
        const std::filesystem::path folder = root.path() / "Imports" / folderName;
        std::filesystem::create_directories(folder);
        for (const auto& file : files) {
            const std::string stem = file.stem().string();
            std::string name = stem + file.extension().string();
            for (int n = 2; std::filesystem::exists(folder / name); ++n) {
                name = stem + " " + std::to_string(n) + file.extension().string();
            }
            std::filesystem::copy_file(file, folder / name);
            const std::string rel = "Imports/" + folderName + "/" + name;
            paths.push_back(rel);
            listedAt_[rel] = queue_.now() + std::chrono::duration_cast<MainQueue::Clock::duration>(
                                                MainQueue::Seconds(listingDelay));
        }
        co_return paths;
    }
    void scanLibrary(bool full) override {
        EXPECT_FALSE(full);
        ++scans;
    }
    std::optional<LibrarySnapshot::Item> itemAt(const std::string& rel) const override {
        ++lookups;
        const auto found = listedAt_.find(rel);
        if (found == listedAt_.end() || queue_.now() < found->second) {
            return std::nullopt;
        }
        LibrarySnapshot::Item item;
        item.id = "id:" + rel;
        item.rel = rel;
        item.file = std::filesystem::path(rel).filename().string();
        item.name = std::filesystem::path(rel).stem().string();
        return item;
    }
    void keepTemporaryAudioFolder(const std::filesystem::path& folder) override {
        keptFolders.push_back(folder);
    }
    void playExternalAudio(const std::filesystem::path& file, const std::string& title) override {
        played.emplace_back(file, title);
    }

private:
    MainQueue& queue_;
    std::map<std::string, MainQueue::Clock::time_point> listedAt_;
};

} // namespace zav::testing
