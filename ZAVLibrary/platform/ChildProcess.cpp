/*
 * Starts a program directly with clone and execve, feeds its input, collects its output and reaps
 * it. The constructor prepares strings and descriptors, spawnChild runs startChild on a separate
 * stack in shared memory, and the parent continues once the program runs or the start has failed.
 * After that, wait loops over poll(2) until the child ends, time runs out or a stop is requested,
 * while poll does a single pass and keeps its bytes in the object. Both move data through
 * feedInput and drain, which rely on non-blocking calls. reaped_ records that the pid is no longer
 * ours to signal or wait for.
 */
#include "platform/ChildProcess.h"

#include "platform/ThreadPool.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace zav {
namespace {

// Used by wait when some event can't wake it. A nearer deadline shortens it: with 50 ms left the
// sleep is 20 ms, with 5 ms left it is 5 ms.
constexpr int kPollTickMilliseconds = 20;

// Sole owner of one descriptor, with -1 for none. Moving or releasing leaves -1 behind, so a
// descriptor is closed once even when the constructor throws halfway.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        // Without this test a self-move would close the descriptor it is meant to keep.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

bool isExecutableFile(const std::filesystem::path& path) {
    // Folders usually carry the execute bit too, so access alone would accept them; the
    // regular-file test rules them out. stat follows symbolic links, so a link to a program
    // counts.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// What the starting child needs, all made before it exists: between clone and exec it shares our memory
// and may only make system calls, so nothing here is allocated or locked there.
struct ChildStart {
    // The pointers here are borrowed: the constructor's strings and arrays must stay alive and
    // unmoved until spawnChild returns.
    const char* executable = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int standardFds[3] = {-1, -1, -1}; // -1: the null device
    const char* workingFolder = nullptr;
    bool ownGroup = false;
    pid_t parent = -1;
    sigset_t defaults{};
    // The child's write is visible to the parent because both use the same memory; spawnChild
    // reads it after the child has run execve or exited.
    int error = 0; // set by the child when it cannot become the program
};

[[noreturn]] void childFailed(ChildStart& start, int error) {
    // _exit is used because exit would run the parent's exit handlers and flush its buffers from
    // within the shared memory.
    start.error = error;
    ::_exit(127);
}

// The child's side, on a stack of its own while we wait (CLONE_VFORK) until it runs the program.
int startChild(void* raw) {
    ChildStart& start = *static_cast<ChildStart*>(raw);
    // Our handlers mean nothing in the child: the handled signals, and the ones named, go to their defaults.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        // The C library refuses some numbers, such as the signals it keeps for itself; those are
        // skipped.
        if (::sigaction(signal, nullptr, &current) != 0) {
            continue;
        }
        // A handled signal is always reset, an ignored one only if it is in `defaults`, since
        // execve would otherwise pass the ignoring on to the program. The child has its own table
        // of handlers (no CLONE_SIGHAND), so the parent's stays as it was.
        if ((current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) ||
            (sigismember(&start.defaults, signal) == 1 && current.sa_handler != SIG_DFL)) {
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            ::sigaction(signal, &standard, nullptr);
        }
    }
    if (start.ownGroup && ::setpgid(0, 0) != 0) {
        childFailed(start, errno);
    }
    // The program's own helpers end with it, however it ends (a kill included): the kernel sends this to
    // the child when the thread that started it is gone. A parent that went before this line is seen in
    // getppid, and then the child does not start at all.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        childFailed(start, errno);
    }
    if (::getppid() != start.parent) {
        ::_exit(127);
    }
    for (int target = 0; target < 3; ++target) {
        int fd = start.standardFds[target];
        if (fd < 0) {
            fd = ::open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (fd < 0) {
                childFailed(start, errno);
            }
        }
        // dup2 clears close-on-exec on the copy it makes, but does nothing when both numbers are
        // equal, so in that case the flag is cleared by hand.
        if (fd == target) {
            ::fcntl(fd, F_SETFD, 0);
        } else if (::dup2(fd, target) < 0) {
            childFailed(start, errno);
        }
    }
    // Must follow the dup2 calls, whose sources are among the descriptors closed here. The child
    // has its own descriptor table (no CLONE_FILES), so the parent's stay open. Where the kernel
    // lacks close_range, the loop closes 3 to 65535 one by one.
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 65536; ++fd) {
            ::close(fd);
        }
    }
    if (start.workingFolder != nullptr && ::chdir(start.workingFolder) != 0) {
        childFailed(start, errno);
    }
    // Unblocking comes after the handlers were reset: a signal that was pending then takes its
    // default action instead of running one of our handlers in the shared memory.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start.executable, start.argv, start.envp);
    // Reached only when execve failed, because on success it doesn't return.
    childFailed(start, errno);
}

