// The library model's search entries task over 50,000 sounds: one input per sound read on the main
// thread in slices of about 2 ms, then the entries built in parallel chunks off the main thread. Reports
// the whole task (start to value) and the longest time the main thread spent in one turn of it. Each run
// is for a new search metadata revision; the model's caches (pools, names) are warm. Turns are measured
// in wall time and in the main thread's own processor time (a loaded machine preempts the thread for
// longer than a slice).

#include "PrivateFolderBenchMain.h"
#include "SearchModelLibrary.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using namespace zav;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The calling thread's processor time in milliseconds.
double captureThreadMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_CaptureSearchEntries(benchmark::State& benchState) {
    bench::SearchModelLibrary library(static_cast<std::size_t>(benchState.range(0)));
    auto& model = *library.model;
    library.finish(model.searchEntries()); // warm: pools placed, caches filled
    double longestTurn = 0;
    double longestStart = 0;
    double longestTurnCPU = 0;
    double longestStartCPU = 0;
    int turns = 0;
    for (auto _ : benchState) {
        benchState.PauseTiming();
        // A new revision without a state save (the state writer's own turns are not the capture's).
        model.content().setPeaks(model.peaks());
        library.queue.runPending();
        benchState.ResumeTiming();

        const auto startedAt = Clock::now();
        const double startedCPU = captureThreadMilliseconds();
        const auto job = model.searchEntries();
        longestStart = std::max(longestStart, milliseconds(Clock::now() - startedAt));
        longestStartCPU = std::max(longestStartCPU, captureThreadMilliseconds() - startedCPU);
        while (!job.isDone()) {
            const auto turnStart = Clock::now();
            const double turnCPU = captureThreadMilliseconds();
            if (library.queue.runNext()) {
                longestTurn = std::max(longestTurn, milliseconds(Clock::now() - turnStart));
                longestTurnCPU = std::max(longestTurnCPU, captureThreadMilliseconds() - turnCPU);
                ++turns;
            } else {
                library.queue.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(0.001));
            }
        }
        benchmark::DoNotOptimize(job.result()->size());
    }
    benchState.counters["sounds"] = static_cast<double>(benchState.range(0));
    benchState.counters["longest_turn_ms"] = longestTurn;
    benchState.counters["start_ms"] = longestStart;
    benchState.counters["longest_turn_cpu_ms"] = longestTurnCPU;
    benchState.counters["start_cpu_ms"] = longestStartCPU;
    benchState.counters["turns_per_run"] =
        static_cast<double>(turns) / static_cast<double>(benchState.iterations());
}
BENCHMARK(BM_CaptureSearchEntries)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One edit of one sound through the model, as the tag field, the context menu and the pool board make
// it, until the next keystroke could see it: the edit, the main-queue turns it posted (handing the state
// save to the writer), the search entries of the new revision and the search table made from them. Then,
// apart, a ranking over the entries that must find the sound by a new tag. Edits: 0 adds a tag, 1 removes
// one (given, untimed, just before), 2 moves the sound to another pool. The model's caches are warm, the
// previous entries and table complete and the state saved once, as between two keystrokes of a running
// application (the first save after start makes the state's saved copy in slices).
enum class OneSoundEdit { addTag = 0, removeTag = 1, placeInPool = 2 };

void BM_TagChangeUntilEntries(benchmark::State& benchState) {
    bench::SearchModelLibrary library(static_cast<std::size_t>(benchState.range(0)));
    auto& model = *library.model;
    const auto edit = static_cast<OneSoundEdit>(benchState.range(1));
    library.finish(model.searchEntries());
    library.finish(model.searchTable());
    const NativeSearchConfiguration configuration = readSearchConfiguration(model.state(), model.catalog());
    const auto& rules = model.searchTranslationRules();
    const auto& items = model.content().items();
    const nlohmann::json pools = model.poolList();
    // The first save after start.
    model.addTag("zyqwarm", {items.front().id});
    library.queue.runPending();
    model.flushStateSaves();
    library.finish(model.searchEntries());
    library.finish(model.searchTable());
    library.queue.runPending();

    double ranking = 0;
    double editTime = 0;
    double posted = 0;
    double update = 0;
    double table = 0;
    double longest = 0;
    int next = 0;
    for (auto _ : benchState) {
        const int round = next++;
        const std::string id = items[static_cast<std::size_t>(round) * 7919 % items.size()].id;
        std::string tag = "zyqtag";
        for (int rest = round; rest > 0; rest /= 26) {
            tag += static_cast<char>('a' + rest % 26); // letters only: digits would be a word of their own
        }
        if (edit == OneSoundEdit::removeTag) {
            benchState.PauseTiming();
            model.addTag(tag, {id});
            library.queue.runPending();
            library.finish(model.searchEntries());
            library.finish(model.searchTable());
            library.queue.runPending();
            benchState.ResumeTiming();
        }
        const auto changedAt = Clock::now();
        switch (edit) {
        case OneSoundEdit::addTag:
            model.addTag(tag, {id});
            break;
        case OneSoundEdit::removeTag:
            model.removeTag(tag, {id});
            break;
        case OneSoundEdit::placeInPool:
            model.moveSoundsToPool(
                {id}, pools.at(static_cast<std::size_t>(round) % pools.size()).at(0).get<std::string>());
            break;
        }
        const auto postedAt = Clock::now();
        library.queue.runPending(); // what the edit posted: handing the state save to the writer
        const auto startedAt = Clock::now();
        const auto job = model.searchEntries();
        library.finish(job);
        const auto entries = job.result();
        const auto entriesAt = Clock::now();
        library.finish(model.searchTable());
        const auto tableAt = Clock::now();
        editTime += milliseconds(postedAt - changedAt);
        posted += milliseconds(startedAt - postedAt);
        update += milliseconds(entriesAt - startedAt);
        table += milliseconds(tableAt - entriesAt);
        longest = std::max(longest, milliseconds(tableAt - changedAt));

        benchState.PauseTiming();
        if (edit == OneSoundEdit::addTag) {
            const auto rankedAt = Clock::now();
            const auto meaning = interpretSearchQuery(tag, configuration, rules);
            const auto rows = computeSearchRows(*entries, meaning.plan, {}, {}, nullptr, {}, true);
            ranking = std::max(ranking, milliseconds(Clock::now() - rankedAt));
            if (rows.rows.empty() || rows.rows.front().id != id) {
                benchState.SkipWithError("the ranking did not find the new tag");
                break;
            }
        }
        library.queue.runPending(); // the save's report and whatever else the change posted
        benchState.ResumeTiming();
    }
    model.flushStateSaves();
    benchState.counters["sounds"] = static_cast<double>(benchState.range(0));
    benchState.counters["ranking_ms"] = ranking;
    // The mean of each step: the edit, the main-queue turns it posted, the entries task from its start to
    // its value, and the search table from the entries; and the longest whole way.
    const double runs = static_cast<double>(benchState.iterations());
    benchState.counters["edit_ms"] = editTime / runs;
    benchState.counters["posted_ms"] = posted / runs;
    benchState.counters["entries_ms"] = update / runs;
    benchState.counters["table_ms"] = table / runs;
    benchState.counters["longest_ms"] = longest;
}
BENCHMARK(BM_TagChangeUntilEntries)
    ->ArgsProduct({{250'000}, {0, 1, 2}})
    ->ArgNames({"sounds", "edit"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

} // namespace
