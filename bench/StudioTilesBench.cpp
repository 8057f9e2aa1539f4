// A page of 300 Studio tiles of 148 × 104 points, headless:
// - the first paint of the page into an offscreen image (every picture and text built once);
// - the first update step alone (pictures and texts built, nothing drawn);
// - the update step of every tile with nothing changed (no picture or text rebuilt);
// - a whole repaint of the unchanged page, for reference;
// - the start page's grid of 120 tiles: its first paint and a whole repaint (goal under 16 ms each).

#include "platform/TestRun.h"
#include "QtBenchMain.h"
#include "studio/views/NativeStudioTile.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Lays out a grid of tiles on a widget that is never shown and times painting or updating it. The
// first-time benchmarks need tiles that have built nothing yet, so they make a new page in each
// iteration with the clock paused. The unchanged benchmarks paint one page once before the loop,
// then reuse it. Where builds are reported, they come from the tiles' own counters, summed over
// the page.
constexpr int kTiles = 300;
constexpr int kColumns = 15;

struct TilePage {
    QWidget page;
    // Borrowed pointers: each tile is a child of `page`, which deletes it, so nothing here may
    // delete a tile or use one after the page is gone.
    std::vector<zav::NativeStudioTile*> tiles;

    explicit TilePage(int seed, int count = kTiles) {
        for (int i = 0; i < count; ++i) {
            zav::StudioSound sound;
            sound.length = 0.2 + 0.01 * i;
            // Multiplying by kTiles keeps names distinct between seeds as long as a page has at
            // most kTiles tiles: seed 0 names 0 to 299, seed 1 starts at 300.
            auto* tile = new zav::NativeStudioTile(sound, QString("Sound %1").arg(seed * kTiles + i), &page);
            // A 160 by 116 cell leaves a gap of 12 around a 148 by 104 tile. Tile 16 is in column
            // 1, row 1, so it sits at (172, 128).
            tile->setGeometry(12 + (i % kColumns) * 160, 12 + (i / kColumns) * 116, 148, 104);
            tile->setOnPreview([] {});
            // Of 300 tiles, 30 get instrument art, 150 get peaks and 120 get neither. An index
            // ending in 3 is odd, so the two branches never compete for a tile.
            if (i % 10 == 3) {
                tile->setInstrumentArt(QString("piano"));
            } else if (i % 2 == 0) {
                std::vector<float> peaks;
                for (int k = 0; k < 64; ++k) {
                    // A decay whose rate and ripple depend on `i`, so the shapes differ between
                    // tiles. The ripple factor stays between 0.6 and 1, which keeps every peak
                    // above 0 and at most 1.
                    peaks.push_back(float(std::exp(-k / (4.0 + i % 7)) * (0.8 + 0.2 * std::sin(k + i))));
                }
                tile->setPeaks(std::move(peaks));
            }
            tiles.push_back(tile);
        }
        // Rounds the row count up so that a partly filled last row still fits: 120 tiles make 8
        // rows and a height of 940.
        page.resize(12 + kColumns * 160, 12 + ((count + kColumns - 1) / kColumns) * 116);
    }

    void paint(QImage& image) {
        image.fill(Qt::white);
        QPainter painter(&image);
        // With DrawChildren alone the page's own background is not drawn, so the white fill stays
        // visible between the tiles.
        page.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    // A running total since the tiles were made; take the difference of two readings to count the
    // rebuilds in between.
    std::uint64_t builds() const {
        std::uint64_t total = 0;
        for (const auto* tile : tiles) {
            total += tile->pictureBuilds();
        }
        return total;
    }
};

void BM_FirstPaintOf300Tiles(benchmark::State& state) {
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<TilePage>(seed++);
        QImage image(page->page.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        page->paint(image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        // Overwritten in each iteration, so it reports the builds of the last page, not a sum over
        // all of them.
        state.counters["builds"] = double(page->builds());
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintOf300Tiles)->Unit(benchmark::kMillisecond);

void BM_FirstUpdateOf300Tiles(benchmark::State& state) {
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<TilePage>(seed++);
        state.ResumeTiming();
        for (auto* tile : page->tiles) {
            tile->updateLook(1);
        }
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstUpdateOf300Tiles)->Unit(benchmark::kMillisecond);

void BM_UnchangedUpdateOf300Tiles(benchmark::State& state) {
    TilePage page(0);
    QImage image(page.page.size(), QImage::Format_ARGB32_Premultiplied);
    page.paint(image);
    // Read after the first paint, so the builds that paint caused are not counted as rebuilds.
    const std::uint64_t before = page.builds();
    for (auto _ : state) {
        for (auto* tile : page.tiles) {
            // The ratio of the image just painted, so the update asks for the same scale as
            // before.
            tile->updateLook(image.devicePixelRatio());
        }
    }
    state.counters["rebuilds"] = double(page.builds() - before);
}
BENCHMARK(BM_UnchangedUpdateOf300Tiles)->Unit(benchmark::kMillisecond);

void BM_UnchangedRepaintOf300Tiles(benchmark::State& state) {
    TilePage page(0);
    QImage image(page.page.size(), QImage::Format_ARGB32_Premultiplied);
    page.paint(image);
    const std::uint64_t before = page.builds();
    for (auto _ : state) {
        page.paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rebuilds"] = double(page.builds() - before);
}
BENCHMARK(BM_UnchangedRepaintOf300Tiles)->Unit(benchmark::kMillisecond);

void BM_StartPage120TilesFirstPaint(benchmark::State& state) {
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<TilePage>(seed++, 120);
        QImage image(page->page.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        page->paint(image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetLabel("goal under 16 ms");
}
BENCHMARK(BM_StartPage120TilesFirstPaint)->Unit(benchmark::kMillisecond);

void BM_StartPage120TilesRepaint(benchmark::State& state) {
    TilePage page(0, 120);
    QImage image(page.page.size(), QImage::Format_ARGB32_Premultiplied);
    // Done outside the loop so that the first builds stay out of the measured repaints.
    page.paint(image);
    for (auto _ : state) {
        page.paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("goal under 16 ms");
}
BENCHMARK(BM_StartPage120TilesRepaint)->Unit(benchmark::kMillisecond);

} // namespace
