// Sound FX edits: the pitch resampler, the effect chain and the render token of a large file.
#include "PrivateFolderBenchMain.h"
#include "platform/TestRun.h"
#include "player/FXEngineChain.h"
#include "player/FXRenderToken.h"
#include "player/FXRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <random>

namespace zav {
namespace {

constexpr double kRate = 48000;

FXChannels noise(std::size_t channels, std::size_t frames) {
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    FXChannels result(channels, std::vector<float>(frames));
    for (auto& channel : result) {
        for (float& sample : channel) {
            sample = uniform(generator);
        }
    }
    return result;
}

const FXChannels& minuteOfStereo() {
    static const FXChannels sound = noise(2, static_cast<std::size_t>(60 * kRate));
    return sound;
}

// Pitch +3 on 60 s of 48 kHz stereo: the whole resampling step of a render.
void BM_PitchUpThreeOnAMinuteOfStereo(benchmark::State& state) {
    const FXChannels& input = minuteOfStereo();
    const double ratio = std::exp2(3.0 / 12);
    const auto outputFrames =
        static_cast<std::size_t>(std::ceil(static_cast<double>(input[0].size()) / ratio));
    for (auto _ : state) {
        benchmark::DoNotOptimize(resampleForPitch(input, ratio, outputFrames));
    }
    state.counters["xRealTime"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PitchUpThreeOnAMinuteOfStereo)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Speed 1.5 with the hall and the echo on the same minute.
void BM_SpeedHallAndEchoOnAMinuteOfStereo(benchmark::State& state) {
    NativeFXSettings settings;
    settings.speed = 1.5;
    settings.room = "hall";
    settings.echo = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderFXEngineChain(minuteOfStereo(), settings, kRate));
    }
    state.counters["xRealTime"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpeedHallAndEchoOnAMinuteOfStereo)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The token of a 1 GiB file: its attributes are read, never its bytes.
void BM_TokenOfAGibibyteFile(benchmark::State& state) {
    const auto file = testRunFolder() / "large.wav";
    { std::ofstream out(file, std::ios::binary); }
    std::filesystem::resize_file(file, std::uintmax_t{1} << 30);
    NativeFXSettings settings;
    settings.pitch = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fxRenderToken(file, settings, SoundRegion{0.5, 1.25}));
    }
}
BENCHMARK(BM_TokenOfAGibibyteFile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zav
