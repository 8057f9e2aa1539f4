// The Organize page's board with 2,000 columns, headless, over a small library model on a manual main
// queue with the tests' fake services:
// - applying a new list of 2,000 column ids (half of them new, the rest reordered) (goal 20 ms);
// - one viewport update while the board scrolls sideways (goal 2 ms), with only the columns in view
//   holding views.

#include "QtBenchMain.h"
#include "SearchModelLibrary.h"
#include "pages/organize/NativeOrganizeController.h"
#include "pages/organize/NativePoolBoardView.h"
#include "pages/organize/NativePoolColumn.h"
#include "controls/NativeBoardScrollViews.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 2000;

std::vector<std::string> columnList(int generation) {
    std::vector<std::string> ids;
    ids.reserve(kColumns);
    // Every generation keeps the odd columns of the one before, in reverse, and brings new even ones.
    for (int index = 0; index < kColumns; ++index) {
        ids.push_back(index % 2 == 1 ? "custom-" + std::to_string(kColumns - index)
                                     : "custom-g" + std::to_string(generation) + "-" + std::to_string(index));
    }
    return ids;
}

struct ShownBoard {
    zav::bench::SearchModelLibrary library{64};
    std::unique_ptr<zav::NativeOrganizeController> page;

    ShownBoard() {
        library.model->setPoolBrowsingMode(zav::PoolBrowsingMode::folders);
        page = std::make_unique<zav::NativeOrganizeController>(*library.model, library.queue);
        QWidget& view = page->view();
        view.resize(1300, 700);
        view.show();
        settle();
    }
    ~ShownBoard() { page.reset(); }

    void settle() {
        for (int pass = 0; pass < 3; ++pass) {
            QApplication::sendPostedEvents();
            library.queue.runPending();
        }
    }
};

void BM_ApplyTwoThousandColumnIDs(benchmark::State& state) {
    ShownBoard shown;
    auto& board = shown.page->currentArrangement();
    int generation = 0;
    shown.page->applyColumnIDs(board, columnList(generation++));
    for (auto _ : state) {
        state.PauseTiming();
        auto ids = columnList(generation++);
        state.ResumeTiming();
        shown.page->applyColumnIDs(board, std::move(ids));
    }
    state.counters["columns"] = static_cast<double>(board.boards.size());
}
BENCHMARK(BM_ApplyTwoThousandColumnIDs)->Unit(benchmark::kMillisecond);

void BM_ViewportUpdateWhileScrolling(benchmark::State& state) {
    ShownBoard shown;
    auto& board = shown.page->currentArrangement();
    shown.page->applyColumnIDs(board, columnList(0));
    shown.page->syncBoardSizes();
    shown.page->updatePresentedColumns();
    QScrollBar* bar = board.scroll->horizontalScrollBar();
    int step = 0;
    std::size_t mostOnBoard = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bar->setValue((step++ * 97) % std::max(1, bar->maximum()));
        state.ResumeTiming();
        shown.page->runViewportUpdate();
        state.PauseTiming();
        mostOnBoard = std::max(mostOnBoard, board.columns->presentedLanes().size());
        state.ResumeTiming();
    }
    std::size_t withViews = 0;
    for (zav::NativePoolColumn* column : board.boards) {
        withViews += column->hasPresentation() ? 1 : 0;
    }
    state.counters["lanes on the board (most)"] = static_cast<double>(mostOnBoard);
    state.counters["columns with a presentation"] = static_cast<double>(withViews);
}
BENCHMARK(BM_ViewportUpdateWhileScrolling)->Unit(benchmark::kMicrosecond);

} // namespace
