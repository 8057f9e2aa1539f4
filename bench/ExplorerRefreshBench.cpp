// The Explorer page over a library of 250,000 sounds (see ExplorerBenchPage.h), three of them selected:
// - a refresh with nothing new (the quick path);
// - a full refresh whose rows changed, with both group rows (the table reloads);
// - a refresh whose signature changed but whose rows did not (the rows are compared, nothing reloads);
// - a refresh while a search runs and nothing is published yet (the shown rows are kept, each as the
//   library has it now), at once after new rows and after a pause;
// - resizing the page, which lays out the columns again and must never reload the table.

#include "ExplorerBenchPage.h"
#include "QtBenchMain.h"
#include "platform/ThreadPool.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSounds = 250'000;
using Page = zav::explorer_bench::Page;

void BM_RefreshWithNothingNew(benchmark::State& state) {
    Page fixture(kSounds, 1360, 800);
    const int reloads = fixture.page->tableReloads();
    for (auto _ : state) {
        fixture.page->refresh();
    }
    state.counters["tableReloads"] = fixture.page->tableReloads() - reloads;
    state.counters["sounds"] = kSounds;
}
BENCHMARK(BM_RefreshWithNothingNew)->Unit(benchmark::kMicrosecond);

void BM_FullRefreshWithGroupRows(benchmark::State& state) {
    Page fixture(kSounds, 1360, 800);
    bool licences = true;
    const int reloads = fixture.page->tableReloads();
    for (auto _ : state) {
        // New rows (the same sounds the other way round) and a changed signature: the whole refresh.
        fixture.published = fixture.published == &fixture.forward ? &fixture.backward : &fixture.forward;
        licences = !licences;
        fixture.model->setStateValue("zavlib:licences", licences);
        fixture.page->refresh();
    }
    state.counters["tableReloads"] = fixture.page->tableReloads() - reloads;
    state.counters["rows"] = static_cast<double>(fixture.page->displayed().size());
}
BENCHMARK(BM_FullRefreshWithGroupRows)->Unit(benchmark::kMillisecond);

void BM_RefreshWithTheSameRows(benchmark::State& state) {
    Page fixture(kSounds, 1360, 800);
    // The rows as another copy of the same search, under a new search revision: the rows are compared
    // and found the same, so the table does not reload.
    const zav::NativeSearchRows same = fixture.forward;
    const int reloads = fixture.page->tableReloads();
    for (auto _ : state) {
        fixture.published = fixture.published == &fixture.forward ? &same : &fixture.forward;
        fixture.model->librarySearch().raiseSearchRevision();
        fixture.page->refresh();
    }
    state.counters["tableReloads"] = fixture.page->tableReloads() - reloads;
}
BENCHMARK(BM_RefreshWithTheSameRows)->Unit(benchmark::kMillisecond);

// New rows arrive (not timed), then the next keystroke starts a search: nothing is published for it yet,
// so the rows on show stay, each as the library has it now. With `pause` the keystroke comes once the
// page's background work is done, as after a typing pause; without, at once.
void refreshWhileSearching(benchmark::State& state, bool pause) {
    Page fixture(kSounds, 1360, 800);
    bool forward = true;
    for (auto _ : state) {
        state.PauseTiming();
        forward = !forward;
        fixture.published = forward ? &fixture.forward : &fixture.backward;
        fixture.pending = false;
        fixture.model->librarySearch().raiseSearchRevision();
        fixture.page->refresh();
        fixture.published = nullptr;
        fixture.pending = true;
        fixture.model->librarySearch().raiseSearchRevision();
        if (pause) {
            zav::ThreadPool::shared().waitUntilIdle();
        }
        state.ResumeTiming();
        fixture.page->refresh();
    }
    zav::ThreadPool::shared().waitUntilIdle();
    state.counters["rows"] = static_cast<double>(fixture.page->displayed().size());
}

void BM_RefreshWhileSearching(benchmark::State& state) {
    refreshWhileSearching(state, false);
}
BENCHMARK(BM_RefreshWhileSearching)->Unit(benchmark::kMillisecond);

void BM_RefreshWhileSearchingAfterAPause(benchmark::State& state) {
    refreshWhileSearching(state, true);
}
BENCHMARK(BM_RefreshWhileSearchingAfterAPause)->Unit(benchmark::kMillisecond);

void BM_ResizeNeverReloads(benchmark::State& state) {
    Page fixture(kSounds, 1360, 800);
    const int reloads = fixture.page->tableReloads();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        fixture.page->view().resize(wide ? 1360 : 900, 800);
        QApplication::processEvents();
        fixture.page->layoutColumns();
    }
    state.counters["tableReloads"] = fixture.page->tableReloads() - reloads;
    if (fixture.page->tableReloads() != reloads) {
        state.SkipWithError("resizing reloaded the table");
    }
}
BENCHMARK(BM_ResizeNeverReloads)->Unit(benchmark::kMillisecond);

} // namespace
