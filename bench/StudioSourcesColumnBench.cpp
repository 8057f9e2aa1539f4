// The sources column of the Studio editor, in a shown window: one keystroke in its search, the filter over
// every tile with the layout pass that follows (goal under 16 ms), and the column's whole build with its
// first layout (goal under 100 ms).

#include "QtBenchMain.h"
#include "StudioPageBenchHost.h"
#include "controls/text/NativeSearchField.h"
#include "pages/studio/NativeStudioSourcesColumn.h"
#include "studio/session/StudioPageSession.h"
#include "studio/views/NativeStudioTile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

struct SourcesHost : zav::ShownStudioPage {
    SourcesHost()
        : ShownStudioPage("studio-sources-bench", 1440, 900) {
        page->startBlankSound();
        settle();
    }
};

void BM_SourcesFilterKeystroke(benchmark::State& state) {
    SourcesHost host;
    zav::NativeStudioSourcesColumn* sources = host.page->sourcesColumn();
    if (sources == nullptr) {
        state.SkipWithError("no sources column");
        return;
    }
    // Typing "rise" and clearing it again: each step filters every tile.
    const std::array<QString, 5> texts{QStringLiteral("r"), QStringLiteral("ri"), QStringLiteral("ris"),
                                       QStringLiteral("rise"), QString()};
    std::size_t step = 0;
    for (auto _ : state) {
        sources->search()->setText(texts[step++ % texts.size()]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    state.counters["tiles"] = static_cast<double>(sources->findChildren<zav::NativeStudioTile*>().size());
}
BENCHMARK(BM_SourcesFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_SourcesColumnBuild(benchmark::State& state) {
    SourcesHost host;
    auto* holder = new QWidget(host.window.get());
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    holder->setGeometry(0, 0, 256, 900);
    holder->show();
    for (auto _ : state) {
        zav::NativeStudioSourcesColumn::Hooks hooks;
        auto* column = new zav::NativeStudioSourcesColumn(host.page->session(), std::move(hooks));
        rows->addWidget(column);
        column->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        state.PauseTiming();
        delete column;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SourcesColumnBuild)->Unit(benchmark::kMillisecond);

} // namespace
