// The Studio session's mix-down and shared signal routines.
//
// - The remix of a 60 s sound of 32 layers of 10 s each, with effects on some and a loudness target:
//   cold (an empty processed cache: every layer shaped and processed) and warm (the cache of the last
//   mix-down, as after moving or re-levelling a layer). Goal: warm under 50 ms.
// - The hit time of 600 s of stereo audio. Goal: under 60 ms.
// - Waveform peaks of 600 s in 120 columns. Goal: under 10 ms.
// - The memory a 256-layer, 600 s sound holds in the session: its renders, processed cache, whole-layer
//   mono and mix, and the process's peak resident size, as counters of one run.

#include "composition/model/StudioEffect.h"
#include "studio/session/StudioMixDown.h"
#include "studio/session/StudioSignalRoutines.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sys/resource.h>

namespace {

using zav::StudioAudio;
using zav::StudioLayer;
using zav::StudioMix;
using zav::StudioRenders;
using Output = zav::StudioRenderer::Output;

StudioAudio noiseRender(std::size_t frames, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> draw(-0.3f, 0.3f);
    auto output = std::make_shared<Output>();
    output->left.resize(frames);
    output->right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float envelope = std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(frames));
        output->left[i] = draw(generator) * envelope;
        output->right[i] = draw(generator) * envelope;
    }
    output->body = static_cast<std::int64_t>(frames);
    return output;
}

struct BenchSound {
    StudioMix mix;
    StudioRenders renders;
};

// `layers` layers of `seconds` each, spread evenly over `span` seconds; every fourth with a fade and a
// pan, every eighth with an echo.
BenchSound benchSound(std::size_t layers, double seconds, double span, bool target) {
    BenchSound sound;
    sound.mix.name = "Bench";
    sound.mix.compositionDuration = span;
    if (target) {
        sound.mix.loudness = -14;
    }
    const auto frames = static_cast<std::size_t>(seconds * 48000);
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound.length = seconds;
        layer.offset = (span - seconds) * static_cast<double>(i) /
                       static_cast<double>(std::max<std::size_t>(layers - 1, 1));
        if (i % 4 == 0) {
            layer.fadeIn = 0.05;
            layer.pan = 0.4;
        }
        if (i % 8 == 0) {
            layer.effects.push_back(zav::StudioEffect::make(zav::StudioEffect::Kind::echo));
        }
        sound.renders[layer.id] = noiseRender(frames, static_cast<std::uint32_t>(i + 1));
        sound.mix.layers.push_back(std::move(layer));
    }
    return sound;
}

void BM_MixDownCold(benchmark::State& state) {
    const BenchSound sound = benchSound(32, 10, 60, true);
    for (auto _ : state) {
        auto result = zav::mixDownStudioMix(sound.mix, sound.renders, {});
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_MixDownCold)->Unit(benchmark::kMillisecond);

void BM_MixDownWarm(benchmark::State& state) {
    BenchSound sound = benchSound(32, 10, 60, true);
    const auto cache = zav::mixDownStudioMix(sound.mix, sound.renders, {}).processed;
    sound.mix.layers[3].offset += 0.5; // moved: no layer is processed again
    for (auto _ : state) {
        auto result = zav::mixDownStudioMix(sound.mix, sound.renders, cache);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_MixDownWarm)->Unit(benchmark::kMillisecond);

void BM_HitTime600s(benchmark::State& state) {
    const auto audio = noiseRender(600 * 48000, 7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zav::findHitTime(audio->left, audio->right));
    }
}
BENCHMARK(BM_HitTime600s)->Unit(benchmark::kMillisecond);

void BM_StereoPeaks600s(benchmark::State& state) {
    const auto audio = noiseRender(600 * 48000, 9);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zav::stereoPeaks(audio->left, audio->right, 0, 120));
    }
}
BENCHMARK(BM_StereoPeaks600s)->Unit(benchmark::kMillisecond);

double peakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double stereoMB(const Output& output) {
    return static_cast<double>((output.left.size() + output.right.size()) * sizeof(float)) /
           (1024.0 * 1024.0);
}

// Layers of 10 s: the renders the session keeps are of this order whatever the recipe.
void BM_Memory256Layers600s(benchmark::State& state) {
    for (auto _ : state) {
        const double before = peakResidentMB();
        const BenchSound sound = benchSound(256, 10, 600, true);
        auto result = zav::mixDownStudioMix(sound.mix, sound.renders, {});
        double renders = 0;
        for (const auto& [id, audio] : sound.renders) {
            renders += stereoMB(*audio);
        }
        double processed = 0;
        for (const auto& [id, entry] : result.processed) {
            processed += entry.output.get() == sound.renders.at(id).get() ? 0.0 : stereoMB(*entry.output);
        }
        double mono = 0;
        for (const auto& [id, samples] : result.wholeMono) {
            mono += static_cast<double>(samples->size() * sizeof(float)) / (1024.0 * 1024.0);
        }
        state.counters["renders_MB"] = renders;
        state.counters["processed_MB"] = processed;
        state.counters["whole_mono_MB"] = mono;
        state.counters["mix_MB"] = result.mix ? stereoMB(*result.mix) : 0.0;
        state.counters["peak_rss_MB"] = peakResidentMB();
        state.counters["peak_rss_growth_MB"] = peakResidentMB() - before;
    }
}
BENCHMARK(BM_Memory256Layers600s)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
