// The "Gather sounds" review over 100,000 found sounds, headless, with a scripted engine:
// - a keystroke in the review filter: the folded paths compared, the rows and the cells in view made
//   anew (goal 50 ms);
// - starting a plan preparation after a review change: the main thread's share, the rest runs in the
//   background, and the plan replaced is freed there too (goal 4 ms).

#include "BenchProgram.h"
#include "QtBenchMain.h"
#include "controls/text/NativeSearchField.h"
#include "maintenance/views/NativeDiscoveryController.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using zav::SoundCentralization;
// Measures the gather window on one shared, already scanned review. bigDiscovery() makes the found
// files, ShownReview passes them to the window through scripted services, and the benchmarks then
// filter that review or plan from it. The services answer from memory, so the figures hold no disk
// work. Results come back through a manual queue, which moves on only when settle() runs it.
constexpr std::size_t kSounds = 100000;

// Files go round the five packs, and each run of 100 shares a session. Index 1234 gives pack 1234
// % 5 = 4 and session 1234 / 100 = 12, so its relative path is "Café recordings/Session 12/Take
// 1234.wav".
SoundCentralization::Discovery bigDiscovery() {
    SoundCentralization::Discovery discovery;
    const char* const packs[] = {"Foley", "Ambience", "Whooshes", "Impacts", "Café recordings"};
    discovery.files.reserve(kSounds);
    for (std::size_t index = 0; index < kSounds; ++index) {
        SoundCentralization::File file;
        file.root = "/media/ana/Field Recorder";
        file.pack = packs[index % 5];
        file.relative = file.pack + "/Session " + std::to_string(index / 100) + "/Take " + std::to_string(index) + ".wav";
        file.source = file.root / file.relative;
        file.category = file.pack;
        discovery.files.push_back(std::move(file));
    }
    return discovery;
}

struct ShownReview {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::unique_ptr<zav::NativeDiscoveryController> window;
    SoundCentralization::Discovery found = bigDiscovery();

    ShownReview() {
        fakes.queue = &queue;
        const fs::path folder = zav::testRunFolder() / "gather-review";
        fs::create_directories(folder);
        model = zav::NativeLibraryModel::make(queue, fakes.services(), folder);
        zav::NativeDiscoveryController::Services services;
        services.queue = &queue;
        // Returns a copy of `found`, so the window may change or free its result without touching
        // the fixture. The lambda holds `this`, so the window must not outlive the fixture.
        services.discover = [this](const auto&, const auto&, const auto&, const auto&, const auto&, const auto&) {
            return found;
        };
        // Keeps the files whose full source path is selected, in discovery order, and places each
        // at its relative path under the destination. The cancellation argument is ignored, so a
        // plan once begun is built to its end.
        services.makePlan = [](const SoundCentralization::Discovery& discovery, const std::set<std::string>& selected,
                               auto, auto, bool, const SoundCentralization::Cancellation*) {
            SoundCentralization::Plan plan;
            plan.destination = "/home/ana/Central";
            for (const auto& file : discovery.files) {
                if (selected.contains(file.source.string())) {
                    SoundCentralization::Entry entry;
                    entry.file = file;
                    entry.relative = file.relative;
                    entry.destination = plan.destination / file.relative;
                    plan.entries.push_back(std::move(entry));
                }
            }
            return plan;
        };
        services.execute = [](const auto&, const auto&, const auto&) { return SoundCentralization::Report{}; };
        services.resolve = [](const fs::path& path) { return path; };
        services.chooseFolders = [](auto*, const auto&, const auto&, bool) { return std::vector<fs::path>{}; };
        // Answers at once with a fixed code, so no alert waits for a click in a headless run.
        services.presentAlert = [](const zav::NativeAlert&) { return 1001; };
        services.reveal = [](const fs::path&) {};
        window = std::make_unique<zav::NativeDiscoveryController>(*model, std::move(services));
        window->setRoots({"/media/ana/Field Recorder"});
        window->setDestination("/home/ana/Central");
        window->window().resize(1100, 790);
        window->window().show();
        // Roots and destination are set before the scan starts, and settle() then waits, so the
        // benchmarks begin with a complete review.
        window->startScan();
        settle();
    }
    ~ShownReview() {
        window.reset();
        model->shutDown();
        settle();
    }
    void settle() {
        queue.runUntil([this] {
            // Qt's posted events are sent at each check because no event loop runs here. Scanning
            // and planning must both be over before the wait ends, within a limit of 120 seconds.
            QApplication::sendPostedEvents();
            return !window->busy() && !window->planning();
        }, std::chrono::seconds(120));
        QApplication::sendPostedEvents();
    }
};

ShownReview& review() {
    // A plain pointer, so static destruction leaves the window alone; the hook at the end of the
    // file deletes it. The pointer keeps its old value after that, so review() must not be called
    // again.
    static auto* shown = new ShownReview();
    return *shown;
}

void BM_FilterKeystroke(benchmark::State& state) {
    ShownReview& shown = review();
    // Once accents and case are folded, "cafe" occurs in 20,000 paths and the second text in 220:
    // 20 in session 12 and 200 in sessions 120 to 129. Taking turns means that no two keystrokes
    // in a row carry the same text.
    const QString texts[] = {QStringLiteral("cafe"), QStringLiteral("cafe recordings/session 12"), QString()};
    std::size_t turn = 0;
    for (auto _ : state) {
        shown.window->reviewSearch().setText(texts[turn++ % 3]);
        QApplication::sendPostedEvents();
    }
    state.counters["rows"] = static_cast<double>(shown.window->displayed().size());
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_StartPlanPreparation(benchmark::State& state) {
    ShownReview& shown = review();
    for (auto _ : state) {
        shown.window->preparePlan();
        state.PauseTiming();
        // Lets the plan finish off the clock, so the next call does not meet one still being
        // prepared.
        shown.settle();
        state.ResumeTiming();
    }
}
// The count is fixed because only timed work counts towards the library's own choice: at 4 ms a
// call, half a second would take 125 full plans, each with its untimed wait.
BENCHMARK(BM_StartPlanPreparation)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

ZAV_AFTER_BENCHMARKS([] { delete &review(); });