// Starts the child as posix_spawn would, with the parent-death signal set before the program runs.
// The child's pid; throws std::system_error naming `shown` when it cannot start.
pid_t spawnChild(ChildStart& start, const std::string& shown) {
    constexpr std::size_t kStackBytes = 64 * 1024;
    // The child runs on this buffer, so it must outlive the child's use of it. CLONE_VFORK ensures
    // that by holding this thread until the child has left the shared memory through execve or
    // _exit.
    std::vector<char> stack(kStackBytes);
    // The stack grows down from its end, aligned as the processor's calling convention asks.
    void* top = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(stack.data() + stack.size()) &
                                        ~static_cast<std::uintptr_t>(15));
    start.parent = ::getpid();
    // No handler of ours may run in the child while it shares our memory: everything is blocked until exec.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    // CLONE_VM shares the memory instead of copying it, and SIGCHLD as the exit signal lets plain
    // waitpid reap the child.
    const pid_t pid = ::clone(startChild, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    // Saved at once, as the call that restores the mask could change errno.
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        throwErrno(cloneError, "cannot start " + shown);
    }
    // The child has already exited with 127 and is reaped here, because the throw leaves no
    // ChildProcess whose destructor could do it.
    if (start.error != 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throwErrno(start.error, "cannot start " + shown);
    }
    return pid;
}

// Merges the inherited variables with the changes, keeping the inherited order and putting new
// names last. With LANG=C and HOME=/a inherited and the changes HOME=/b and X=1, the result is
// LANG=C, HOME=/b, X=1.
std::vector<std::string> childEnvironment(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::map<std::string, std::string> variables;
    std::vector<std::string> order;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // The split is at the first equals sign, so A=b=c is the variable A with the value b=c. An
        // entry without one is dropped.
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        std::string name(text.substr(0, equals));
        // When the environment holds a name twice, the first entry wins and the name enters the
        // order once.
        if (variables.emplace(name, std::string(text.substr(equals + 1))).second) {
            order.push_back(std::move(name));
        }
    }
    for (const auto& [name, value] : changes) {
        if (variables.insert_or_assign(name, value).second) {
            order.push_back(name);
        }
    }
    std::vector<std::string> result;
    result.reserve(order.size());
    for (const auto& name : order) {
        result.push_back(name + "=" + variables[name]);
    }
    return result;
}

// drain reads until the descriptor reports EAGAIN; on a blocking descriptor its last read would
// hang while the child is silent.
void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

// Reads what is there now; false once the stream has ended (or failed).
bool drain(int fd, std::string* into, std::size_t limit) {
    std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            // Reading goes on past the limit so that the pipe never stays full. With a limit of
            // 1048576 and 1040000 bytes held, a read of 16384 adds 8576 and drops the rest.
            if (into != nullptr && into->size() < limit) {
                into->append(buffer.data(), std::min(static_cast<std::size_t>(got), limit - into->size()));
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        return false;
    }
}

// The descriptor becomes readable when the process ends, so wait can sleep on it together with the
// streams. On -1, wait falls back to short ticks.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

