// One whole keystroke of library search over a synthetic library of 100,000 and 250,000 sounds
// (realistic names, pack, category and kind folders; 50,000 of them with the user's tags): the query read
// with the search settings (the translation rules kept, as the library model keeps them), then the ranking,
// scope and rows of computeSearchRows, with text matches only and with meaning and sound scores to fuse. Each
// run takes place on a pool of exactly 8, 2 or 1 threads (the keystroke itself runs on one of them); the
// rows it replaces are freed on the pool at low priority, as the model frees them. Also reports the memory
// the search entries take per sound.

#include "platform/ThreadPool.h"
#include "search/CatalogResource.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchRanking.h"

#include "../tests/search/SearchLibraryFixture.h"

#include <benchmark/benchmark.h>
#include <future>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zav;

struct RowsLibrary {
    std::vector<NativeSearchEntry> entries;
    double bytesPerEntry = 0;
};

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Built once per size and kept for every run.
const RowsLibrary& rowsLibrary(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<RowsLibrary>> libraries;
    auto& slot = libraries[count];
    if (!slot) {
        slot = std::make_unique<RowsLibrary>();
        std::vector<NativeSearchInput> inputs = search_fixture::makeInputs(count, 42);
        // Exactly 50,000 tagged sounds, spread over the library, with the fixture's own tag choices.
        constexpr std::size_t kTagged = 50'000;
        std::vector<std::vector<std::string>> tagLists;
        for (NativeSearchInput& input : inputs) {
            if (!input.savedTags.empty()) {
                tagLists.push_back(std::move(input.savedTags));
            }
            input.savedTags.clear();
        }
        const std::size_t step = std::max<std::size_t>(1, count / kTagged);
        for (std::size_t i = 0, tagged = 0; i < count && tagged < kTagged && !tagLists.empty();
             i += step, ++tagged) {
            inputs[i].savedTags = tagLists[tagged % tagLists.size()];
        }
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

const nlohmann::json& catalogue() {
    static const nlohmann::json loaded = loadCatalog();
    return loaded;
}

ThreadPool& poolFor(std::size_t threads) {
    // The keystroke runs on one of the pool's threads, and parallelFor uses the calling thread and the
    // pool's others: a pool of `threads` threads makes `threads` in all.
    static std::map<std::size_t, std::unique_ptr<ThreadPool>> pools;
    auto& pool = pools[threads];
    if (!pool) {
        pool = std::make_unique<ThreadPool>(threads);
    }
    return *pool;
}

// Runs `work` on one thread of `pool` and waits for it.
template <class Work>
auto onPool(ThreadPool& pool, Work work) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    pool.post(TaskPriority::userInitiated, [&task] { task(); });
    return result.get();
}

void runSearch(benchmark::State& benchState, const std::string& query, bool withScores) {
    const std::size_t count = static_cast<std::size_t>(benchState.range(0));
    const std::size_t threads = static_cast<std::size_t>(benchState.range(1));
    const RowsLibrary& lib = rowsLibrary(count);
    const nlohmann::json state = nlohmann::json::object();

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

    // The analysed sounds as the model shares them: one sorted list.
    const auto scope = SoundIDList::of(std::vector<std::string>(audioScope.begin(), audioScope.end()));
    ThreadPool& pool = poolFor(threads);
    NativeSearchRankingEnvironment environment;
    environment.pool = &pool;
    environment.processors = threads;
    std::size_t rows = 0;
    // The translation rules are built once and kept, as the library model keeps them.
    static const std::vector<NativeSearchTranslationRule> rules =
        translationRules(readSearchConfiguration(state, catalogue()).translations);
    std::size_t matched = 0;
    auto keystroke = [&] {
        return onPool(pool, [&] {
            const NativeSearchConfiguration configuration = readSearchConfiguration(state, catalogue());
            const NativeSearchPlan plan = interpretSearchQuery(query, configuration, rules).plan;
            auto result = std::make_shared<NativeSearchRows>(
                computeSearchRows(lib.entries, plan, meaning, NativeSearchSelection::neutral(),
                                  withScores ? &assessment : nullptr, *scope, true, {}, environment));
            benchmark::DoNotOptimize(result->rows.size());
            matched = result->matches ? result->matches->entries.size() : 0;
            const std::size_t shown = result->rows.size();
            // The rows a keystroke replaces are freed on the pool, as the library model frees them.
            pool.post(TaskPriority::utility, [held = std::move(result)]() mutable { held.reset(); });
            return shown;
        });
    };
    // A user types many keystrokes: each pool thread the keystroke may run on has already served some,
    // so its allocator holds the memory a keystroke takes instead of asking the system for fresh pages
    // (which costs several milliseconds on a virtual machine).
    for (std::size_t served = 0; served < 3 * threads; ++served) {
        keystroke();
        pool.waitUntilIdle();
    }
    for (auto _ : benchState) {
        rows = keystroke();
        // Keystrokes come tens of milliseconds apart at the fastest: the replaced rows are freed by then.
        benchState.PauseTiming();
        pool.waitUntilIdle();
        benchState.ResumeTiming();
    }
    benchState.counters["rows"] = static_cast<double>(rows);
    benchState.counters["matched"] = static_cast<double>(matched);
    benchState.counters["bytes_per_entry"] = lib.bytesPerEntry;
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
        for (const std::int64_t threads : {8, 2, 1}) {
            benchmark->Args({count, threads});
        }
    }
    // A fixed count, so that every size gets several keystrokes however slow one is; the CPU time is the
    // whole process's, every thread of the pool included.
    benchmark->ArgNames({"entries", "threads"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Iterations(8);
}

} // namespace

BENCHMARK(BM_SearchRowsTwoWords)->Apply(sizes);
BENCHMARK(BM_SearchRowsTwoWordsWithMeaningAndSound)->Apply(sizes);
BENCHMARK(BM_SearchRowsTwoWordsNarrow)->Apply(sizes);
BENCHMARK(BM_SearchRowsTwoWordsWithTypo)->Apply(sizes);
