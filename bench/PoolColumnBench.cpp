// The pool board's columns, headless, over the search fixture's library on a manual main queue:
// - the board preparation of "My folders" over 100,000 sounds while "Auto-organized" shows: the longest
//   main-thread slice between two pauses (goal 4 ms) and the main thread's time in all (goal 1.5 s);
// - a column of 50,000 rows handed the same rows again (goal 1 ms);
// - binding a parked presentation to a column of 50,000 rows and showing its first screen of cards
//   (goal 8 ms).

#include "BenchProgram.h"
#include "QtBenchMain.h"
#include "SearchModelLibrary.h"
#include "model/tasks/FolderPoolIndex.h"
#include "pages/organize/NativeOrganizeController.h"
#include "pages/organize/NativePoolColumn.h"
#include "pages/organize/NativePoolSoundCell.h"
#include "pages/organize/NativePoolTableCoordinator.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_PrepareFoldersBoardOf100000Sounds(benchmark::State& state) {
    zav::bench::SearchModelLibrary library{100000};
    // The folders board reads the real folder tree.
    library.fakes.tasks.back()->folderIndex = [](std::string rootName,
                                                 std::span<const zav::LibrarySnapshot::Item> items) {
        return zav::buildFolderPoolIndex(std::move(rootName), items);
    };
    library.model->setPoolBrowsingMode(zav::PoolBrowsingMode::automatic);
    // The model's own grouping of pools (in the background above 512 sounds) is not measured here.
    (void)library.model->soundIDsByPool();
    library.queue.runUntil([&] { return library.model->soundIDsByPool() != nullptr; }, std::chrono::seconds(300));
    (void)library.model->folderPoolIndex();
    double longest = 0;
    double total = 0;
    for (auto _ : state) {
        auto page = std::make_unique<zav::NativeOrganizeController>(*library.model, library.queue);
        QWidget& view = page->view();
        view.resize(1300, 700);
        view.show();
        QApplication::sendPostedEvents();
        library.queue.runPending(); // the page's own first refresh
        double spent = 0;
        double slice = 0;
        // Each turn of the queue runs the work due until the next pause.
        int turns = 0;
        for (int turn = 0; turn < 200000; ++turn, ++turns) {
            if (page->preparationTask().isValid() && page->preparationTask().isDone()) {
                break;
            }
            // One turn: the 2 ms of virtual time to the next pause's end, with the work that is due.
            const auto start = Clock::now();
            library.queue.advance(0.002);
            const double took = millisecondsSince(start);
            spent += took;
            slice = std::max(slice, took);
        }
        state.SetIterationTime(spent / 1000);
        auto& folders = page->arrangementForMode(zav::PoolBrowsingMode::folders);
        state.counters["folder_columns"] = static_cast<double>(folders.boards.size());
        state.counters["prepared"] = folders.renderSignature == page->boardSignature() ? 1 : 0;
        state.counters["turns"] = static_cast<double>(turns);
        longest = std::max(longest, slice);
        total = std::max(total, spent);
        zav::dropSpareCards();
        page.reset();
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["main_thread_ms"] = total;
}
BENCHMARK(BM_PrepareFoldersBoardOf100000Sounds)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// A column standing alone in a 280 × 700 window with `rows` of the library's sounds.
struct ShownColumn {
    zav::bench::SearchModelLibrary library{50000};
    zav::NativePoolPresentationReuse reuse;
    std::vector<zav::LibrarySnapshot::Item> rows{library.model->items()};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    std::unique_ptr<zav::NativePoolColumn> column(const std::string& id) {
        auto made = std::make_unique<zav::NativePoolColumn>(*library.model, id, library.queue);
        made->presentationReuse = &reuse;
        QWidget& lane = made->view();
        lane.setParent(window.get());
        lane.setGeometry(0, 0, 280, 700);
        made->refreshRows(rows);
        return made;
    }

    void show() {
        window->resize(300, 700);
        window->show();
        QApplication::sendPostedEvents();
    }
};

void BM_RefreshFiftyThousandUnchangedRows(benchmark::State& state) {
    ShownColumn shown;
    auto column = shown.column("folder:Bench");
    shown.show();
    column->ensurePresentation();
    column->view().show();
    QApplication::sendPostedEvents();
    column->viewportDidLayout(true);
    const std::size_t changes = column->rowChanges();
    for (auto _ : state) {
        column->refreshRows(shown.rows);
    }
    if (column->rowChanges() != changes) {
        state.SkipWithError("unchanged rows counted as a change");
    }
    state.counters["rows"] = static_cast<double>(column->rows().size());
}
BENCHMARK(BM_RefreshFiftyThousandUnchangedRows)->Unit(benchmark::kMicrosecond);

void BM_BindParkedPresentationAndShowFirstScreen(benchmark::State& state) {
    ShownColumn shown;
    auto first = shown.column("folder:First");
    auto second = shown.column("folder:Second");
    shown.show();
    first->ensurePresentation();
    first->view().show();
    QApplication::sendPostedEvents();
    first->viewportDidLayout(true);
    zav::NativePoolColumn* shownColumn = first.get();
    zav::NativePoolColumn* waiting = second.get();
    std::size_t cards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shownColumn->setPresented(false);
        state.ResumeTiming();
        waiting->ensurePresentation();
        waiting->view().show();
        QApplication::sendPostedEvents();
        waiting->viewportDidLayout(true);
        state.PauseTiming();
        cards = waiting->presentation()->table->cardsByRow().size();
        std::swap(shownColumn, waiting);
        state.ResumeTiming();
    }
    if (cards == 0) {
        state.SkipWithError("no cards were shown");
    }
    state.counters["cards"] = static_cast<double>(cards);
    state.counters["reused"] = static_cast<double>(shown.reuse.reusedCount());
}
BENCHMARK(BM_BindParkedPresentationAndShowFirstScreen)->Unit(benchmark::kMillisecond);

} // namespace

ZAV_AFTER_BENCHMARKS([] { zav::dropSpareCards(); });
