// The next keystroke of the interactive search: entries and their table already made, a new query starts
// a run, and the time to its publication is measured (key, captured inputs, the ranking off the main
// thread, storing the rows). Beside it, the two rankings alone on the same entries, which is what the
// search engines take without the model, reading the entries alone (table 0) and the table (table 1);
// and the two queries one by one ("metal hits" has a word no sound holds, so it matches by typo). Last,
// whether the table answers every generated query as the entries do.
// 100,000 and 250,000 sounds, 50,000 of them with the user's tags.

#include "PrivateFolderBenchMain.h"
#include "SearchModelLibrary.h"
#include "platform/ThreadPool.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace zav;

// The processor time of the whole process (every thread) in milliseconds.
double processMilliseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

const char* const kQueries[] = {"metal hit", "metal hits"};
constexpr std::size_t kTagged = 50'000;

void BM_InteractiveRun(benchmark::State& benchState) {
    bench::SearchModelLibrary library(static_cast<std::size_t>(benchState.range(0)), {}, kTagged);
    auto& model = *library.model;
    library.finish(model.searchEntries());
    library.finish(model.searchTable());
    int next = 0;
    const double processBefore = processMilliseconds();
    double starting = 0; // the main thread's turn that starts the run
    for (auto _ : benchState) {
        const auto startedAt = std::chrono::steady_clock::now();
        model.setQuery(kQueries[next++ % 2]);
        const auto run = model.startInteractiveSearch(std::nullopt, true);
        starting +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt).count();
        library.finish(*run);
        library.queue.runPending(); // publication
        if (model.interactiveResults(std::nullopt, true, false) == nullptr) {
            benchState.SkipWithError("the run published nothing");
            break;
        }
    }
    benchState.counters["process_cpu_ms"] =
        (processMilliseconds() - processBefore) / static_cast<double>(benchState.iterations());
    benchState.counters["start_ms"] = starting / static_cast<double>(benchState.iterations());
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
    ->Iterations(30);

