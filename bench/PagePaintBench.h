#pragma once

// A page's whole paint, as one frame of the window paints it: the page, shown as a window of its own,
// repainted whole through its backing store (every visible child), which is what a frame does. The page
// is built, sized and settled by the caller; each iteration paints it again (the first paint, with its
// caches cold, is kept as a counter). QWidget::render is not timed: it first delivers pending move and
// resize events to every descendant, shown or not, which a frame never does.
//
// With ZAV_PAGE_PAINTS naming a folder, the last frame of each page and size is saved there as a PNG,
// to look at what the benchmark really painted.

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QLatin1String>
#include <QtGlobal>
#include <QString>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zav::bench {

// The two window sizes every page is painted at: a laptop's and a large monitor's, at 1×.
inline void pagePaintSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1600, 1000})->Args({2560, 1440})->Unit(benchmark::kMillisecond);
}

inline QSize pagePaintSize(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

// Delivers what showing and resizing posted (layouts, polish, deferred deletes) so that the paint
// measured is a steady frame, not the page's first layout.
inline void settleWidgets() {
    for (int pass = 0; pass < 3; ++pass) {
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// Painter warnings while painting mean part of the page was not drawn: counted, and the run fails.
inline int& painterWarnings() {
    static int count = 0;
    return count;
}

inline void countPainterWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("QPainter"))) {
        ++painterWarnings();
    }
}

inline void paintWholePage(benchmark::State& state, QWidget& page, std::string_view name) {
    if (!page.isWindow() || !page.isVisible()) {
        state.SkipWithError("the page is not shown as a window");
        return;
    }
    painterWarnings() = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countPainterWarnings);
    const auto start = std::chrono::steady_clock::now();
    page.repaint();
    state.counters["first_paint_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        page.repaint();
    }
    qInstallMessageHandler(previous);
    if (painterWarnings() > 0) {
        state.SkipWithError("a painter failed while the page painted");
    }
    state.counters["width"] = page.width();
    state.counters["height"] = page.height();
    state.counters["widgets"] = static_cast<double>(page.findChildren<QWidget*>().size());
    if (const char* folder = std::getenv("ZAV_PAGE_PAINTS"); folder != nullptr && *folder != '\0') {
        // The frame itself, as the backing store holds it after the last paint.
        const QBackingStore* store = page.backingStore();
        const auto* frame = store != nullptr ? dynamic_cast<const QImage*>(const_cast<QBackingStore*>(store)->paintDevice()) : nullptr;
        const QImage image = frame != nullptr ? frame->copy(QRect(QPoint(0, 0), page.size())) : page.grab().toImage();
        const QString file = QStringLiteral("%1/%2-%3x%4.png")
                                 .arg(QString::fromUtf8(folder), QString::fromUtf8(name.data(), int(name.size())))
                                 .arg(page.width())
                                 .arg(page.height());
        image.save(file);
    }
}

} // namespace zav::bench
