#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zav {

// The user defaults: a few small values kept across launches (the source folder's bookmark, the
// cloud folder, window layout, a diagnostic switch). One JSON object in one file (mode 0600), read on
// first use and rewritten atomically, with sorted keys, after every change. A missing or empty file
// reads as empty; one that cannot be read or is not a JSON object is set aside (`setAsideUnreadableFile`) and
// the defaults start empty; when it cannot be set aside, nothing is written over it in this run. Safe
// from any thread; writes from several threads are serialized.
class UserDefaults {
public:
    // The file "user-defaults.json" in `$XDG_CONFIG_HOME/ZAV Library/` (in a test run, the same folder
    // inside the test-run folder's "Config").
    static std::filesystem::path standardFile();

    // The process-wide defaults on `standardFile()`.
    static UserDefaults& standard();

    explicit UserDefaults(std::filesystem::path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // The value under `key`, or none.
    std::optional<nlohmann::json> value(std::string_view key) const;

    // The text under `key`; none when it is missing or not text.
    std::optional<std::string> string(std::string_view key) const;

    // Stores `value` under `key` and rewrites the file. Returns false when the file could not be
    // written (the value is kept in memory for this run all the same), and refuses a value holding a
    // number that is not finite (nothing is stored). Text that is not UTF-8 is written with U+FFFD.
    bool set(std::string_view key, nlohmann::json value);

    // Removes `key` and rewrites the file when it was there.
    bool remove(std::string_view key);

private:
    void loadIfNeeded() const;
    bool persist() const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable bool readOnly_ = false;
    mutable nlohmann::json values_ = nlohmann::json::object();
};

} // namespace zav
