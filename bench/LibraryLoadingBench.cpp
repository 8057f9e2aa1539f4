// Taking a scanned library of 250,000 sounds with their waveforms (90 heights each): the items and their
// lookups replace the old, the derived state is reset, the waveforms are taken, the selection pruned, the
// summary written and the analysis signature computed. Each run takes a fresh copy of the scan's result
// (made outside the timing) and replaces the library of the run before.
// - BM_ApplyLibrarySnapshot: everything on the calling thread, in one piece (the main thread's whole wait
//   when a library is taken that way).
// - BM_TakeLibrary: as a finished scan is taken: prepared on the shared pool, then handed over on the main
//   queue. Time is the whole intake; `longest_main_ms` is the longest single piece of main-queue work
//   (goal: at most 16 ms; `longest_main_cpu_ms` the processor time of the longest working one),
//   `longest_after_ms` the longest piece of the work the intake set off (analysis,
//   warm-up) until the queue stays idle for 100 ms.

#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include "PrivateFolderBenchMain.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <time.h>

namespace {

namespace fs = std::filesystem;

constexpr int kLoadedSounds = 250'000;

// The calling thread's own processor time: on a loaded machine a piece of main-queue work can wait for a
// processor for longer than it works.
std::chrono::nanoseconds threadTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

fs::path makeFolder(const char* name) {
    std::string pattern = (zav::testRunFolder() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

zav::LibraryScanResult makeResult(const fs::path& root) {
    zav::LibraryScanResult result;
    result.library.root = root.string();
    result.library.items.reserve(kLoadedSounds);
    for (int i = 0; i < kLoadedSounds; ++i) {
        const std::string pack = "Pack " + std::to_string(i / 500);
        const std::string name = "Sound effect number " + std::to_string(i);
        const std::string rel = pack + "/" + name + ".wav";
        zav::LibrarySnapshot::Item item;
        item.id = zav::NativeLibraryModel::Link::fromRelativePath(rel).id;
        item.name = name;
        item.file = name + ".wav";
        item.pack = pack;
        item.category = pack;
        item.rel = rel;
        item.sizeKb = 100 + i % 900;
        zav::PeakSnapshot peaks{1.5 + (i % 7), 48000, 1, std::vector<std::uint8_t>(90), std::nullopt};
        for (int slice = 0; slice < 90; ++slice) {
            peaks.p[static_cast<std::size_t>(slice)] = static_cast<std::uint8_t>(1 + (i + slice) % 100);
        }
        result.peaks.emplace(item.id, std::move(peaks));
        result.library.items.push_back(std::move(item));
        if (i % 500 == 0) {
            result.library.packs.push_back(pack);
        }
    }
    result.library.total = kLoadedSounds;
    return result;
}

void BM_ApplyLibrarySnapshot(benchmark::State& benchState) {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    auto model = zav::NativeLibraryModel::make(queue, fakes.services(), makeFolder("loading-bench-state"));
    const fs::path library = makeFolder("loading-bench-library");
    model->library().rootURLOverride = library;
    const zav::LibraryScanResult result = makeResult(library);
    model->setSelection({result.library.items[10].id, "gone"}, {result.library.items[10].id, "gone"});
    for (auto _ : benchState) {
        benchState.PauseTiming();
        zav::LibraryScanResult copy = result;
        benchState.ResumeTiming();
        model->applyLibrarySnapshot(std::move(copy));
    }
    if (model->items().size() != static_cast<std::size_t>(kLoadedSounds)) {
        benchState.SkipWithError("the library was not taken");
    }
    benchState.counters["sounds"] = kLoadedSounds;
    model->shutDown();
}
BENCHMARK(BM_ApplyLibrarySnapshot)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TakeLibrary(benchmark::State& benchState) {
    using Clock = std::chrono::steady_clock;
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    auto model = zav::NativeLibraryModel::make(queue, fakes.services(), makeFolder("taking-bench-state"));
    const fs::path library = makeFolder("taking-bench-library");
    model->library().rootURLOverride = library;
    const zav::LibraryScanResult result = makeResult(library);
    model->setSelection({result.library.items[10].id, "gone"}, {result.library.items[10].id, "gone"});
    Clock::duration longest{};
    Clock::duration followUp{};
    std::chrono::nanoseconds longestWorking{};
    for (auto _ : benchState) {
        benchState.PauseTiming();
        zav::LibraryScanResult copy = result;
        benchState.ResumeTiming();
        const auto job = model->takeLibrary(std::move(copy));
        // The main queue runs each piece of work as it arrives; between pieces it is free.
        while (!job.isDone()) {
            const auto start = Clock::now();
            const auto startWorking = threadTime();
            if (queue.runNext()) {
                longest = std::max(longest, Clock::now() - start);
                longestWorking = std::max(longestWorking, threadTime() - startWorking);
            } else {
                std::this_thread::yield();
            }
        }
        // What taking it set off on the main queue (analysis, warm-up), until the queue has been idle for
        // 100 ms: not part of the intake's time; its longest piece is reported on its own.
        benchState.PauseTiming();
        auto idleSince = Clock::now();
        while (Clock::now() - idleSince < std::chrono::milliseconds(100)) {
            const auto start = Clock::now();
            if (queue.runNext()) {
                followUp = std::max(followUp, Clock::now() - start);
                idleSince = Clock::now();
            } else {
                std::this_thread::yield();
            }
        }
        benchState.ResumeTiming();
    }
    if (model->items().size() != static_cast<std::size_t>(kLoadedSounds)) {
        benchState.SkipWithError("the library was not taken");
    }
    benchState.counters["sounds"] = kLoadedSounds;
    benchState.counters["longest_main_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    benchState.counters["longest_main_cpu_ms"] =
        std::chrono::duration<double, std::milli>(longestWorking).count();
    benchState.counters["longest_after_ms"] = std::chrono::duration<double, std::milli>(followUp).count();
    model->shutDown();
}
BENCHMARK(BM_TakeLibrary)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
