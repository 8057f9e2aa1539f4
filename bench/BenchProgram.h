#pragma once

// A benchmark program that gathers several workloads, one bench/<Workload>Bench.cpp each, compiled a few
// to a unit. Each file is included with ZAV_WORKLOAD naming it; its BENCHMARK(...) lines are kept aside
// under that name and registered only in a process that runs that workload, so that a workload runs
// alone in its own process as when it was a program of its own (peak memory, start-up state, its hook).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zav::bench_program {

struct Workload {
    std::string name;
    std::vector<std::unique_ptr<benchmark::internal::Benchmark>> benchmarks; // registered when chosen
    std::function<void()> afterRun; // lets go of what the workload's benchmarks kept
};

// In the order the program's files were included.
inline std::vector<Workload>& workloads() {
    static std::vector<Workload> all;
    return all;
}

inline Workload& workload(std::string_view name) {
    for (auto& known : workloads()) {
        if (known.name == name) {
            return known;
        }
    }
    return workloads().emplace_back(Workload{std::string(name), {}, {}});
}

inline benchmark::internal::Benchmark* keep(std::string_view workloadName, const char* name,
                                            benchmark::internal::Function* function) {
    auto& benchmarks = workload(workloadName).benchmarks;
    benchmarks.push_back(std::make_unique<benchmark::internal::FunctionBenchmark>(name, function));
    return benchmarks.back().get();
}

inline bool setAfterRun(std::string_view workloadName, std::function<void()> afterRun) {
    workload(workloadName).afterRun = std::move(afterRun);
    return true;
}

// How the chosen workload runs: the benchmark library's flags left in argv, and the workload's hook.
using Runner = std::function<int(int argc, char** argv, const std::function<void()>& afterRun)>;

// The program's main. A workload is chosen by the name the program was started under (bench/<Workload>
// is a link to the program) or by --workload=<Workload>; without one, every workload runs in turn, each
// in a process of its own with the same arguments. --list-workloads prints their names.
int runGathered(int argc, char** argv, const Runner& run);

} // namespace zav::bench_program

#undef BENCHMARK
#define BENCHMARK(...)                                                                                       \
    BENCHMARK_PRIVATE_DECLARE(_benchmark_) =                                                                 \
        ::zav::bench_program::keep(ZAV_WORKLOAD, #__VA_ARGS__, &__VA_ARGS__)

// What the workload's run leaves to release before the program ends (while a widgets program's
// application still exists, and before the run's private folder is removed).
#define ZAV_AFTER_BENCHMARKS(...)                                                                            \
    static const bool BENCHMARK_PRIVATE_NAME(_after_) BENCHMARK_UNUSED =                                     \
        ::zav::bench_program::setAfterRun(ZAV_WORKLOAD, __VA_ARGS__)
