// The sound canvas: its frequency picture over 30 s (one core), the peak columns of a 600 s mix at
// 1,600 points, what one playhead step repaints, and whole paints of a 1,600 × 900 canvas over a mix of
// 32 layers in each display mode: unchanged, after a zoom step, and while a key is dragged (headless Qt).
#include "QtBenchMain.h"
#include "platform/ManualMainQueue.h"
#include "studio/viewcore/StudioCanvasColumns.h"
#include "studio/viewcore/StudioCanvasEditing.h"
#include "studio/viewcore/StudioSpectrogram.h"
#include "studio/views/StudioColours.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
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

// A 30 s sound with a few pitch and loudness keys over 32 other layers of 4 to 30 s, on a canvas of
// 1,600 × 900 in one display mode (0 waveform, 1 frequencies, 2 both), shown offscreen as in a window.
struct MixCanvas {
    zav::ManualMainQueue queue;
    zav::NativeStudioCanvas canvas{queue, queue};
    QImage image{1600, 900, QImage::Format_ARGB32_Premultiplied};

    explicit MixCanvas(std::int64_t mode) {
        canvas.resize(1600, 900);
        zav::StudioSound sound = zav::StudioSound::makeDefault();
        sound.length = 30;
        sound.pitchKeys = {{0, 0.3}, {0.25, 0.6}, {0.5, 0.45}, {0.75, 0.7}, {1, 0.5}};
        sound.loudKeys = {{0, 0.9}, {0.4, 0.7}, {1, 0.2}};
        canvas.setSound(sound);
        canvas.setSamples(benchSound(30));
        std::vector<zav::NativeStudioCanvas::Other> others;
        for (int i = 0; i < 32; ++i) {
            const double seconds = 4 + (i * 7) % 27;
            auto samples = std::make_shared<std::vector<float>>(benchSound(seconds));
            for (std::size_t k = 0; k < samples->size(); ++k) {
                (*samples)[k] *= static_cast<float>(0.3 + 0.7 * std::exp(-static_cast<double>(k % 48000) / (6000.0 + 500 * i)));
            }
            others.push_back({std::move(samples), 30 - seconds - (i % 5), zav::layerColour(i)});
        }
        canvas.setOthers(std::move(others));
        canvas.setShowsSpectrogram(mode == 1);
        canvas.setShowsBoth(mode == 2);
        canvas.show();
        QApplication::processEvents();
        settle();
    }

    // Waits for a frequency picture the last paint asked for.
    void settle() {
        paint();
        queue.runUntil([&] { return !canvas.spectrogramPending(); });
    }

    void paint() { canvas.render(&image); }
};

const char* modeName(std::int64_t mode) {
    return mode == 0 ? "waveform" : mode == 1 ? "frequencies" : "both";
}

// The whole canvas painted into an image with nothing changed (a window exposed, a hover).
void BM_WholeCanvas32Layers(benchmark::State& state) {
    MixCanvas mix(state.range(0));
    for (auto _ : state) {
        mix.paint();
        benchmark::DoNotOptimize(mix.image.constBits());
    }
    state.SetLabel(std::string(modeName(state.range(0))) + ", goal under 16 ms");
}
BENCHMARK(BM_WholeCanvas32Layers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A zoom step and the whole paint it brings: every column and bar of the mix made again. The frequency
// picture of the new range is made in the background and not counted; the old one is shown meanwhile.
void BM_ZoomStepPaint32Layers(benchmark::State& state) {
    MixCanvas mix(state.range(0));
    bool closer = false;
    for (auto _ : state) {
        closer = !closer;
        mix.canvas.setVisible(closer ? zav::StudioVisibleRange{0.1, 0.9} : zav::StudioVisibleRange{0, 1});
        mix.paint();
        benchmark::DoNotOptimize(mix.image.constBits());
        state.PauseTiming();
        mix.queue.runUntil([&] { return !mix.canvas.spectrogramPending(); });
        state.ResumeTiming();
    }
    state.SetLabel(modeName(state.range(0)));
}
BENCHMARK(BM_ZoomStepPaint32Layers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A pitch key dragged up and down with the mouse: each step's move event and the repaint it asks for.
void BM_KeyDragStep32Layers(benchmark::State& state) {
    MixCanvas mix(state.range(0));
    const zav::StudioCanvasKeyRef ref{zav::StudioCanvasLine::pitch, 2};
    const zav::StudioCanvasPoint key = zav::canvasKeyPoint(mix.canvas.sound(), mix.canvas.geometry(), ref);
    const QPointF start(key.x, key.y);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, mix.canvas.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(&mix.canvas, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 40;
        send(QEvent::MouseMove, start + QPointF(0, step < 20 ? -4.0 * step : -4.0 * (40 - step)), Qt::LeftButton);
        QApplication::processEvents();
    }
    if (!mix.canvas.dragging()) {
        state.SkipWithError("the press did not take the key");
    }
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    state.SetLabel(std::string(modeName(state.range(0))) + ", goal under 8 ms");
}
BENCHMARK(BM_KeyDragStep32Layers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
