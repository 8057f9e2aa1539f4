// The Studio editor's layout pass with a reference video beside the sound, in a shown window: a resize
// sweep from 900 to 1,600 points in 20 steps, each step's layout with its column placement and preview
// and workspace fits (goal under 2 ms a step), and a pass at an unchanged size, which refits nothing.

#include "QtBenchMain.h"
#include "StudioPageBenchHost.h"
#include "pages/studio/StudioPreviewWidgets.h"
#include "studio/session/StudioPageSession.h"

#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>

namespace {

struct PreviewHost : zav::StudioPageBenchHost {
    std::unique_ptr<zav::NativeStudioController> page;
    std::unique_ptr<QWidget> window;

    PreviewHost()
        : StudioPageBenchHost("studio-preview-bench") {
        page = makePage();
        window = std::make_unique<QWidget>();
        auto* rows = new QVBoxLayout(window.get());
        rows->addWidget(&page->view());
        window->resize(1600, 900);
        window->show();
        queue.runPending();
        // A file the preview finds: the pane shows, whatever its frames.
        const std::filesystem::path movie = zav::makeBenchFolder("studio-preview-bench-movie") / "Harbour.mov";
        std::ofstream(movie) << "not a movie";
        zav::StudioMix mix = zav::studio_session_test::soundOfLayers(4);
        zav::StudioVideo video;
        video.name = "Harbour";
        video.path = movie.string();
        video.duration = 10;
        video.analysed = true;
        mix.video = video;
        page->session().openMix(std::move(mix), false);
        page->showEditorPage(nullptr);
        settle();
    }
    ~PreviewHost() {
        page.reset();
        window.reset();
        settle();
    }
    void settle() {
        for (int round = 0; round < 3; ++round) {
            while (background.runPending() + queue.runPending() + utility.runPending() > 0) {
            }
            QApplication::processEvents();
        }
    }
};

// Each step resizes the window (Qt's own relayout of the page is not timed), then times the page's pass at
// the new size: the columns, the preview split's fit (forced, with its layout of the preview stack) and
// the workspace fit with its divider move one turn later.
void BM_ResizeSweepLayoutPass(benchmark::State& state) {
    PreviewHost host;
    if (!host.page->previewWidgets().videoPane || host.page->previewWidgets().videoPane->isHidden()) {
        state.SkipWithError("the video pane does not show");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host.window->resize(900 + (step % 21) * 35, 900);
        ++step;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        host.queue.runPending();
        state.ResumeTiming();
        host.page->placeColumns();
        host.page->fitPreviewSplit(true);
        host.page->fitWorkspaceSplit();
        host.queue.runPending();
    }
}
BENCHMARK(BM_ResizeSweepLayoutPass)->Unit(benchmark::kMillisecond)->Iterations(42);

// The whole resize for comparison: Qt's relayout of the page with the pass it runs.
void BM_ResizeSweepWhole(benchmark::State& state) {
    PreviewHost host;
    int step = 0;
    for (auto _ : state) {
        host.window->resize(900 + (step % 21) * 35, 900);
        ++step;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        host.queue.runPending();
    }
}
BENCHMARK(BM_ResizeSweepWhole)->Unit(benchmark::kMillisecond)->Iterations(42);

void BM_UnchangedLayoutPass(benchmark::State& state) {
    PreviewHost host;
    const auto before = host.page->previewWidgets().previewFittedFor;
    for (auto _ : state) {
        host.page->layoutPass();
    }
    if (host.page->previewWidgets().previewFittedFor != before) {
        state.SkipWithError("an unchanged size was fitted again");
    }
}
BENCHMARK(BM_UnchangedLayoutPass)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace
