// The variation files writer: 10 variations of a 10 s sound of 16 synthesized layers, written as WAV
// files. Reported against real time: seconds of sound written per second of work (the "realtime"
// counter; above 1 is faster than playing them).

#include "PrivateFolderBenchMain.h"

#include "composition/engine/StudioVariationFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

// 16 layers of 1 to 4 s spread over 10 s, each a different tone with a room, punch and a pitch sweep.
zav::StudioMix benchMix() {
    zav::StudioMix mix;
    mix.name = "Bench";
    for (int i = 0; i < 16; ++i) {
        zav::StudioLayer layer;
        zav::StudioSound& sound = layer.sound;
        sound.length = 1 + (i % 4);
        sound.character = static_cast<zav::StudioSound::Character>(i % 4);
        sound.tone = 0.3 + 0.04 * i;
        sound.space = i % 3 == 0 ? 0.3 : 0;
        sound.punch = i % 2 == 0 ? 0.4 : 0;
        sound.pitchKeys = {{0, 0.3 + 0.02 * i}, {0.5, 0.6}, {1, 0.4}};
        layer.offset = (10.0 - sound.length) * i / 15.0;
        layer.level = 0.5;
        mix.layers.push_back(std::move(layer));
    }
    return mix;
}

void BM_TenVariationFiles(benchmark::State& state) {
    const zav::StudioMix mix = benchMix();
    const std::map<std::string, zav::StudioSource> sources;
    const std::filesystem::path folder = zav::makeBenchFolder("variations");
    constexpr int kFiles = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zav::writeVariationFiles(mix, sources, kFiles, folder, "Bench"));
    }
    const double seconds = mix.audibleEnd() * kFiles;
    state.counters["realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TenVariationFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
