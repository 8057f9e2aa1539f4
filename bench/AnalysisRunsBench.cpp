// Listening to a large library: a cached run over 10,000 files whose cache is complete (no worker, no
// progress, no write), the listing it stands on, the analysis signature of 250,000 sounds with their
// waveforms, and the main queue's slices while a run builds the documents of 50,000 sounds.
#include "PrivateFolderBenchMain.h"
#include "model/AnalysisSignature.h"
#include "model/tasks/AnalysisTasks.h"
#include "model/tasks/CachedAnalysis.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace zav;
namespace fs = std::filesystem;

fs::path privateFolder(const std::string& prefix) {
    // mkdtemp writes the unique ending over the X's in this buffer, so the string must be writable
    // and holds the finished path afterwards.
    std::string pattern = (testRunFolder() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

// A library folder of `count` small files in 100 folders, and its complete cache, made once.
struct CachedLibrary {
    fs::path folder = privateFolder("analysis-library");
    // The cache gets a folder of its own, so it never appears in the listing of the library.
    fs::path cache = privateFolder("analysis-support") / "sound-measurements.plist";

    explicit CachedLibrary(int count) {
        for (int i = 0; i < count; ++i) {
            char rel[64];
            // Number 123 becomes "Pack 23/sound_00123.wav"; with 10,000 files each pack holds 100.
            std::snprintf(rel, sizeof rel, "Pack %02d/sound_%05d.wav", i % 100, i);
            const fs::path file = folder / rel;
            fs::create_directories(file.parent_path());
            // One byte is enough, as nothing here decodes the files: the worker of the cached run
            // is a lambda that returns 1.
            writeFileAtomically(file, "x");
        }
        AnalysisEntries entries;
        // The entries take their ids and signatures from a listing made after the files were
        // written, so a later listing of the untouched files yields matching ones and the cache
        // counts as complete.
        for (const auto& file : AnalysisCaches::listAudioFiles(folder)) {
            entries.emplace(file.id, AnalysisEntry{file.signature, nlohmann::json{{"s", 1.5}, {"c", 900.0}}});
        }
        AnalysisCaches::writeAnalysisCache(entries, folder, cache);
    }
};

// An atomic write puts a new file in the old one's place, which shows as another inode even when
// the bytes are equal. A file that cannot be examined gives 0.
ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

void BM_CachedRunWithCompleteCache(benchmark::State& state) {
    // Static because the benchmark library may call this function several times while it settles
    // on an iteration count; the 10,000 files are then written only once.
    static CachedLibrary library(10'000);
    ManualMainQueue queue;
    ThreadPool pool(4);
    // Atomic because the worker that counts here is meant for the pool's threads.
    std::atomic<int> workerCalls{0};
    int progressCalls = 0;
    const ino_t before = inodeOf(library.cache);
    std::size_t results = 0;
    for (auto _ : state) {
        CachedAnalysisRun run;
        run.folder = library.folder;
        run.cacheFile = library.cache;
        run.width = 4;
        run.home = &queue;
        run.workers = &pool.executor(TaskPriority::utility);
        run.progress = [&progressCalls](std::size_t, std::size_t) { ++progressCalls; };
        Job<CachedAnalysisResults> job =
            spawn(queue, runCachedAnalysis<int>(
                             std::move(run),
                             [&workerCalls](const fs::path&) -> std::optional<int> {
                                 ++workerCalls;
                                 return 1;
                             },
                             [](const int& value) {
                                 return nlohmann::json{{"n", value}};
                             }));
        // The run is driven from this thread: its work on the home queue advances only while
        // runUntil pumps the queue, for at most 60 seconds.
        queue.runUntil([&job] { return job.isDone(); }, std::chrono::seconds(60));
        results = job.result().size();
    }
    state.counters["results"] = static_cast<double>(results);
    // This counter and the next two should read 0. Any other value means the cache was not
    // accepted as complete, and the time is not that of a pure cache hit.
    state.counters["workerCalls"] = workerCalls.load();
    state.counters["progressCalls"] = progressCalls;
    state.counters["rewritten"] = inodeOf(library.cache) != before ? 1 : 0;
}
BENCHMARK(BM_CachedRunWithCompleteCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// The listing alone, to take from the run above.
void BM_ListTenThousandFiles(benchmark::State& state) {
    static CachedLibrary library(10'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalysisCaches::listAudioFiles(library.folder));
    }
}
BENCHMARK(BM_ListTenThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cache read alone.
void BM_ReadTenThousandEntries(benchmark::State& state) {
    static CachedLibrary library(10'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalysisCaches::readAnalysisCache(library.cache, library.folder));
    }
}
BENCHMARK(BM_ReadTenThousandEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<LibrarySnapshot::Item> itemsOf(std::size_t count) {
    std::vector<LibrarySnapshot::Item> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Number 123 becomes "Pack 23/Take 4/sound_123.wav".
        items[i].rel = "Pack " + std::to_string(i % 100) + "/Take " + std::to_string(i % 7) + "/sound_" +
                       std::to_string(i) + ".wav";
        // Pads each id to 64 characters: 42 becomes 62 times "a" followed by "42". The padding is
        // no digit, so two numbers never give the same id.
        items[i].id = std::string(64 - std::to_string(i).size(), 'a') + std::to_string(i);
        items[i].sizeKb = static_cast<std::int64_t>(i % 9000);
    }
    return items;
}

void BM_AnalysisSignature(benchmark::State& state) {
    const auto items = itemsOf(static_cast<std::size_t>(state.range(0)));
    PeaksByID peaks;
    for (const auto& item : items) {
        PeakSnapshot peak;
        peak.d = 1.25;
        peak.p.assign(90, 40);
        // One peak of 100 among 90 values of 40 moves with the size: item 9,001 has 1 KB, so its
        // peak is at position 1. Neighbouring sounds thus differ in their waveforms.
        peak.p[item.sizeKb % 90] = 100;
        peaks.emplace(item.id, std::move(peak));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(analysisSignature(items, peaks));
    }
}
BENCHMARK(BM_AnalysisSignature)->Arg(250'000)->Unit(benchmark::kMillisecond);

// The documents of a run over 50,000 sounds, built on the main queue in slices: the longest slice.
void BM_RunDocumentSlices(benchmark::State& state) {
    auto items = std::make_shared<const std::vector<LibrarySnapshot::Item>>(itemsOf(50'000));
    std::vector<double> durations;
    std::size_t slices = 0;
    for (auto _ : state) {
        ManualMainQueue queue;
        Job<std::vector<NativeAudioSearch::Document>> job =
            spawn(queue, AnalysisTasks::audioDocuments(items, "/Volumes/Sounds"));
        // Reset for each pass, so the "slices" counter describes the last run alone, whereas
        // `durations` gathers the slices of all runs.
        slices = 0;
        while (!job.isDone()) {
            const auto start = std::chrono::steady_clock::now();
            // Each call runs one piece of queued work, which is what counts as a slice. An empty
            // queue ends the loop, since an unfinished job would otherwise keep it spinning.
            if (!queue.runNext()) {
                break;
            }
            durations.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ++slices;
        }
        benchmark::DoNotOptimize(job.result().size());
    }
    // On a shared machine the longest slice is often a preemption; the 99th percentile shows the work.
    std::sort(durations.begin(), durations.end());
    state.counters["longestSliceMs"] = durations.empty() ? 0 : durations.back() * 1000;
    // The index rounds down and so stays inside the list: of 200 sorted slices it picks number
    // 198, counted from 0, and the median below picks number 100.
    state.counters["p99SliceMs"] = durations.empty() ? 0 : durations[durations.size() * 99 / 100] * 1000;
    state.counters["medianSliceMs"] = durations.empty() ? 0 : durations[durations.size() / 2] * 1000;
    state.counters["slices"] = static_cast<double>(slices);
}
BENCHMARK(BM_RunDocumentSlices)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
