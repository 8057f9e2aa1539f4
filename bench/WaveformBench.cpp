// The waveform's bars for one view size, the paint of a column of 40 compact waveforms as the
// Explorer's rows show them, and the sound picker's listing per keystroke.
#include "QtBenchMain.h"
#include "controls/dialogs/NativeSoundPicker.h"
#include "controls/text/NativeSearchField.h"
#include "controls/waveform/NativeWaveformView.h"
#include "controls/waveform/WaveformGeometry.h"
#include "platform/ManualMainQueue.h"

#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

zav::PeakSnapshot peakOfSlices(std::size_t slices) {
    zav::PeakSnapshot peak;
    peak.d = static_cast<double>(slices) / 100.0;
    peak.c = 1;
    peak.p.resize(slices);
    std::uint32_t seed = 7;
    for (auto& value : peak.p) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<std::uint8_t>(1 + (seed >> 16) % 100);
    }
    return peak;
}

// Building the bars of a regular view `width` points wide and 64 high: the only work a new size or a
// new peak costs; drawing and position updates reuse them.
void BM_WaveformBars(benchmark::State& state) {
    const zav::PeakSnapshot peak = peakOfSlices(static_cast<std::size_t>(state.range(0)));
    const QRectF rect = zav::waveformDrawingRect(QSizeF(static_cast<double>(state.range(1)), 64), false);
    for (auto _ : state) {
        zav::WaveformBars bars = zav::buildWaveformBars(peak, rect, false);
        benchmark::DoNotOptimize(bars.path.elementCount());
    }
    state.SetLabel(std::to_string(zav::buildWaveformBars(peak, rect, false).barCount) + " bars");
}
BENCHMARK(BM_WaveformBars)
    ->ArgsProduct({{10'000, 1'000'000}, {320, 1'000, 3'200}})
    ->Unit(benchmark::kMicrosecond);

// The Explorer's waveform column with 40 visible rows: compact waveforms of 196 × 22 points (a 220-point
// column, rows 38 high) over stereo peaks of 2,000 slices, painted whole into an image. Argument 1
// shows a played part on every row as during previews.
void BM_ExplorerWaveColumn40(benchmark::State& state) {
    zav::ManualMainQueue queue;
    QWidget column;
    column.resize(220, 40 * 38);
    std::vector<zav::NativeWaveformView*> views;
    for (int row = 0; row < 40; ++row) {
        auto* view = new zav::NativeWaveformView(queue, &column);
        view->setCompact(true);
        view->setGeometry(12, row * 38 + 8, 196, 22);
        zav::PeakSnapshot peak = peakOfSlices(2000 + 37 * row);
        peak.c = 2;
        peak.pc = std::vector<std::vector<std::uint8_t>>{peak.p, peakOfSlices(1900 + 41 * row).p};
        view->setPeak(std::move(peak));
        views.push_back(view);
    }
    QImage image(column.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    column.render(&image);
    for (auto _ : state) {
        column.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("goal under 16 ms");
}
BENCHMARK(BM_ExplorerWaveColumn40)->Unit(benchmark::kMillisecond);

// A library of `count` sounds named "Sound <n> <word>", matched by a substring of the display name (the
// model's prepared search costs about the same per item and is cached per query).
class BenchLibrary final : public zav::NativeSoundPickerSource {
public:
    explicit BenchLibrary(std::size_t count) {
        static const char* words[] = {"rain", "door", "kick", "snare", "wind", "glass", "steps", "engine"};
        for (std::size_t i = 0; i < count; ++i) {
            zav::LibrarySnapshot::Item item;
            item.name = "Sound " + std::to_string(count - i) + " " + words[i % 8];
            item.file = item.name + ".wav";
            item.pack = words[(i / 8) % 8];
            item.category = item.pack;
            item.rel = item.pack + "/" + item.file;
            item.id = std::to_string(i);
            sounds.push_back(std::move(item));
        }
    }
    const std::vector<zav::LibrarySnapshot::Item>& items() const override { return sounds; }
    std::string displayName(const zav::LibrarySnapshot::Item& item) const override { return item.name; }
    std::function<bool(const zav::LibrarySnapshot::Item&)> matcher(const std::string& query) override {
        return [query](const zav::LibrarySnapshot::Item& item) {
            return item.name.find(query) != std::string::npos;
        };
    }
    void playSound(const zav::LibrarySnapshot::Item&) override {}

    std::vector<zav::LibrarySnapshot::Item> sounds;
};

// One keystroke in the picker over 50,000 sounds: match, sort by name, reload the table. Argument 0
// types a query that keeps one sound in eight; argument 1 empties the field (the whole library).
void BM_SoundPickerKeystroke(benchmark::State& state) {
    BenchLibrary library(50'000);
    zav::NativeSoundPicker picker(library, QString(), true);
    const QString typed = state.range(0) == 0 ? QStringLiteral("rain") : QString();
    for (auto _ : state) {
        state.PauseTiming();
        picker.searchField().blockSignals(true);
        picker.searchField().setText(state.range(0) == 0 ? QString() : QStringLiteral("rain"));
        picker.searchField().blockSignals(false);
        state.ResumeTiming();
        picker.searchField().setText(typed); // the keystroke: reloads the rows
        benchmark::DoNotOptimize(picker.rows().size());
    }
    state.SetLabel(std::to_string(picker.rows().size()) + " rows");
}
BENCHMARK(BM_SoundPickerKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
