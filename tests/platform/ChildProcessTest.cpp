/*
 * Starts real programs such as sh, cat and sleep and checks what a run reports and what it leaves
 * behind. runChildProcess blocks until the child has ended and returns one result. A ChildProcess
 * object lets a test read the pid, send a signal or poll while the child runs, and its destructor
 * ends a child that is still running. runChildProcessAsync gives the same result to a task driven
 * by a queue. Whether a process is gone is read from /proc, so these tests need Linux.
 */
#include "platform/ChildProcess.h"
#include "platform/ManualMainQueue.h"
#include "OrphanReaper.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

using namespace std::chrono_literals;

ChildProcessOptions capturing() {
    ChildProcessOptions options;
    options.captureStandardOutput = true;
    options.captureStandardError = true;
    return options;
}

// True when the process is gone or only a zombie waiting for its new parent to reap it.
bool processHasEnded(pid_t pid) {
    // The kernel removes this file once the process has been reaped, so a failed open means the
    // pid is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return true;
    }
    std::string line;
    std::getline(stat, line);
    // The line looks like "42 (sleep) S 1 ...". The name in brackets may itself hold spaces or
    // brackets, so the search runs from the end. Here the last bracket is at index 9 and the state
    // letter two further on, at 11.
    const auto close = line.rfind(')');
    // A process that vanishes between opening and reading leaves the line empty; no bracket is
    // found and it counts as ended.
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

bool waitForEnd(pid_t pid) {
    // 200 rounds of 10 ms give the process about two seconds. Polling is needed for processes that
    // another process reaps, because their end cannot be awaited from here.
    for (int round = 0; round < 200; ++round) {
        if (processHasEnded(pid)) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(ChildProcess, argumentsArriveVerbatimWithoutAnyShellInBetween) {
    // printf takes the first argument as its format and repeats it for each of the eight others,
    // so each one comes back on a line of its own. A shell would have expanded $HOME and *, and
    // the empty argument shows up as an empty line only if it was passed on.
    const std::vector<std::string> arguments = {
        "%s\n", "two words", "$HOME", "*", "; rm -rf /", "`id`", "-n", "", "naïve \"quoted\"",
    };
    const auto result = runChildProcess("printf", arguments, capturing());
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput, "two words\n$HOME\n*\n; rm -rf /\n`id`\n-n\n\nnaïve \"quoted\"\n");
}

TEST(ChildProcess, reportsHowTheChildEnded) {
    struct Case {
        std::vector<std::string> script;
        ChildProcessEnding ending;
        int exitStatus;
        int signal;
    };
    // $$ is the shell's own pid, so in the last two scripts the direct child dies from the signal.
    // The unused field has a fixed value: exitStatus is -1 after a signal, and signal is 0 after a
    // normal exit.
    const Case cases[] = {
        {{"-c", "exit 0"}, ChildProcessEnding::exited, 0, 0},
        {{"-c", "exit 3"}, ChildProcessEnding::exited, 3, 0},
        {{"-c", "exit 255"}, ChildProcessEnding::exited, 255, 0},
        {{"-c", "kill -TERM $$"}, ChildProcessEnding::signalled, -1, SIGTERM},
        {{"-c", "kill -KILL $$"}, ChildProcessEnding::signalled, -1, SIGKILL},
    };
    for (const auto& item : cases) {
        const auto result = runChildProcess("/bin/sh", item.script);
        EXPECT_EQ(result.ending, item.ending) << item.script[1];
        EXPECT_EQ(result.exitStatus, item.exitStatus) << item.script[1];
        EXPECT_EQ(result.signal, item.signal) << item.script[1];
        EXPECT_EQ(result.succeeded(), item.exitStatus == 0) << item.script[1];
    }
}

TEST(ChildProcess, standardInputIsTheNullDeviceAndOnlyTheThreeStandardDescriptorsAreInherited) {
    // A descriptor of ours without close-on-exec must not reach the child.
    const int stray = ::fcntl(STDERR_FILENO, F_DUPFD, 57);
    // F_DUPFD hands out the lowest free descriptor from 57 up and clears close-on-exec on it, so
    // the copy would survive an exec unless the launcher closes it.
    ASSERT_GE(stray, 57);
    const auto result = runChildProcess(
        "/bin/sh", {"-c", "readlink /proc/self/fd/0; for fd in /proc/self/fd/*; do echo ${fd##*/}; done"},
        capturing());
    ::close(stray);
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    std::istringstream lines(result.standardOutput);
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, "/dev/null");
    std::vector<std::string> descriptors;
    for (std::string line; std::getline(lines, line);) {
        descriptors.push_back(line);
    }
    // The shell's glob opens the folder itself (one more descriptor); our stray one is not there.
    EXPECT_LE(descriptors.size(), 4u) << result.standardOutput;
    EXPECT_EQ(std::count(descriptors.begin(), descriptors.end(), std::to_string(stray)), 0)
        << result.standardOutput;
}

