// The next keystroke of the interactive search: entries already captured, a new query starts a run, and
// the time to its publication is measured (key, captured inputs, both rankings off the main thread,
// storing the rows). Beside it, the two rankings alone on the same entries, which is what the search
// engines take without the model. 100,000 and 250,000 sounds, 50,000 of them with the user's tags.

#include "PrivateFolderBenchMain.h"
#include "SearchModelLibrary.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zav;

const char* const kQueries[] = {"metal hit", "metal hits"};
constexpr std::size_t kTagged = 50'000;

void BM_InteractiveRun(benchmark::State& benchState) {
    bench::SearchModelLibrary library(static_cast<std::size_t>(benchState.range(0)), {}, kTagged);
    auto& model = *library.model;
    library.finish(model.searchEntries());
    int next = 0;
    for (auto _ : benchState) {
        model.setQuery(kQueries[next++ % 2]);
        const auto run = model.startInteractiveSearch(std::nullopt, true);
        library.finish(*run);
        library.queue.runPending(); // publication
        if (model.interactiveResults(std::nullopt, true, false) == nullptr) {
            benchState.SkipWithError("the run published nothing");
            break;
        }
    }
    benchState.counters["sounds"] = static_cast<double>(benchState.range(0));
    benchState.counters["rows"] =
        static_cast<double>(model.interactiveResults(std::nullopt, true, false)
                                ? model.interactiveResults(std::nullopt, true, false)->rows.size()
                                : 0);
}
BENCHMARK(BM_InteractiveRun)
    ->Arg(100'000)
    ->Arg(250'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

void BM_RankingsAlone(benchmark::State& benchState) {
    bench::SearchModelLibrary library(static_cast<std::size_t>(benchState.range(0)), {}, kTagged);
    auto& model = *library.model;
    const auto job = model.searchEntries();
    library.finish(job);
    const auto entries = job.result();
    const NativeSearchConfiguration configuration = readSearchConfiguration(model.state(), model.catalog());
    NativeSearchConfiguration byName = configuration;
    byName.mode = "name";
    byName.columns = "name";
    const auto& rules = model.searchTranslationRules();
    int next = 0;
    for (auto _ : benchState) {
        const std::string query = kQueries[next++ % 2];
        const auto meaning = interpretSearchQuery(query, configuration, rules);
        const auto meaningRows = computeSearchRows(*entries, meaning.plan, {}, {}, nullptr, {}, true);
        const auto name = interpretSearchQuery(query, byName, rules);
        const auto nameRows = computeSearchRows(*entries, name.plan, {}, {}, nullptr, {}, false);
        benchmark::DoNotOptimize(meaningRows.rows.size() + nameRows.rows.size());
    }
    benchState.counters["sounds"] = static_cast<double>(benchState.range(0));
}
BENCHMARK(BM_RankingsAlone)
    ->Arg(100'000)
    ->Arg(250'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

} // namespace

int main(int argc, char** argv) {
    return zav::runBenchmarksInPrivateFolder(argc, argv);
}
