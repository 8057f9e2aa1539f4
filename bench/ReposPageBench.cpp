// The repository page over 10,000 downloads, with the model's fake services from the tests:
// - a refresh with nothing new (the library revision unchanged: nothing is read);
// - one column layout pass of the three tables (each table alternately 900 and 1300 wide, so every pass
//   changes widths and hides or shows columns);
// - reading a Downloads folder of 10,000 sounds, each with its provenance sidecar, with the listing's
//   signature (the work a listing does off the main thread);
// - applying a listing equal to the shown one for the same library revision (the main thread's part);
// - the whole page painted at 1600 × 1000 and 2560 × 1440, its Downloads workspace showing the 10,000
//   downloads (goal 16 ms, one frame).

#include "PagePaintBench.h"
#include "PrivateFolderBenchMain.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "pages/repos/NativeReposController.h"
#include "pages/repos/NativeReposTable.h"
#include "pages/repos/ReposListings.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kDownloads = 10'000;

// `mkdtemp` replaces the X characters in the string itself, so `pattern` holds the real folder
// name on return. Each call gives a new folder, so fixtures do not share stored state. Without a
// folder nothing can be measured, hence the abort.
fs::path makeReposBenchFolder() {
    std::string pattern = (zav::testRunFolder() / "repos-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// A shown repository page with its model, queue and credential store, filled with 10,000 downloads
// that exist only as records. Everything here runs before the timed loops. The page refers to the
// model, the queue and the store, so it must be the first to go.
struct ReposBenchPage {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::unique_ptr<zav::NativeReposController> page;

    ReposBenchPage() {
        // Set before `services()` is called below, so the services are made from fakes that
        // already know the queue.
        fakes.queue = &queue;
        const fs::path folder = makeReposBenchFolder();
        model = zav::NativeLibraryModel::make(queue, fakes.services(), folder);
        model->library().rootURLOverride = folder;
        zav::NativeReposController::Services services;
        services.key = zav::freesoundInertKeyAccess();
        auto store = zav::NativeCredentialStore::memory();
        credentials = std::move(store);
        // Only a raw pointer is passed on; the fixture keeps the store alive in `credentials`.
        services.credentials = credentials.get();
        page = std::make_unique<zav::NativeReposController>(*model, queue, std::move(services));
        page->view().resize(1200, 800);
        page->view().show();
        QApplication::processEvents();
        std::vector<zav::DownloadRecord> records;
        for (int index = 0; index < kDownloads; ++index) {
            records.push_back({"Sound " + std::to_string(index) + ".wav", "Sound " + std::to_string(index),
                               40 + index % 700, std::nullopt});
        }
        // Applied under the model's current revision: the page then counts as up to date, and a
        // refresh has no reason to read the folder.
        page->applyDownloads(std::move(records), model->libraryRevision());
        QApplication::processEvents();
    }
    ~ReposBenchPage() {
        // Explicit, because `credentials` is declared after `page` and would otherwise be
        // destroyed before it.
        page.reset();
        model->shutDown();
        // Finished pool work can post to the queue, and a queued task can start new pool work, so
        // the two are drained in turn. The loop ends when the pool is idle and a pass over the
        // queue ran nothing.
        do {
            zav::ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
    }
    std::unique_ptr<zav::NativeCredentialStore> credentials;
};

void BM_ReposRefreshWithNothingNew(benchmark::State& state) {
    ReposBenchPage fixture;
    // Taken after the fixture is built, so listings made while setting up are not counted against
    // the refreshes.
    const int listings = fixture.page->downloadListings();
    for (auto _ : state) {
        fixture.page->refresh(false);
    }
    state.counters["listings"] = fixture.page->downloadListings() - listings;
    if (fixture.page->downloadListings() != listings) {
        state.SkipWithError("a refresh with nothing new read the Downloads folder");
    }
}
BENCHMARK(BM_ReposRefreshWithNothingNew)->Unit(benchmark::kMicrosecond);

void BM_ReposColumnLayoutPass(benchmark::State& state) {
    ReposBenchPage fixture;
    std::vector<QWidget*> viewports;
    for (const zav::RepoTable kind : {zav::RepoTable::results, zav::RepoTable::downloads, zav::RepoTable::cloud}) {
        // The viewports are resized directly, which sets the width for each table without
        // depending on the window's layout.
        viewports.push_back(fixture.page->table(kind)->viewport());
    }
    bool wide = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Flipped before the resize, so the first pass sees 1300, the second 900. The resize
        // itself is outside the timing; only `layoutColumns` is measured.
        wide = !wide;
        for (QWidget* viewport : viewports) {
            viewport->resize(wide ? 1300 : 900, 400);
        }
        state.ResumeTiming();
        fixture.page->layoutColumns();
    }
    state.counters["downloads"] = kDownloads;
}
BENCHMARK(BM_ReposColumnLayoutPass)->Unit(benchmark::kMicrosecond);

void BM_ReposReadDownloadListing(benchmark::State& state) {
    const fs::path library = makeReposBenchFolder();
    const fs::path downloads = library / "Downloads";
    fs::create_directories(downloads);
    // Writes 20,000 files, a sound and a sidecar for each download. The sizes in the record, 2048
    // bytes and 2 KB, agree with what is written.
    for (int index = 0; index < kDownloads; ++index) {
        const std::string stem = "Sound " + std::to_string(index);
        std::ofstream(downloads / (stem + ".wav"), std::ios::binary) << std::string(2048, 'x');
        zav::Provenance record;
        record.title = stem;
        record.file = stem + ".wav";
        record.source = "url";
        record.sourceUrl = "https://example.com/" + stem + ".wav";
        record.license = "https://creativecommons.org/licenses/by/4.0/";
        record.licenseName = "CC-BY";
        record.retrieved = "2026-12-15T17:00:00Z";
        record.sizeBytes = 2048;
        record.sizeKb = 2;
        record.sha256 = std::string(64, 'a');
        // The sidecar's name is derived from `record.file`, so that field must be filled in first.
        zav::writeFileAtomically(downloads / zav::Provenance::sidecarName(record.file), record.encode());
    }
    std::size_t listed = 0;
    for (auto _ : state) {
        // The listing is made and destroyed within the iteration, so the time includes freeing its
        // 10,000 records.
        const zav::ReposDownloadListing listing = zav::readDownloadListing(library);
        listed = listing.records.size();
        benchmark::DoNotOptimize(listing.signature);
    }
    state.counters["downloads"] = static_cast<double>(listed);
    if (listed != kDownloads) {
        state.SkipWithError("the listing did not hold every download");
    }
    // Removed at once, because the benchmark library may call this function several times and each
    // call writes its own 20,000 files.
    fs::remove_all(library);
}
BENCHMARK(BM_ReposReadDownloadListing)->Unit(benchmark::kMillisecond);

void BM_ReposApplyUnchangedListing(benchmark::State& state) {
    ReposBenchPage fixture;
    // Made from the page's own records, so its content equals what is shown.
    const zav::ReposDownloadListing listing = zav::makeDownloadListing(fixture.page->downloads());
    // Applied once untimed, so that any reload this first listing causes falls before the count is
    // read and the loop sees only repeats.
    fixture.page->applyDownloads(listing, fixture.model->libraryRevision());
    const int reloads = fixture.page->downloadTableReloads();
    for (auto _ : state) {
        fixture.page->applyDownloads(listing, fixture.model->libraryRevision());
    }
    if (fixture.page->downloadTableReloads() != reloads) {
        state.SkipWithError("an unchanged listing reloaded the table");
    }
}
BENCHMARK(BM_ReposApplyUnchangedListing)->Unit(benchmark::kMicrosecond);

void BM_PaintReposDownloads(benchmark::State& state) {
    ReposBenchPage fixture;
    QWidget& view = fixture.page->view();
    // The workspace is chosen before the size is set and the events are settled, so that the
    // Downloads table is the one laid out. Columns and cells are then placed for the final size,
    // and the second settling lets their events finish before painting.
    fixture.page->showWorkspace(zav::ReposWorkspace::downloads);
    view.resize(zav::bench::pagePaintSize(state));
    zav::bench::settleWidgets();
    fixture.page->layoutColumns();
    fixture.page->placeCells();
    zav::bench::settleWidgets();
    zav::bench::paintWholePage(state, view, "repos-downloads");
    zav::NativeReposTable& table = *fixture.page->table(zav::RepoTable::downloads);
    state.counters["rows"] = table.model()->rowCount();
    // Having the rows in the model is not enough: a hidden table would leave them out of the
    // painting, so both are checked.
    if (table.model()->rowCount() != kDownloads || !table.isVisible()) {
        state.SkipWithError("the Downloads table does not show the downloads");
    }
}
BENCHMARK(BM_PaintReposDownloads)->Apply(zav::bench::pagePaintSizes)->Iterations(60);

} // namespace
