// Whole paints of the real Studio page, shown in a window of 1600 × 1000 and of 2560 × 1440 and repainted
// whole through the window's backing store, as a frame paints it (goal: each under 16 ms):
// - the start page over 120 stored sounds: Home, Templates (every catalogue tile) and Your sounds (a tile
//   a sound), every tile's waveform rendered;
// - the editor over a sound of 32 layers: canvas, timeline, inspector and the sources column.
// Each figure is a repaint of an unchanged page; the first paint after a change is the timeline's and the
// canvas's own benchmarks.

#include "PagePaintBench.h"
#include "QtBenchMain.h"
#include "StudioPageBenchHost.h"
#include "composition/model/StudioKind.h"
#include "pages/studio/StudioTimelineFixture.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zav;

constexpr std::array<std::array<int, 2>, 2> kSizes{{{1600, 1000}, {2560, 1440}}};

StudioMix storedSound(int index) {
    StudioMix mix;
    mix.name = "Sound " + std::to_string(index);
    const auto& kinds = StudioKind::catalogue();
    for (int i = 0; i < 12; ++i) {
        StudioLayer layer;
        layer.sound = kinds[static_cast<std::size_t>(index * 12 + i) % kinds.size()].makeSound(1, 7 + i);
        layer.offset = 0.25 * i;
        mix.layers.push_back(std::move(layer));
    }
    return mix;
}

std::string sizeLabel(const benchmark::State& state) {
    return std::to_string(state.range(0)) + " x " + std::to_string(state.range(1));
}

struct StartPageRig : ShownStudioPage {
    StartPageRig(int width, int height, StudioChoices::StartSection section)
        : ShownStudioPage("studio-start-paint", width, height) {
        std::vector<StudioMix> mixes;
        for (int i = 0; i < 120; ++i) {
            mixes.push_back(storedSound(i));
        }
        page->session().writeDrafts(mixes);
        page->session().refreshHome();
        page->showStartSection(section);
        settle();
        // The loading placeholder fades out over 0.15 s of the page's clock: gone, as on screen.
        queue.advance(1);
        settle();
        finishAppearances();
    }
};

void startPagePaint(benchmark::State& state, StudioChoices::StartSection section, std::string_view name) {
    StartPageRig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), section);
    zav::bench::paintWholePage(state, *rig.window, name);
    state.SetLabel(sizeLabel(state) + ", goal under 16 ms");
}

void BM_StudioStartHomePaint(benchmark::State& state) {
    startPagePaint(state, StudioChoices::StartSection::home, "studio-start-home");
}
void BM_StudioStartTemplatesPaint(benchmark::State& state) {
    startPagePaint(state, StudioChoices::StartSection::templates, "studio-start-templates");
}
void BM_StudioStartSoundsPaint(benchmark::State& state) {
    startPagePaint(state, StudioChoices::StartSection::sounds, "studio-start-sounds");
}

void BM_StudioEditorPaint32Layers(benchmark::State& state) {
    StudioEditorBenchWindow rig("studio-editor-paint", testing::timelineMix(32), static_cast<int>(state.range(0)),
                                static_cast<int>(state.range(1)));
    rig.queue.advance(1);
    rig.settle();
    rig.finishAppearances();
    zav::bench::paintWholePage(state, *rig.window, "studio-editor");
    state.SetLabel(sizeLabel(state) + ", goal under 16 ms");
}

// The window grown from 1440 × 900 to 2560 × 1420 and painted, as a person drags it larger: the first
// grow is a counter of its own (what only it does shows there), each iteration shrinks (untimed) and
// grows again.
template <typename Rig>
void growAndPaint(benchmark::State& state, Rig& rig) {
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const auto grow = [&] {
        rig.window->resize(2560, 1420);
        rig.settle();
        rig.window->repaint();
    };
    // The first grow in its two halves: the layout the resize sets off, then the paint at the new size.
    const auto start = Clock::now();
    rig.window->resize(2560, 1420);
    rig.settle();
    state.counters["first_grow_layout_ms"] = since(start);
    const auto painted = Clock::now();
    rig.window->repaint();
    state.counters["first_grow_paint_ms"] = since(painted);
    state.counters["first_grow_ms"] = since(start);
    for (auto _ : state) {
        state.PauseTiming();
        rig.window->resize(1440, 900);
        rig.settle();
        rig.window->repaint();
        state.ResumeTiming();
        grow();
    }
}

void BM_StudioEditorGrow(benchmark::State& state) {
    StudioEditorBenchWindow rig("studio-editor-grow", testing::timelineMix(static_cast<std::size_t>(state.range(0))));
    rig.queue.advance(1);
    rig.settle();
    rig.finishAppearances();
    growAndPaint(state, rig);
    state.SetLabel(std::to_string(state.range(0)) + " layers, 1440 x 900 to 2560 x 1420");
}

void BM_StudioStartGrow(benchmark::State& state) {
    StartPageRig rig(1440, 900, StudioChoices::StartSection::home);
    growAndPaint(state, rig);
    state.SetLabel("Home over 120 stored sounds, 1440 x 900 to 2560 x 1420");
}

void sizes(benchmark::internal::Benchmark* bench) {
    for (const auto& [width, height] : kSizes) {
        bench->Args({width, height});
    }
    bench->Unit(benchmark::kMillisecond)->Iterations(40);
}

BENCHMARK(BM_StudioStartHomePaint)->Apply(sizes);
BENCHMARK(BM_StudioStartTemplatesPaint)->Apply(sizes);
BENCHMARK(BM_StudioStartSoundsPaint)->Apply(sizes);
BENCHMARK(BM_StudioEditorPaint32Layers)->Apply(sizes);
BENCHMARK(BM_StudioEditorGrow)->Arg(2)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StudioStartGrow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
