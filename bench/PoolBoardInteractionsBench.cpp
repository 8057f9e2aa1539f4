// The pool board's interactions, headless, on a manual main queue:
// - a drop of 10,000 sound ids onto a pool column: reading the payload, keeping the ids the library
//   holds and the one undoable move (goal 50 ms);
// - the overview scroller fed 120 updates a second while the board moves: one update with its render
//   (goal 0.2 ms).

#include "QtBenchMain.h"
#include "SearchModelLibrary.h"
#include "delivery/views/SoundDragData.h"
#include "pages/organize/NativeOrganizeScrollIndicator.h"
#include "pages/organize/NativePoolColumn.h"

#include <QMimeData>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_DropOf10000SoundIDsOnAPool(benchmark::State& state) {
    zav::bench::SearchModelLibrary library{20000};
    const std::string pool = *library.model->createCustomPool("Drones");
    QByteArray ids;
    const auto& items = library.model->items();
    for (std::size_t index = 0; index < 10000; ++index) {
        ids += QByteArray::fromStdString(items[index * 2].id);
        ids += '\n';
    }
    QMimeData data;
    data.setData(QString::fromLatin1(zav::kSoundIDsMimeType), ids);
    zav::NativePoolColumn column(*library.model, pool, library.queue);
    for (auto _ : state) {
        benchmark::DoNotOptimize(column.acceptSoundDrop(data));
        state.PauseTiming();
        library.model->editUndoManager().undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropOf10000SoundIDsOnAPool)->Unit(benchmark::kMillisecond);

void BM_ScrollerUpdateAt120PerSecond(benchmark::State& state) {
    zav::ManualMainQueue queue;
    zav::NativeOrganizeScrollIndicator scroller(queue);
    scroller.resize(1200, 20);
    scroller.reduceMotion = [] { return true; };
    double time = 0;
    double offset = 0;
    double step = 9;
    for (auto _ : state) {
        time += 1.0 / 120;
        offset += step;
        if (offset > 20000 || offset < 0) {
            step = -step;
        }
        scroller.showPosition(true, offset, 20000, time);
    }
    benchmark::DoNotOptimize(scroller.markChanges());
}
BENCHMARK(BM_ScrollerUpdateAt120PerSecond)->Unit(benchmark::kMicrosecond);

} // namespace
