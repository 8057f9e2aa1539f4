/*
 * Runs one workload of a gathered benchmark program in this process, or each of them in a child
 * process. The workload's name comes from the last part of argv[0], and a --workload flag
 * overrides it. When the name matches, that workload's benchmarks are registered and handed to the
 * caller's runner. When the program goes by its own name, it starts itself once per workload under
 * that workload's name, so the child takes the first path. The two paths share the list that
 * workloads() returns.
 */
#include "BenchProgram.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zav::bench_program {
namespace {

constexpr std::string_view kWorkloadFlag = "--workload=";
constexpr std::string_view kListFlag = "--list-workloads";

Workload* find(std::string_view name) {
    for (auto& known : workloads()) {
        if (known.name == name) {
            return &known;
        }
    }
    return nullptr;
}

// Text after the last slash, or the whole path without one: "bench/Foo" gives "Foo". The result
// points into the caller's string and must not outlive it.
std::string_view baseName(const char* path) {
    const std::string_view whole(path);
    const auto slash = whole.rfind('/');
    return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

// One workload in a child process started from this program's own file, under the workload's name as
// if started by its link; its exit status, or 1 when it could not start or did not end normally.
int runInChild(const char* program, const Workload& workload, const std::vector<char*>& passed) {
    const std::string_view path(program);
    // The directory part is kept and the last part replaced: "bench/Gathered" with the workload
    // "Foo" becomes "bench/Foo", which the child's own baseName turns back into "Foo".
    std::string name = std::string(path.substr(0, path.size() - baseName(program).size())) + workload.name;
    std::string self = "/proc/self/exe";
    std::vector<char*> arguments;
    arguments.push_back(name.data());
    arguments.insert(arguments.end(), passed.begin(), passed.end());
    arguments.push_back(nullptr);
    // Output still buffered here, such as the workload's heading, has to go out before the child
    // writes to the same stream, or a redirected report would show it after the child's lines.
    std::fflush(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
        std::fprintf(stderr, "could not start the workload %s\n", workload.name.c_str());
        return 1;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR only repeats it.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return 1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int runGathered(int argc, char** argv, const Runner& run) {
    std::string chosen(baseName(argv[0]));
    bool list = false;
    std::vector<char*> passed; // every argument but the program's own ones
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument(argv[index]);
        if (argument.starts_with(kWorkloadFlag)) {
            chosen = argument.substr(kWorkloadFlag.size());
        } else if (argument == kListFlag) {
            list = true;
        } else {
            passed.push_back(argv[index]);
        }
    }
    if (list) {
        for (const auto& known : workloads()) {
            std::printf("%s\n", known.name.c_str());
        }
        return 0;
    }
    if (auto* workload = find(chosen)) {
        for (auto& benchmark : workload->benchmarks) {
            // The library takes ownership here and leaves null pointers behind, so a workload can
            // be registered only once per process.
            benchmark::internal::RegisterBenchmarkInternal(benchmark.release());
        }
        std::vector<char*> arguments{argv[0]};
        arguments.insert(arguments.end(), passed.begin(), passed.end());
        arguments.push_back(nullptr);
        // The closing null pointer is not an argument, hence the size less one.
        return run(static_cast<int>(arguments.size()) - 1, arguments.data(), workload->afterRun);
    }
    // The name differs from the program's own only when --workload gave one that find did not
    // know.
    if (chosen != baseName(argv[0])) {
        std::fprintf(stderr, "no workload %s in this program; --list-workloads names them\n", chosen.c_str());
        return 2;
    }
    int status = 0;
    for (const auto& workload : workloads()) {
        std::printf("== %s\n", workload.name.c_str());
        // A failed workload does not stop the later ones; the last non-zero status is what the
        // program returns.
        if (const int result = runInChild(argv[0], workload, passed); result != 0) {
            status = result;
        }
    }
    return status;
}

} // namespace zav::bench_program
