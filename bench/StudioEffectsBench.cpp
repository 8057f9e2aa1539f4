// Each effect of a layer chain on 30 s of stereo (the longest sound a layer renders), with parameters
// that make every kind do its full work. Goal: under 0.3 s per effect.

#include "composition/engine/StudioLayerChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using zav::StudioEffect;
using Output = zav::StudioRenderer::Output;

constexpr std::size_t kFrames = 1'440'000;

// A chord over a little hiss, different on each side, with a quiet stretch for the noise profile.
const Output& thirtySeconds() {
    static const Output output = [] {
        Output made;
        made.left.resize(kFrames);
        made.right.resize(kFrames);
        std::uint64_t state = 0x9e3779b97f4a7c15ull;
        for (std::size_t i = 0; i < kFrames; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            const double hiss = 0.01 * (static_cast<double>(state >> 11) * 0x1.0p-53 * 2 - 1);
            const double t = static_cast<double>(i) / 48000.0;
            const double level = (i / 96000) % 3 == 0 ? 0.0 : 0.3;
            made.left[i] = static_cast<float>(hiss + level * std::sin(2 * std::numbers::pi * 220 * t));
            made.right[i] = static_cast<float>(hiss + level * std::sin(2 * std::numbers::pi * 277.2 * t));
        }
        made.body = static_cast<std::int64_t>(kFrames);
        return made;
    }();
    return output;
}

// Values that engage every kind (several defaults leave the sound as it is).
StudioEffect effectFor(StudioEffect::Kind kind) {
    using Kind = StudioEffect::Kind;
    StudioEffect effect = StudioEffect::make(kind);
    const std::map<Kind, std::map<std::string, double>> working{
        {Kind::eq, {{"low", 6}, {"mid", -3}, {"high", 4}}},
        {Kind::filter, {{"lowCut", 200}, {"highCut", 8000}}},
        {Kind::pitch, {{"semitones", 5}}},
        {Kind::stretch, {{"speed", 1.25}}},
        {Kind::isolateVoice, {{"amount", 0.8}}},
        {Kind::isolateSounds, {{"amount", 0.8}}},
    };
    if (const auto found = working.find(kind); found != working.end()) {
        effect.values = found->second;
    }
    return effect;
}

void BM_Effect(benchmark::State& state) {
    const StudioEffect::Kind kind = StudioEffect::allKinds()[static_cast<std::size_t>(state.range(0))];
    const StudioEffect effect = effectFor(kind);
    const Output& input = thirtySeconds();
    // The isolation effects with a stored separation: the mixing is measured, not the separation.
    const auto voice = std::make_shared<const Output>(Output{input.right, input.left, 0});
    const zav::StudioSeparationLookup lookup = [&voice](std::span<const float>, std::span<const float>,
                                                        std::int64_t) { return voice; };
    state.SetLabel(std::string(zav::rawValue(kind)));
    for (auto _ : state) {
        state.PauseTiming();
        Output copy = input;
        state.ResumeTiming();
        Output output = zav::applyEffect(effect, std::move(copy), lookup);
        benchmark::DoNotOptimize(output.left.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Effect)->DenseRange(0, 19)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