void BM_RankingsAlone(benchmark::State& benchState) {
    bench::SearchModelLibrary library(static_cast<std::size_t>(benchState.range(0)), {}, kTagged);
    auto& model = *library.model;
    const auto job = model.searchEntries();
    library.finish(job);
    const auto entries = job.result();
    const auto tableJob = model.searchTable();
    library.finish(tableJob);
    NativeSearchRankingEnvironment environment;
    environment.entries = entries;
    if (benchState.range(1) != 0) {
        environment.table = tableJob.result().get();
    }
    const NativeSearchConfiguration configuration = readSearchConfiguration(model.state(), model.catalog());
    NativeSearchConfiguration byName = configuration;
    byName.mode = "name";
    byName.columns = "name";
    const auto& rules = model.searchTranslationRules();
    int next = 0;
    for (auto _ : benchState) {
        const std::string query = kQueries[next++ % 2];
        const auto meaning = interpretSearchQuery(query, configuration, rules);
        const auto meaningRows =
            computeSearchRows(*entries, meaning.plan, {}, {}, nullptr, {}, true, {}, environment);
        const auto name = interpretSearchQuery(query, byName, rules);
        const auto nameRows =
            computeSearchRows(*entries, name.plan, {}, {}, nullptr, {}, false, {}, environment);
        benchmark::DoNotOptimize(meaningRows.rows.size() + nameRows.rows.size());
    }
    benchState.counters["sounds"] = static_cast<double>(benchState.range(0));
}
BENCHMARK(BM_RankingsAlone)
    ->ArgsProduct({{100'000, 250'000}, {0, 1}})
    ->ArgNames({"sounds", "table"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

// One query's ranking alone, over and over, at 250,000 sounds: entries alone (table 0) or the table.
void BM_OneQuery(benchmark::State& benchState) {
    bench::SearchModelLibrary library(250'000, {}, kTagged);
    library.finish(library.model->searchEntries());
    library.finish(library.model->searchTable());
    auto& model = *library.model;
    const auto entries = model.searchEntries().result();
    NativeSearchRankingEnvironment environment;
    environment.entries = entries;
    if (benchState.range(1) != 0) {
        environment.table = model.searchTable().result().get();
    }
    const NativeSearchConfiguration configuration = readSearchConfiguration(model.state(), model.catalog());
    const std::string query = kQueries[benchState.range(0)];
    const auto plan = interpretSearchQuery(query, configuration, model.searchTranslationRules()).plan;
    std::size_t rows = 0;
    const double processBefore = processMilliseconds();
    for (auto _ : benchState) {
        rows = computeSearchRows(*entries, plan, {}, {}, nullptr, {}, true, {}, environment).rows.size();
    }
    benchState.counters["process_cpu_ms"] =
        (processMilliseconds() - processBefore) / static_cast<double>(benchState.iterations());
    benchState.SetLabel(query);
    benchState.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OneQuery)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"query", "table"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// One query of each kind people type, ranked the way the model ranks a keystroke (the configured mode,
// from the table and the shared entry list) at 250,000 sounds, on 1 and on 8 threads: the ranking runs on
// one thread of a pool of that many, whose other threads are all that help it.
struct QueryKind {
    const char* kind;
    const char* query;
};
const QueryKind kQueryKinds[] = {
    {"two common words", "metal door"},
    {"a rare word", "dragon"},
    {"a typo", "heavy explosoin"},
    {"a prefix", "metal do"},
    {"one letter", "m"},
    {"a translated word", "carro"},
    {"a quoted phrase", "\"glass bottle\""},
    {"a tag", "cinematic"},
};

void BM_QueryKind(benchmark::State& benchState) {
    static bench::SearchModelLibrary library(250'000, {}, kTagged);
    auto& model = *library.model;
    library.finish(model.searchEntries());
    library.finish(model.searchTable());
    const auto entries = model.searchEntries().result();
    const auto table = model.searchTable().result();
    const auto threads = static_cast<std::size_t>(benchState.range(1));
    ThreadPool pool(threads);
    NativeSearchRankingEnvironment environment;
    environment.pool = &pool;
    environment.processors = threads;
    environment.entries = entries;
    environment.table = table.get();
    const NativeSearchConfiguration configuration = readSearchConfiguration(model.state(), model.catalog());
    const QueryKind& kind = kQueryKinds[benchState.range(0)];
    const auto& rules = model.searchTranslationRules();
    std::size_t rows = 0;
    // The ranking thread's time in all and inside parallel loops, in nanoseconds.
    std::uint64_t total = 0;
    std::uint64_t parallel = 0;
    // One ranking, run on one of the pool's threads so that the pool's threads are all that work; its
    // time on that thread is added to `total` and `parallel` when `counted`.
    const auto rankOnce = [&](bool counted) {
        std::promise<void> done;
        pool.post(TaskPriority::userInitiated, [&] {
            const auto startedAt = std::chrono::steady_clock::now();
            const std::uint64_t parallelBefore = ThreadPool::parallelForThreadNanoseconds();
            // Interpreted per keystroke, as the model's run does.
            const auto plan = interpretSearchQuery(kind.query, configuration, rules).plan;
            rows = computeSearchRows(*entries, plan, {}, {}, nullptr, {}, true, {}, environment).rows.size();
            if (counted) {
                parallel += ThreadPool::parallelForThreadNanoseconds() - parallelBefore;
                total += static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                        std::chrono::steady_clock::now() - startedAt)
                                                        .count());
            }
            done.set_value();
        });
        done.get_future().wait();
    };
    // The pool is new: its threads' first rankings fault in the memory they allocate, which a keystroke
    // in the running program (whose pool has ranked before) never waits for.
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        rankOnce(false);
    }
    std::vector<double> times; // each ranking's wall time, for the median
    times.reserve(static_cast<std::size_t>(benchState.max_iterations));
    const double processBefore = processMilliseconds();
    for (auto _ : benchState) {
        const auto startedAt = std::chrono::steady_clock::now();
        rankOnce(true);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt).count());
    }
    benchState.counters["process_cpu_ms"] =
        (processMilliseconds() - processBefore) / static_cast<double>(benchState.iterations());
    // The share of the ranking's time spent outside parallel loops, which no other thread can take: on
    // one thread, the bound of the speed-up more threads can give is 1 / serial_fraction.
    // The ranking's own time on its thread, without the bench thread's hand-over and wake-up.
    benchState.counters["ranking_ms"] =
        static_cast<double>(total) / 1e6 /
        static_cast<double>(std::max<benchmark::IterationCount>(1, benchState.iterations()));
    benchState.counters["serial_fraction"] =
        total == 0 ? 0.0
                   : static_cast<double>(total - std::min(total, parallel)) / static_cast<double>(total);
    if (!times.empty()) {
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                         times.end());
        benchState.counters["median_ms"] = times[times.size() / 2];
    }
    benchState.SetLabel(std::string(kind.kind) + ": " + kind.query);
    benchState.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_QueryKind)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1, 8}})
    ->ArgNames({"kind", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

// The model's whole keystroke for a query of each kind at 250,000 sounds, as `BM_InteractiveRun`: the
// query alternates with itself and a blank after it, so that each keystroke starts a run of its own.
void BM_InteractiveRunKind(benchmark::State& benchState) {
    bench::SearchModelLibrary library(250'000, {}, kTagged);
    auto& model = *library.model;
    library.finish(model.searchEntries());
    library.finish(model.searchTable());
    const QueryKind& kind = kQueryKinds[benchState.range(0)];
    const std::string typed[] = {kind.query, std::string(kind.query) + " "};
    int next = 0;
    for (auto _ : benchState) {
        model.setQuery(typed[next++ % 2]);
        const auto run = model.startInteractiveSearch(std::nullopt, true);
        library.finish(*run);
        library.queue.runPending();
        if (model.interactiveResults(std::nullopt, true, false) == nullptr) {
            benchState.SkipWithError("the run published nothing");
            break;
        }
    }
    benchState.SetLabel(std::string(kind.kind) + ": " + kind.query);
}
BENCHMARK(BM_InteractiveRunKind)
    ->DenseRange(0, 7)
    ->ArgName("kind")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// Whether the table answers as the entries do over the benchmark library: 200 generated queries (and a
// few odd ones) in every mode and column choice, some sounds with meaning scores, each ranked from the
// entries alone and from the table. The run stops with an error at the first difference in the rows,
// their order, their reasons or any matched sound's reasons.
void BM_TableAnswersAsTheEntries(benchmark::State& benchState) {
    bench::SearchModelLibrary library(250'000, {}, kTagged);
    auto& model = *library.model;
    library.finish(model.searchEntries());
    library.finish(model.searchTable());
    const auto entries = model.searchEntries().result();
    const auto table = model.searchTable().result();
    NativeSearchRankingEnvironment plain;
    plain.entries = entries;
    NativeSearchRankingEnvironment withTable = plain;
    withTable.table = table.get();
    NativeSearchScores meaning;
    for (std::size_t i = 0; i < entries->size(); i += 37) {
        meaning[(*entries)[i].id()] = 0.1 + static_cast<double>(i % 11) / 15;
    }
    static const NativeSearchScores none;
    const NativeSearchConfiguration configuration = readSearchConfiguration(model.state(), model.catalog());
    const auto& rules = model.searchTranslationRules();
    const char* const modes[] = {"", "keyword", "name", "describe"};
    const char* const columns[] = {"all", "name", "tags", "category"};
    static std::string difference;
    std::size_t queries = 0;
    std::size_t rows = 0;
    for (auto _ : benchState) {
        std::size_t index = 0;
        for (const std::string& query : search_fixture::generatedQueries()) {
            NativeSearchPlan plan = interpretSearchQuery(query, configuration, rules).plan;
            if (const char* mode = modes[index % 4]; *mode != '\0') {
                plan.mode = mode;
            }
            plan.columns = columns[(index / 4) % 4];
            const NativeSearchScores& given = index % 5 == 0 ? meaning : none;
            ++index;
            const NativeSearchRows reference =
                computeSearchRows(*entries, plan, given, {}, nullptr, {}, true, {}, plain);
            const NativeSearchRows fromTable =
                computeSearchRows(*entries, plan, given, {}, nullptr, {}, true, {}, withTable);
            if (!(fromTable == reference) || !fromTable.matches || !reference.matches ||
                fromTable.matches->reasons != reference.matches->reasons) {
                difference = "the table answers \"" + query + "\" differently";
                benchState.SkipWithError(difference.c_str());
                return;
            }
            ++queries;
            rows += reference.rows.size();
        }
    }
    benchState.counters["queries"] = static_cast<double>(queries);
    benchState.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_TableAnswersAsTheEntries)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
