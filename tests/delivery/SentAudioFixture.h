#pragma once

#include "delivery/NativeSentAudioStore.h"
#include "delivery/SentRecordCoding.h"

#include "DeliveryTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>

namespace zav::testing {

using Date = NativeSentRecord::Date;

inline Date dateOf(std::string_view text) {
    // Dereferences without a check, so the text must be a date that parseSentDate accepts, such as
    // 2026-03-01T09:30:00Z.
    return *parseSentDate(text);
}

// A store over a private folder, with a clock the test sets and a Trash that moves items into a folder
// of the test (or refuses the files the test names).
class SentAudioFixture : public ::testing::Test {
protected:
    // Stays ahead of directory and trashFolder, whose initialisers build on it.
    TemporaryFolder root{"sent-audio"};
    std::filesystem::path directory = root / "ZAV Library";
    std::filesystem::path trashFolder = root / "Trash";
    Date clock = dateOf("2026-03-01T09:30:00Z");
    std::vector<std::filesystem::path> trashed;
    std::set<std::filesystem::path> refused;
    int changes = 0;

    std::unique_ptr<NativeSentAudioStore> open() {
        auto store = std::make_unique<NativeSentAudioStore>(
            directory,
            [this](const std::filesystem::path& item) {
                // Paths are compared as text, so a test must insert the path spelled as the store
                // will pass it.
                if (refused.contains(item)) {
                    throw std::filesystem::filesystem_error(
                        "refused", item, std::make_error_code(std::errc::permission_denied));
                }
                std::filesystem::create_directories(trashFolder);
                // The count so far becomes the new name (0, 1, 2), so equal file names from
                // different folders cannot collide. The path is recorded after the move, so a
                // failed rename leaves no trace in trashed.
                std::filesystem::rename(item, trashFolder / std::to_string(trashed.size()));
                trashed.push_back(item);
            },
            [this] { return clock; });
        store->setOnChange([this] { ++changes; });
        return store;
    }

    std::filesystem::path file(const std::string& relative, const std::string& content = "RIFF") {
        writeText(directory / relative, content);
        return directory / relative;
    }

    std::string storedText() const { return readFileText(directory / "sent-audio.json"); }

    // What the disk holds once the background writer wrote what was saved.
    static std::string readFileText(const std::filesystem::path& path) {
        BackgroundFileWriter::shared().flush();
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static NativeSentRecord record(std::string path, std::vector<std::string> uses = {},
                                   std::string lastUsed = "2026-02-01T00:00:00Z", bool voice = false) {
        NativeSentRecord made;
        made.path = std::move(path);
        made.title = "Door";
        made.created = dateOf("2026-01-01T00:00:00Z");
        made.lastUsed = dateOf(lastUsed);
        made.uses = std::move(uses);
        made.voice = voice;
        return made;
    }

    // Writes these records as the store's file.
    void store(const std::vector<NativeSentRecord>& records) {
        writeText(directory / "sent-audio.json", encodeSentRecords(records));
    }
};

} // namespace zav::testing
