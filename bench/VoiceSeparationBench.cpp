// Voice separation without its model: the pipeline around a model that hands the input spectrogram back
// as the voice, on 60 s of stereo, per segment and outside the model (resampling, transforms, joins); its
// two main parts alone; and the separation cache's key, which hashes every sample, on 600 s of stereo.

#include "composition/engine/SeparationModel.h"
#include "composition/engine/SeparationResampler.h"
#include "composition/engine/SeparationSpectrogram.h"
#include "composition/engine/StudioSeparation.h"
#include "composition/engine/StudioSeparator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using namespace zav::separation;
using Output = zav::StudioRenderer::Output;
using Clock = std::chrono::steady_clock;

// Two different chords, one on each side.
Output stereo(std::size_t seconds) {
    const std::size_t frames = seconds * 48000;
    Output made{std::vector<float>(frames), std::vector<float>(frames), 0};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        made.left[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * t) +
                                          0.1 * std::sin(2 * std::numbers::pi * 3300 * t));
        made.right[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 277.2 * t) +
                                           0.1 * std::sin(2 * std::numbers::pi * 5100 * t));
    }
    return made;
}

// Gives "mag" back as the voice's spectrogram and a silent time-domain part, and counts its own time so
// that the pipeline's share can be told apart.
class SpectrumEchoModel : public zav::SeparationModel {
public:
    explicit SpectrumEchoModel(Clock::duration& spent)
        : spent_(spent) {}

    zav::SeparationFeatures predict(const zav::SeparationFeatures& inputs) override {
        const Clock::time_point start = Clock::now();
        const std::span<const float> mag = std::get<zav::SeparationArray>(inputs.at("mag")).floats();
        zav::SeparationArray spec = zav::SeparationArray::zeros({1, 16, kBins, kFrames});
        std::copy(mag.begin(), mag.end(), spec.floats().begin() + kSpecFirstPlane * kBins * kFrames);
        zav::SeparationArray wave;
        wave.shape = {1, 8, kSegmentLength};
        wave.strides = {0, 0, 0};
        wave.values = std::vector<float>{0.0f};
        zav::SeparationFeatures outputs;
        outputs.emplace("spec", std::move(spec));
        outputs.emplace("wave", std::move(wave));
        spent_ += Clock::now() - start;
        return outputs;
    }

private:
    Clock::duration& spent_;
};

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_SeparateSixtySeconds(benchmark::State& state) {
    const Output input = stereo(60);
    Clock::duration inModel{};
    Clock::duration total{};
    std::size_t segments = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Output voice = zav::StudioSeparator::separate(
            input, [&segments](double) { ++segments; }, {},
            [&inModel] { return std::make_unique<SpectrumEchoModel>(inModel); });
        total += Clock::now() - start;
        benchmark::DoNotOptimize(voice.left.data());
    }
    const auto perSegment = [&](Clock::duration duration) {
        return seconds(duration) / static_cast<double>(segments) * 1e3;
    };
    state.counters["segments"] = static_cast<double>(segments) / static_cast<double>(state.iterations());
    state.counters["ms_per_segment"] = perSegment(total);
    state.counters["ms_model"] = perSegment(inModel);
    state.counters["ms_outside_model"] = perSegment(total - inModel);
}
BENCHMARK(BM_SeparateSixtySeconds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One channel of 60 s to 44,100 Hz and back.
void BM_ResampleRoundTrip(benchmark::State& state) {
    const Output input = stereo(60);
    const zav::SeparationResampler down(kSignalRate, kModelRate);
    const zav::SeparationResampler up(kModelRate, kSignalRate);
    for (auto _ : state) {
        std::vector<float> back = up.resample(down.resample(input.left));
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_ResampleRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One channel of one segment through the spectrogram and back.
void BM_SpectrogramSegment(benchmark::State& state) {
    const Output input = stereo(8);
    const std::span<const float> segment = std::span<const float>(input.left).first(kSegmentLength);
    std::vector<float> real(kBins * kFrames);
    std::vector<float> imag(kBins * kFrames);
    std::vector<double> back(kSegmentLength);
    zav::separation::SeparationSpectrogram spectrogram;
    for (auto _ : state) {
        spectrogram.forward(segment, real, imag);
        spectrogram.inverse(real, imag, back);
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_SpectrogramSegment)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The cache key of 600 s of stereo (28,800,000 frames, 230 MB): what a chain's isolation lookup costs
// before it takes the lock.
void BM_KeySixHundredSeconds(benchmark::State& state) {
    const Output input = stereo(600);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zav::StudioSeparation::key(input.left, input.right));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(2 * input.left.size() * sizeof(float)));
}
BENCHMARK(BM_KeySixHundredSeconds)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
