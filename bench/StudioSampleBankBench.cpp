// Preparing an instrument from the sample bank this build renders: the piano over its whole range
// (88 keys), once with a cold cache (every distinct file read and decoded, in parallel on the shared
// pool) and once with a warm one (every file served from the cache).

#include "composition/engine/StudioSampleBank.h"
#include "platform/ThreadPool.h"

#include <benchmark/benchmark.h>

namespace {

using zav::StudioSampleBank;

void BM_PreparePianoColdCache(benchmark::State& state) {
    const auto folder = StudioSampleBank::defaultFolder();
    if (!folder) {
        state.SkipWithError("no sample bank in this build");
        return;
    }
    std::size_t files = 0;
    std::size_t pairs = 0;
    for (auto _ : state) {
        StudioSampleBank bank(folder);
        const auto prepared = bank.prepare("piano", 90, 21, 108, true);
        pairs = prepared.size();
        files = bank.filesRead();
        benchmark::DoNotOptimize(prepared.data());
    }
    state.counters["pitches"] = static_cast<double>(pairs);
    state.counters["files"] = static_cast<double>(files);
    state.counters["threads"] = static_cast<double>(zav::ThreadPool::shared().threadCount() + 1);
}
BENCHMARK(BM_PreparePianoColdCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreparePianoWarmCache(benchmark::State& state) {
    const auto folder = StudioSampleBank::defaultFolder();
    if (!folder) {
        state.SkipWithError("no sample bank in this build");
        return;
    }
    StudioSampleBank bank(folder);
    bank.prepare("piano", 90, 21, 108, true);
    for (auto _ : state) {
        const auto prepared = bank.prepare("piano", 90, 21, 108, true);
        benchmark::DoNotOptimize(prepared.data());
    }
    state.counters["files_read"] = static_cast<double>(bank.filesRead());
}
BENCHMARK(BM_PreparePianoWarmCache)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
