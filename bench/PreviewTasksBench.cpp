// Previews through the model's real play task, with the tests' fake players:
// - 100 `playSound` calls in one main-queue turn over edited sounds whose render takes 50 ms: how many
//   results reach the model, and the main thread's CPU time per request (calls, the turns that follow
//   and the one preparation that goes through, render and channel copy excluded as they run on the pool);
// - the playback waveform cache: a hit (one attribute read, no decoding) against a miss that decodes a
//   10 s stereo file.

#include "TestSounds.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "model/PreviewTransport.h"
#include "model/tasks/NativeModelTasks.h"
#include "model/tasks/PreviewTasks.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRequests = 100;

// Makes a new, uniquely named folder under the test run's folder. `mkdtemp` writes the final name
// into `pattern`, which is then returned as the path.
fs::path makeFolder(const std::string& prefix) {
    std::string pattern = (zav::testRunFolder() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// Processor time of the calling thread alone, in seconds. Time spent asleep waiting for a render
// and work done on pool threads do not add to it.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Each round empties the render folder, issues all the requests without turning the queue, then
// turns it until the preparation settles. Leftover background work is drained outside the timed
// part, before the round's result is checked.
void BM_HundredPlaysInOneTurn(benchmark::State& benchState) {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    fakes.queue = &queue;
    const fs::path folder = makeFolder("preview-bench");
    const fs::path library = makeFolder("preview-bench-library");
    const fs::path renders = makeFolder("preview-bench-renders");
    auto services = fakes.services();
    zav::PreviewFolders previewFolders;
    previewFolders.renders = renders;
    previewFolders.peakFetch.temporaryFolder = makeFolder("preview-bench-temporary");
    // The folders are captured by value, so the factory holds its own copy whenever the model
    // calls it.
    services.makeTasks = [previewFolders](zav::LibraryModelContext& context) {
        return zav::NativeModelTasks::make(context, previewFolders);
    };
    auto model = zav::NativeLibraryModel::make(queue, std::move(services), folder);
    model->library().rootURLOverride = library;
    // The delay is long beside the calls themselves, so later requests arrive while an earlier
    // render can still be running.
    fakes.player->renderDelay = std::chrono::milliseconds(50);

    std::vector<zav::LibrarySnapshot::Item> items;
    // A gain of 3 dB saved for every sound makes each one an edited sound, which has to be
    // rendered before it plays.
    zav::NativeFXSettings louder;
    louder.gainDb = 3;
    for (int i = 0; i < kRequests; ++i) {
        const std::string rel = "Sound " + std::to_string(i) + ".wav";
        // 4,410 frames at 44,100 Hz make a tenth of a second of mono sound.
        zav::test_sounds::writeSound(library / rel, zav::test_sounds::sine(1, 4410, 44100, 440, 0.5f), 44100,
                                     SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const auto link = zav::NativeLibraryModel::Link::fromRelativePath(rel);
        zav::LibrarySnapshot::Item item;
        item.id = link.id;
        item.rel = link.rel;
        item.file = rel;
        items.push_back(item);
        model->setSavedEffects(item.id, louder);
    }
    model->content().setItems(items);

    int results = 0;
    // Counts change notices that arrive while a preview is ready, so a superseded request that
    // still reported its result would raise the count above one.
    model->onChange = [&] {
        if (model->previewPreparation().kind == zav::NativePreviewPreparation::Case::ready) {
            ++results;
        }
    };
    double mainSeconds = 0;
    std::int64_t rounds = 0;
    for (auto _ : benchState) {
        benchState.PauseTiming();
        // Removes the renders of earlier rounds, so that a round cannot find its file already
        // made.
        for (const auto& entry : fs::directory_iterator(renders)) {
            fs::remove(entry.path());
        }
        results = 0;
        benchState.ResumeTiming();

        const double before = threadSeconds();
        for (const auto& item : items) {
            model->playSound(item, false, false, std::nullopt, std::nullopt);
        }
        // Any state other than preparing ends the wait, a failure included; the check after the
        // drain tells a ready preview from a failed one.
        if (!queue.runUntil([&] {
                return model->previewPreparation().kind != zav::NativePreviewPreparation::Case::preparing;
            })) {
            benchState.SkipWithError("the last preview did not finish");
            break;
        }
        mainSeconds += threadSeconds() - before;
        ++rounds;

        benchState.PauseTiming();
        // Finished pool work can post to the queue, and a queue turn can start new pool work. The
        // two are drained in turn until the queue had nothing left to run.
        do {
            zav::ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
        // Exactly one result may arrive, and it must belong to the last sound requested; the 99
        // requests before it must stay silent.
        if (results != 1 ||
            model->previewPreparation() != zav::NativePreviewPreparation::ready(items.back().id)) {
            benchState.SkipWithError("not exactly one result reached the model");
            break;
        }
        benchState.ResumeTiming();
    }
    benchState.counters["results_per_round"] = results;
    // Averages over completed rounds only: 20 rounds are 2,000 requests, so 0.4 s of thread time
    // would read 0.2 ms. With no completed round it reports 0 instead of dividing by zero.
    benchState.counters["main_ms_per_request"] =
        rounds > 0 ? mainSeconds * 1000.0 / static_cast<double>(rounds * kRequests) : 0.0;
    benchState.counters["renders"] = static_cast<double>(fakes.player->renders().size());
    // The model is shut down first and the remaining work drained after it, while the queue, the
    // fakes and the `results` counter that `onChange` refers to still exist.
    model->shutDown();
    do {
        zav::ThreadPool::shared().waitUntilIdle();
    } while (queue.runPending() > 0);
}
BENCHMARK(BM_HundredPlaysInOneTurn)->Unit(benchmark::kMillisecond)->Iterations(20);

// A 10 s stereo file, measured by the cache's own loader.
struct WaveformFixture {
    fs::path file;
    WaveformFixture() {
        file = makeFolder("preview-bench-waveform") / "long.wav";
        // 441,000 frames at 44,100 Hz give the 10 seconds, in two channels of noise.
        zav::test_sounds::writeSound(file, zav::test_sounds::noise(2, 441'000, 0.5f), 44'100,
                                     SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }
};

void BM_WaveformCacheHit(benchmark::State& benchState) {
    static const WaveformFixture fixture;
    int loads = 0;
    // The loader counts its own calls, so the `loads` counter shows whether the timed lookups were
    // really hits: it stays at 1 if only the first lookup decoded.
    zav::NativePlaybackWaveformCache cache([&loads](const std::string& location, std::stop_token stop) {
        ++loads;
        return zav::loadPreviewPeaks(location, std::move(stop));
    });
    // This untimed first lookup fills the cache; without it the first iteration would include a
    // decode.
    if (!cache.peaks(fixture.file.string())) {
        benchState.SkipWithError("the file was not measured");
        return;
    }
    for (auto _ : benchState) {
        auto peaks = cache.peaks(fixture.file.string());
        benchmark::DoNotOptimize(peaks);
    }
    benchState.counters["loads"] = loads;
}
BENCHMARK(BM_WaveformCacheHit)->Unit(benchmark::kMicrosecond);

void BM_WaveformCacheMiss(benchmark::State& benchState) {
    static const WaveformFixture fixture;
    for (auto _ : benchState) {
        // A new cache in every iteration starts empty, so each lookup has to decode the file.
        // Building and destroying the cache is part of the measured time.
        zav::NativePlaybackWaveformCache cache([](const std::string& location, std::stop_token stop) {
            return zav::loadPreviewPeaks(location, std::move(stop));
        });
        auto peaks = cache.peaks(fixture.file.string());
        benchmark::DoNotOptimize(peaks);
    }
}
BENCHMARK(BM_WaveformCacheMiss)->Unit(benchmark::kMillisecond);

} // namespace
