// The Studio flow grid's layout: 400 tiles laid out at 30 widths (goal: under 2 ms a pass), and a pass
// at an unchanged width, which should cost nothing.
#include "studio/views/NativeStudioFlow.h"
#include "QtBenchMain.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<QWidget*> benchTiles(int count) {
    std::vector<QWidget*> tiles;
    tiles.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        tiles.push_back(new QWidget);
    }
    return tiles;
}

// One pass per iteration, cycling through the 30 widths: the time shown is the time of one pass.
void BM_FlowPassAtThirtyWidths(benchmark::State& state) {
    zav::NativeStudioFlow flow(benchTiles(400), 148, 104);
    flow.setMaxColumns(8);
    int i = 0;
    for (auto _ : state) {
        const int width = 320 + 40 * (i++ % 30);
        flow.flowLayout().setGeometry(QRect(0, 0, width, flow.heightForWidth(width)));
    }
}
BENCHMARK(BM_FlowPassAtThirtyWidths)->Unit(benchmark::kMillisecond);

void BM_FlowPassAtAnUnchangedWidth(benchmark::State& state) {
    zav::NativeStudioFlow flow(benchTiles(400), 148, 104);
    const QRect rect(0, 0, 900, flow.heightForWidth(900));
    flow.flowLayout().setGeometry(rect);
    const int before = flow.flowLayout().placingPasses();
    for (auto _ : state) {
        flow.flowLayout().setGeometry(rect);
    }
    state.counters["tile_passes"] = flow.flowLayout().placingPasses() - before;
}
BENCHMARK(BM_FlowPassAtAnUnchangedWidth)->Unit(benchmark::kNanosecond);

} // namespace
