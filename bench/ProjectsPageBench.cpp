// The Projects page over 200 projects of 500 cues each, resolved against a library of 100,000 sounds:
// a full rebuild of the overview (filter, manifests, order and cards), a refresh when nothing changed,
// and one keystroke of a search (the record texts are made once per revision, not per keystroke).
// Also the whole page painted at 1600 × 1000 and 2560 × 1440 over 1,000 projects: the overview of their
// cards, and one project of 2,000 cues open (goal 16 ms, one frame).

#include "PagePaintBench.h"
#include "PrivateFolderBenchMain.h"
#include "QtBenchMain.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "pages/projects/NativeProjectCueCells.h"
#include "pages/projects/NativeProjectsController.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "projects/ProjectStore.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// Named apart: the Explorer workload compiled in the same unit has a BM_RefreshWithNothingNew of its own.
namespace projects_page_bench {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The page three benchmarks share: it is given a size but never shown, so they measure the work of
// the controller and not painting. The page is built over the model and the queue and goes before
// them.
struct PageHost {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::unique_ptr<zav::NativeProjectsController> page;

    PageHost() {
        auto services = fakes.services();
        services.projects = zav::makeProjectServices(queue);
        model = zav::NativeLibraryModel::make(queue, services, zav::makeBenchFolder("projects-page-bench"));
        std::vector<zav::LibrarySnapshot::Item> items;
        items.reserve(100'000);
        zav::PeaksByID peaks;
        for (int i = 0; i < 100'000; ++i) {
            zav::LibrarySnapshot::Item item;
            item.name = "Sound " + std::to_string(i);
            item.file = item.name + ".wav";
            item.pack = "Pack " + std::to_string(i % 40);
            item.category = item.pack;
            item.rel = item.pack + "/" + item.file;
            item.id = zav::NativeLibraryModel::Link::fromRelativePath(item.rel).id;
            zav::PeakSnapshot peak;
            peak.d = 1.5;
            // Ninety bars of one height are enough here, since nothing is painted from them.
            peak.p.assign(90, std::uint8_t(i % 100));
            peaks[item.id] = std::move(peak);
            items.push_back(std::move(item));
        }
        json projects = json::array();
        for (int p = 0; p < 200; ++p) {
            json cues = json::array();
            for (int c = 0; c < 500; ++c) {
                // The index runs from 0 to 199 * 500 + 499 = 99,999, so each sound is used by
                // exactly one cue: project 3, cue 7 takes sound 1,507.
                const auto& item = items[std::size_t((p * 500 + c) % 100'000)];
                cues.push_back({{"id", item.id}, {"rel", item.rel}, {"name", item.name}, {"dur", 1.25}});
            }
            projects.push_back({{"id", "PROJECT-" + std::to_string(p)},
                                {"name", "Project " + std::to_string(p)},
                                {"author", "Client"},
                                {"updated", "2025-03-14T09:26:53Z"},
                                {"cues", std::move(cues)}});
        }
        // The items can be moved only now, because the cues above were read from them.
        model->content().setItems(std::move(items));
        model->resetDerivedState();
        model->setPeaks(std::move(peaks));
        auto& store = model->projects();
        store.document()["projects"] = std::move(projects);
        // The projects went straight into the document, so the revision is raised by hand, and
        // before the page is made.
        store.raisePresentationRevision();
        page = std::make_unique<zav::NativeProjectsController>(*model, queue);
        page->view().resize(1200, 800);
        page->statusFilter()->setSelectedSegment(4);
        // Called directly after the segment is set, so that the page is filtered by the new choice
        // before the first benchmark uses it.
        page->statusFilterChanged();
    }
    ~PageHost() {
        // The page is released while the model is still running; only then is the model shut down.
        page.reset();
        model->shutDown();
    }
};

// Built on the first call, which each benchmark makes before its loop, so the set-up is part of no
// timing.
PageHost& host() {
    static PageHost shared;
    return shared;
}

// Calls the filter's handler with the choice unchanged, which makes the page build the same 200
// cards again in each round. The check after the loop needs an overview that no search has
// narrowed.
void BM_OverviewRebuild(benchmark::State& state) {
    PageHost& page = host();
    for (auto _ : state) {
        page.page->statusFilterChanged();
    }
    if (page.page->cards().size() != 200) {
        state.SkipWithError("not every project has a card");
    }
}
BENCHMARK(BM_OverviewRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshWithNothingNew(benchmark::State& state) {
    PageHost& page = host();
    // Brings the page up to date and clears a search left by another benchmark. The rebuilds are
    // counted after it, so that one caused by this call is not taken for a failure of the loop.
    page.page->refresh(QString());
    const int rebuilds = page.page->overviewRebuilds();
    for (auto _ : state) {
        page.page->refresh(QString());
    }
    if (page.page->overviewRebuilds() != rebuilds) {
        state.SkipWithError("an unchanged refresh rebuilt the overview");
    }
}
BENCHMARK(BM_RefreshWithNothingNew)->Unit(benchmark::kMicrosecond);

// Switches between two texts so that no refresh gets the same search twice in a row. Ignoring
// case, "project 19" is part of eleven names, Project 19 and 190 to 199, and "project 199" of one.
void BM_SearchKeystroke(benchmark::State& state) {
    PageHost& page = host();
    bool longer = false;
    for (auto _ : state) {
        page.page->refresh(longer ? QStringLiteral("project 199") : QStringLiteral("project 19"));
        longer = !longer;
    }
    // The total since the page was made, not the builds of this loop; it should stay small however
    // many keystrokes ran.
    state.counters["record_text_builds"] = page.page->recordTextBuilds();
}
// The tenth round leaves "project 199" as the search on the shared page. BM_OverviewRebuild, which
// expects all 200 cards, is registered earlier and so runs before it.
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

// 1,000 projects over 20,000 sounds: the first holds 2,000 cues, the others 12 each.
struct ThousandProjectsHost {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::unique_ptr<zav::NativeProjectsController> page;

    ThousandProjectsHost() {
        auto services = fakes.services();
        services.projects = zav::makeProjectServices(queue);
        model = zav::NativeLibraryModel::make(queue, services, zav::makeBenchFolder("projects-paint-bench"));
        constexpr int kSounds = 20'000;
        std::vector<zav::LibrarySnapshot::Item> items;
        items.reserve(kSounds);
        zav::PeaksByID peaks;
        for (int i = 0; i < kSounds; ++i) {
            zav::LibrarySnapshot::Item item;
            item.name = "Heavy Door Slam " + std::to_string(i);
            item.file = item.name + ".wav";
            item.pack = "Pack " + std::to_string(i % 40);
            item.category = item.pack;
            item.rel = item.pack + "/" + item.file;
            item.id = zav::NativeLibraryModel::Link::fromRelativePath(item.rel).id;
            zav::PeakSnapshot peak;
            // Forty lengths from 0.5 to 10.25, so that neighbouring rows and cards do not look
            // alike.
            peak.d = 0.5 + (i % 40) * 0.25;
            peak.p.resize(90);
            for (std::size_t bar = 0; bar < peak.p.size(); ++bar) {
                // Gives each waveform uneven bars that depend on the sound: for sound 3, bar 20 is
                // (140 + 3) % 100 = 43. Painting then has real shapes to draw, and the same ones
                // in each run.
                peak.p[bar] = std::uint8_t((bar * 7 + std::size_t(i)) % 100);
            }
            peaks[item.id] = std::move(peak);
            items.push_back(std::move(item));
        }
        static const char* const kStatuses[] = {"active", "review", "delivered", "archived"};
        json projects = json::array();
        for (int p = 0; p < 1000; ++p) {
            json cues = json::array();
            const int count = p == 0 ? 2000 : 12;
            for (int c = 0; c < count; ++c) {
                // Projects start 37 sounds apart, and the modulo is needed here: the last cue of
                // the last project is 999 * 37 + 11 = 36,974, which wraps to sound 16,974. Project
                // 0 takes sounds 0 to 1,999.
                const auto& item = items[std::size_t((p * 37 + c) % kSounds)];
                cues.push_back({{"id", item.id}, {"rel", item.rel}, {"name", item.name}, {"dur", 1.25}});
            }
            projects.push_back({{"id", "PROJECT-" + std::to_string(p)},
                                {"name", "Project " + std::to_string(p) + " – Trailer Mix"},
                                {"author", "Client " + std::to_string(p % 17)},
                                {"status", kStatuses[p % 4]},
                                {"updated", "2025-03-14T09:26:53Z"},
                                {"cues", std::move(cues)}});
        }
        // Moved only after the cues have been read from the items.
        model->content().setItems(std::move(items));
        model->resetDerivedState();
        model->setPeaks(std::move(peaks));
        auto& store = model->projects();
        store.document()["projects"] = std::move(projects);
        store.raisePresentationRevision();
        page = std::make_unique<zav::NativeProjectsController>(*model, queue);
    }
    ~ThousandProjectsHost() {
        page.reset();
        model->shutDown();
    }

    // Shows the page at the given size with the cards of all projects. The widgets settle once
    // after showing and again after the filter has rebuilt the overview, so that neither layout
    // falls into the first painted frame. The view returned belongs to the page and lasts no
    // longer than the host.
    QWidget& show(QSize size) {
        QWidget& view = page->view();
        view.resize(size);
        view.show();
        zav::bench::settleWidgets();
        page->statusFilter()->setSelectedSegment(4); // every status
        page->statusFilterChanged();
        zav::bench::settleWidgets();
        return view;
    }
};

// The host is local, so each size starts with a new page, and the benchmark below finds no trace
// of this one. The number of cards is checked because a half-empty overview would paint faster and
// still look like a good result.
void BM_PaintProjectsOverview(benchmark::State& state) {
    ThousandProjectsHost host;
    QWidget& view = host.show(zav::bench::pagePaintSize(state));
    zav::bench::paintWholePage(state, view, "projects-overview");
    state.counters["cards"] = static_cast<double>(host.page->cards().size());
    if (host.page->cards().size() != 1000) {
        state.SkipWithError("not every project has a card");
    }
}
BENCHMARK(BM_PaintProjectsOverview)->Apply(zav::bench::pagePaintSizes)->Iterations(60);

void BM_PaintProjectOf2000Cues(benchmark::State& state) {
    ThousandProjectsHost host;
    QWidget& view = host.show(zav::bench::pagePaintSize(state));
    // The one project with 2,000 cues. The table has to settle after the selection before the
    // cells are placed over its rows, and once more after that, so that the painting meets a
    // finished page.
    host.page->selectProject(QStringLiteral("PROJECT-0"));
    zav::bench::settleWidgets();
    host.page->placeCueCells();
    zav::bench::settleWidgets();
    zav::bench::paintWholePage(state, view, "projects-open");
    const int rows = host.page->cuesTable()->model()->rowCount();
    state.counters["cue_rows"] = rows;
    state.counters["wave_cells"] = static_cast<double>(host.page->waveCells().size());
    // All the cues must be rows of the table, but the wave cells need only exist: their number is
    // reported, not compared with the rows, as cells are not made for each row.
    if (rows != 2000 || host.page->waveCells().empty()) {
        state.SkipWithError("the open project does not show its cues");
    }
}
// Sixty frames at each size, a fixed number, so that runs can be compared.
BENCHMARK(BM_PaintProjectOf2000Cues)->Apply(zav::bench::pagePaintSizes)->Iterations(60);

} // namespace
} // namespace projects_page_bench
