// The sampler's render callback with all sixteen voices sounding: the cost of one 512-frame block, which
// the device needs every 10.7 ms at 48,000 Hz. Goal: far below that (under 1% of it).

#include "composition/engine/ZAVSamplerHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr std::uint32_t kBlock = 512;

// Sixteen stereo samples of 8 s at 44.1 kHz, each played at a pitch away from its root, so every voice
// interpolates between frames as real notes do.
std::shared_ptr<zav::ZAVSamplerHost> hostWithSixteenVoices() {
    auto host = zav::ZAVSamplerHost::create();
    zav::ZAVSamplerHost::SampleSet set;
    for (int i = 0; i < 16; ++i) {
        auto buffer = std::make_shared<zav::DecodedSampleBuffer>();
        buffer->sampleRate = 44'100;
        buffer->channels.assign(2, std::vector<float>(44'100 * 8));
        for (std::size_t k = 0; k < buffer->channels[0].size(); ++k) {
            const double t = static_cast<double>(k) / 44'100;
            buffer->channels[0][k] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (110 + 20 * i) * t));
            buffer->channels[1][k] = static_cast<float>(0.3 * std::cos(2 * std::numbers::pi * (110 + 20 * i) * t));
        }
        set.push_back(std::make_shared<zav::ZAVPreparedSample>(buffer, 48 + 3 * i, 80));
    }
    host->prepareSamples(set);
    for (int i = 0; i < 16; ++i) {
        host->noteOn(set[static_cast<std::size_t>(i)], 50 + 3 * i, 96, static_cast<std::uint64_t>(i + 2));
    }
    return host;
}

void BM_SamplerRenderSixteenVoices(benchmark::State& state) {
    auto host = hostWithSixteenVoices();
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    float* buffers[] = {left.data(), right.data()};
    bool silence = false;
    std::uint64_t blocks = 0;
    for (auto _ : state) {
        host->render(&silence, kBlock, std::span<float* const>(buffers, 2));
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        // Eight seconds of sample at 512 frames a block: start the notes again before they run out.
        if (++blocks % 600 == 0) {
            state.PauseTiming();
            host = hostWithSixteenVoices();
            state.ResumeTiming();
        }
    }
    if (host->core().activeVoices.load() != 16) {
        state.SkipWithError("not every voice was sounding");
    }
    state.counters["realtime_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 48'000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SamplerRenderSixteenVoices)->Unit(benchmark::kNanosecond);

} // namespace
