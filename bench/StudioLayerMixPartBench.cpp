// One layer's part of the mix over the longest sound: 600 s of stereo ducked under another layer and
// shaped by level keys (goal: at most 150 ms at -O2).
#include "composition/engine/StudioLayerMixPart.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace zav {
namespace {

std::shared_ptr<const StudioRenderer::Output> longRender(double frequency, float amplitude) {
    auto output = std::make_shared<StudioRenderer::Output>();
    const std::size_t frames = StudioRenderer::kMaxMixFrames;
    output->left.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        output->left[i] = amplitude * static_cast<float>(std::sin(0.0001309 * frequency * static_cast<double>(i)));
    }
    output->right = output->left;
    output->body = static_cast<std::int64_t>(frames);
    return output;
}

// Argument 0: ducked and keyed; 1: ducked only; 2: keyed only.
void BM_DuckedAndKeyedLayer(benchmark::State& state) {
    StudioLayer source;
    StudioLayer layer;
    if (state.range(0) != 2) {
        layer.duckUnder = source.id;
        layer.duckAmount = 0.8;
    }
    if (state.range(0) != 1) {
        layer.levelKeys = std::vector<StudioKey>{{0, 0.2}, {0.3, 0.9, StudioKey::Ease::linear}, {0.6, 0.5}, {1, 1}};
    }
    const auto own = longRender(440, 0.5f);
    const auto other = longRender(3, 0.9f); // swells in and out, so the duck works both ways
    const StudioProcessedLookup lookup = [&](const std::string& id) { return id == layer.id ? own : other; };
    const std::vector<StudioLayer> layers{source, layer};
    for (auto _ : state) {
        auto part = layerMixPart(layer, lookup, layers);
        benchmark::DoNotOptimize(part);
    }
    state.SetLabel("600 s stereo");
}
BENCHMARK(BM_DuckedAndKeyedLayer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the part's own 600 s of stereo costs to allocate and first touch, without any processing: the
// floor under the benchmark above on this machine.
void BM_FreshStereoBuffers(benchmark::State& state) {
    for (auto _ : state) {
        auto output = std::make_shared<StudioRenderer::Output>();
        output->left.resize(StudioRenderer::kMaxMixFrames);
        output->right.resize(StudioRenderer::kMaxMixFrames);
        benchmark::DoNotOptimize(output->left.data());
        benchmark::DoNotOptimize(output->right.data());
    }
}
BENCHMARK(BM_FreshStereoBuffers)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace zav
