// The Organize page's board with 2,000 columns, headless, over a small library model on a manual main
// queue with the tests' fake services:
// - applying a new list of 2,000 column ids (half of them new, the rest reordered) (goal 20 ms);
// - one viewport update while the board scrolls sideways (goal 2 ms), with only the columns in view
//   holding views;
// - the whole page painted at 1600 × 1000 and 2560 × 1440 with 64 pools of 4,000 sounds each, every
//   sound placed by hand and with its waveform (goal 16 ms, one frame).

#include "PagePaintBench.h"
#include "QtBenchMain.h"
#include "SearchModelLibrary.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "model/LibraryContent.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/NativeOrganizeController.h"
#include "pages/organize/NativePoolBoardView.h"
#include "pages/organize/NativePoolColumn.h"
#include "pages/organize/NativePoolSoundCell.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 2000;

// Odd positions give the same ids in each generation: position 1 is "custom-1999" and position
// 1999 is "custom-1". Even positions carry the generation, as in "custom-g3-0", so 1,000 of the
// 2,000 ids are new each time. kColumns must stay even, or the counted-down numbers would no
// longer be odd.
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

// A shown Organize page over a small library, for the benchmarks that put their own column ids on
// the board. The page is built on the library's model and queue, so it is declared after them and
// destroyed before them.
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
        // Delivering events can queue work, and that work can post events again, so the two are
        // drained in turn. The virtual clock does not move here.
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
    // The first list fills the board untimed, so each timed call replaces 2,000 existing columns
    // instead of filling an empty board.
    shown.page->applyColumnIDs(board, columnList(generation++));
    for (auto _ : state) {
        state.PauseTiming();
        // Building 2,000 strings is kept off the clock; the list is then moved in, so no copy is
        // timed either.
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
    // Columns, sizes and the first presented lanes are brought up in this order before timing, so
    // the loop measures updates of a board already laid out.
    shown.page->applyColumnIDs(board, columnList(0));
    shown.page->syncBoardSizes();
    shown.page->updatePresentedColumns();
    QScrollBar* bar = board.scroll->horizontalScrollBar();
    int step = 0;
    std::size_t mostOnBoard = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each step moves 97 further and wraps at the end: with a maximum of 1,000, step 10 lands
        // on 970 and step 11 on 67. The lower bound of 1 avoids a modulo by zero when there is
        // nothing to scroll. Moving the bar is untimed; only the update that follows is measured.
        bar->setValue((step++ * 97) % std::max(1, bar->maximum()));
        state.ResumeTiming();
        shown.page->runViewportUpdate();
        state.PauseTiming();
        mostOnBoard = std::max(mostOnBoard, board.columns->presentedLanes().size());
        state.ResumeTiming();
    }
    // This counts the state after the last step, while mostOnBoard keeps the highest count over
    // all steps. Both should stay far below 2,000 if only columns in view hold views.
    std::size_t withViews = 0;
    for (zav::NativePoolColumn* column : board.boards) {
        withViews += column->hasPresentation() ? 1 : 0;
    }
    state.counters["lanes on the board (most)"] = static_cast<double>(mostOnBoard);
    state.counters["columns with a presentation"] = static_cast<double>(withViews);
}
BENCHMARK(BM_ViewportUpdateWhileScrolling)->Unit(benchmark::kMicrosecond);

// 64 pools of 4,000 sounds: each sound saved to its pool, each with a waveform.
struct SixtyFourPools {
    static constexpr int kPools = 64;
    static constexpr int kSoundsPerPool = 4000;

    // The queue and the fakes are declared before the model, so they outlive it when the members
    // are destroyed.
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;

