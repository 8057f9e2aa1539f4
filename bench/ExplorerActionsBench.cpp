// The Explorer's sound actions over the tests' fake model services:
// - a drag of 500 selected sounds made ready to start (their files looked up once, the payload built,
//   the folder access opened; the drag itself ends at once);
// - the "Sound actions" menu rebuilt for 1,000 selected sounds and 100 pools.

#include "model/LibraryModelFakes.h"
#include "QtBenchMain.h"
#include "model/NativeLibraryModel.h"
#include "pages/explorer/NativeExplorerController.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"
#include "storage/library/LibraryStore.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path makeActionsFolder(const char* prefix) {
    std::string pattern = (zav::testRunFolder() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// `count` sounds whose files exist under `root` (empty files: a drag only hands their paths over).
std::vector<zav::LibrarySnapshot::Item> actionsLibrary(int count, const fs::path& root) {
    std::vector<zav::LibrarySnapshot::Item> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        zav::LibrarySnapshot::Item item;
        item.pack = "Pack " + std::to_string(index / 100);
        item.name = "Door " + std::to_string(index);
        item.file = item.name + ".wav";
        item.rel = item.pack + "/" + item.file;
        item.category = item.pack;
        item.id = zav::hexEncodeDigest(zav::sha256(item.rel));
        item.sizeKb = 40;
        fs::create_directories(root / item.pack);
        std::ofstream(root / item.rel).put('\0');
        items.push_back(std::move(item));
    }
    return items;
}

struct ActionsPage {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    fs::path root = makeActionsFolder("explorer-actions-source");
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::unique_ptr<zav::NativeExplorerController> page;
    zav::NativeSearchRows rows;

    ActionsPage(int sounds, int selected, int pools) {
        fakes.queue = &queue;
        model = zav::NativeLibraryModel::make(queue, fakes.services(),
                                              makeActionsFolder("explorer-actions-bench"));
        model->setStateValue("native:search-mode", "keyword");
        model->library().rootURLOverride = root;
        const auto items = actionsLibrary(sounds, root);
        model->content().setItems(items);
        model->content().resetDerivedState();
        for (int index = 0; index < pools; ++index) {
            model->createCustomPool("Pool " + std::to_string(index));
        }
        std::vector<std::string> order;
        for (int index = 0; index < selected; ++index) {
            order.push_back(items[static_cast<std::size_t>(index)].id);
        }
        model->setSelection(order, std::set<std::string>(order.begin(), order.end()));
        page = std::make_unique<zav::NativeExplorerController>(*model, queue);
        // The rows come published in the search's place, as the library is large enough to be searched.
        rows = zav::makeSearchRows(items, nullptr, {});
        model->setQuery("door");
        page->setSearchSource(
            {[this](const std::optional<std::string>&, bool, bool) { return &rows; }, [] { return false; }});
        zav::NativeExplorerController::Prompts prompts;
        prompts.runDrag = [](std::unique_ptr<QMimeData>) { return Qt::IgnoreAction; };
        page->setPrompts(prompts);
        page->view().resize(1360, 800);
        page->view().show();
        QApplication::processEvents();
        page->refresh();
    }
    ~ActionsPage() {
        page.reset();
        queue.advance(11); // the folder access of the last drag ends
        model->shutDown();
        do {
            zav::ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
    }
};

void BM_DragOf500SelectedSounds(benchmark::State& state) {
    ActionsPage fixture(1200, 500, 10);
    for (auto _ : state) {
        fixture.page->startDrag(0);
        state.PauseTiming();
        fixture.queue.advance(11); // the access of this drag ends before the next one
        state.ResumeTiming();
    }
    const auto payload = fixture.page->dragData([] {
        std::vector<int> rows(500);
        for (int index = 0; index < 500; ++index) {
            rows[static_cast<std::size_t>(index)] = index;
        }
        return rows;
    }());
    state.counters["files"] = payload ? static_cast<double>(payload->urls().size()) : 0;
    if (!payload || payload->urls().size() != 500) {
        state.SkipWithError("the drag did not carry the 500 files");
    }
}
BENCHMARK(BM_DragOf500SelectedSounds)->Unit(benchmark::kMillisecond);

void BM_MenuFor1000SelectedAnd100Pools(benchmark::State& state) {
    ActionsPage fixture(1200, 1000, 100);
    for (auto _ : state) {
        fixture.page->rebuildSoundMenu();
    }
    state.counters["items"] = fixture.page->soundMenu()->actions().size();
}
BENCHMARK(BM_MenuFor1000SelectedAnd100Pools)->Unit(benchmark::kMillisecond);

} // namespace
