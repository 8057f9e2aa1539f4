#pragma once

#include "platform/StateFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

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

// Dates `file` five minutes back: a sweep takes only leftovers older than a minute.
inline void ageLeftover(const std::filesystem::path& file) {
    std::filesystem::last_write_time(file,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
}

} // namespace zav::test
