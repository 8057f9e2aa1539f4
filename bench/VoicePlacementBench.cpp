// Placing a 10 s mono take at 48 kHz in the longest room ("airport": 155,904 taps), as `speak` does on
// the shared pool: impulse response, device colouring, block FFT convolution and the mix.
#include "voice/VoicePlace.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zav {
namespace {

std::vector<float> voicePlacementTake() {
    constexpr int kRate = 48000;
    std::vector<float> take(10 * kRate);
    for (std::size_t i = 0; i < take.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        take[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 180.0 * t) *
                                     (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3.0 * t)));
    }
    return take;
}

void BM_PlaceAirportTenSeconds(benchmark::State& state) {
    const std::vector<float> take = voicePlacementTake();
    const VoicePlace::Preset& airport = VoicePlace::preset("airport");
    for (auto _ : state) {
        std::vector<float> placed = VoicePlace::apply(airport, take, 48000);
        benchmark::DoNotOptimize(placed.data());
    }
}
BENCHMARK(BM_PlaceAirportTenSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AirportImpulseResponse(benchmark::State& state) {
    const VoicePlace::Preset& airport = VoicePlace::preset("airport");
    for (auto _ : state) {
        std::vector<float> response = VoicePlace::impulseResponse(airport, 48000);
        benchmark::DoNotOptimize(response.data());
    }
}
BENCHMARK(BM_AirportImpulseResponse)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zav
