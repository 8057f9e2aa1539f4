#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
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
    ~UserDefaults();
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

    // Stores `value` under `key` at once, as `set` does, and rewrites the file soon on the program's
    // background writer (BackgroundFileWriter): the interface thread's way, which a busy disk never holds up.
    // Stores arriving before that rewrite starts share it; rewrites keep their order with `set`'s.
    // False only for a refused value.
    bool store(std::string_view key, nlohmann::json value);

    // Waits until every rewrite `store` asked for is written. Not from the writer thread.
    void flush();

    // Removes `key` and rewrites the file when it was there.
    bool remove(std::string_view key);

private:
    void loadIfNeeded() const;
    // Writes the values as they are now; called with `mutex_` held.
    bool persist() const;
    // Writes `text`, the `sequence`th rendering of the values, unless a later one was written already.
    bool write(const std::string& text, std::uint64_t sequence) const;
    std::string render() const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable bool readOnly_ = false;
    mutable nlohmann::json values_ = nlohmann::json::object();
    mutable std::uint64_t rendered_ = 0;
    bool writePending_ = false;
    // Set once `store` handed a rewrite to the background writer (BackgroundFileWriter's queue).
    bool wroteInBackground_ = false;
    // Held while the file is written, after `mutex_` when both are.
    mutable std::mutex writeMutex_;
    mutable std::uint64_t written_ = 0;
};

} // namespace zav