TEST(ChildProcess, feedsStandardInputAndCapturesLargeOutputWithoutDeadlock) {
    std::string input;
    // About 3 MiB is far more than a pipe holds. If all input were written before any output was
    // read, cat would block on its full output and stop reading, and both sides would wait
    // forever. The numbered lines make a lost or swapped piece visible.
    for (int index = 0; input.size() < (3u << 20); ++index) {
        input += "line " + std::to_string(index) + "\n";
    }
    auto options = capturing();
    // 8 MiB lies above the size of the input, so nothing may be dropped in this run.
    options.captureLimit = 8u << 20;
    options.standardInput = input;
    const auto result = runChildProcess("cat", {}, options);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, input);

    // Past the limit the output is read and dropped: the child still ends normally.
    auto limited = capturing();
    limited.captureLimit = 1000;
    const auto chatty = runChildProcess("head", {"-c", "5000000", "/dev/zero"}, limited);
    EXPECT_TRUE(chatty.succeeded());
    EXPECT_EQ(chatty.standardOutput.size(), 1000u);

    // A child that stops reading does not take the parent down with SIGPIPE.
    auto ignoring = capturing();
    // The input does not fit into the pipe, so "true" exits while part of it is still unwritten,
    // and writing to a pipe without a reader raises SIGPIPE by default.
    ignoring.standardInput = input;
    EXPECT_TRUE(runChildProcess("true", {}, ignoring).succeeded());
}

TEST(ChildProcess, aChildNobodyWaitsForYetStillGetsItsInputAndItsEnd) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zav-child-input-" + std::to_string(::getpid()));
    ChildProcessOptions options;
    options.standardInput = "secret words";
    // The path is passed as the argument after the script, which the shell sees as $0, so it needs
    // no quoting inside the script text. Neither wait nor poll is called on this child: the input
    // has to reach it without help from the owner.
    ChildProcess child("/bin/sh", {"-c", "cat > \"$0\"; exec sleep 30", file.string()}, options);
    std::string content;
    // The loop stops as soon as the text is complete; 12,000 rounds of 10 ms only bound a slow
    // machine at two minutes. A file that is missing or half written just leads to another round.
    for (int round = 0; round < 12'000 && content != "secret words"; ++round) {
        std::this_thread::sleep_for(10ms);
        std::ifstream stream(file);
        content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(content, "secret words") << "cat ended its input and wrote everything";
    std::filesystem::remove(file);
}

TEST(ChildProcess, setsEnvironmentVariablesAndTheWorkingFolder) {
    auto options = capturing();
    // The value contains an equals sign to show that only the first one separates name and value.
    // HOME is normally inherited, so it tests replacing a variable, while the other name tests
    // adding one.
    options.environment = {{"ZAV_CHILD_TEST", "value with = sign"}, {"HOME", "/nowhere"}};
    options.workingFolder = "/usr";
    const auto result = runChildProcess("/bin/sh", {"-c", "echo \"$ZAV_CHILD_TEST|$HOME|$(pwd)\""}, options);
    EXPECT_EQ(result.standardOutput, "value with = sign|/nowhere|/usr\n");
}

