// The AI's reading tools at their sizes: the project snapshot of a full sound (256 layers with 12
// effects each) encoded as the reply, the measuring of a 30 s stereo mix-down for check_mix, and
// search_library with three words over a library of 100,000 sounds (it runs on the main thread).
#include "PrivateFolderBenchMain.h"
#include "ai/StudioAIListening.h"
#include "ai/StudioAIProject.h"
#include "ai/StudioMCPJSON.h"
#include "composition/model/StudioKind.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

namespace zav {
namespace {

using nlohmann::json;

void BM_ProjectSnapshotOf256LayersWith12Effects(benchmark::State& state) {
    testing::FakeStudioAIHost host;
    const auto& kinds = StudioEffect::allKinds();
    for (int i = 0; i < 256; ++i) {
        StudioLayer layer;
        layer.sound = StudioKind::blocks()[static_cast<std::size_t>(i) % StudioKind::blocks().size()].makeSound(1, 3);
        layer.offset = i * 0.5;
        layer.pan = 0.25;
        for (std::size_t e = 0; e < 12; ++e) {
            layer.effects.push_back(StudioEffect::make(kinds[(static_cast<std::size_t>(i) + e) % kinds.size()]));
        }
        host.open.layers.push_back(std::move(layer));
    }
    for (auto _ : state) {
        const std::string text = studioMCPJSONData(projectForAI(host));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ProjectSnapshotOf256LayersWith12Effects)->Unit(benchmark::kMillisecond);

void BM_MeasureA30SecondStereoMixdown(benchmark::State& state) {
    const std::size_t frames = 30 * 48000;
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (std::size_t i = 0; i < frames; ++i) {
        // A hit every half second over a quiet bed, with a quiet stretch from 10 s to 13 s.
        const bool quiet = i >= 10 * 48000 && i < 13 * 48000;
        const float hit = (i % 24000) < 480 ? 0.7f : 0.0f;
        left[i] = quiet ? 0.0f : hit + noise(random);
        right[i] = quiet ? 0.0f : 0.5f * hit + noise(random);
    }
    for (auto _ : state) {
        const StudioMixMeasurement measured = measureMixForCheck(left, right);
        benchmark::DoNotOptimize(measured.hits.data());
    }
}
BENCHMARK(BM_MeasureA30SecondStereoMixdown)->Unit(benchmark::kMillisecond);

void BM_SearchLibraryOf100000SoundsWithThreeWords(benchmark::State& state) {
    testing::FakeStudioAIHost host;
    const std::vector<std::string> folders{"Whooshes/Big", "Impacts", "UI/Clicks", "Ambience/Night", "Foley/Doors"};
    host.items.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        LibrarySnapshot::Item item;
        item.id = "sound-" + std::to_string(i);
        item.name = "Take " + std::to_string(i) + (i % 3 == 0 ? " metal" : " wood");
        item.rel = folders[static_cast<std::size_t>(i) % folders.size()] + "/" + item.name + ".wav";
        host.items.push_back(std::move(item));
    }
    // The three words match nothing, so every sound is looked at.
    const json arguments = {{"query", "metal door slam"}, {"limit", 50}};
    for (auto _ : state) {
        const json result = testing::callAITool(host, "search_library", arguments);
        benchmark::DoNotOptimize(result.size());
    }
}
BENCHMARK(BM_SearchLibraryOf100000SoundsWithThreeWords)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
