// The Studio page's build, headless: the controller made, its view asked for and the next turn of the
// main queue run, which builds the start page and the whole editor page with every control (toolbar,
// canvas and its bar, inspector, splits). Goal: the editor's share well under 150 ms, so that the build
// ends inside the placeholder's 0.18 s.

#include "QtBenchMain.h"
#include "StudioPageBenchHost.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct StudioHost : zav::StudioPageBenchHost {
    StudioHost()
        : StudioPageBenchHost("studio-page-bench") {}
};

void BM_ComposeStudioPages(benchmark::State& state) {
    StudioHost host;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = host.makePage();
        page->view();
        state.ResumeTiming();
        host.queue.runPending(); // the build of both pages
        state.PauseTiming();
        if (!page->composed() || page->editPage() == nullptr) {
            state.SkipWithError("the pages were not built");
        }
        page.reset();
        host.background.runPending();
        host.queue.runPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComposeStudioPages)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