std::optional<std::filesystem::path> findExecutable(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.find('/') != std::string_view::npos) {
        std::filesystem::path path{std::string(name)};
        return isExecutableFile(path) ? std::optional(path) : std::nullopt;
    }
    const char* pathVariable = std::getenv("PATH");
    const std::string_view folders =
        pathVariable != nullptr ? std::string_view(pathVariable) : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        // For "/usr/bin::/bin" the pieces are "/usr/bin", an empty one and "/bin". The last search
        // finds no colon, so `end` becomes the length 14, `start` becomes 15 and the loop stops.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, end - start);
        // An empty entry means the current folder; we never run programs from there by accident.
        if (!folder.empty() && folder.front() == '/') {
            std::filesystem::path candidate = std::filesystem::path(std::string(folder)) / std::string(name);
            if (isExecutableFile(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                           ChildProcessOptions options)
    : ownGroup_(options.ownProcessGroup)
    , captureLimit_(options.captureLimit) {
    const auto resolved = findExecutable(executable.string());
    if (!resolved) {
        throwErrno(ENOENT, "cannot start " + executable.string());
    }

    ChildStart start;
    // Local owners hold both ends until the child has started, since the destructor of
    // ChildProcess doesn't run when its constructor throws. The child's ends close when the
    // constructor returns; were our copies kept, the output pipes would never report their end.
    FileDescriptor inputParent;
    FileDescriptor inputChild;
    FileDescriptor outputParent;
    FileDescriptor outputChild;
    FileDescriptor errorParent;
    FileDescriptor errorChild;

    if (options.standardInput) {
        // A socket rather than a pipe, so that writing to a child that stopped reading gives EPIPE
        // (send with MSG_NOSIGNAL) instead of a SIGPIPE for the whole process.
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            throwErrno(errno, "cannot start " + executable.string());
        }
        inputParent = FileDescriptor(pair[0]);
        inputChild = FileDescriptor(pair[1]);
        ::shutdown(inputParent.get(), SHUT_RD);
        start.standardFds[STDIN_FILENO] = inputChild.get();
    }
    const auto outputStream = [&](bool capture, int target, FileDescriptor& parent, FileDescriptor& child) {
        if (!capture) {
            return;
        }
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            throwErrno(errno, "cannot start " + executable.string());
        }
        parent = FileDescriptor(pipeEnds[0]);
        child = FileDescriptor(pipeEnds[1]);
        start.standardFds[target] = child.get();
    };
    outputStream(options.captureStandardOutput, STDOUT_FILENO, outputParent, outputChild);
    outputStream(options.captureStandardError, STDERR_FILENO, errorParent, errorChild);
    // A named copy, because `start` keeps a pointer into it until the program runs.
    const std::string workingFolder = options.workingFolder ? options.workingFolder->string() : std::string();
    if (options.workingFolder) {
        start.workingFolder = workingFolder.c_str();
    }
    start.ownGroup = ownGroup_;
    sigemptyset(&start.defaults);
    // These go back to their defaults in the child even if this process ignores them.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM}) {
        sigaddset(&start.defaults, signal);
    }

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(arguments.size() + 1);
    argumentTexts.push_back(resolved->filename().string());
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once the vector is complete: growing it could move the strings, and
    // short ones keep their text inside the string object. The environment below follows the same
    // rule.
    for (auto& text : argumentTexts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environmentTexts = childEnvironment(options.environment);
    std::vector<char*> envp;
    for (auto& text : environmentTexts) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    const std::string executablePath = resolved->string();
    start.executable = executablePath.c_str();
    start.argv = argv.data();
    start.envp = envp.data();

    const pid_t pid = spawnChild(start, executable.string());
    pid_ = pid;
    if (options.standardInput) {
        input_ = std::move(*options.standardInput);
    }
    // Ownership passes to the members only after the start succeeded, and nothing below throws.
    inputFd_ = inputParent.release();
    outputFd_ = outputParent.release();
    errorFd_ = errorParent.release();
    for (int fd : {inputFd_, outputFd_, errorFd_}) {
        if (fd >= 0) {
            setNonBlocking(fd);
        }
    }
    // Input that fits into the socket's buffer is handed over at once, so a long-running child that
    // nobody waits for yet (a daemon reading a password) gets it and its end of input.
    feedInput();
}

