// The Studio drafts store with 120 stored sounds of 40 catalogue layers each.
//
// - A read of the unchanged list (every start page refresh, menu and store asks for it): decodes nothing.
// - A store of the open sound after one edit: encodes exactly that one sound (counted) and reuses the
//   other 119 texts. Goal: under 5 ms, the state's own save (a background write) not included.
//   `stateSetMs` is the dictionary's part of that time: putting the new list in and freeing the old one.
// - The start page over those 120 sounds: Home's rebuild (`refreshHome`: eight rows, the counts, Recovery)
//   and the Your sounds list (`refreshSoundsList`: 120 rows). Goal: each within one frame (16 ms).
// - A cull pass over every Templates tile and the Recovery tiles. Goal: under 2 ms.

#include "QtBenchMain.h"
#include "StudioPageBenchHost.h"
#include "StudioSessionBenchSupport.h"

#include "composition/model/StudioKind.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace zav;

StudioMix draftsBenchMix(int index) {
    StudioMix mix;
    mix.name = "Sound " + std::to_string(index);
    const auto& kinds = StudioKind::catalogue();
    for (int i = 0; i < 40; ++i) {
        StudioLayer layer;
        layer.sound = kinds[static_cast<std::size_t>(index * 40 + i) % kinds.size()].makeSound(1, 7 + i);
        layer.offset = 0.25 * i;
        mix.layers.push_back(std::move(layer));
    }
    return mix;
}

struct DraftsBenchRig : studio_bench::BenchSessionServices {
    DraftsBenchRig() {
        std::vector<StudioMix> mixes;
        for (int i = 0; i < 120; ++i) {
            mixes.push_back(draftsBenchMix(i));
        }
        session.writeDrafts(mixes);
        session.replaceMix(mixes[60]);
    }
    StudioSession session{services()};
};

void BM_DraftsReadUnchanged(benchmark::State& state) {
    DraftsBenchRig rig;
    rig.session.readDraftStore();
    const auto decodedBefore = rig.session.drafts().decodedMixes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.session.readDraftStore().mixes.size());
    }
    state.counters["decoded"] = static_cast<double>(rig.session.drafts().decodedMixes - decodedBefore);
}
BENCHMARK(BM_DraftsReadUnchanged)->Unit(benchmark::kMicrosecond);

void BM_DraftsStoreAfterOneEdit(benchmark::State& state) {
    DraftsBenchRig rig;
    rig.session.readDraftStore();
    double level = 0.5;
    std::int64_t stores = 0;
    const auto encodedBefore = rig.session.drafts().encodedMixes;
    rig.library.setSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StudioMix edited = rig.session.mix();
        level = level > 0.9 ? 0.1 : level + 0.01;
        edited.layers[3].level = level;
        rig.session.replaceMix(std::move(edited));
        state.ResumeTiming();
        rig.session.storeDraft();
        ++stores;
    }
    state.counters["encodedPerStore"] =
        static_cast<double>(rig.session.drafts().encodedMixes - encodedBefore) / static_cast<double>(stores);
    state.counters["stateSetMs"] = 1000 * rig.library.setSeconds / static_cast<double>(stores);
    state.counters["storedTextMB"] = [&] {
        double bytes = 0;
        for (const auto& text : rig.session.readDraftStore().stored) {
            bytes += static_cast<double>(text->size());
        }
        return bytes / 1e6;
    }();
}
BENCHMARK(BM_DraftsStoreAfterOneEdit)->Unit(benchmark::kMillisecond);

// The shown start page with the 120 sounds stored and eight in Recovery.
struct StoredSoundsPageRig : ShownStudioPage {
    StoredSoundsPageRig()
        : ShownStudioPage("studio-drafts-page", 1440, 900) {
        std::vector<StudioMix> mixes;
        for (int i = 0; i < 120; ++i) {
            mixes.push_back(draftsBenchMix(i));
        }
        page->session().writeDrafts(mixes);
        const StudioDate now = page->session().currentDate();
        std::vector<StudioSession::Recovered> entries;
        for (int i = 0; i < 8; ++i) {
            entries.push_back({draftsBenchMix(200 + i), now});
        }
        page->session().writeRecovery(entries);
        page->session().refreshHome();
        settle();
    }
};

void BM_StartPageRefreshHome(benchmark::State& state) {
    StoredSoundsPageRig rig;
    for (auto _ : state) {
        rig.page->refreshHome();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartPageRefreshHome)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StartPageRefreshSoundsList(benchmark::State& state) {
    StoredSoundsPageRig rig;
    rig.page->showStartSection(StudioChoices::StartSection::sounds);
    rig.settle();
    for (auto _ : state) {
        rig.page->refreshSoundsList();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartPageRefreshSoundsList)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StartPageCullPass(benchmark::State& state) {
    StoredSoundsPageRig rig;
    rig.page->showStartSection(StudioChoices::StartSection::templates);
    rig.settle();
    for (auto _ : state) {
        rig.page->cullTiles();
    }
}
BENCHMARK(BM_StartPageCullPass)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
