// The piano roll's drawing: a full redraw of 512 notes over the piano's 88 rows (goal: under 5 ms), and
// what a playhead move asks to repaint (two 8-point strips, counted as the repainted width).
#include "QtBenchMain.h"

#include "studio/views/pianoroll/NativeStudioNoteEditor.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <random>

namespace zav {
namespace {

// An 88-row piano roll 1,236 × 1,232 points (every row in view) over 60 s with 512 notes.
std::unique_ptr<NativeStudioNoteEditor> fullEditor() {
    auto editor = std::make_unique<NativeStudioNoteEditor>();
    editor->resize(1236, 88 * 14);
    editor->setTotal(60);
    editor->setLayerLength(60);
    std::mt19937 random(7);
    std::vector<StudioNote> notes;
    for (int i = 0; i < 512; ++i) {
        StudioNote note;
        note.pitch = 21 + static_cast<std::int64_t>(random() % 88);
        note.start = static_cast<double>(random() % 5800) / 100;
        note.length = 0.1 + static_cast<double>(random() % 100) / 100;
        note.velocity = 1 + static_cast<std::int64_t>(random() % 127);
        notes.push_back(note);
    }
    editor->setNotes(notes);
    return editor;
}

void BM_NoteEditorFullRedraw(benchmark::State& state) {
    const auto editor = fullEditor();
    QImage image(editor->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        editor->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_NoteEditorFullRedraw)->Unit(benchmark::kMillisecond);

void BM_NoteEditorPlayheadMove(benchmark::State& state) {
    const auto editor = fullEditor();
    editor->show();
    QCoreApplication::processEvents();
    double t = 0;
    double repainted = 0;
    for (auto _ : state) {
        editor->noteLayer().resetRepainted();
        t = t > 59 ? 0 : t + 1.0 / 60;
        editor->setPlayhead(t);
        QCoreApplication::processEvents();
        for (const QRect& r : editor->noteLayer().repaintedRegions()) {
            repainted += r.width();
        }
    }
    state.counters["repaintedWidth"] = benchmark::Counter(repainted, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NoteEditorPlayheadMove)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zav
