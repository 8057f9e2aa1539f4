// The pool of every sound of a 50,000-sound library (the search tests' synthetic library, 10 % placed
// by hand): `poolID` over all of them with the placement cache empty (cold: keyword inference for every
// sound) and filled (warm: what the board, the search entries and the result filter pay on each refresh).

#include "BenchProgram.h"
#include "PoolBenchLibrary.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>

namespace {

using zav::pool_bench::library;

void placeAll(benchmark::State& benchState, bool cold) {
    auto& model = *library().model;
    const auto& items = model.items();
    for (const auto& item : items) {
        benchmark::DoNotOptimize(model.poolID(item)); // fills the cache and the catalogue
    }
    for (auto _ : benchState) {
        if (cold) {
            benchState.PauseTiming();
            model.content().inferredPools.clear();
            benchState.ResumeTiming();
        }
        std::size_t misc = 0;
        for (const auto& item : items) {
            misc += model.poolID(item) == "misc" ? 1 : 0;
        }
        benchmark::DoNotOptimize(misc);
    }
    benchState.counters["sounds"] = static_cast<double>(items.size());
}

void BM_PoolIDCold(benchmark::State& state) {
    placeAll(state, true);
}
void BM_PoolIDWarm(benchmark::State& state) {
    placeAll(state, false);
}
BENCHMARK(BM_PoolIDCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolIDWarm)->Unit(benchmark::kMillisecond);

} // namespace

ZAV_AFTER_BENCHMARKS([] { zav::pool_bench::releaseLibrary(); });
