// The Projects page over 200 projects of 500 cues each, resolved against a library of 100,000 sounds:
// a full rebuild of the overview (filter, manifests, order and cards), a refresh when nothing changed,
// and one keystroke of a search (the record texts are made once per revision, not per keystroke).

#include "PrivateFolderBenchMain.h"
#include "QtBenchMain.h"
#include "controls/NativeSlidingSegments.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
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

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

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
            peak.p.assign(90, std::uint8_t(i % 100));
            peaks[item.id] = std::move(peak);
            items.push_back(std::move(item));
        }
        json projects = json::array();
        for (int p = 0; p < 200; ++p) {
            json cues = json::array();
            for (int c = 0; c < 500; ++c) {
                const auto& item = items[std::size_t((p * 500 + c) % 100'000)];
                cues.push_back({{"id", item.id}, {"rel", item.rel}, {"name", item.name}, {"dur", 1.25}});
            }
            projects.push_back({{"id", "PROJECT-" + std::to_string(p)},
                                {"name", "Project " + std::to_string(p)},
                                {"author", "Client"},
                                {"updated", "2025-03-14T09:26:53Z"},
                                {"cues", std::move(cues)}});
        }
        model->content().setItems(std::move(items));
        model->resetDerivedState();
        model->setPeaks(std::move(peaks));
        auto& store = model->projects();
        store.document()["projects"] = std::move(projects);
        store.raisePresentationRevision();
        page = std::make_unique<zav::NativeProjectsController>(*model, queue);
        page->view().resize(1200, 800);
        page->statusFilter()->setSelectedSegment(4);
        page->statusFilterChanged();
    }
    ~PageHost() {
        page.reset();
        model->shutDown();
    }
};

PageHost& host() {
    static PageHost shared;
    return shared;
}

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

void BM_SearchKeystroke(benchmark::State& state) {
    PageHost& page = host();
    bool longer = false;
    for (auto _ : state) {
        page.page->refresh(longer ? QStringLiteral("project 199") : QStringLiteral("project 19"));
        longer = !longer;
    }
    state.counters["record_text_builds"] = page.page->recordTextBuilds();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
