#pragma once

#include "platform/Task.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

// Child processes started without a shell: an executable and an argument vector, nothing is ever parsed
// or expanded. The child's standard input is /dev/null unless bytes are given for it; its output goes to
// /dev/null unless captured. It inherits no descriptor of ours beyond 0, 1 and 2, and starts with the
// default signal dispositions and an empty signal mask. It ends when the program ends, a killed one
// included: the kernel kills it (SIGKILL) once the thread that started it is gone, so start children on
// threads that outlive them (the main thread, the shared pool's) and never on a thread that ends first.
namespace zav {

struct ChildProcessOptions {
    bool captureStandardOutput = false;
    bool captureStandardError = false;
    // Captured bytes past this many per stream are read and dropped, so a chatty child never blocks.
    std::size_t captureLimit = std::size_t{1} << 20;
    // Written to the child's standard input, which is then closed; none gives /dev/null. As much as the
    // channel holds is handed over when the child starts, the rest while waiting for it.
    std::optional<std::string> standardInput;
    // Variables set in the child's environment (replacing inherited ones of the same name).
    std::vector<std::pair<std::string, std::string>> environment;
    std::optional<std::filesystem::path> workingFolder;
    // The child leads a process group of its own, and ending it ends the whole group (for tools that
    // start helpers of their own, such as a bus daemon).
    bool ownProcessGroup = false;
};

enum class ChildProcessEnding { exited, signalled, timedOut, cancelled };

struct ChildProcessResult {
    ChildProcessEnding ending = ChildProcessEnding::exited;
    int exitStatus = -1; // when exited: 0…255
    int signal = 0;      // when signalled
    std::string standardOutput;
    std::string standardError;

    bool succeeded() const { return ending == ChildProcessEnding::exited && exitStatus == 0; }
};

// One running child. Not copyable or movable; any one thread may use it at a time. The destructor of a
// child that has not been waited for kills it (its group, when it has one) and reaps it, so no process
// outlives its owner.
class ChildProcess {
public:
    using Seconds = std::chrono::duration<double>;

    // Starts `executable` (a path, or a bare name looked up in PATH) with `arguments` as argv[1…]; argv[0]
    // is the executable's name. Throws std::system_error when it cannot be started (missing, not
    // executable, out of resources); the error's text names the executable.
    ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                 ChildProcessOptions options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Feeds standard input, collects the captured output and waits for the child to end. After `timeout`,
    // or as soon as `stop` is requested, the child (or its group) is killed and the result says why.
    // Call once.
    ChildProcessResult wait(std::optional<Seconds> timeout = std::nullopt, std::stop_token stop = {});

    // Looks once without waiting, for callers that wait on timers of their own: feeds input, takes what
    // the captured streams hold and, when the child has ended, reaps it and gives its result with all of
    // its captured output. None while it runs. Once it gave a result, neither it nor `wait` may be called.
    std::optional<ChildProcessResult> poll();
    // What polls took from the captured standard output so far, handed over once: for callers that read
    // a child's output as it comes (a progress report). Those bytes are then not part of the result.
    std::string takePolledOutput() { return std::exchange(polledOutput_, {}); }

    // Sends `signal` to the child, or to its whole group when it has one. Harmless after it ended.
    void sendSignal(int signal);

private:
    void killAndReap();
    void feedInput();

    pid_t pid_ = -1;
    bool reaped_ = false;
    bool ownGroup_ = false;
    std::size_t captureLimit_ = 0;
    std::string input_;
    std::size_t inputOffset_ = 0;
    std::string polledOutput_;
    std::string polledError_;
    int inputFd_ = -1;
    int outputFd_ = -1;
    int errorFd_ = -1;
};

// Starts a child and waits for it (see ChildProcess::wait). Throws std::system_error when it cannot start.
ChildProcessResult runChildProcess(const std::filesystem::path& executable,
                                   const std::vector<std::string>& arguments,
                                   const ChildProcessOptions& options = {},
                                   std::optional<ChildProcess::Seconds> timeout = std::nullopt,
                                   std::stop_token stop = {});

// The same from a task: the task is suspended, not blocked, while a thread of the shared pool waits for
// the child; cancelling the task kills the child (the result then says `cancelled`).
Task<ChildProcessResult> runChildProcessAsync(std::filesystem::path executable,
                                              std::vector<std::string> arguments,
                                              ChildProcessOptions options = {},
                                              std::optional<ChildProcess::Seconds> timeout = std::nullopt);

// The executable a bare `name` stands for: the first regular, executable file of that name in the
// folders of PATH (/usr/local/bin:/usr/bin:/bin when PATH is unset). A name holding "/" is taken as it
// stands when it names an executable file. None when nothing fits.
std::optional<std::filesystem::path> findExecutable(std::string_view name);

} // namespace zav
