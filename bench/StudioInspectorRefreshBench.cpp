// The inspector refresh over a sound of 256 layers, in a shown window: one step of a macro slider's drag
// as the page runs it (the live change, the inspector's view model and its application to every control,
// the lanes taking their layers in place). Goal: under 2 ms a step.

#include "QtBenchMain.h"
#include "StudioPageBenchHost.h"
#include "pages/studio/StudioTimelineFixture.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct InspectorHost : zav::StudioEditorBenchWindow {
    InspectorHost()
        : StudioEditorBenchWindow("studio-inspector-bench", zav::testing::timelineMix(256)) {}
};

void BM_MacroDragStep256(benchmark::State& state) {
    InspectorHost host;
    double position = 0.5;
    for (auto _ : state) {
        position = position > 0.9 ? 0.1 : position + 0.003;
        host.page->session().macroChanged(false, zav::StudioMacro::size, position);
        state.PauseTiming();
        // The quick preview a live change starts is not the refresh's.
        host.queue.runPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MacroDragStep256)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_RefreshInspector256(benchmark::State& state) {
    InspectorHost host;
    for (auto _ : state) {
        host.page->refreshInspector(false);
    }
}
BENCHMARK(BM_RefreshInspector256)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
