// Showing the quick search panel until it is ready to paint, and closing it again, headless.
#include "QuickSearchBenchSetup.h"
#include "model/QuickSearchLog.h"
#include "quicksearch/NativeQuickSearch.h"
#include "quicksearch/NativeQuickSearchPanel.h"

#include <benchmark/benchmark.h>

namespace zav {
namespace {

void BM_ShowAndClose(benchmark::State& state) {
    BenchQuickState stored;
    QuickSearchModel model;
    stored.wire(model);
    NativeQuickSearch search(model,
                             std::make_unique<BenchQuickDesktop>(
                                 false, QuickSearchDesktop::Application{42, "Kdenlive", "org.kde.kdenlive"}));
    for (auto _ : state) {
        search.show();
        // Everything up to the first paint: layout and the pending events of showing.
        QCoreApplication::processEvents();
        state.PauseTiming();
        search.close("Escape");
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    QuickSearchLog::flush();
}
BENCHMARK(BM_ShowAndClose)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
