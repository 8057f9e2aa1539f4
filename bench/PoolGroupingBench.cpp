// Grouping a 50,000-sound library for the pool board in the background (the search tests' synthetic
// library, 10 % placed by hand).

#include "BenchProgram.h"
#include "PoolBenchLibrary.h"

#include "PrivateFolderBenchMain.h"
#include <algorithm>

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

using zav::pool_bench::library;

// The calling thread's processor time in milliseconds: a turn's own work, without the time the thread
// waited for a processor on a loaded machine.
double threadMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Grouping the library for the pool board in the background: each run regroups after a change of the
// list revision. Slices run on a manual main queue whose 1 ms pauses are virtual; the longest main-queue
// turn is the stall the window would see (also as the thread's processor time, which leaves out waiting
// for a processor on a loaded machine), and the whole run is the real time of all slices plus one
// millisecond per pause.
void group(benchmark::State& benchState, bool cold) {
    auto& lib = library();
    auto& model = *lib.model;
    double whole = 0;
    std::int64_t pauses = 0;
    double change = 0;
    std::vector<double> turns; // wall milliseconds of every main-queue turn
    double longestCPU = 0;
    for (auto _ : benchState) {
        benchState.PauseTiming();
        if (cold) {
            model.content().inferredPools.clear();
        }
        model.setStateValue("native:changedAt", ++change); // raises the list revision
        model.flushStateSaves();                           // the state's save is not the grouping's
        lib.queue.runPending();
        const auto target = model.poolGroupingRevision() + 1;
        benchState.ResumeTiming();
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        std::int64_t runPauses = 0;
        if (model.soundIDsByPool() != nullptr) {
            std::abort();
        }
        const auto measured = [&](auto&& turn) {
            const auto wall = Clock::now();
            const double cpu = threadMilliseconds();
            turn();
            longestCPU = std::max(longestCPU, threadMilliseconds() - cpu);
            turns.push_back(std::chrono::duration<double, std::milli>(Clock::now() - wall).count());
        };
        for (;;) {
            measured([&] { lib.queue.runPending(); });
            if (model.poolGroupingRevision() == target) {
                break;
            }
            measured([&] { lib.queue.advance(0.001); });
            ++runPauses;
            if (model.poolGroupingRevision() == target) {
                break;
            }
        }
        whole = std::max(whole, std::chrono::duration<double, std::milli>(Clock::now() - start).count() +
                                    static_cast<double>(runPauses));
        pauses = std::max(pauses, runPauses);
        if (model.soundIDsByPool() == nullptr) {
            std::abort();
        }
    }
    std::sort(turns.begin(), turns.end());
    benchState.counters["longest_stall_ms"] = turns.back();
    benchState.counters["p99_stall_ms"] = turns[turns.size() * 99 / 100];
    benchState.counters["longest_cpu_ms"] = longestCPU;
    benchState.counters["whole_ms"] = whole;
    benchState.counters["pauses"] = static_cast<double>(pauses);
}

void BM_GroupingCold(benchmark::State& state) {
    group(state, true);
}
void BM_GroupingWarm(benchmark::State& state) {
    group(state, false);
}
BENCHMARK(BM_GroupingCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GroupingWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

ZAV_AFTER_BENCHMARKS([] { zav::pool_bench::releaseLibrary(); });