TEST(ChildProcess, aMissingOrUnusableExecutableThrowsNamingIt) {
    // A plain file without execute bits counts as missing, as does a folder.
    const std::filesystem::path plain =
        std::filesystem::temp_directory_path() / ("zav-child-plain-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything tries to run it.
    std::ofstream(plain) << "#!/bin/sh\n";
    const std::vector<std::string> names = {"zav-no-such-tool", "/nonexistent/ffmpeg", plain.string(),
                                            "/usr"};
    for (const auto& name : names) {
        try {
            runChildProcess(name, {});
            ADD_FAILURE() << name << " started";
        } catch (const std::system_error& error) {
            // All four names must give this same code, including the file that exists but may not
            // be executed, where a bare exec would report a permission error.
            EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << name;
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
    std::filesystem::remove(plain);
}

TEST(ChildProcess, findExecutableSearchesOnlyAbsoluteFoldersOfPathForExecutableFiles) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zav-child-path-" + std::to_string(::getpid()));
    fs::create_directories(folder / "first");
    fs::create_directories(folder / "second");
    std::ofstream(folder / "first" / "tool") << "#!/bin/sh\necho first\n";
    std::ofstream(folder / "second" / "tool") << "#!/bin/sh\necho second\n";
    // Files made by a stream have no execute bits, so this call is what sets the second tool apart
    // from the first.
    fs::permissions(folder / "second" / "tool", fs::perms::owner_all);

    // Copied into a string because setenv may invalidate the pointer that getenv returned. The
    // later checks run only after PATH is back, so a failing one cannot leave the changed PATH to
    // other tests.
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH",
             ("relative::" + (folder / "first").string() + ":" + (folder / "second").string()).c_str(), 1);
    const auto found = findExecutable("tool");
    // Neither folder holds an "sh", so finding one would mean that the search went beyond PATH.
    const auto missing = findExecutable("sh");
    std::optional<ChildProcessResult> ran;
    // An exception is swallowed here so that PATH is restored in any case; it leaves "ran" empty,
    // which the assertion further down reports.
    try {
        ran = runChildProcess("tool", {}, capturing());
    } catch (...) {
    }
    ::setenv("PATH", oldPath.c_str(), 1);

    // The first "tool" is not executable, so the second one is the answer.
    EXPECT_EQ(found, folder / "second" / "tool");
    EXPECT_FALSE(missing);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->standardOutput, "second\n");
    EXPECT_FALSE(findExecutable(""));
    EXPECT_EQ(findExecutable((folder / "second" / "tool").string()), folder / "second" / "tool");
    EXPECT_FALSE(findExecutable((folder / "first" / "tool").string()));
    fs::remove_all(folder);
}

TEST(ChildProcess, timeoutAndCancellationKillTheChild) {
    const auto timedOut = runChildProcess("sleep", {"30"}, {}, 0.2s);
    EXPECT_EQ(timedOut.ending, ChildProcessEnding::timedOut);
    EXPECT_FALSE(timedOut.succeeded());

    // The run blocks this thread, so the stop request has to come from a second one, 100 ms after
    // the start.
    std::stop_source stop;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto cancelled = runChildProcess("sleep", {"30"}, {}, std::nullopt, stop.get_token());
    canceller.join();
    EXPECT_EQ(cancelled.ending, ChildProcessEnding::cancelled);

    std::stop_source already;
    // With a stop requested before the call, the answer is still an ordinary result with the
    // ending "cancelled", not an exception.
    already.request_stop();
    EXPECT_EQ(runChildProcess("sleep", {"30"}, {}, std::nullopt, already.get_token()).ending,
              ChildProcessEnding::cancelled);
}

TEST(ChildProcess, endingAGroupLeaderEndsItsHelpersAndTheDestructorReapsAnUnwaitedChild) {
    auto options = capturing();
    options.ownProcessGroup = true;
    // The shell prints the pid of its background sleep and then waits, so the 0.3 s timeout
    // strikes while both run. Killing only the shell would leave the sleep behind; with its own
    // process group both can be ended together.
    const auto result = runChildProcess("/bin/sh", {"-c", "sleep 30 & echo $!; wait"}, options, 0.3s);
    EXPECT_EQ(result.ending, ChildProcessEnding::timedOut);
    // Output written before the timeout is still in the result. stol stops at the newline, so
    // "1234\n" gives 1234.
    const pid_t helper = static_cast<pid_t>(std::stol(result.standardOutput));
    EXPECT_TRUE(waitForEnd(helper));

    pid_t pid = -1;
    {
        ChildProcess child("sleep", {"30"});
        pid = child.pid();
        EXPECT_FALSE(processHasEnded(pid));
    }
    // Checked at once and without waitForEnd: the child must have ended by the time the destructor
    // returns.
    EXPECT_TRUE(processHasEnded(pid));
}

