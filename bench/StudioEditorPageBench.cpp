// The Studio page's build, headless: the controller made, its view asked for and the main queue's work
// run, which builds the start page and then the whole editor page with every control (toolbar, canvas
// and its bar, inspector, splits). Goal: the editor's share well under 150 ms, so that the build ends
// inside the placeholder's 0.18 s. The longest single turn of the build (main-thread processor time) is
// kept as a counter: each turn is one the window waits for.

#include "QtBenchMain.h"
#include "StudioPageBenchHost.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

struct StudioHost : zav::StudioPageBenchHost {
    StudioHost()
        : StudioPageBenchHost("studio-page-bench") {}
};

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_ComposeStudioPages(benchmark::State& state) {
    StudioHost host;
    double longestTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = host.makePage();
        page->view();
        state.ResumeTiming();
        // The build of both pages, one turn of the main queue after another.
        double longest = 0;
        for (;;) {
            const double before = threadMilliseconds();
            if (!host.queue.runNext()) {
                break;
            }
            longest = std::max(longest, threadMilliseconds() - before);
        }
        state.PauseTiming();
        longestTurn += longest;
        if (!page->composed() || page->editPage() == nullptr) {
            state.SkipWithError("the pages were not built");
        }
        page.reset();
        host.background.runPending();
        host.queue.runPending();
        state.ResumeTiming();
    }
    state.counters["longest_turn_cpu_ms"] = longestTurn / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ComposeStudioPages)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
