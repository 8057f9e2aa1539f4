// The Explorer page over a library of 20,000 sounds, with the model's fake services from the tests and
// the search rows published in the model's place (the search itself is not measured):
// - a refresh with nothing new (the quick path);
// - a full refresh whose rows changed, with both group rows (the table reloads);
// - resizing the page, which lays out the columns again and must never reload the table.

#include "model/LibraryModelFakes.h"
#include "QtBenchMain.h"
#include "model/NativeLibraryModel.h"
#include "pages/explorer/NativeExplorerController.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kSounds = 20'000;

fs::path makeStateFolder() {
    std::string pattern = (zav::testRunFolder() / "explorer-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

std::vector<zav::LibrarySnapshot::Item> library() {
    std::vector<zav::LibrarySnapshot::Item> items;
    items.reserve(kSounds);
    for (int index = 0; index < kSounds; ++index) {
        zav::LibrarySnapshot::Item item;
        item.pack = "Pack " + std::to_string(index / 200);
        item.name = "Door " + std::to_string(index);
        item.file = item.name + ".wav";
        item.rel = item.pack + "/" + item.file;
        item.category = item.pack;
        item.id = zav::hexEncodeDigest(zav::sha256(item.rel));
        item.sizeKb = 40 + index % 700;
        items.push_back(std::move(item));
    }
    return items;
}

zav::NativeSearchRows rowsOf(const std::vector<zav::LibrarySnapshot::Item>& items) {
    zav::NativeSearchReasonMap::Map reasons;
    for (const zav::LibrarySnapshot::Item& item : items) {
        reasons[item.id] = {"name"};
    }
    zav::NativeSearchRows rows = zav::makeSearchRows(items, nullptr, std::move(reasons));
    rows.matchCount = 3'000;
    rows.similarCount = 5'000;
    rows.closeMatch = true;
    return rows;
}

// One page over one model, shown in an offscreen window.
struct Page {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::unique_ptr<zav::NativeExplorerController> page;
    zav::NativeSearchRows forward;
    zav::NativeSearchRows backward;
    const zav::NativeSearchRows* published = nullptr;

    Page() {
        fakes.queue = &queue;
        model = zav::NativeLibraryModel::make(queue, fakes.services(), makeStateFolder());
        model->setStateValue("native:search-mode", "keyword");
        auto items = library();
        forward = rowsOf(items);
        std::reverse(items.begin(), items.end());
        backward = rowsOf(items);
        model->content().setItems(library());
        model->content().resetDerivedState();
        model->setQuery("door");
        published = &forward;
        page = std::make_unique<zav::NativeExplorerController>(*model, queue);
        page->setSearchSource({[this](const std::optional<std::string>&, bool, bool) { return published; },
                               [] { return false; }});
        page->view().resize(1360, 800);
        page->view().show();
        QApplication::processEvents();
        page->refresh();
    }
    ~Page() {
        page.reset();
        model->shutDown();
        do {
            zav::ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
    }
};

void BM_RefreshWithNothingNew(benchmark::State& state) {
    Page fixture;
    const int reloads = fixture.page->tableReloads();
    for (auto _ : state) {
        fixture.page->refresh();
    }
    state.counters["tableReloads"] = fixture.page->tableReloads() - reloads;
    state.counters["sounds"] = kSounds;
}
BENCHMARK(BM_RefreshWithNothingNew)->Unit(benchmark::kMicrosecond);

void BM_FullRefreshWithGroupRows(benchmark::State& state) {
    Page fixture;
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

void BM_ResizeNeverReloads(benchmark::State& state) {
    Page fixture;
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
