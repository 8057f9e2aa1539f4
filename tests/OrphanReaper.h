#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zav::test {

// While it lives, processes below this one whose parent dies are handed to this process instead of to
// the system's first process (PR_SET_CHILD_SUBREAPER), so that a test can tell how a killed program's
// helper ended. Make it before starting the program.
class OrphanReaper {
public:
    OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    OrphanReaper(const OrphanReaper&) = delete;
    OrphanReaper& operator=(const OrphanReaper&) = delete;
    ~OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// Waits for `pid` (a helper of a program that was killed, handed to this process) to end, and reaps it:
// its wait status, or none when it is still running at `deadline` (a bound only a fault reaches; it is
// killed and reaped then, so no test leaves it behind). The wait is on the process's end itself (a
// process descriptor), not on a guess of how long it takes.
inline std::optional<int> waitForOrphan(pid_t pid, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = fd < 0; // already reaped by someone: gone
    if (fd >= 0) {
        pollfd watch{fd, POLLIN, 0};
        ended = ::poll(&watch, 1, static_cast<int>(std::chrono::milliseconds(deadline).count())) == 1;
        ::close(fd);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    const bool reaped = ::waitpid(pid, &status, 0) == pid;
    if (!ended) {
        return std::nullopt;
    }
    // One that was not handed to us ended all the same, but how is unknown: a plain exit, never "killed".
    return reaped ? status : 0;
}

} // namespace zav::test
