// The whole Explorer page painted into an image, as a frame of the window, over a library of 250,000
// sounds (see ExplorerBenchPage.h) with three sounds selected, at 1600 × 1000 and 2560 × 1440: the list
// with the details inspector open and with it collapsed (goal: each paint under 16 ms). The page has one
// kind of list; the rows are those a full refresh left in view.

#include "ExplorerBenchPage.h"
#include "QtBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPaintedSounds = 250'000;

void BM_PaintExplorerPage(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool inspector = state.range(2) != 0;
    zav::explorer_bench::Page fixture(kPaintedSounds, width, height);
    if (fixture.page->inspectorIsCollapsed() == inspector) {
        fixture.page->toggleInspector();
    }
    QApplication::processEvents();
    fixture.page->refresh();
    QApplication::processEvents();
    QImage image(fixture.page->view().size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        fixture.page->view().render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = static_cast<double>(fixture.page->displayed().size());
    state.counters["inspector"] = inspector ? 1 : 0;
}
BENCHMARK(BM_PaintExplorerPage)
    ->ArgNames({"width", "height", "inspector"})
    ->Args({1600, 1000, 1})
    ->Args({1600, 1000, 0})
    ->Args({2560, 1440, 1})
    ->Args({2560, 1440, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
