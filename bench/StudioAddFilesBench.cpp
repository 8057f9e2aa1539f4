// Dropping 100 WAV files of 30 s on an empty Studio sound.
//
// - Time to the last lane: from the drop to the 100th layer appended (decoding, the WAV copies among the
//   Studio recordings and the appends), with the layer renders left out.
// - Main-thread time per appended layer, over the whole drop and over its first and last ten layers:
//   each append copies the sound for its undo step, so it grows with the number of layers.

#include "PrivateFolderBenchMain.h"
#include "StudioSessionBenchSupport.h"

#include "composition/store/StudioFolders.h"
#include "platform/TestRun.h"
#include "platform/WavFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zav;
using Clock = std::chrono::steady_clock;

class DropBenchSession : public StudioSession {
public:
    using StudioSession::StudioSession;
    void scheduleLayerRenders(const std::string&, bool) override { ++renders; }
    int renders = 0;
};

struct DropHarness : studio_bench::BenchSessionServices {
    DropBenchSession session{services()};
};

// 100 mono 16-bit WAV files of 30 s of a quiet tone at 48,000 Hz, made once.
const std::vector<std::filesystem::path>& droppedFiles() {
    static const std::vector<std::filesystem::path> files = [] {
        const auto folder = testRunFolder() / "dropped";
        std::filesystem::create_directories(folder);
        std::vector<float> tone(48'000 * 30);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            tone[i] = 0.3f * static_cast<float>(std::sin(2 * 3.14159265358979 * 220 * static_cast<double>(i) / 48000));
        }
        std::vector<std::filesystem::path> made;
        for (int n = 0; n < 100; ++n) {
            const auto file = folder / ("take " + std::to_string(n) + ".wav");
            WavFileWriter writer(file, 48'000, 1, WavSampleFormat::pcm16);
            const float* channel = tone.data();
            writer.write(std::span<const float* const>(&channel, 1), tone.size());
            writer.close();
            made.push_back(file);
        }
        return made;
    }();
    return files;
}

void BM_Drop100WavFilesOf30s(benchmark::State& state) {
    const auto& files = droppedFiles();
    double perLayer = 0;
    double firstTen = 0;
    double lastTen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto harness = std::make_unique<DropHarness>();
        StudioMix empty = StudioDocument::newSoundMix();
        empty.layers.clear();
        harness->session.openMix(empty, false);
        harness->queue.runPending();
        std::vector<Clock::time_point> appended;
        auto owner = std::make_shared<int>(0);
        harness->session.observe(owner, [&appended](const StudioChange& change) {
            if (change.kind == StudioChange::Kind::laneAppeared) {
                appended.push_back(Clock::now());
            }
        });
        state.ResumeTiming();

        harness->session.addFiles(files, 2.0);
        Clock::time_point mainStart{};
        while (appended.size() < files.size()) {
            const std::size_t work = harness->background.runPending();
            mainStart = Clock::now();
            if (work + harness->queue.runPending() == 0) {
                break;
            }
        }

        state.PauseTiming();
        if (appended.size() == files.size()) {
            perLayer = std::chrono::duration<double, std::milli>(appended.back() - mainStart).count() /
                       static_cast<double>(files.size());
            firstTen = std::chrono::duration<double, std::milli>(appended[9] - appended[0]).count() / 9.0;
            lastTen = std::chrono::duration<double, std::milli>(appended[99] - appended[90]).count() / 9.0;
        }
        harness.reset();
        std::filesystem::remove_all(studioRecordingsFolder());
        state.ResumeTiming();
    }
    state.counters["main_ms_per_layer"] = perLayer;
    state.counters["first_ten_ms_per_layer"] = firstTen;
    state.counters["last_ten_ms_per_layer"] = lastTen;
}
BENCHMARK(BM_Drop100WavFilesOf30s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
