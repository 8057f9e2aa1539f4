// One keystroke of library search: computeSearchRows for a two-word query over a synthetic library of
// 100,000 and 250,000 sounds (realistic names, pack, category and kind folders, tags), on 8 and on 2
// threads, with text matches only and with meaning and sound scores to fuse. Also reports the memory
// the search entries take per sound.

#include "platform/ThreadPool.h"
#include "search/CatalogResource.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchRanking.h"

#include "../tests/search/SearchLibraryFixture.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zav;

struct Library {
    std::vector<NativeSearchEntry> entries;
    double bytesPerEntry = 0;
};

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Built once per size and kept for every run.
const Library& library(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<Library>> libraries;
    auto& slot = libraries[count];
    if (!slot) {
        slot = std::make_unique<Library>();
        std::vector<NativeSearchInput> inputs = search_fixture::makeInputs(count, 42);
        const NativeSearchCatalog catalog = search_fixture::catalog();
        NativeSearchEntryBuild build;
        build.pool = &ThreadPool::shared();
        const std::size_t before = heapInUse();
        slot->entries = makeSearchEntries(inputs, catalog, build);
        const std::size_t after = heapInUse();
        slot->bytesPerEntry = static_cast<double>(after - before) / static_cast<double>(count);
    }
    return *slot;
}

NativeSearchPlan interpreted(const std::string& query) {
    static const NativeSearchConfiguration configuration =
        readSearchConfiguration(nlohmann::json::object(), loadCatalog());
    return interpretSearchQuery(query, configuration).plan;
}

ThreadPool& poolFor(std::size_t threads) {
    // parallelFor runs on the pool and the calling thread: threads - 1 workers make `threads` in all.
    static std::map<std::size_t, std::unique_ptr<ThreadPool>> pools;
    auto& pool = pools[threads];
    if (!pool) {
        pool = std::make_unique<ThreadPool>(threads > 1 ? threads - 1 : 1);
    }
    return *pool;
}

void runSearch(benchmark::State& state, const std::string& query, bool withScores) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::size_t threads = static_cast<std::size_t>(state.range(1));
    const Library& lib = library(count);
    const NativeSearchPlan plan = interpreted(query);

    NativeSearchScores meaning;
    NativeAudioSearch::Assessment assessment;
    std::unordered_set<std::string> audioScope;
    if (withScores) {
        // What the indexes answer: meaning scores for the best thousand documents, a z-score for every
        // sound the audio index scored, and a few standing sounds.
        for (std::size_t i = 0; i < lib.entries.size(); ++i) {
            const std::string& id = lib.entries[i].id();
            audioScope.insert(id);
            assessment.z[id] = static_cast<double>((i * 7919) % 1000) / 200.0 - 1.0;
            if (i % 97 == 0 && meaning.size() < 1000) {
                meaning[id] = 0.2 + static_cast<double>(i % 50) / 100.0;
            }
            if (i % 1999 == 0) {
                assessment.standing[id] = 2.5 + static_cast<double>(i % 7);
            }
        }
    }

    NativeSearchRankingEnvironment environment;
    environment.pool = &poolFor(threads);
    environment.processors = threads;
    std::size_t rows = 0;
    for (auto _ : state) {
        const NativeSearchRows result =
            computeSearchRows(lib.entries, plan, meaning, NativeSearchSelection::neutral(),
                              withScores ? &assessment : nullptr, audioScope, true, {}, environment);
        rows = result.rows.size();
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["bytes_per_entry"] = lib.bytesPerEntry;
}

void BM_SearchRowsTwoWords(benchmark::State& state) {
    runSearch(state, "metal door", false);
}

void BM_SearchRowsTwoWordsWithMeaningAndSound(benchmark::State& state) {
    runSearch(state, "metal door", true);
}

void BM_SearchRowsTwoWordsNarrow(benchmark::State& state) {
    runSearch(state, "dog growl", false);
}

void BM_SearchRowsTwoWordsWithTypo(benchmark::State& state) {
    runSearch(state, "heavy explosoin", false);
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t count : {100'000, 250'000}) {
        for (const std::int64_t threads : {8, 2}) {
            benchmark->Args({count, threads});
        }
    }
    benchmark->ArgNames({"entries", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_SearchRowsTwoWords)->Apply(sizes);
BENCHMARK(BM_SearchRowsTwoWordsWithMeaningAndSound)->Apply(sizes);
BENCHMARK(BM_SearchRowsTwoWordsNarrow)->Apply(sizes);
BENCHMARK(BM_SearchRowsTwoWordsWithTypo)->Apply(sizes);

BENCHMARK_MAIN();
