#pragma once

#include "platform/StateFiles.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav::test {

// What a copy killed in the middle leaves: a child process writes half of `bytes` under a locked partial
// name in `folder`, as the program's copies do, and is killed with SIGKILL before it finishes. The path
// of the leftover (empty when the child could not make it). Its writer is gone, so its lock is gone too.
inline std::filesystem::path killedPartialCopy(const std::filesystem::path& folder, std::string_view bytes) {
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const LockedPartialFile partial(folder);
        const std::string name = partial.path().filename().string();
        const int fd = ::open(partial.path().c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0 && ::write(fd, bytes.data(), bytes.size() / 2) >= 0 &&
            ::write(channel[1], name.data(), name.size()) >= 0) {
            ::kill(::getpid(), SIGKILL);
        }
        ::_exit(1);
    }
    ::close(channel[1]);
    std::string name(64, '\0');
    const ssize_t got = ::read(channel[0], name.data(), name.size());
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the copying process was not killed";
    if (got <= 0) {
        ADD_FAILURE() << "the copying process made no partial copy";
        return {};
    }
    name.resize(static_cast<std::size_t>(got));
    return folder / name;
}

// The files (and bytes) below `folder`, links not followed.
struct Contents {
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    std::vector<std::filesystem::path> paths;
};

inline Contents contentsOf(const std::filesystem::path& folder) {
    Contents contents;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error)) {
            ++contents.files;
            contents.bytes += it->file_size(error);
            contents.paths.push_back(it->path());
        }
    }
    return contents;
}

// Runs `writer` over and over in a child process and kills it with SIGKILL once `inTheMiddle` holds (or,
// with `randomDelay`, that many microseconds after the child started). Whether the child was killed.
inline bool killWriter(const std::function<void()>& writer, const std::function<bool()>& inTheMiddle,
                       std::chrono::microseconds randomDelay = std::chrono::microseconds(-1)) {
    int started[2];
    if (::pipe(started) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(started[0]);
        if (::write(started[1], "s", 1) != 1) {
            ::_exit(1);
        }
        for (;;) {
            writer();
        }
    }
    ::close(started[1]);
    char byte = 0;
    const bool running = ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
    if (running && randomDelay.count() >= 0) {
        std::this_thread::sleep_for(randomDelay);
    } else if (running) {
        // Bounded so that a writer that never gets going fails the test instead of hanging it.
        for (int look = 0; look < 600000 && !inTheMiddle(); ++look) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Another copy of the program writing a package into `folder` meanwhile: a child process that holds a
// staging folder there (locked and noted in the journal, as an export makes it) with a file in it, and a
// partial package beside it, until this ends.
class PackageBeingWritten {
public:
    explicit PackageBeingWritten(const std::filesystem::path& folder) {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            {
                const LockedFolder staging(folder, ".zavproj-", FolderNote::journal);
                std::filesystem::create_directories(staging.path() / "audio");
                const LockedPartialFile copying(staging.path() / "audio");
                const LockedPartialFile packing(folder);
                const std::string text = staging.path().string() + "\n" + packing.path().string() + "\n";
                char byte = 0;
                if (::write(ready[1], text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
                    (void)::read(stop[0], &byte, 1);
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        std::string text(8192, '\0');
        const ssize_t got = ::read(ready[0], text.data(), text.size());
        ::close(ready[0]);
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        const std::size_t line = text.find('\n');
        if (line == std::string::npos || text.back() != '\n') {
            ADD_FAILURE() << "the other copy did not start";
            return;
        }
        staging_ = text.substr(0, line);
        partial_ = text.substr(line + 1, text.size() - line - 2);
    }
    PackageBeingWritten(const PackageBeingWritten&) = delete;
    PackageBeingWritten& operator=(const PackageBeingWritten&) = delete;
    ~PackageBeingWritten() {
        ::close(stop_);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }

    const std::filesystem::path& staging() const { return staging_; }
    const std::filesystem::path& partial() const { return partial_; }

private:
    pid_t child_ = -1;
    int stop_ = -1;
    std::filesystem::path staging_;
    std::filesystem::path partial_;
};

// What a killed package export can leave at the top of `folder`: staging folders (".zavproj-" and a UUID)
// and partial files, and the files and bytes in them all; the paths in `except` (what another copy is
// writing, the person's look-alikes) are not counted.
struct PackageLeftovers {
    std::size_t folders = 0;
    std::size_t partials = 0;
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
};

inline PackageLeftovers packageLeftoversIn(const std::filesystem::path& folder,
                                           const std::vector<std::filesystem::path>& except = {}) {
    PackageLeftovers leftovers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::find(except.begin(), except.end(), entry.path()) != except.end()) {
            continue;
        }
        if (entry.is_directory(error) && !entry.is_symlink(error) && name.starts_with(".zavproj-") &&
            isUpperCaseUuidText(std::string_view(name).substr(9))) {
            const Contents inside = contentsOf(entry.path());
            ++leftovers.folders;
            leftovers.files += inside.files;
            leftovers.bytes += inside.bytes;
        } else if (entry.is_regular_file(error) && isPartialCopyName(name)) {
            ++leftovers.partials;
            ++leftovers.files;
            leftovers.bytes += entry.file_size(error);
        }
    }
    return leftovers;
}

inline std::ostream& operator<<(std::ostream& out, const PackageLeftovers& leftovers) {
    return out << leftovers.folders << " staging folders and " << leftovers.partials << " partial packages, "
               << leftovers.files << " files (" << leftovers.bytes << " bytes)";
}

// A folder of the person's that only looks like a staging folder (an unzipped package, say): made in
// `folder` without any writer of ours, so nothing notes it. Its path.
inline std::filesystem::path plantLookAlikeStagingFolder(const std::filesystem::path& folder) {
    const std::filesystem::path planted = folder / (".zavproj-" + newUuidText());
    std::filesystem::create_directories(planted / "audio");
    std::ofstream(planted / "project.zavproj") << "{}";
    std::ofstream(planted / "audio" / "Door.wav") << "RIFF";
    return planted;
}

// Dates `file` five minutes back: a sweep takes only leftovers older than a minute.
inline void ageLeftover(const std::filesystem::path& file) {
    std::filesystem::last_write_time(file,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
}

} // namespace zav::test
