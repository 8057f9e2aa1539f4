// The Studio timeline over 256 layers, in a shown window: bringing every lane up to date with the sound
// (`refreshLanes`, with the layout pass that places them and the old lanes' deletion; goal under 30 ms),
// the same followed by the whole window's paint (goal under 16 ms), and one wheel step of the visible
// span over every lane (goal under 2 ms; views whose span is unchanged are not touched).

#include "QtBenchMain.h"
#include "StudioPageBenchHost.h"
#include "pages/studio/StudioTimelineFixture.h"
#include "pages/studio/StudioTimelineWidgets.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct TimelineHost : zav::StudioEditorBenchWindow {
    TimelineHost()
        : StudioEditorBenchWindow("studio-timeline-bench", zav::testing::timelineMix(256)) {
        // The loading placeholder fades out over 0.15 s of the page's clock: gone, as on screen.
        queue.advance(1);
        settle();
        finishAppearances();
    }
};

void BM_RefreshLanes256(benchmark::State& state) {
    TimelineHost host;
    for (auto _ : state) {
        host.page->refreshLanes();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The old lanes go on the next turn of the main loop: counted too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.PauseTiming();
        if (host.page->timeline().laneViews.size() != 256) {
            state.SkipWithError("not every layer has its lane");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefreshLanes256)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RefreshLanesAndPaint256(benchmark::State& state) {
    TimelineHost host;
    host.window->repaint();
    for (auto _ : state) {
        host.page->refreshLanes();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host.window->repaint();
        state.PauseTiming();
        if (host.page->timeline().laneViews.size() != 256) {
            state.SkipWithError("not every layer has its lane");
        }
        state.ResumeTiming();
    }
    state.SetLabel("goal under 16 ms");
}
BENCHMARK(BM_RefreshLanesAndPaint256)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SpanStep256(benchmark::State& state) {
    TimelineHost host;
    double start = 0;
    for (auto _ : state) {
        start = start > 0.5 ? 0 : start + 0.001;
        host.page->setTimelineSpan(start, start + 0.4);
    }
}
BENCHMARK(BM_SpanStep256)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
