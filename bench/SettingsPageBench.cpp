// The settings page over a model with the tests' fake services, headless:
// - building the whole page (ten sections, every control) and laying it out once: the frame, the sidebar
//   and the section shown first on the click, the other sections on the following turns of the main
//   queue; the longest turn (goal 16 ms, one frame) is kept as counters, in wall and main-thread
//   processor time;
// - switching to another section of the shown page and laying it out;
// - the Storage summary over 10,000 sent files of the real sent-audio store;
// - the troubleshooting refresh over a quick search log of 100 MB;
// - the whole page painted at 1600 × 1000 and 2560 × 1440, one run per section (goal 16 ms, one frame).

#include "PagePaintBench.h"
#include "PrivateFolderBenchMain.h"
#include "delivery/NativeDeliveryServices.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "model/QuickSearchLog.h"
#include "pages/settings/NativeSettingsController.h"
#include "pages/settings/NativeStoragePage.h"
#include "pages/settings/SettingsSections.h"
#include "platform/Executor.h"
#include "platform/LoginItem.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A login item that is never registered (the page only reads it while building).
class UnregisteredLoginItem final : public zav::LoginItem {
public:
    bool isEnabled() const override { return false; }
    std::optional<zav::Failure> setEnabled(bool) override { return std::nullopt; }
};

struct SettingsModel {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::shared_ptr<zav::LoginItem> login = std::make_shared<UnregisteredLoginItem>();

    std::filesystem::path folder;

