// The waveforms of Studio's tiles, as a first and a second launch of one build make them:
// - a first launch: every kind's and instrument's peaks rendered one at a time, and the card cache written
//   (the total, and the time per tile as a counter);
// - one tile's peaks alone, for the kinds and instruments in turn;
// - a second launch: every tile's peaks read from the cache (goal: under 50 ms), nothing rendered.

#include "PrivateFolderBenchMain.h"
#include "platform/ManualMainQueue.h"
#include "storage/app/ApplicationFolders.h"
#include "studio/session/StudioTilePeaks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using zav::StudioTilePeaks;

nlohmann::json benchBundle() {
    return {{"CFBundleIdentifier", "com.zavlib.mac"}, {"CFBundleVersion", "bench"}};
}

// One launch: loads, renders what is missing and writes the cache; answers how many tiles it rendered.
std::size_t launchTilePeaks(const std::filesystem::path& caches) {
    zav::ManualMainQueue main;
    zav::ManualMainQueue utility;
    StudioTilePeaks::Services services = StudioTilePeaks::catalogueServices(main, utility);
    services.bundleInfo = benchBundle();
    services.caches = caches;
    std::size_t rendered = 0;
    const auto render = [&rendered](const std::string& key) {
        ++rendered;
        return StudioTilePeaks::renderCatalogueTile(key);
    };
    services.render = render;
    StudioTilePeaks peaks(std::move(services));
    std::size_t handed = 0;
    peaks.onPeaks = [&handed](const std::string&, const StudioTilePeaks::Peaks&) { ++handed; };
    peaks.load();
    while (utility.runPending() + main.runPending() > 0) {
    }
    benchmark::DoNotOptimize(handed);
    return rendered;
}

void BM_FirstLaunchRendersEveryTile(benchmark::State& state) {
    const std::filesystem::path caches = zav::cachesFolder() / "first-launch";
    std::size_t tiles = 0;
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(caches);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        tiles = launchTilePeaks(caches);
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["ms_per_tile"] =
        tiles == 0 ? 0.0 : spent.count() / static_cast<double>(state.iterations()) / static_cast<double>(tiles);
}
BENCHMARK(BM_FirstLaunchRendersEveryTile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_OneTile(benchmark::State& state) {
    zav::ManualMainQueue main;
    zav::ManualMainQueue utility;
    const StudioTilePeaks::Services catalogue = StudioTilePeaks::catalogueServices(main, utility);
    std::vector<std::string> keys;
    for (const std::string& id : catalogue.instruments) {
        keys.push_back(StudioTilePeaks::kInstrumentPrefix + id);
    }
    keys.insert(keys.end(), catalogue.kinds.begin(), catalogue.kinds.end());
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StudioTilePeaks::renderCatalogueTile(keys[next]));
        next = (next + 1) % keys.size();
    }
}
BENCHMARK(BM_OneTile)->Unit(benchmark::kMillisecond);

void BM_SecondLaunchReadsTheCache(benchmark::State& state) {
    const std::filesystem::path caches = zav::cachesFolder() / "second-launch";
    launchTilePeaks(caches); // the first launch writes the cache
    std::size_t rendered = 0;
    for (auto _ : state) {
        rendered += launchTilePeaks(caches);
    }
    if (rendered != 0) {
        state.SkipWithError("a second launch rendered tiles");
    }
}
BENCHMARK(BM_SecondLaunchReadsTheCache)->Unit(benchmark::kMillisecond);

} // namespace
