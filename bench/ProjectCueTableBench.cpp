// The cue table of one project with 5,000 cues over a library of 5,000 sounds: selecting every row
// (the selection bar and the visible waveforms' accents, no cell made) and adding one cue (only the
// rows in view reload).

#include "BenchProgram.h"
#include "PrivateFolderBenchMain.h"
#include "QtBenchMain.h"
#include "controls/tables/NativeTableView.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "pages/projects/NativeProjectCueCells.h"
#include "pages/projects/NativeProjectsController.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "projects/ProjectStore.h"

#include <QApplication>
#include <QItemSelectionModel>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using json = nlohmann::json;

// The library, the store and the shown page that both benchmarks work on. The page is built over
// the model and the queue, which are declared before it, so on destruction it goes before them.
struct CueTableHost {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::unique_ptr<zav::NativeProjectsController> page;
    std::vector<zav::LibrarySnapshot::Item> items;
    // Rows named by the table model's dataChanged signals since the field was last zeroed; a row
    // named by two signals counts twice.
    std::int64_t reloadedRows = 0;

    CueTableHost() {
        auto services = fakes.services();
        services.projects = zav::makeProjectServices(queue);
        model = zav::NativeLibraryModel::make(queue, services, zav::makeBenchFolder("cue-table-bench"));
        zav::PeaksByID peaks;
        json cues = json::array();
        // One sound more than there are cues: the last one, Sound 5000, is left out of the project
        // so that BM_OneCueAdded has something to add and remove.
        for (int i = 0; i < 5'001; ++i) {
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
            if (i < 5'000) {
                cues.push_back({{"id", item.id}, {"rel", item.rel}, {"name", item.name}, {"dur", 1.25}});
            }
            items.push_back(std::move(item));
        }
        // Passed without a move, since items.back() is still read after the set-up.
        model->content().setItems(items);
        model->resetDerivedState();
        model->setPeaks(std::move(peaks));
        auto& store = model->projects();
        store.document()["projects"] =
            json::array({{{"id", "BIG"}, {"name", "Big"}, {"cues", std::move(cues)}}});
        // The project was written straight into the document, not through addCues or another
        // editing call, so the revision is raised by hand before the page is built.
        store.raisePresentationRevision();
        page = std::make_unique<zav::NativeProjectsController>(*model, queue);
        page->view().resize(1200, 800);
        page->view().show();
        QApplication::processEvents();
        page->selectProject(QStringLiteral("BIG"));
        QApplication::processEvents();
        page->placeCueCells();
        // Connected last, so that filling the table during the set-up is not counted. Both ends of
        // a range belong to it: rows 3 to 5 give 5 - 3 + 1 = 3.
        QObject::connect(page->cuesTable()->model(), &QAbstractItemModel::dataChanged, page->cuesTable(),
                         [this](const QModelIndex& top, const QModelIndex& bottom) {
                             reloadedRows += bottom.row() - top.row() + 1;
                         });
    }
    ~CueTableHost() {
        page.reset();
        model->shutDown();
    }
};

// Made on first use and let go before the application object, since its window needs the application.
std::unique_ptr<CueTableHost>& cueHostSlot() {
    static std::unique_ptr<CueTableHost> shared;
    return shared;
}

CueTableHost& cueHost() {
    if (!cueHostSlot()) {
        cueHostSlot() = std::make_unique<CueTableHost>();
    }
    return *cueHostSlot();
}

void BM_SelectAllCueRows(benchmark::State& state) {
    CueTableHost& host = cueHost();
    QItemSelectionModel& selection = *host.page->cuesTable()->selectionModel();
    // The cells made so far, by the set-up or an earlier run; the check after the loop needs only
    // that the number has not moved.
    const int made = host.page->waveCellsMade();
    for (auto _ : state) {
        host.page->cuesTable()->selectAll();
        state.PauseTiming();
        // Emptied outside the timing, so that each round selects all the rows from nothing instead
        // of selecting them again.
        selection.clearSelection();
        state.ResumeTiming();
    }
    if (host.page->waveCellsMade() != made) {
        state.SkipWithError("selecting made cells");
    }
    state.counters["wave_cells"] = double(host.page->waveCells().size());
}
BENCHMARK(BM_SelectAllCueRows)->Unit(benchmark::kMillisecond);

void BM_OneCueAdded(benchmark::State& state) {
    CueTableHost& host = cueHost();
    auto& store = host.model->projects();
    std::int64_t rows = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The direction follows from the store, not from a round counter: at 5,000 cues the spare
        // sound is added, at 5,001 it is removed again, so the table never drifts from its size.
        const bool adding = store.cueCount("BIG") == 5'000;
        host.reloadedRows = 0;
        state.ResumeTiming();
        if (adding) {
            store.addCues({host.items.back()}, "BIG");
        } else {
            store.removeCues("BIG", std::nullopt, {host.items.back().id}, {});
        }
        host.page->refresh(QString());
        rows += host.reloadedRows;
        ++rounds;
    }
    // The mean over adding and removing rounds; the maximum with 1 avoids a division by zero when
    // no round ran. A single full reload among 20 rounds already shows: 5,000 / 20 = 250, far
    // above the 40 allowed.
    state.counters["rows_reloaded"] = double(rows) / double(std::max<std::int64_t>(rounds, 1));
    if (double(rows) / double(std::max<std::int64_t>(rounds, 1)) > 40) {
        state.SkipWithError("more than the rows in view reloaded");
    }
}
// An even number of rounds gives as many additions as removals and leaves the shared project as it
// was found.
BENCHMARK(BM_OneCueAdded)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// Resetting an empty slot does nothing, so this also holds when a filter ran neither benchmark.
ZAV_AFTER_BENCHMARKS([] { cueHostSlot().reset(); });
