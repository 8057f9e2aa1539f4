// The Background Activity page, headless, over a real activity center on a manual main queue:
// - 1,000 task finishes in one turn of the main queue while the page shows: one reload (goal 20 ms);
// - the history rebuilt over a full log of 500 entries (goal 30 ms);
// - the per-second update of 20 running rows, updated in place (goal 1 ms);
// - the whole page painted at 1600 × 1000 and 2560 × 1440 after 1,000 entries (the log keeps the newest
//   500) and with 5 running rows (goal 16 ms, one frame).

#include "PagePaintBench.h"
#include "QtBenchMain.h"
#include "design/NativeSurface.h"
#include "pages/activity/NativeActivityLogController.h"
#include "platform/ManualMainQueue.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The member order matters: the center refers to the queue and the page to both, so they are built
// in this order and destroyed in reverse.
struct ShownPage {
    zav::ManualMainQueue queue;
    zav::NativeActivityCenter center{queue};
    std::unique_ptr<zav::NativeActivityLogController> page;

    ShownPage() {
        page = std::make_unique<zav::NativeActivityLogController>(center, queue);
        page->pageView().resize(900, 1200);
        page->pageView().show();
        page->setEmbeddedVisible(true);
    }

    // The queue runs first, so that Qt events its work posts are delivered in the same call.
    void settle() {
        queue.runPending();
        QApplication::sendPostedEvents();
    }
};

void BM_ThousandFinishesInOneTurn(benchmark::State& state) {
    ShownPage shown;
    // Taken after the page is built, so reloads made while setting up do not count.
    const int before = shown.page->reloads();
    int turns = 0;
    for (auto _ : state) {
        for (int index = 0; index < 1000; ++index) {
            // Every seventh finish passes false, starting with index 0: 143 of the 1,000.
            shown.center.recordTask("Copied sound " + std::to_string(index) + ".", std::nullopt, index % 7 != 0);
        }
        // The timed part is the recording plus this one drain of the queue; delivering the Qt
        // events afterwards is left out. If the page merges the changes, the counter reads 1
        // reload per turn.
        shown.queue.runPending();
        ++turns;
        state.PauseTiming();
        QApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    state.counters["reloads per turn"] = double(shown.page->reloads() - before) / turns;
}
BENCHMARK(BM_ThousandFinishesInOneTurn)->Unit(benchmark::kMillisecond);

void BM_HistoryRebuildOf500Entries(benchmark::State& state) {
    ShownPage shown;
    for (int index = 0; index < 500; ++index) {
        shown.center.recordTask("Copied sound " + std::to_string(index) + ".", std::string("Copying…"), index % 9 != 0,
                                {"Imports/sound.wav"});
    }
    shown.settle();
    for (auto _ : state) {
        state.PauseTiming();
        shown.center.recordTask("One more.", std::nullopt, true); // the log turns over: still 500
        state.ResumeTiming();
        // Called directly, without running the queue first, so exactly one rebuild is timed. The
        // untimed settle() after it clears what the new entry queued, which would otherwise pile
        // up over the passes.
        shown.page->reload();
        state.PauseTiming();
        shown.settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shown.center.log().size());
}
BENCHMARK(BM_HistoryRebuildOf500Entries)->Unit(benchmark::kMillisecond);

void BM_UpdateOf20RunningRows(benchmark::State& state) {
    ShownPage shown;
    for (int index = 0; index < 20; ++index) {
        const std::string id = "task:" + std::to_string(index);
        // Even rows have a total of 1,000 and odd rows a total of 0, so both kinds are updated:
        // row 6 stands at 60 of 1,000, row 7 at 70 with no total.
        shown.center.begin(id, "Working " + std::to_string(index) + "…", index % 2 == 0 ? 1000 : 0);
        shown.center.progress(id, 10 * index, index % 2 == 0 ? 1000 : 0);
    }
    shown.settle();
    // Read once the rows exist, so the "rebuilds" counter stays at 0 as long as updateRunning()
    // changes them in place.
    const int builds = shown.page->runningBuilds();
    for (auto _ : state) {
        // Moves the clock 1 ms per pass, so 1,000 passes cover one second of the page's time.
        shown.queue.advance(1.0 / 1000);
        shown.page->updateRunning();
    }
    state.counters["rebuilds"] = double(shown.page->runningBuilds() - builds);
}
BENCHMARK(BM_UpdateOf20RunningRows)->Unit(benchmark::kMicrosecond);

void BM_PaintActivityPage(benchmark::State& state) {
    ShownPage shown;
    shown.page->libraryStats = [] { return zav::NativeActivityLogController::LibraryStats{250'000, 180'000, 1'200}; };
    shown.page->soundsUsed = [] { return zav::NativeActivityLogController::SoundsUsed{340, 95}; };
    for (int index = 0; index < 1000; ++index) {
        shown.center.recordTask("Copied sound " + std::to_string(index) + ".", std::string("Copying…"),
                                index % 9 != 0, {"Imports/sound.wav"});
    }
    for (int index = 0; index < 5; ++index) {
        const std::string id = "paint-task:" + std::to_string(index);
        shown.center.begin(id, "Analysing sounds " + std::to_string(index) + "…", 1000);
        shown.center.progress(id, 100 * index, 1000);
    }
    QWidget& view = shown.page->pageView();
    // Replaces the 900 × 1200 set by ShownPage with the size of this benchmark argument, before
    // the layout settles.
    view.resize(zav::bench::pagePaintSize(state));
    shown.settle();
    // Reloading and settling again before the paint loop keeps building and layout out of the
    // painted frames.
    shown.page->reload();
    shown.settle();
    zav::bench::settleWidgets();
    zav::bench::paintWholePage(state, view, "activity");
    state.counters["entries"] = static_cast<double>(shown.center.log().size());
    // Guards against a good time for an empty page: after 1,000 entries the log must hold at least
    // 500 and the history must have been built.
    if (shown.center.log().size() < 500 || shown.page->historyBuilds() == 0) {
        state.SkipWithError("the page does not show the history");
    }
}
BENCHMARK(BM_PaintActivityPage)->Apply(zav::bench::pagePaintSizes)->Iterations(60);

} // namespace