// Sends what the socket accepts now and remembers the position. If 200000 of 300000 bytes fit,
// inputOffset_ stays at 200000, the descriptor stays open and the next call goes on from there.
// Once everything is sent, or at once for empty input, closing the socket gives the child its end
// of input.
void ChildProcess::feedInput() {
    if (inputFd_ < 0) {
        return;
    }
    while (inputOffset_ < input_.size()) {
        const ssize_t sent = ::send(inputFd_, input_.data() + inputOffset_, input_.size() - inputOffset_,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            inputOffset_ += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        break; // the child closed its end: it wants no more
    }
    closeIfOpen(inputFd_);
}

ChildProcess::~ChildProcess() {
    if (!reaped_) {
        killAndReap();
    }
    closeIfOpen(inputFd_);
    closeIfOpen(outputFd_);
    closeIfOpen(errorFd_);
}

void ChildProcess::sendSignal(int signal) {
    // Once the child is reaped, the kernel may give its pid to another process. A pid of 0 or -1
    // would make kill address whole sets of processes.
    if (reaped_ || pid_ <= 0) {
        return;
    }
    // A negative pid addresses the group. It exists by now, because the child made it before
    // execve and the constructor went on only after that.
    if (ownGroup_) {
        ::kill(-pid_, signal);
    } else {
        ::kill(pid_, signal);
    }
}

void ChildProcess::killAndReap() {
    sendSignal(SIGKILL);
    int status = 0;
    // This blocks, but SIGKILL can't be caught or ignored. Only the child itself is reaped here,
    // not other members of its group.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

ChildProcessResult ChildProcess::wait(std::optional<Seconds> timeout, std::stop_token stop) {
    ChildProcessResult result;
    if (reaped_) {
        throw std::logic_error("ChildProcess::wait called twice");
    }
    // What earlier polls took from the streams comes first.
    result.standardOutput = std::move(polledOutput_);
    result.standardError = std::move(polledError_);

    // A steady clock, so that setting the system time neither shortens nor stretches the timeout.
    const auto start = std::chrono::steady_clock::now();
    FileDescriptor processFd(openProcessDescriptor(pid_));
    FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // Declared after `wake` so that it is destroyed first: its destructor waits for a callback
    // running on another thread, so the write can't hit a closed descriptor.
    std::optional<std::stop_callback<std::function<void()>>> stopLink;
    if (wake.get() >= 0 && stop.stop_possible()) {
        const int wakeFd = wake.get();
        stopLink.emplace(stop, std::function<void()>([wakeFd] {
                             const std::uint64_t one = 1;
                             [[maybe_unused]] auto ignored = ::write(wakeFd, &one, sizeof one);
                         }));
    }

    int status = 0;
    bool ended = false;
    std::optional<ChildProcessEnding> forced;
    while (!ended) {
        // Looked at before each sleep and ahead of the deadline, so a stop requested before the
        // call ends the child at once, and `cancelled` wins when both apply.
        if (stop.stop_requested()) {
            forced = ChildProcessEnding::cancelled;
            break;
        }
        // Without a process descriptor (or a wake-up descriptor for the stop token), look again every tick.
        const bool canSleep = processFd.get() >= 0 && (wake.get() >= 0 || !stop.stop_possible());
        int waitMilliseconds = canSleep ? -1 : kPollTickMilliseconds;
        if (timeout) {
            const auto left = *timeout - (std::chrono::steady_clock::now() - start);
            if (left <= Seconds::zero()) {
                forced = ChildProcessEnding::timedOut;
                break;
            }
            // Rounded up: 0.4 ms left becomes 1 ms, where rounding down would give 0 and make the
            // loop spin until the deadline.
            const int leftMilliseconds =
                static_cast<int>(std::ceil(std::chrono::duration<double, std::milli>(left).count()));
            waitMilliseconds =
                waitMilliseconds < 0 ? leftMilliseconds : std::min(waitMilliseconds, leftMilliseconds);
        }

        // Five slots for the five possible descriptors. Closed ones are left out, so a stream that
        // has ended doesn't wake the loop again.
        std::array<pollfd, 5> fds{};
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            if (fd >= 0) {
                fds[count++] = pollfd{fd, events, 0};
            }
        };
        watch(inputFd_, POLLOUT);
        watch(outputFd_, POLLIN);
        watch(errorFd_, POLLIN);
        watch(processFd.get(), POLLIN);
        watch(wake.get(), POLLIN);
        const int ready = ::poll(fds.data(), count, waitMilliseconds);
        if (ready < 0 && errno != EINTR) {
            throwErrno(errno, "cannot wait for a child process");
        }

        // Each pass tries every open stream without looking at which one woke it, which costs
        // little as none of these calls block. An interrupted poll simply takes the same path.
        feedInput();
        if (outputFd_ >= 0 && !drain(outputFd_, &result.standardOutput, captureLimit_)) {
            closeIfOpen(outputFd_);
        }
        if (errorFd_ >= 0 && !drain(errorFd_, &result.standardError, captureLimit_)) {
            closeIfOpen(errorFd_);
        }
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended = true;
        } else if (done < 0 && errno != EINTR) {
            throwErrno(errno, "cannot wait for a child process");
        }
    }

    if (forced) {
        // Output gathered before the kill stays in the result, with no further read. exitStatus
        // and signal keep their defaults of -1 and 0.
        killAndReap();
        result.ending = *forced;
    } else {
        reaped_ = true;
        // Everything the child wrote is in the pipes now; a helper it left behind may keep them open,
        // so take what is there without waiting for the end.
        if (outputFd_ >= 0) {
            drain(outputFd_, &result.standardOutput, captureLimit_);
        }
        if (errorFd_ >= 0) {
            drain(errorFd_, &result.standardError, captureLimit_);
        }
        if (WIFEXITED(status)) {
            result.ending = ChildProcessEnding::exited;
            result.exitStatus = WEXITSTATUS(status);
        } else {
            result.ending = ChildProcessEnding::signalled;
            result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
    }
    closeIfOpen(inputFd_);
    closeIfOpen(outputFd_);
    closeIfOpen(errorFd_);
    return result;
}

std::optional<ChildProcessResult> ChildProcess::poll() {
    if (reaped_) {
        throw std::logic_error("ChildProcess::poll called after the child ended");
    }
    feedInput();
    // Bytes gather in polledOutput_ across calls until takePolledOutput, a later wait or the final
    // result takes them. The limit applies to what is held at the moment, so taking the bytes
    // makes room for more.
    if (outputFd_ >= 0 && !drain(outputFd_, &polledOutput_, captureLimit_)) {
        closeIfOpen(outputFd_);
    }
    if (errorFd_ >= 0 && !drain(errorFd_, &polledError_, captureLimit_)) {
        closeIfOpen(errorFd_);
    }
    int status = 0;
    pid_t done = -1;
    do {
        done = ::waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // 0 means that the child exists and is still running.
    if (done == 0) {
        return std::nullopt;
    }
    if (done < 0) {
        throwErrno(errno, "cannot wait for a child process");
    }
    reaped_ = true;
    ChildProcessResult result;
    // The reads above came before waitpid, so bytes written between the two are picked up here.
    if (outputFd_ >= 0) {
        drain(outputFd_, &polledOutput_, captureLimit_);
    }
    if (errorFd_ >= 0) {
        drain(errorFd_, &polledError_, captureLimit_);
    }
    result.standardOutput = std::move(polledOutput_);
    result.standardError = std::move(polledError_);
    if (WIFEXITED(status)) {
        result.ending = ChildProcessEnding::exited;
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.ending = ChildProcessEnding::signalled;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    closeIfOpen(inputFd_);
    closeIfOpen(outputFd_);
    closeIfOpen(errorFd_);
    return result;
}

ChildProcessResult runChildProcess(const std::filesystem::path& executable,
                                   const std::vector<std::string>& arguments,
                                   const ChildProcessOptions& options,
                                   std::optional<ChildProcess::Seconds> timeout, std::stop_token stop) {
    // If wait throws, the destructor kills and reaps the child.
    ChildProcess child(executable, arguments, options);
    return child.wait(timeout, std::move(stop));
}

Task<ChildProcessResult> runChildProcessAsync(std::filesystem::path executable,
                                              std::vector<std::string> arguments, ChildProcessOptions options,
                                              std::optional<ChildProcess::Seconds> timeout) {
    // The token is fetched inside the task and copied into the work, which is how a cancellation
    // reaches wait on the pool's thread. That same thread starts the child and waits for it, so it
    // outlives the child as the parent-death signal requires.
    const std::stop_token stop = co_await currentStopToken();
    // The work is built outside the co_await expression: GCC 12 mishandles lambdas with captures that
    // are temporaries of an awaited expression.
    auto work = [executable = std::move(executable), arguments = std::move(arguments),
                 options = std::move(options), timeout,
                 stop] { return runChildProcess(executable, arguments, options, timeout, stop); };
    ChildProcessResult result =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::utility), std::move(work));
    co_return result;
}

} // namespace zav
