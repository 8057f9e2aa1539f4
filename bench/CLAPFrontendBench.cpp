// The sound-search front end and models: one ten-second window through the log-mel front end (goal:
// under 10 ms on one core), the audio model on its features, and a description through the tokenizer
// and the text model. Uses the model folder the build generates.

#include "platform/CompiledModel.h"
#include "search/AudioSearchModelFolder.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

std::filesystem::path modelFolder() {
    const auto folder = zav::audioSearchModelFolder();
    if (!folder) {
        throw std::runtime_error("the sound-search model folder is missing (build zav_audio_search_model)");
    }
    return *folder;
}

std::vector<float> noiseWindow(std::size_t count) {
    std::mt19937 generator(42);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(count);
    for (float& sample : samples) {
        sample = uniform(generator);
    }
    return samples;
}

void BM_FrontendTenSecondWindow(benchmark::State& state) {
    const zav::NativeCLAPFrontend frontend(modelFolder() / "mel-slaney.f32");
    const std::vector<float> samples = noiseWindow(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<float> features = frontend.features(samples);
        benchmark::DoNotOptimize(features.data());
    }
    state.SetItemsProcessed(state.iterations());
}
// A full window, and a one-second sound that is repeated to fill it.
BENCHMARK(BM_FrontendTenSecondWindow)->Arg(480'000)->Arg(48'000)->Unit(benchmark::kMillisecond);

void BM_AudioModelPredict(benchmark::State& state) {
    const std::filesystem::path folder = modelFolder();
    const zav::NativeCLAPFrontend frontend(folder / "mel-slaney.f32");
    const zav::CompiledModel model = zav::CompiledModel::load(folder / "clap-audio.mlmodelc");
    zav::ModelFeatures inputs;
    inputs.emplace("features", zav::MultiArray{{1, 1, 1001, 64}, frontend.features(noiseWindow(480'000))});
    for (auto _ : state) {
        zav::ModelFeatures outputs = model.predict(inputs);
        benchmark::DoNotOptimize(outputs);
    }
}
BENCHMARK(BM_AudioModelPredict)->Unit(benchmark::kMillisecond);

void BM_TextEmbedding(benchmark::State& state) {
    const std::filesystem::path folder = modelFolder();
    const zav::CompiledModel model = zav::CompiledModel::load(folder / "clap-text.mlmodelc");
    zav::NativeCLAPTokenizer tokenizer(folder);
    for (auto _ : state) {
        auto [ids, mask] = tokenizer.encode("a high bright whistle over low rumbling wind");
        zav::ModelFeatures inputs;
        inputs.emplace("ids", zav::MultiArray{{1, 77}, std::move(ids)});
        inputs.emplace("mask", zav::MultiArray{{1, 77}, std::move(mask)});
        zav::ModelFeatures outputs = model.predict(inputs);
        benchmark::DoNotOptimize(outputs);
    }
}
BENCHMARK(BM_TextEmbedding)->Unit(benchmark::kMicrosecond);

} // namespace
