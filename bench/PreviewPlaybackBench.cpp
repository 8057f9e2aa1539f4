// The preview player's costs: how soon a long file plays after `load` (it is decoded ahead, never whole
// first), how fast a channel copy of a long multichannel file is written and with what memory, and one
// enumeration of the output devices (the output observer runs one every 2 s).
#include "PrivateFolderBenchMain.h"
#include "platform/AudioDevice.h"
#include "platform/NullAudioDevice.h"
#include "platform/TestRun.h"
#include "player/ChannelCopy.h"
#include "player/DevicePreviewEngine.h"
#include "player/OutputDevices.h"

#include <sndfile.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace zav {
namespace {

// A long sine file written in pieces, so making it needs little memory itself.
std::filesystem::path longFile(const std::string& name, int channels, double seconds) {
    const auto file = testRunFolder() / name;
    if (std::filesystem::exists(file)) {
        return file;
    }
    SF_INFO info{};
    info.samplerate = 48'000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    const auto frames = static_cast<std::int64_t>(seconds * 48'000);
    std::vector<float> block(48'000 * static_cast<std::size_t>(channels));
    for (std::int64_t at = 0; at < frames; at += 48'000) {
        for (std::size_t i = 0; i < 48'000; ++i) {
            for (int c = 0; c < channels; ++c) {
                block[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    static_cast<float>(0.3 * std::sin(2 * M_PI * (220.0 + 110 * c) *
                                                      static_cast<double>(at + static_cast<std::int64_t>(i)) /
                                                      48'000));
            }
        }
        sf_writef_float(sound, block.data(), std::min<std::int64_t>(48'000, frames - at));
    }
    sf_close(sound);
    return file;
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// From `load` to the first block with sound coming out of the device's callback.
void BM_TenMinuteWavPlayingAfterLoad(benchmark::State& state) {
    const auto file = longFile("ten-minutes.wav", 2, 600);
    NullAudioDevice device;
    DevicePreviewEngine engine(device);
    double decodedSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine.load(file);
        engine.play();
        while (true) {
            const auto blocks = device.renderOutputs(480);
            if (!blocks.empty() && blocks[0].channels[0][479] != 0.0f) {
                break;
            }
            std::this_thread::yield();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        decodedSeconds = static_cast<double>(engine.player()->framesDecoded()) / 48'000;
        engine.stop();
    }
    state.counters["decoded_s_at_first_sound"] = decodedSeconds;
}
BENCHMARK(BM_TenMinuteWavPlayingAfterLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A channel copy of ten minutes of 6-channel sound; memory is the process's peak resident size, which
// stays where it was before the copy.
void BM_ChannelCopyOfTenMinutesSixChannels(benchmark::State& state) {
    const auto file = longFile("ten-minutes-6ch.wav", 6, 600);
    const long before = peakResidentKiB();
    int round = 0;
    for (auto _ : state) {
        const auto folder = testRunFolder() / ("copies-" + std::to_string(round++));
        const auto copy = makeChannelCopy(file, 4, folder);
        if (!copy) {
            state.SkipWithError("no copy");
            return;
        }
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["x_real_time"] =
        benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(peakResidentKiB() - before);
}
BENCHMARK(BM_ChannelCopyOfTenMinutesSixChannels)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One reading of the output devices through the device layer, as the observer makes after each of the
// sound server's events.
void BM_OutputDeviceEnumeration(benchmark::State& state) {
    OutputDevices::DeviceBackend backend(systemAudioDevice());
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto snapshot = backend.snapshot();
        listed = OutputDevices::listed(snapshot.devices).size();
        benchmark::DoNotOptimize(snapshot.defaultUID);
    }
    state.counters["devices"] = static_cast<double>(listed);
}
BENCHMARK(BM_OutputDeviceEnumeration)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zav
