// The sound canvas: its frequency picture over 30 s (one core), the peak columns of a 600 s mix at
// 1,600 points, and what one playhead step repaints (headless Qt).
#include "QtBenchMain.h"
#include "platform/ManualMainQueue.h"
#include "studio/viewcore/StudioCanvasColumns.h"
#include "studio/viewcore/StudioSpectrogram.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QApplication>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// A tone gliding upward over a bed of noise, `seconds` long at 48,000 Hz.
std::vector<float> benchSound(double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 48000));
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double noise = static_cast<double>(state >> 11) / 9007199254740992.0 * 2 - 1;
        const double frequency = 200 + 3000 * static_cast<double>(i) / static_cast<double>(samples.size());
        phase += 2 * std::numbers::pi * frequency / 48000;
        samples[i] = static_cast<float>(0.5 * std::sin(phase) + 0.05 * noise);
    }
    return samples;
}

void BM_SpectrogramPicture(benchmark::State& state) {
    const std::vector<float> samples = benchSound(30);
    for (auto _ : state) {
        auto image = zav::makeSpectrogramImage(samples, 1600, 192, 0, 1, 0.2f, 0.45f, 1.0f);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("1,600 × 192 over 30 s, goal under 150 ms");
}
BENCHMARK(BM_SpectrogramPicture)->Unit(benchmark::kMillisecond);

void BM_SoundColumns600s(benchmark::State& state) {
    const std::vector<float> samples = benchSound(600);
    const int count = zav::canvasColumnCount(1600);
    for (auto _ : state) {
        auto columns = zav::soundColumns(samples, {0, 1}, count);
        benchmark::DoNotOptimize(columns);
    }
    state.SetLabel(std::to_string(count) + " columns of 600 s, goal under 5 ms");
}
BENCHMARK(BM_SoundColumns600s)->Unit(benchmark::kMillisecond);

// Counts the rectangles and the width of every paint the canvas receives.
class PaintCounter final : public QObject {
public:
    std::int64_t paints = 0;
    std::int64_t rects = 0;
    std::int64_t width = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) {
                ++rects;
                width += rect.width();
            }
        }
        return false;
    }
};

void BM_PlayheadStep(benchmark::State& state) {
    zav::ManualMainQueue queue;
    zav::NativeStudioCanvas canvas(queue);
    canvas.resize(1632, 320);
    canvas.setSamples(benchSound(30));
    canvas.show();
    QApplication::processEvents();
    PaintCounter counter;
    canvas.installEventFilter(&counter);
    double playhead = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        playhead = std::fmod(playhead + 0.02, 1.0); // 32 points a step: two separate strips
        canvas.setPlayhead(playhead);
        QApplication::processEvents();
        ++steps;
    }
    canvas.removeEventFilter(&counter);
    state.counters["paints/step"] = static_cast<double>(counter.paints) / static_cast<double>(steps);
    state.counters["rects/step"] = static_cast<double>(counter.rects) / static_cast<double>(steps);
    state.counters["points wide/step"] = static_cast<double>(counter.width) / static_cast<double>(steps);
}
BENCHMARK(BM_PlayheadStep)->Unit(benchmark::kMicrosecond);

} // namespace