TEST(ChildProcess, aTaskIsSuspendedWhileTheChildRunsAndCancellingTheTaskKillsIt) {
    ManualMainQueue main;
    auto job = spawn(main, runChildProcessAsync("/bin/sh", {"-c", "echo done"}, capturing()));
    ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }));
    EXPECT_EQ(job.result().standardOutput, "done\n");

    auto sleeping = spawn(main, runChildProcessAsync("sleep", {"30"}));
    // The queue moves only when the test drives it, so pending work runs first to let the task get
    // under way before it is cancelled.
    main.runPending();
    sleeping.cancel();
    ASSERT_TRUE(main.runUntil([&] { return sleeping.isDone(); }));
    EXPECT_EQ(sleeping.result().ending, ChildProcessEnding::cancelled);
}

TEST(ChildProcess, pollingNeverWaitsAndKeepsEverythingTheChildWrote) {
    // More than a pipe holds: a poller that stopped draining would leave the child blocked forever.
    ChildProcess child("sh", {"-c", "read go; head -c 200000 /dev/zero | tr '\\0' e >&2; echo done"},
                       [] {
                           auto options = capturing();
                           // The shell's read returns at the newline, so the child writes nothing
                           // until this input has arrived.
                           options.standardInput = std::string("go\n");
                           return options;
                       }());
    std::optional<ChildProcessResult> result;
    // 1000 rounds of 5 ms allow about five seconds. An empty result means that the child has not
    // finished yet.
    for (int round = 0; round < 1000 && !result; ++round) {
        result = child.poll();
        if (!result) {
            std::this_thread::sleep_for(5ms);
        }
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->succeeded());
    EXPECT_EQ(result->standardOutput, "done\n");
    EXPECT_EQ(result->standardError, std::string(200000, 'e'));
    // The result is handed out once; polling again after that is a usage error.
    EXPECT_THROW(child.poll(), std::logic_error);
}

TEST(ChildProcess, aPolledChildThatIsDroppedWhileRunningIsKilled) {
    pid_t pid = -1;
    {
        ChildProcess child("sleep", {"30"});
        pid = child.pid();
        EXPECT_FALSE(child.poll().has_value());
        child.sendSignal(SIGSTOP); // still there, not ended: polling says so
        EXPECT_FALSE(child.poll().has_value());
    }
    // A stopped process leaves most signals pending, SIGTERM included, until it is continued, but
    // SIGKILL ends it at once.
    EXPECT_TRUE(waitForEnd(pid));
}

// A program killed while its helper runs takes the helper with it, whichever way the program ends: the
// helper is killed, and it is gone instead of running on as an orphan.
TEST(ChildProcess, aChildEndsWhenItsProgramIsKilled) {
    const test::OrphanReaper reaper;
    // Carries the helper's pid from the forked program back to the test.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(channel[0]);
        ChildProcess helper("sleep", {"600"});
        const pid_t pid = helper.pid();
        if (::write(channel[1], &pid, sizeof pid) == sizeof pid) {
            // The program must never leave this scope by itself, or the helper's destructor would
            // end the helper. pause returns after a handled signal, hence the loop.
            for (;;) {
                ::pause();
            }
        }
        ::_exit(1);
    }
    ::close(channel[1]);
    pid_t helper = -1;
    // The test has closed its own write end, so if the program dies early the read returns 0
    // instead of blocking forever.
    const bool started = ::read(channel[0], &helper, sizeof helper) == sizeof helper;
    ::close(channel[0]);
    const bool runningBefore = started && !processHasEnded(helper);
    ::kill(program, SIGKILL);
    // The program is killed and reaped before the first assertion, because a failed ASSERT returns
    // at once and would leave it running.
    int status = 0;
    ::waitpid(program, &status, 0);
    ASSERT_TRUE(started) << "the program started no helper";
    ASSERT_TRUE(runningBefore) << "the helper ended before its program";

    const std::optional<int> ended = test::waitForOrphan(helper);
    ASSERT_TRUE(ended.has_value()) << "the helper still runs after its program was killed";
    // The helper would sleep for ten minutes, and SIGKILL gives the program no chance to run a
    // destructor. Only a death by SIGKILL shows that the helper was ended along with it.
    EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL) << "helper status " << *ended;
}

} // namespace
} // namespace zav
