// The Explorer's ordered result list with a two-word query over the whole library, caches warm (folded
// fields, automatic tags and pools filled by a first call): matching every sound, then ordering the
// matches by relevance and name.

#include "PrivateFolderBenchMain.h"
#include "SearchModelLibrary.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zav;

void BM_OrderedResults(benchmark::State& benchState) {
    bench::SearchModelLibrary library(static_cast<std::size_t>(benchState.range(0)));
    auto& model = *library.model;
    model.setQuery("metal hit");
    std::size_t shown = model.orderedResults().size();
    for (auto _ : benchState) {
        shown = model.orderedResults().size();
        benchmark::DoNotOptimize(shown);
    }
    benchState.counters["sounds"] = static_cast<double>(benchState.range(0));
    benchState.counters["matches"] = static_cast<double>(shown);
}
BENCHMARK(BM_OrderedResults)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
