#pragma once

#include "platform/AtomicFile.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class SerialQueue;

// The program's one writer of its own files in the background: atomic whole-file writes (see
// writeFileAtomically, which syncs the file and its folder) done one at a time on a thread of its own, so
// that no caller, the main thread least of all, waits for a busy disk.
//
// - A write asked while an earlier one of the same file still waits replaces it: the file is written once,
//   with the newest bytes, and every caller's `done` hears the outcome of that one write.
// - Writes land in the order they were asked: each is done after every write asked before it (a write that
//   replaced a waiting one takes its place at the end of the line).
// - `pending`, and so `readFile`, give a file's newest bytes as soon as their write is asked; a read while
//   that file's write is under way waits for it. Nothing else in the program has to flush before it reads.
// - `flush` returns once every write asked before it is done; the shared writer is flushed when the
//   program ends, and whoever quits calls `flush` before it returns.
// A kill at any moment leaves each file with its last whole content (the atomic write's promise); writes
// still waiting are lost with the process.
//
// Other serial work on the program's own files (the JSON snapshot writers, the user defaults) runs on
// `queue()` in turn with these writes. Every function is safe from any thread; `flush` from the writer's own
// thread returns at once. A child made by fork() starts with an empty writer that writes on the caller's
// thread.
class BackgroundFileWriter {
public:
    // Does one write; throws on failure (its what() is the failure's text).
    using Write = std::function<void(const std::filesystem::path& path, std::string_view bytes, FileAccess access)>;
    // The outcome of a write: the failure's text, or none when the file was written. Called on the writer's
    // thread.
    using Done = std::function<void(const std::optional<std::string>& failure)>;

    // The program's writer, writing with writeFileAtomically.
    static BackgroundFileWriter& shared();

    // A writer of its own (tests): `write` does each write, on a queue of its own.
    explicit BackgroundFileWriter(Write write);
    // Waits for every write asked, then ends.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    void write(const std::filesystem::path& path, std::string bytes, FileAccess access = FileAccess::ownerOnly,
               Done done = {});

    // The bytes a write asked for `path` is still to put there, waiting while one is under way; none when
    // nothing is waiting (the file on disk is the newest).
    std::optional<std::string> pending(const std::filesystem::path& path);

    void flush();

    // The serial queue the writes run on.
    SerialQueue& queue() { return *queue_; }

    // How many writes were done (or failed); coalesced ones count once.
    std::size_t writesDone() const;

    // For readFile: the shared writer's pending bytes for `path`, at no cost while it was never used.
    static std::optional<std::string> sharedPending(const std::filesystem::path& path);

private:
    struct Waiting {
        std::string bytes;
        FileAccess access = FileAccess::ownerOnly;
        std::vector<Done> done;
    };

    void writeNext();
    void forgetAfterFork();
    static std::string keyOf(const std::filesystem::path& path);

    Write write_;
    std::unique_ptr<SerialQueue> queue_;
    mutable std::mutex mutex_;
    std::condition_variable settled_;
    std::deque<std::string> line_;          // keys of waiting writes, oldest first
    std::map<std::string, Waiting> waiting_; // by key
    std::string underWay_;                   // the key being written, empty when none
    std::size_t writesDone_ = 0;
    bool forked_ = false;
};

} // namespace zav