    SixtyFourPools() {
        std::string pattern = (zav::testRunFolder() / "organize-paint-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        // mkdtemp fills in the name in place, so the pattern is a usable path only from here on.
        const std::filesystem::path folder = pattern;
        nlohmann::json pools = nlohmann::json::array();
        nlohmann::json state = nlohmann::json::object();
        std::vector<zav::LibrarySnapshot::Item> items;
        zav::PeaksByID peaks;
        items.reserve(std::size_t(kPools) * kSoundsPerPool);
        for (int pool = 0; pool < kPools; ++pool) {
            char id[16];
            std::snprintf(id, sizeof id, "pool-%02d", pool);
            const bool last = pool == kPools - 1; // the catch-all comes last, as the model keeps it
            // A pool is written as id, name and a list of words. Pool 63 takes the id "misc", and
            // its sounds must be saved under that same id below.
            pools.push_back(nlohmann::json::array({last ? "misc" : id, last ? "Misc" : "Pool " + std::to_string(pool),
                                                   nlohmann::json::array({"word" + std::to_string(pool)})}));
            for (int sound = 0; sound < kSoundsPerPool; ++sound) {
                auto item = zav::search_fixture::makeItem("Pack " + std::to_string(sound % 30) + "/Pool " +
                                                          std::to_string(pool) + "/Heavy Door Slam " +
                                                          std::to_string(sound) + ".wav");
                // The item's id keys both its saved pool and its waveform, so both are stored
                // before the item is moved into the list.
                state["zavlib:pool:" + item.id] = last ? "misc" : id;
                zav::PeakSnapshot peak;
                // Lengths run from 0.5 to 10.25 seconds and repeat every 40 sounds.
                peak.d = 0.5 + (sound % 40) * 0.25;
                peak.r = 48000;
                peak.c = 1;
                peak.p.resize(90);
                for (std::size_t bar = 0; bar < peak.p.size(); ++bar) {
                    // Heights stay within 0 to 99 and shift by one from sound to sound: bar 20 of
                    // sound 5 gives 145 % 100 = 45.
                    peak.p[bar] = std::uint8_t((bar * 7 + std::size_t(sound)) % 100);
                }
                peaks.emplace(item.id, std::move(peak));
                items.push_back(std::move(item));
            }
        }
        // The saved placements and the catalog are on disk before the model is made with their
        // paths.
        zav::writeFileAtomically(folder / "native-state.json", state.dump());
        zav::writeFileAtomically(folder / "catalog.json", nlohmann::json{{"pools", pools}}.dump());
        auto services = fakes.services();
        services.catalogFile = folder / "catalog.json";
        model = zav::NativeLibraryModel::make(queue, std::move(services), folder);
        // Items and peaks are handed over directly, so no scan is needed and no audio file has to
        // exist.
        model->content().setItems(std::move(items));
        model->content().resetDerivedState();
        model->content().setPeaks(std::move(peaks));
        model->setPoolBrowsingMode(zav::PoolBrowsingMode::automatic);
        // The grouping runs in slices with pauses on the virtual clock.
        for (int turn = 0; model->soundIDsByPool() == nullptr; ++turn) {
            if (turn > 1'000'000) {
                std::abort();
            }
            queue.advance(0.01);
        }
    }
    // The queue runs once more after the model is gone, so work left by the shutdown finishes
    // while the queue and fakes still exist.
    ~SixtyFourPools() {
        model->shutDown();
        model.reset();
        queue.runPending();
    }
};

void BM_PaintOrganizePage(benchmark::State& state) {
    SixtyFourPools library;
    auto page = std::make_unique<zav::NativeOrganizeController>(*library.model, library.queue);
    QWidget& view = page->view();
    view.resize(zav::bench::pagePaintSize(state));
    view.show();
    // The lanes come in one per frame: run the clock until every lane in view has come.
    for (int turn = 0; turn < 400; ++turn) {
        zav::bench::settleWidgets();
        library.queue.advance(1.0 / 60);
    }
    zav::bench::settleWidgets();
    auto& board = page->currentArrangement();
    std::size_t cards = 0;
    std::size_t presented = 0;
    for (zav::NativePoolColumn* column : board.boards) {
        // A column out of view may have no presentation, so that is checked before its table is
        // touched. Hidden tables are left out because they are not painted.
        if (column->hasPresentation() && column->presentation()->table->isVisible()) {
            ++presented;
            cards += column->presentation()->table->cardsByRow().size();
        }
    }
    // The timed loop is inside this call, so the counting above costs the measurement nothing.
    zav::bench::paintWholePage(state, view, "organize");
    state.counters["columns"] = static_cast<double>(board.boards.size());
    state.counters["columns_shown"] = static_cast<double>(presented);
    state.counters["cards_shown"] = static_cast<double>(cards);
    // An empty board would paint quickly and look like a good result, so it is reported as an
    // error. Extra columns beyond the 64 pools are accepted.
    if (board.boards.size() < SixtyFourPools::kPools || cards == 0) {
        state.SkipWithError("the board does not show its pools' sounds");
    }
    // The page goes before the library's destructor shuts the model down, and the spare cards are
    // dropped once this page is gone.
    page.reset();
    zav::dropSpareCards();
}
// A fixed iteration count spares the trial runs that would otherwise build the 256,000 sounds
// again for each size.
BENCHMARK(BM_PaintOrganizePage)->Apply(zav::bench::pagePaintSizes)->Iterations(60);

} // namespace
