// Save to Downloads of 1,500 small files from the quick search panel: the copies run off the main
// thread, so what counts is the longest single stretch of main-thread work (the start, which asks for
// the files, and the report when the copies are done), next to the whole save's wall time. The start
// includes the fake model's answer of 1,500 file paths, standing in for the model's own.
#include "QuickSearchBenchSetup.h"
#include "model/QuickSearchLog.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"
#include "quicksearch/NativeQuickSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace zav {
namespace {

// Lays the source files down once, then saves them round after round, with this thread acting as
// the main thread: it starts each save and runs by hand what reaches the queue. The locals are
// declared so that the search, which holds pointers to the queue and the pool's executor, is
// destroyed before both.
void BM_SaveToDownloads(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path root = testRunFolder() / "quick-save";
    std::filesystem::create_directories(root / "Library");
    std::vector<LibrarySnapshot::Item> sounds;
    LibrarySending::Paths paths;
    const std::string bytes(4096, 'x');
    for (std::size_t i = 0; i < count; ++i) {
        LibrarySnapshot::Item sound;
        sound.id = "sound-" + std::to_string(i);
        sound.file = "Hit " + std::to_string(i) + ".wav";
        paths[sound.id] = root / "Library" / sound.file;
        std::ofstream(paths[sound.id], std::ios::binary) << bytes;
        sounds.push_back(std::move(sound));
    }

    ManualMainQueue queue;
    ThreadPool pool(2);
    BenchQuickState stored;
    QuickSearchModel model;
    stored.wire(model);
    NativeQuickSearch search(model, std::make_unique<BenchQuickDesktop>(false));
    search.sendQueue = &queue;
    search.copyExecutor = &pool.executor(TaskPriority::userInitiated);
    // Copies the whole map at each call, and that copy counts towards the start. The map is
    // captured by reference, so it has to outlive the search.
    search.sending.dragFileURLs = [&paths](const QuickSearchSendModel::Items&) {
        return std::optional(paths);
    };
    int round = 0;
    std::filesystem::path downloads;
    // Reads `downloads` at the time of the call, so changing that variable is enough to send the
    // next round to another folder.
    search.sending.downloadsFolder = [&downloads] { return downloads; };

    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    Clock::duration longestStart{};
    std::vector<double> starts;
    for (auto _ : state) {
        state.PauseTiming();
        // Round 0 writes to "Downloads 0", round 1 to "Downloads 1": no round meets names left by
        // another.
        downloads = root / ("Downloads " + std::to_string(round++));
        std::filesystem::create_directories(downloads);
        state.ResumeTiming();

        bool finished = false;
        std::size_t written = 0;
        const auto start = Clock::now();
        search.quickSaveToDownloads(sounds, [&](std::vector<std::filesystem::path> files) {
            written = files.size();
            finished = true;
        });
        longestStart = std::max(longestStart, Clock::now() - start);
        starts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        longest = std::max(longest, longestStart);
        // A queued task runs on this thread and is timed by itself, so waiting for the copies is
        // yielded away and never counts as a stall. With a start of 3 ms and steps of 1 and 5 ms,
        // `longest` ends at 5 and `longestStart` at 3. The loop must also not be left before
        // `finished` is set, because the callback writes to locals of this round.
        while (!finished) {
            const auto step = Clock::now();
            if (queue.runNext()) {
                longest = std::max(longest, Clock::now() - step);
            } else {
                std::this_thread::yield();
            }
        }
        if (written != count) {
            state.SkipWithError("not every file was copied");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove_all(downloads);
        state.ResumeTiming();
    }
    state.counters["longest_main_stall_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["longest_start_ms"] = std::chrono::duration<double, std::milli>(longestStart).count();
    if (!starts.empty()) {
        // Only the middle element has to be in its place, so no full sort is needed. Five starts
        // give index 2; four also give index 2, the upper of the two middle values.
        std::nth_element(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2),
                         starts.end());
        state.counters["median_start_ms"] = starts[starts.size() / 2];
    }
    // The pool must be done before the locals its work may use go out of scope.
    pool.waitUntilIdle();
    QuickSearchLog::flush();
}
BENCHMARK(BM_SaveToDownloads)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