    // `realDelivery`: the sent-audio store of the application rather than the tests' fake.
    explicit SettingsModel(bool realDelivery = false) {
        fakes.queue = &queue;
        std::string pattern = (zav::testRunFolder() / "settings-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder = pattern;
        zav::NativeLibraryModel::Services services = fakes.services();
        if (realDelivery) {
            services.delivery = std::shared_ptr<zav::DeliveryServices>(zav::makeDeliveryServices());
        }
        model = zav::NativeLibraryModel::make(queue, services, pattern);
    }
    ~SettingsModel() {
        model->shutDown();
        do {
            zav::ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
    }
};

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double wallMilliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_BuildSettingsPage(benchmark::State& state) {
    SettingsModel fixture;
    double longestWall = 0;
    double longestCPU = 0;
    double clickCPU = 0;
    std::int64_t turns = 0;
    for (auto _ : state) {
        // The click: the page made, shown and laid out, and the events that asks for handled.
        double wallStart = wallMilliseconds();
        double cpuStart = threadMilliseconds();
        auto page =
            std::make_unique<zav::NativeSettingsController>(*fixture.model, fixture.login, fixture.queue);
        page->view().resize(1100, 760);
        page->view().show();
        QApplication::processEvents();
        double wall = wallMilliseconds() - wallStart;
        double cpu = threadMilliseconds() - cpuStart;
        clickCPU += cpu;
        ++turns;
        // Then one turn of the main queue after another, each with the window's events it leaves.
        for (;;) {
            wallStart = wallMilliseconds();
            cpuStart = threadMilliseconds();
            if (!fixture.queue.runNext()) {
                break;
            }
            QApplication::processEvents();
            wall = std::max(wall, wallMilliseconds() - wallStart);
            cpu = std::max(cpu, threadMilliseconds() - cpuStart);
            ++turns;
        }
        longestWall += wall;
        longestCPU += cpu;
        if (!page->isFullyBuilt()) {
            state.SkipWithError("the page was not built");
        }
        benchmark::DoNotOptimize(page->section());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = longestWall / iterations;
    state.counters["longest_turn_cpu_ms"] = longestCPU / iterations;
    state.counters["click_turn_cpu_ms"] = clickCPU / iterations;
    state.counters["turns"] = static_cast<double>(turns) / iterations;
}
BENCHMARK(BM_BuildSettingsPage)->Unit(benchmark::kMillisecond);

void BM_SwitchSettingsSection(benchmark::State& state) {
    SettingsModel fixture;
    zav::NativeSettingsController page(*fixture.model, fixture.login, fixture.queue);
    page.view().resize(1100, 760);
    page.view().show();
    QApplication::processEvents();
    const auto& sections = zav::settingsSections();
    std::size_t next = 0;
    for (auto _ : state) {
        next = (next + 1) % sections.size();
        page.showSection(std::string(sections[next].id));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SwitchSettingsSection)->Unit(benchmark::kMillisecond);

// An executor that keeps its work until the benchmark runs it, outside the timed part.
class HeldExecutor final : public zav::Executor {
public:
    void execute(zav::Work work) override { held.push_back(std::move(work)); }
    std::vector<zav::Work> held;
};

// 10,000 copies with records in "Sent Audio" and "Editor Transfers".
void fillSentAudio(SettingsModel& fixture) {
    zav::NativeSentAudio& store = fixture.model->sentAudio();
    for (int index = 0; index < 10'000; ++index) {
        const bool copy = index % 4 == 0;
        const std::string path =
            copy ? "Editor Transfers/T" + std::to_string(index % 50) + "/" + std::to_string(index) + ".wav"
                 : "Sent Audio/" + std::to_string(index) + ".wav";
        const std::filesystem::path file = store.directory() / path;
        std::filesystem::create_directories(file.parent_path());
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fputs("RIFF", out);
        std::fclose(out);
        zav::NativeSentRecord record;
        record.path = path;
        record.title = "Sound " + std::to_string(index);
        record.uses = {copy ? "CapCut" : "Premiere Pro"};
        record.lastUsed = record.created = fixture.queue.date() - std::chrono::hours(index % 400);
        store.records().push_back(record);
    }
    store.save();
}

// The whole refresh where it is asked for: listing, counting and the list reloaded.
void BM_StorageRefreshSummaryInline(benchmark::State& state) {
    SettingsModel fixture(true);
    fillSentAudio(fixture);
    zav::NativeStoragePage page(*fixture.model, fixture.queue, fixture.folder / "cache");
    auto groups = page.makeGroups();
    for (auto _ : state) {
        page.refreshSummary();
        benchmark::DoNotOptimize(page.shown().size());
    }
}
BENCHMARK(BM_StorageRefreshSummaryInline)->Unit(benchmark::kMillisecond);

// What the main thread does when the folders are listed in the background: the records copied and
// the listing applied (the background listing itself is not timed).
void BM_StorageRefreshSummaryMainThread(benchmark::State& state) {
    SettingsModel fixture(true);
    fillSentAudio(fixture);
    HeldExecutor background;
    zav::NativeStoragePage page(*fixture.model, fixture.queue, fixture.folder / "cache", &background);
    auto groups = page.makeGroups();
    for (auto _ : state) {
        page.refreshSummary();
        state.PauseTiming();
        for (zav::Work& work : background.held) {
            work();
        }
        background.held.clear();
        state.ResumeTiming();
        fixture.queue.runPending();
        benchmark::DoNotOptimize(page.shown().size());
    }
}
BENCHMARK(BM_StorageRefreshSummaryMainThread)->Unit(benchmark::kMillisecond);

// The troubleshooting views over a log of 100 MB: only its end is read.
void BM_TroubleshootingRefresh(benchmark::State& state) {
    SettingsModel fixture;
    zav::SettingsPageServices services;
    services.quickSearchLog = fixture.folder / "quick-search.log";
    {
        std::FILE* out = std::fopen(services.quickSearchLog.c_str(), "wb");
        const std::string line = zav::QuickSearchLog::formatLine(
                                     fixture.queue.date(), "Closed: Escape and some more words to fill") +
                                 "\n";
        for (std::size_t written = 0; written < 100'000'000; written += line.size()) {
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fclose(out);
    }
    zav::NativeSettingsController page(*fixture.model, fixture.login, fixture.queue, services);
    for (auto _ : state) {
        page.refreshTroubleshooting();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TroubleshootingRefresh)->Unit(benchmark::kMillisecond);

// The arguments: width, height and the section's place in the sidebar.
void settingsPaintRuns(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"width", "height", "section"})->Unit(benchmark::kMillisecond);
    for (const auto& [width, height] : {std::pair{1600, 1000}, std::pair{2560, 1440}}) {
        for (std::size_t section = 0; section < zav::settingsSections().size(); ++section) {
            benchmark->Args({width, height, static_cast<std::int64_t>(section)});
        }
    }
}

void BM_PaintSettingsSection(benchmark::State& state) {
    SettingsModel fixture;
    zav::NativeSettingsController page(*fixture.model, fixture.login, fixture.queue);
    QWidget& view = page.view();
    view.resize(zav::bench::pagePaintSize(state));
    view.show();
    zav::bench::settleWidgets();
    const auto& section = zav::settingsSections()[static_cast<std::size_t>(state.range(2))];
    page.showSection(std::string(section.id));
    fixture.queue.runPending();
    zav::bench::settleWidgets();
    state.SetLabel(std::string(section.id));
    zav::bench::paintWholePage(state, view, "settings-" + std::string(section.id));
    if (page.section() != section.id) {
        state.SkipWithError("the section is not shown");
    }
}
BENCHMARK(BM_PaintSettingsSection)->Apply(settingsPaintRuns)->Iterations(60);

} // namespace
