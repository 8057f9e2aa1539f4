// Exporting a Studio sound as a project package: 32 layers, 16 of them recordings of 30 s, with the mixed
// sound already made (as after editing). The main thread takes the finished mix and builds the manifest;
// the WAV of the mix, the copies of the recordings and the zip run in the background. Reported: the
// main thread's part per export (the time) and the whole export ("wholeMs", the background included).

#include "PrivateFolderBenchMain.h"
#include "StudioSessionBenchSupport.h"

#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioSessionOutput.h"
#include "studio/session/StudioSignalRoutines.h"
#include "voice/VoiceSaving.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace zav;
namespace fs = std::filesystem;

// The export never imports or lists anything.
class UnusedVoiceLibrary final : public VoiceLibrary {
public:
    Task<std::vector<std::string>> importFiles(std::vector<fs::path>, std::string) override {
        co_return std::vector<std::string>();
    }
    void scanLibrary(bool) override {}
    std::optional<LibrarySnapshot::Item> itemAt(const std::string&) const override { return std::nullopt; }
    void keepTemporaryAudioFolder(const fs::path&) override {}
    void playExternalAudio(const fs::path&, const std::string&) override {}
};

// Stands in for the user: each question gets an empty answer, while errors and revealed files are
// recorded for the benchmark to read after each export. A revealed file is how the loop learns
// where a package was written.
class QuietHost final : public StudioOutputHost {
public:
    std::optional<ExportChoice> chooseExportFile(const std::string&, bool, bool) override { return std::nullopt; }
    std::optional<fs::path> chooseFolder(const std::string&) override { return std::nullopt; }
    std::optional<std::string> promptForText(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void presentError(const std::string& message) override { errors.push_back(message); }
    void reveal(const fs::path& file) override { packages.push_back(file); }
    void beep() override {}
    std::vector<std::string> errors;
    std::vector<fs::path> packages;
};

// Members are built in declaration order and destroyed in reverse, so output, which refers to
// session, voices, host and destination, must stay last. The base comes first because session is
// made from its services().
struct ProjectExportRig : studio_bench::BenchSessionServices {
    explicit ProjectExportRig(const fs::path& folder)
        : destination(folder / "Downloads") {
        fs::create_directories(destination);
        std::mt19937 noise(7);
        std::uniform_real_distribution<float> sample(-0.3f, 0.3f);
        StudioMix mix;
        mix.name = "Bench package";
        StudioSources sources;
        for (int i = 0; i < 32; ++i) {
            StudioLayer layer;
            layer.offset = 0.1 * i;
            layer.level = 0.4;
            // Even indices become recordings and odd ones recipes, 16 of each. Recipe lengths run
            // from 1.1 s at i = 1 to 4.1 s at i = 31.
            if (i % 2 == 0) {
                const fs::path file = folder / ("take " + std::to_string(i) + ".wav");
                StudioRenderer::Output take;
                // 30 s at 48,000 frames a second is 1,440,000 samples a side. The generator is
                // shared by the takes, so each holds different noise.
                take.left.resize(30 * 48000);
                for (float& x : take.left) {
                    x = sample(noise);
                }
                take.right = take.left;
                StudioRenderer::exportWav(take, file);
                layer.sound = StudioSound::recording("take " + std::to_string(i), 30);
                layer.sourcePath = file.string();
                // The source is filed under the layer's id, so this has to happen before the layer
                // is moved into the mix.
                sources.emplace(layer.id, *loadStudioSource(file));
            } else {
                layer.sound.length = 1 + 0.1 * i;
            }
            mix.layers.push_back(std::move(layer));
        }
        session.openMix(std::move(mix), false, std::move(sources));
        // Work on one queue can post to the other, so both are drained until a round runs nothing.
        // This keeps the work set off by opening the mix out of the first measured export.
        while (background.runPending() + queue.runPending() > 0) {
        }
    }
    fs::path destination;
    StudioSession session{services()};
    UnusedVoiceLibrary voices;
    std::shared_ptr<QuietHost> host = std::make_shared<QuietHost>();
    StudioSessionOutput output{session,
                               {voices, [] { return FolderAccessScope(); }, {}, [this] { return destination; }, "Bench",
                                host}};
};

void BM_ExportAsProject32Layers16Recordings(benchmark::State& state) {
    const fs::path folder = makeBenchFolder("studio-project-export");
    ProjectExportRig rig(folder);
    double wholeSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.output.exportAsProject(rig.destination);
        // Only the call above counts as iteration time. The drain below also runs what the export
        // posts back to the main queue, which therefore shows in wholeMs alone.
        state.PauseTiming();
        while (rig.background.runPending() + rig.queue.runPending() > 0) {
        }
        // Taken before the clean-up, so measuring and deleting the package count in neither
        // figure.
        wholeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const fs::path& package : rig.host->packages) {
            state.counters["packageMB"] = static_cast<double>(fs::file_size(package)) / 1e6;
            // Each export then starts without the previous package in the destination.
            fs::remove(package);
        }
        rig.host->packages.clear();
        state.ResumeTiming();
    }
    // Errors add up over all iterations; anything above 0 means the times include an export that
    // reported a failure.
    state.counters["failures"] = static_cast<double>(rig.host->errors.size());
    state.counters["wholeMs"] = 1000 * wholeSeconds / static_cast<double>(state.iterations());
    fs::remove_all(folder);
}
// The count is fixed because the library would otherwise choose it from the short timed part,
// repeating the long untimed background work many times.
BENCHMARK(BM_ExportAsProject32Layers16Recordings)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
